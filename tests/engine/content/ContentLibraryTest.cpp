/*
 * Writes small content trees into a temporary directory, loads them with engine::ContentLibrary
 * and checks the objects built from them or the exact text of the error. The types at the top list
 * their fields for the loader in Describe, and a TypeRegistry passed to the load makes the
 * components and assets known to it. Tests of built scenes make the library the engine's scene
 * source and then load "Main"; tests of errors rewrite files and ask LoadError. Files stay in
 * place for the whole test, so a broken one must be overwritten or removed before the next case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/content/ContentLibrary.h"
#include "engine/core/ContentHook.h"

using testing::ElementsAre;

namespace {

enum class Mode : uint8_t { Idle = 0, Carve = 3, Jump = 7 };
// The pointer is unnamed and unused; its type alone selects this overload for Mode. The values
// have gaps, so a name's place in the list is not its value: Jump is the third entry and stands
// for 7.
engine::EnumInfo DescribeEnum(Mode*) {
  return {"Mode", {{"Idle", 0}, {"Carve", 3}, {"Jump", 7}}};
}

// An asset that can refer to another asset of its own type. The default gravity differs from the
// 20 in the fixture's file, so a field that was not read would show.
class Tuning : public engine::Asset {
  FALLLINE_ASSET(Tuning)

 public:
  float gravity = 9.81f;
  Tuning* fallback = nullptr;
  static void Describe(engine::TypeBuilder<Tuning>& t) {
    t.Field("gravity", &Tuning::gravity).Field("fallback", &Tuning::fallback);
  }
};

// A record has no file or object of its own: it is written inline, as an element of Mover's route,
// and is not added to the registry by itself.
struct Waypoint {
  FALLLINE_RECORD(Waypoint)
  glm::vec2 at{0.0f};
  Mode mode = Mode::Idle;
  static void Describe(engine::TypeBuilder<Waypoint>& t) {
    t.Field("at", &Waypoint::at).Field("mode", &Waypoint::mode);
  }
};

// Has a field of each kind that content can fill: numbers, text, a colour, an enum, references to
// objects, components, assets and templates, and lists.
class Mover : public engine::Component {
  FALLLINE_COMPONENT(Mover)

 public:
  float speed = 1.0f;
  int32_t count = 0;
  bool on = false;
  std::string label;
  glm::vec4 colour{1.0f};
  Mode mode = Mode::Idle;
  engine::Ref<engine::SceneObject> target;
  // Content names the object, and the loader looks for a Mover on it; an object without one is an
  // error.
  engine::Ref<Mover> partner;
  Tuning* tuning = nullptr;
  engine::Template* spawn = nullptr;
  std::vector<int32_t> list;
  std::vector<Waypoint> route;
  std::vector<engine::Ref<engine::SceneObject>> marks;

  // The strings are the keys used in the JSON files. A key not listed here is refused, so renaming
  // one breaks the content that uses it.
  static void Describe(engine::TypeBuilder<Mover>& t) {
    t.Field("speed", &Mover::speed)
        .Field("count", &Mover::count)
        .Field("on", &Mover::on)
        .Field("label", &Mover::label)
        .Field("colour", &Mover::colour)
        .Field("mode", &Mover::mode)
        .Field("target", &Mover::target)
        .Field("partner", &Mover::partner)
        .Field("tuning", &Mover::tuning)
        .Field("spawn", &Mover::spawn)
        .Field("list", &Mover::list)
        .Field("route", &Mover::route)
        .Field("marks", &Mover::marks);
  }
};

// Refuses content with a negative count.
class Counter : public engine::Component {
  FALLLINE_COMPONENT(Counter)

 public:
  int32_t count = 0;
  // An empty string accepts the component. Any other text becomes the message of the content
  // error, behind the file and the component's path, as in "/objects/0/children/0/components/1:
  // Counter.count must not be negative".
  std::string CheckContent() const override {
    return count < 0 ? "Counter.count must not be negative" : "";
  }
  static void Describe(engine::TypeBuilder<Counter>& t) { t.Field("count", &Counter::count); }
};

// Fields with declared ranges and a required one, as the game's tuning assets have them.
struct Goal {
  FALLLINE_RECORD(Goal)
  float required = 0.0f;
  float weight = 1.0f;
  static void Describe(engine::TypeBuilder<Goal>& t) {
    // Required() belongs to the field named just before it, so "weight" may be left out and then
    // keeps its 1.
    t.Field("required", &Goal::required).Required().Field("weight", &Goal::weight);
  }
};

class Emitter : public engine::Component {
  FALLLINE_COMPONENT(Emitter)

 public:
  int32_t maxParticles = 10;
  float rate = 1.0f;
  std::vector<float> sizes;
  glm::vec2 spread{0.0f};
  std::vector<Goal> goals;
  static void Describe(engine::TypeBuilder<Emitter>& t) {
    // Each Range applies to the Field before it and includes both bounds. On a list it holds for
    // every element: in [0.5, 2] the second is refused, at "/sizes/1". The spread declares no
    // range, but its numbers must still fit a 32-bit float.
    t.Field("maxParticles", &Emitter::maxParticles)
        .Range(0, 1000)
        .Field("rate", &Emitter::rate)
        .Range(0, 50)
        .Field("sizes", &Emitter::sizes)
        .Range(0, 1)
        .Field("spread", &Emitter::spread)
        .Field("goals", &Emitter::goals);
  }
};

class ContentLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run at the same time out of each other's
    // directories.
    root = std::filesystem::temp_directory_path() /
           ("fallline-content-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root);
    // The records Waypoint and Goal are not added here; the loader reaches them through the fields
    // of Mover and Emitter.
    types.Add<Mover>().Add<Tuning>().Add<Counter>().Add<Emitter>();
    // A small tree that loads without error: a scene list, the one empty scene it names, and an
    // asset for references. Each test changes only the files it is about.
    Write("scenes.json", R"({"scenes": ["Main"]})");
    Write("scenes/Main.json", R"({"objects": []})");
    Write("assets/tuning.json", R"({"type": "Tuning", "gravity": 20})");
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  void Write(const std::string& relative, const std::string& text) {
    // Lets a test name a folder that does not exist yet, such as templates/.
    std::filesystem::create_directories((root / relative).parent_path());
    // Replaces the whole file if it exists. The temporary stream closes at the end of the
    // statement, so a load that follows sees all of the text.
    std::ofstream(root / relative) << text;
  }
  // The path as it stands in error messages, with forward slashes; the expected texts are built
  // from it.
  std::string File(const std::string& relative) const { return (root / relative).generic_string(); }

  // The message of the content error that loading gives.
  std::string LoadError() {
    // Only content errors are turned into text; any other exception leaves the function and fails
    // the test. Success has a text of its own, so that a load that should have failed shows up in
    // the comparison.
    try {
      engine::ContentLibrary::Load(root, types);
    } catch (const engine::ContentError& error) {
      return error.what();
    }
    return "(loaded without error)";
  }

  std::filesystem::path root;
  engine::TypeRegistry types;
  engine::Engine engine;
};

TEST_F(ContentLibraryTest, FillsFieldsOfEveryKindAndResolvesReferences) {
  Write("scenes/Main.json", R"({"objects": [
    {"name": "A", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
     "components": [{"type": "Mover", "speed": 2.5, "count": -4, "on": true, "label": "hi",
                     "colour": "#ff800080", "mode": "Jump", "target": "B/C", "partner": "B",
                     "tuning": "assets/tuning", "list": [1, 2, 3],
                     "route": [{"at": [1, 2], "mode": "Carve"}], "marks": ["A", null, "B/C"]}]},
    {"name": "B", "active": false, "components": [{"type": "Mover", "enabled": false}],
     "children": [{"name": "C"}]}
  ]})");
  auto library = engine::ContentLibrary::Load(root, types);
  engine.SetSceneSource(library.get());
  engine.LoadSceneNow("Main");

  engine::SceneObject* a = engine.scene().Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag(), "Player");
  EXPECT_EQ(a->transform().position(), glm::vec3(1, 2, 3));
  // A single number for the scale sets all three axes.
  EXPECT_EQ(a->transform().localScale(), glm::vec3(2));
  EXPECT_NEAR(a->transform().eulerAngles().y, 90.0f, 1e-3f);
  const Mover& m = *a->GetComponent<Mover>();
  EXPECT_EQ(m.speed, 2.5f);
  EXPECT_EQ(m.count, -4);
  EXPECT_TRUE(m.on);
  EXPECT_EQ(m.label, "hi");
  // The colour is written as red, green, blue, alpha in hexadecimal: in "#ff800080" green and
  // alpha are both 0x80, or 128 of 255.
  EXPECT_NEAR(m.colour.g, 128.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(m.colour.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(m.mode, Mode::Jump);
  EXPECT_EQ(m.target.get(), engine.scene().Find("B/C"));
  // B stands after A in the file, so references can be resolved only once all the objects exist.
  // That B is inactive and its Mover disabled does not keep it from being found.
  EXPECT_EQ(m.partner.get(), engine.scene().Find("B")->GetComponent<Mover>());
  ASSERT_NE(m.tuning, nullptr);
  EXPECT_EQ(m.tuning->gravity, 20.0f);
  EXPECT_THAT(m.list, ElementsAre(1, 2, 3));
  ASSERT_EQ(m.route.size(), 1u);
  EXPECT_EQ(m.route[0].at, glm::vec2(1, 2));
  EXPECT_EQ(m.route[0].mode, Mode::Carve);
  // The null in the list keeps its place as an empty reference, so the entries after it do not
  // move up.
  ASSERT_EQ(m.marks.size(), 3u);
  EXPECT_EQ(m.marks[0].get(), a);
  EXPECT_FALSE(m.marks[1]);
  EXPECT_FALSE(engine.scene().Find("B")->activeSelf());
  EXPECT_FALSE(engine.scene().Find("B")->GetComponent<Mover>()->enabled());
}

// Paths inside a template start with the name of that template's own root, whatever an instance is
// called: "Flag/Pole" must work in Left and Right, and "Pair/Left" in an instance named P1. An
// override's key is the path below the instance's root followed by the component type; "Mover"
// alone means the root's own.
TEST_F(ContentLibraryTest, TemplateInstancesGetTheirOwnReferencesAndOverrides) {
  Write("templates/flag.json",
        R"({"name": "Flag", "components": [{"type": "Mover", "target": "Flag/Pole"}],
    "children": [{"name": "Pole", "components": [{"type": "Mover", "speed": 1}]}]})");
  Write("templates/pair.json", R"({"name": "Pair", "children": [
    {"template": "templates/flag.json", "name": "Left"},
    {"template": "templates/flag.json", "name": "Right", "position": [5, 0, 0],
     "overrides": {"Pole/Mover": {"speed": 9}, "Mover": {"partner": "Pair/Left"}}}]})");
  Write("scenes/Main.json", R"({"objects": [
    {"template": "templates/pair.json", "name": "P1"},
    {"name": "Spawner", "components": [{"type": "Mover", "spawn": "templates/flag.json"}]}]})");
  auto library = engine::ContentLibrary::Load(root, types);
  engine.SetSceneSource(library.get());
  engine.LoadSceneNow("Main");

  engine::SceneObject* left = engine.scene().Find("P1/Left");
  engine::SceneObject* right = engine.scene().Find("P1/Right");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->GetComponent<Mover>()->target.get(), left->Find("Pole"));
  EXPECT_EQ(right->GetComponent<Mover>()->target.get(), right->Find("Pole"));
  EXPECT_EQ(right->Find("Pole")->GetComponent<Mover>()->speed, 9.0f);
  // The override belongs to Right alone; Left keeps the 1 from the template, which shows that the
  // instances do not share the change.
  EXPECT_EQ(left->Find("Pole")->GetComponent<Mover>()->speed, 1.0f);
  EXPECT_EQ(right->GetComponent<Mover>()->partner.get(), left->GetComponent<Mover>());
  EXPECT_EQ(right->transform().position(), glm::vec3(5, 0, 0));

  // At run time: a new copy under a parent, its references pointing inside the copy.
  engine::Template* spawn = engine.scene().Find("Spawner")->GetComponent<Mover>()->spawn;
  ASSERT_NE(spawn, nullptr);
  engine::SceneObject& copy = engine.scene().Instantiate(*spawn, left);
  EXPECT_EQ(copy.parent(), left);
  // The new parent has a child called Pole too, so this would fail if the path were looked up from
  // the parent instead of inside the copy.
  EXPECT_EQ(copy.GetComponent<Mover>()->target.get(), copy.Find("Pole"));
  EXPECT_TRUE(copy.GetComponent<Mover>()->isActiveAndEnabled());
}

TEST_F(ContentLibraryTest, EachKindOfErrorNamesTheFileThePathAndWhatWasExpected) {
  struct Case {
    const char* scene;
    std::string expected;
  };
  const std::string file = File("scenes/Main.json");
  // Each message is the file, then the path of the offending value with indices from 0, then what
  // was expected. For an unknown key the path ends in that key; for a refusal by CheckContent it
  // ends at the component. The count of 3000000000 is a valid integer but lies above the 32-bit
  // maximum of 2147483647.
  const Case cases[] = {
      {R"({"objects": [{"components": [{"type": "Mover", "speed": "fast"}]}]})",
       file + ": /objects/0/components/0/speed: expected a number"},
      {R"({"objects": [{"components": [{"type": "Mover", "sped": 1}]}]})",
       file + ": /objects/0/components/0/sped: Mover has no field \"sped\""},
      {R"({"objects": [{"components": [{"type": "Mvoer"}]}]})",
       file + ": /objects/0/components/0/type: unknown component type \"Mvoer\""},
      {R"({"objects": [{"components": [{"type": "Mover", "target": "Nowhere/X"}]}]})",
       file + ": /objects/0/components/0/target: no object at \"Nowhere/X\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Mover", "partner": "B"}]}, {"name": "B"}]})",
       file + ": /objects/0/components/0/partner: no Mover component on \"B\""},
      {R"({"objects": [{"components": [{"type": "Mover", "mode": "Fly"}]}]})",
       file + ": /objects/0/components/0/mode: expected one of Idle, Carve, Jump"},
      {R"({"objects": [{"components": [{"type": "Mover", "count": 3000000000}]}]})",
       file + ": /objects/0/components/0/count: expected an integer within 32 bits"},
      {R"({"objects": [{"components": [{"type": "Mover", "route": [{"at": [1]}]}]}]})",
       file + ": /objects/0/components/0/route/0/at: expected an array of 2 numbers"},
      {R"({"objects": [{"components": [{"type": "Mover", "tuning": "assets/none"}]}]})",
       file + ": /objects/0/components/0/tuning: no asset at \"assets/none\""},
      {R"({"objects": [{"components": [{"type": "Mover", "tuning": "templates/t.json"}]}]})",
       file + ": /objects/0/components/0/tuning: expected a Tuning, \"templates/t.json\" is a "
              "Template"},
      {R"({"objects": [{"nmae": "A"}]})",
       file + ": /objects/0/nmae: an object has no field \"nmae\""},
      {R"({"objects": [{"children": [{"components": [{"type": "Mover"}, {"type": "Counter", "count": -1}]}]}]})",
       file + ": /objects/0/children/0/components/1: Counter.count must not be negative"},
  };
  // Has to exist, so that the case referring to it fails because of its type and not because
  // nothing is found.
  Write("templates/t.json", R"({"name": "T"})");
  for (const Case& c : cases) {
    Write("scenes/Main.json", c.scene);
    EXPECT_EQ(LoadError(), c.expected) << c.scene;
  }
}

TEST_F(ContentLibraryTest, DeclaredRangesFloatRangeAndRequiredFieldsAreCheckedAtLoad) {
  const std::string file = File("scenes/Main.json");
  // Puts the given fields into a scene with a single Emitter, so every path below starts with the
  // same component.
  auto scene = [](const std::string& fields) {
    return R"({"objects": [{"components": [{"type": "Emitter", )" + fields + "}]}]}";
  };
  const std::string at = file + ": /objects/0/components/0";
  // The width of the type is checked before the declared range: 99999999999 and 1e39 break both
  // rules and get the message about the type. 18446744073709551615 is 2^64 - 1, too large even for
  // a signed 64-bit integer. 1e39 fits a double but not a float, whose largest value is about
  // 3.4e38.
  const std::pair<std::string, std::string> cases[] = {
      {R"("maxParticles": 99999999999)", at + "/maxParticles: expected an integer within 32 bits"},
      {R"("maxParticles": 18446744073709551615)",
       at + "/maxParticles: expected an integer within 32 bits"},
      {R"("maxParticles": 1001)", at + "/maxParticles: expected an integer from 0 to 1000"},
      {R"("maxParticles": -1)", at + "/maxParticles: expected an integer from 0 to 1000"},
      {R"("rate": 50.5)", at + "/rate: expected a number from 0 to 50"},
      {R"("rate": 1e39)", at + "/rate: expected a number within the range of a 32-bit float"},
      {R"("sizes": [0.5, 2])", at + "/sizes/1: expected a number from 0 to 1"},
      {R"("spread": [0, -1e39])",
       at + "/spread: expected an array of 2 numbers within the range of a 32-bit float"},
      {R"("goals": [{"required": 3}, {"weight": 2}])", at + "/goals/1: Goal needs \"required\""},
  };
  for (const auto& [fields, expected] : cases) {
    Write("scenes/Main.json", scene(fields));
    EXPECT_EQ(LoadError(), expected) << fields;
  }

  // The bounds themselves are allowed; overrides of a template instance set only what they
  // change.
  Write("templates/e.json",
        R"({"name": "E", "components": [{"type": "Emitter", "goals": [{"required": 1}]}]})");
  Write("scenes/Main.json", R"({"objects": [
      {"components": [{"type": "Emitter", "maxParticles": 1000, "rate": 0, "sizes": [0, 1],
                       "goals": [{"required": 0}]}]},
      {"template": "templates/e.json", "overrides": {"Emitter": {"rate": 2}}}]})");
  EXPECT_EQ(LoadError(), "(loaded without error)");
}

TEST_F(ContentLibraryTest, HostileNumbersAndNestingGetTheOneLineError) {
  const std::string file = File("scenes/Main.json");
  // Beyond a double: the parser's own overflow, with the place of the number.
  Write("scenes/Main.json",
        "{\"objects\": [\n  {\"components\": [{\"type\": \"Mover\", \"speed\": 1e309}]}]}");
  EXPECT_EQ(LoadError(), file + ":2:46: expected a number within the range of a double, got 1e309");

  // Far deeper than the stack allows to build recursively.
  std::string deep = R"({"objects": [)";
  // Each round opens an object and an array, so the text is about 60000 levels deep, against the
  // parser's limit of 512.
  for (int i = 0; i < 30000; ++i) deep += R"({"children": [)";
  for (int i = 0; i < 30000; ++i) deep += "]}";
  deep += "]}";
  Write("scenes/Main.json", deep);
  // The text has no line breaks, so the line is 1; the column is left open.
  EXPECT_THAT(LoadError(), testing::StartsWith(file + ":1:"));
  EXPECT_THAT(LoadError(), testing::EndsWith(": arrays and objects nested deeper than 512 levels"));

  // Shallow enough for the parser, still deeper than any scene needs.
  std::string objects = R"({"objects": [)";
  // 201 nested objects make 404 levels of JSON: two for each object and two for the outermost
  // object and its list. That passes the parser's limit of 512 and exceeds the limit of 200
  // objects by one.
  for (int i = 0; i < 201; ++i) objects += R"({"children": [)";
  for (int i = 0; i < 201; ++i) objects += "]}";
  objects += "]}";
  Write("scenes/Main.json", objects);
  EXPECT_THAT(LoadError(), testing::StartsWith(file + ": /objects/0/children/0/children/0/"));
  EXPECT_THAT(LoadError(), testing::EndsWith(
                               ": objects nested deeper than 200 levels (children and templates)"));
}

TEST_F(ContentLibraryTest, SyntaxErrorsNameTheLineAndColumn) {
  Write("scenes/Main.json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}");
  // Column 16 is the closing brace after the comma, where another member was expected.
  EXPECT_THAT(LoadError(), testing::StartsWith(File("scenes/Main.json") + ":2:16: "));
}

TEST_F(ContentLibraryTest, ErrorsInAssetsAndTemplatesAreFoundAtLoad) {
  // No scene or template refers to this asset; files under assets/ are checked whether they are
  // used or not. The valid fallback before the bad value shows that the error is about gravity
  // alone.
  Write("assets/bad.json", R"({"type": "Tuning", "fallback": "assets/tuning", "gravity": true})");
  EXPECT_EQ(LoadError(), File("assets/bad.json") + ": /gravity: expected a number");
  // Left in place, it would make the loads that follow fail with its error.
  std::filesystem::remove(root / "assets/bad.json");

  Write("assets/odd.json", R"({"type": "Gizmo"})");
  EXPECT_EQ(LoadError(), File("assets/odd.json") + ": /type: unknown asset type \"Gizmo\"");
  std::filesystem::remove(root / "assets/odd.json");

  Write("templates/loop.json",
        R"({"name": "Loop", "children": [{"template": "templates/loop.json"}]})");
  // The file stands in the message twice: first as the place of the reference, then as the
  // template that was found inside itself. Without this check, building it would never end.
  EXPECT_EQ(LoadError(), File("templates/loop.json") + ": /children/0/template: template \"" +
                             File("templates/loop.json") + "\" contains itself");
  std::filesystem::remove(root / "templates/loop.json");

  // The list names a scene that has no file. The error points at the entry in the list, not at the
  // scene.
  Write("scenes.json", R"({"scenes": ["Main", "Missing"]})");
  EXPECT_EQ(LoadError(),
            File("scenes.json") + ": /scenes/1: no scene file " + File("scenes/Missing.json"));

  // A name that would reach outside scenes/ is refused before any file is looked for.
  Write("outside.json", R"({"objects": []})");
  // outside.json does exist one level above scenes/, so the first and third names would lead to a
  // real file if they were simply joined to the folder. An absolute name would replace the folder
  // altogether, and an empty one names no file.
  for (const char* name : {"../outside", "/tmp/outside", "a/../../outside", ""}) {
    Write("scenes.json", std::string(R"({"scenes": ["Main", ")") + name + R"("]})");
    EXPECT_EQ(LoadError(), File("scenes.json") + ": /scenes/1: \"" + std::string(name) +
                               "\" is not a scene name: a scene's file lies inside scenes/")
        << name;
  }
}

TEST_F(ContentLibraryTest, ABuildCheckLeftForLaterFindsTheSameErrors) {
  Write("templates/loop.json",
        R"({"name": "Loop", "children": [{"template": "templates/loop.json"}]})");
  Write("scenes/Main.json", R"({"objects": [{"name": "A", "components": [{"type": "Gizmo"}]}]})");
  const std::string loop = File("templates/loop.json") + ": /children/0/template: template \"" +
                           File("templates/loop.json") + "\" contains itself";
  // Two files are broken, and the template's error comes before the scene's. The deferred check
  // has to keep this order to give the same answer.
  EXPECT_EQ(LoadError(), loop);

  // With BuildCheck::Later, Load returns although the content cannot be built; the error appears
  // only when CheckBuilds is called.
  auto library =
      engine::ContentLibrary::Load(root, types, nullptr, engine::ContentLibrary::BuildCheck::Later);
  std::string error = "(checked without error)";
  try {
    library->CheckBuilds();
  } catch (const engine::ContentError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, loop);

  std::filesystem::remove(root / "templates/loop.json");
  // With the template gone, the scene's unknown component type is the error that remains, and Load
  // still does not report it.
  library = engine::ContentLibrary::Load(root, types, nullptr, engine::ContentLibrary::BuildCheck::Later);
  EXPECT_THROW(library->CheckBuilds(), engine::ContentError) << "the scene's unknown component";
}

// Reading a root component's asset field from the file gives what a built copy holds.
TEST_F(ContentLibraryTest, ARootAssetFieldReadFromATemplateMatchesABuiltCopy) {
  Write("assets/other.json", R"({"type": "Tuning"})");
  Write("templates/own.json", R"({"name": "A", "components": [
      {"type": "Counter"}, {"type": "Mover", "tuning": "assets/tuning"}]})");
  Write("templates/overridden.json",
        R"({"template": "templates/own.json", "overrides": {"Mover": {"tuning": "assets/other"}}})");
  Write("templates/inherited.json",
        R"({"template": "templates/own.json", "overrides": {"Counter": {"count": 2}}})");
  Write("templates/none.json", R"({"name": "N", "components": [{"type": "Mover"}]})");
  Write("templates/other.json", R"({"name": "O", "components": [{"type": "Counter"}]})");
  auto library = engine::ContentLibrary::Load(root, types);
  // The cases cover a field set in the file itself, one replaced by an override, one inherited
  // through an override of a different component, a Mover without the field, and a root without a
  // Mover.
  const struct {
    const char* file;
    const char* asset;  // what a built copy's Mover refers to
  } cases[] = {{"templates/own", "assets/tuning.json"},
               {"templates/overridden", "assets/other.json"},
               {"templates/inherited", "assets/tuning.json"},
               {"templates/none", nullptr},
               {"templates/other", nullptr}};
  for (const auto& c : cases) {
    const engine::Template* source = library->FindTemplate(c.file);
    ASSERT_NE(source, nullptr) << c.file;
    const engine::Asset* read = source->FindRootAsset(engine::TypeOf<Mover>(), "tuning");
    // The path of an asset carries its extension even where the content left it out:
    // "assets/tuning" is found as "assets/tuning.json". Null becomes "(none)" on both sides so
    // that the two can be compared as text.
    EXPECT_EQ(read ? read->path() : "(none)", c.asset ? c.asset : "(none)") << c.file;
    engine::SceneObject& copy = source->Build(engine.scene(), nullptr);
    const Mover* built = copy.GetComponent<Mover>();
    // Compares addresses: the field read from the file and the built copy must lead to the same
    // asset object, not to two equal ones.
    EXPECT_EQ(read, built ? built->tuning : nullptr) << c.file;
    // A count is a number and not an asset, so the answer is null even for roots that have a
    // Counter.
    EXPECT_EQ(source->FindRootAsset(engine::TypeOf<Counter>(), "count"), nullptr) << c.file;
  }
}

// Content already checked in this process is not built again, but any change to a file or
// to the types it is loaded with is checked anew.
TEST_F(ContentLibraryTest, ContentLoadedBeforeIsCheckedAgainOnceAFileOrTheTypesChange) {
  Write("templates/mover.json", R"({"name": "M", "components": [{"type": "Mover"}]})");
  EXPECT_EQ(LoadError(), "(loaded without error)");
  // Loads unchanged content a second time; the answer must be the same as that of the first.
  EXPECT_EQ(LoadError(), "(loaded without error)");

  // The path stays the same and only the bytes differ, so the earlier success must not hide the
  // new error.
  Write("templates/mover.json", R"({"name": "M", "components": [{"type": "Mover", "speed": "x"}]})");
  EXPECT_EQ(LoadError(), File("templates/mover.json") + ": /components/0/speed: expected a number");
  Write("templates/mover.json", R"({"name": "M", "components": [{"type": "Mover"}]})");
  EXPECT_EQ(LoadError(), "(loaded without error)");

  // The same bytes under another name, and the same files with a type the content uses gone.
  std::filesystem::rename(root / "templates/mover.json", root / "templates/other.json");
  EXPECT_EQ(LoadError(), "(loaded without error)");
  engine::TypeRegistry fewer;
  // Tuning has to stay, because assets/tuning.json uses it and would otherwise bring an error of
  // its own.
  fewer.Add<Tuning>();
  // LoadError loads with the fixture's registry, so replacing it changes the types without
  // touching a file.
  types = fewer;
  EXPECT_EQ(LoadError(),
            File("templates/other.json") + ": /components/0/type: unknown component type \"Mover\"");
}

TEST_F(ContentLibraryTest, ABadDocumentLeavesNothingBehind) {
  auto library = engine::ContentLibrary::Load(root, types);
  EXPECT_THROW(
      library->BuildFromText(
          "inline.json",
          R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Mover", "speed": null}]}]})",
          engine.scene()),
      engine::ContentError);
  // A is valid and stands before B, whose null speed is refused. The failure has to take A out of
  // the scene again as well.
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

}  // namespace

namespace {

// Serves as both ends of a hook: onRing holds the calls to make, and heard records, in order, the
// calls that arrive.
class Bell : public engine::Component {
  FALLLINE_COMPONENT(Bell)

 public:
  engine::ContentHook onRing;
  std::vector<std::string> heard;
  void Hear(std::string what) { heard.push_back(what); }
  void Ding() { heard.push_back("ding"); }
  static void Describe(engine::TypeBuilder<Bell>& t) {
    // Operation makes a method callable from content under the given name, with an argument, as
    // for Hear, or without one, as for Ding.
    t.Field("onRing", &Bell::onRing).Operation("Hear", &Bell::Hear).Operation("Ding", &Bell::Ding);
  }
};

TEST_F(ContentLibraryTest, ContentHooksCallOperationsByNameWithTheirArgument) {
  // Has to come before the load, which refuses component types that are not in the registry.
  types.Add<Bell>();
  Write("scenes/Main.json", R"({"objects": [
    {"name": "Ringer", "components": [{"type": "Bell", "onRing": [
      {"target": "Listener", "operation": "Hear", "argument": "first"},
      {"target": "Listener", "operation": "Ding"},
      {"target": "Listener", "operation": "Missing", "argument": 3}]}]},
    {"name": "Listener", "components": [{"type": "Bell"}]}]})");
  auto library = engine::ContentLibrary::Load(root, types);
  engine.SetSceneSource(library.get());
  engine.LoadSceneNow("Main");
  // The calls are made in the order of the list. The unknown operation "Missing" stops neither the
  // load nor Raise, and it adds nothing to what the listener heard.
  engine.scene().Find("Ringer")->GetComponent<Bell>()->onRing.Raise();
  EXPECT_THAT(engine.scene().Find("Listener")->GetComponent<Bell>()->heard,
              ElementsAre("first", "ding"));
}

}  // namespace
