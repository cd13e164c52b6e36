/*
 * Checks how scene objects are found, messaged, reparented and destroyed, using one small tree
 * with an inactive branch. The fixture builds the tree from labelled components that write the
 * calls they receive to a shared list, then empties the list so that a test sees just what it
 * caused itself. Lookups are compared by label or name, notifications by the order of the list.
 * Destruction has two stages, marking and removal, and several tests depend on the gap between
 * them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Recorder.h"

using testing::ElementsAre;
using testing_support::Calls;
using testing_support::MakeRecorded;
using testing_support::Recorder;

namespace {

// Keeps the order of the input, since the callers check traversal order. The pointers must not be
// null.
std::vector<std::string> Labels(const std::vector<Recorder*>& recorders) {
  std::vector<std::string> labels;
  for (const Recorder* r : recorders) labels.push_back(r->label);
  return labels;
}

// A component with no operations at all.
class Silent : public engine::Component {
  FALLLINE_COMPONENT(Silent)
};

class SceneObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    engine::Scene& s = engine.scene();
    root = &MakeRecorded(s, "root");
    auto& a = MakeRecorded(s, "a", root);
    MakeRecorded(s, "a1", &a);
    auto& b = MakeRecorded(s, "b", root);
    MakeRecorded(s, "b1", &b);
    MakeRecorded(s, "c", root);
    // Only b is switched off; b1 keeps its own flag and is inactive through its parent. This comes
    // before Attach, so the branch is already off when the tree joins the scene.
    b.SetActive(false);
    s.Attach(*root);
    Calls().clear();
  }

  engine::Engine engine;
  engine::SceneObject* root = nullptr;
};

TEST_F(SceneObjectTest, ComponentsInChildrenAreDepthFirstAndSkipInactive) {
  // The inactive b hides b1 as well. Passing true below brings both back at their place in the
  // order, between a1 and c.
  EXPECT_THAT(Labels(root->GetComponentsInChildren<Recorder>()),
              ElementsAre("root", "a", "a1", "c"));
  EXPECT_THAT(Labels(root->GetComponentsInChildren<Recorder>(true)),
              ElementsAre("root", "a", "a1", "b", "b1", "c"));
  EXPECT_EQ(engine.scene().FindComponent<Recorder>()->label, "root");
}

TEST_F(SceneObjectTest, TheHierarchyVersionChangesExactlyWhenWhatFindSeesCanChange) {
  engine::Scene& scene = engine.scene();
  engine::SceneObject& a = *root->Find("a");
  engine::SceneObject& c = *root->Find("c");
  struct Case {
    const char* what;
    std::function<void()> change;
    bool changesVersion;
  };
  // The steps build on each other and must stay in this order: activating undoes the step before
  // it, and the last one removes the c marked just above it. Switching activity leaves the version
  // alone because Find also returns inactive objects.
  const std::vector<Case> cases = {
      {"deactivating", [&] { a.SetActive(false); }, false},
      {"activating", [&] { a.SetActive(true); }, false},
      {"moving",
       [&] {
         c.transform().SetPosition({1, 2, 3});
       },
       false},
      {"spawning", [&] { scene.Spawn("d", root); }, true},
      {"adding a component", [&] { c.AddComponent<Silent>(); }, true},
      {"reparenting", [&] { c.SetParent(&a); }, true},
      {"marking for destruction", [&] { scene.Destroy(c); }, false},
      {"destroying the marked", [&] { scene.DestroyMarked(); }, true},
  };
  for (const Case& step : cases) {
    // Read afresh for each step, so that an earlier change does not count for a later one.
    const uint64_t before = scene.hierarchyVersion();
    step.change();
    EXPECT_EQ(scene.hierarchyVersion() != before, step.changesVersion) << step.what;
  }
}

TEST_F(SceneObjectTest, FindByPathIncludesInactiveObjects) {
  // A scene path starts with the name of a root object, while a path given to an object starts at
  // its children.
  EXPECT_EQ(engine.scene().Find("root/b/b1")->name(), "b1");
  EXPECT_EQ(root->Find("a/a1")->Path(), "root/a/a1");
  EXPECT_EQ(engine.scene().Find("root/x"), nullptr);
  EXPECT_EQ(engine.scene().Find("nothing"), nullptr);
}

TEST_F(SceneObjectTest, TagSearchSkipsInactiveObjects) {
  engine.scene().Find("root/b/b1")->SetTag("Player");
  // b1 is active by its own flag but sits under b, so the search must look at the whole parent
  // chain.
  EXPECT_EQ(engine.scene().FindWithTag("Player"), nullptr);
  engine.scene().Find("root/a/a1")->SetTag("Player");
  EXPECT_EQ(engine.scene().FindWithTag("Player")->name(), "a1");
}

TEST_F(SceneObjectTest, SendReachesComponentsWithTheOperationAndPassesItsArgument) {
  engine::SceneObject& a = *root->Find("a");
  a.AddComponent<Silent>();
  // The result counts the components that took the call: a has two, but Silent declares no
  // operations, so 1 comes back. An unknown name gives 0.
  EXPECT_EQ(a.Send("Ping"), 1);
  EXPECT_EQ(a.Send("Add", int32_t{3}), 1);
  EXPECT_EQ(a.Send("Add", 2.0f), 1);
  EXPECT_EQ(a.Send("Unknown"), 0);
  EXPECT_THAT(Calls(), ElementsAre("a:Ping", "a:Add3", "a:Add2"));
}

TEST_F(SceneObjectTest, RefsToDestroyedObjectsAndComponentsReadEmpty) {
  engine::Ref<engine::SceneObject> a = root->Find("a");
  engine::Ref<Recorder> a1 = root->Find("a/a1")->GetComponent<Recorder>();
  // Destroying a takes its child a1 along, so the reference to a component on the child empties
  // too, although only a was named.
  engine.scene().Destroy(*a);
  EXPECT_TRUE(a);  // until the end of the frame
  engine.Tick(0.01f);
  EXPECT_FALSE(a);
  EXPECT_FALSE(a1);
  EXPECT_EQ(a1.get(), nullptr);
}

TEST_F(SceneObjectTest, ReparentingKeepsTheWorldPoseAndFollowsTheNewParentsActivity) {
  engine::SceneObject& c = *root->Find("c");
  engine::SceneObject& b = *root->Find("b");
  root->transform().SetPosition({10, 0, 0});
  c.transform().SetLocalPosition({1, 2, 3});
  c.SetParent(&b);
  // World position is (10, 0, 0) + (1, 2, 3). b has no offset of its own, but it is inactive,
  // which is why the move disables c.
  EXPECT_EQ(c.transform().position(), glm::vec3(11, 2, 3));
  EXPECT_THAT(Calls(), ElementsAre("c:OnDisable"));
  EXPECT_FALSE(c.activeInHierarchy());
  c.SetParent(nullptr);
  // An object without a parent goes to the end of the root list and, free of the inactive b, is
  // active again.
  EXPECT_EQ(engine.scene().roots().back(), &c);
  EXPECT_TRUE(c.GetComponent<Recorder>()->isActiveAndEnabled());
}

}  // namespace
