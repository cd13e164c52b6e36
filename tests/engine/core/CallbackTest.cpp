/*
 * Checks the order, removal and copying of engine::Callback handlers by letting them append to a
 * string log and comparing that log after a Raise. Handlers are registered under an owner address,
 * either with a member function or with a lambda, and that address is what Unsubscribe matches on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Callback.h"

using testing::ElementsAre;

namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void OnHit(int amount) { log->push_back(name + std::to_string(amount)); }
  void OnOther(int amount) { log->push_back(name + "other" + std::to_string(amount)); }
};

TEST(CallbackTest, RaisesInSubscriptionOrderAndUnsubscribesTheFirstMatch) {
  std::vector<std::string> log;
  Listener a{&log, "a"};
  Listener b{&log, "b"};
  engine::Callback<int> hit;
  hit.Raise(1);  // empty: nothing happens
  hit.Subscribe(&a, &Listener::OnHit);
  hit.Subscribe(&b, &Listener::OnHit);
  hit.Subscribe(&a, &Listener::OnOther);
  hit.Subscribe(&a, &Listener::OnHit);
  hit.Raise(2);
  EXPECT_THAT(log, ElementsAre("a2", "b2", "aother2", "a2"));

  log.clear();
  // Matching takes both owner and method, so a's OnOther stays; the later OnHit keeps its place
  // behind it, giving b3, aother3, a3.
  hit.Unsubscribe(&a, &Listener::OnHit);  // only the first of a's two
  hit.Raise(3);
  EXPECT_THAT(log, ElementsAre("b3", "aother3", "a3"));

  log.clear();
  hit.Clear();
  hit.Raise(4);
  EXPECT_TRUE(log.empty());
}

TEST(CallbackTest, AHandlerChangingTheListDoesNotDisturbTheRaise) {
  std::vector<std::string> log;
  engine::Callback<> done;
  int key = 0;
  done.Subscribe(&key, [&] {
    log.push_back("first");
    // The handler removes itself and adds another while the raise is running. That raise still
    // goes on to "second" and leaves out "added"; the next one runs "second", then "added".
    done.Unsubscribe(&key);
    done.Subscribe(&log, [&] { log.push_back("added"); });
  });
  done.Subscribe(&log, [&] { log.push_back("second"); });
  done.Raise();
  EXPECT_THAT(log, ElementsAre("first", "second"));
  done.Raise();
  EXPECT_THAT(log, ElementsAre("first", "second", "second", "added"));
}

TEST(CallbackTest, ACopyKeepsItsOwnListAndClearingMidRaiseFinishesTheRaise) {
  std::vector<std::string> log;
  engine::Callback<> original;
  original.Subscribe(&log, [&] { log.push_back("shared"); });
  engine::Callback<> copy = original;
  copy.Subscribe(&log, [&] { log.push_back("copy only"); });
  original.Raise();
  EXPECT_THAT(log, ElementsAre("shared"));
  EXPECT_EQ(copy.size(), 2u);

  log.clear();
  int key = 0;
  copy.Subscribe(&key, [&] {
    // Empties the list with one handler still to come: "after" is logged all the same, and the
    // copy is empty once Raise returns.
    copy.Clear();
    log.push_back("cleared");
  });
  copy.Subscribe(&log, [&] { log.push_back("after"); });
  copy.Raise();
  EXPECT_THAT(log, ElementsAre("shared", "copy only", "cleared", "after"));
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(original.size(), 1u);
}

}  // namespace
