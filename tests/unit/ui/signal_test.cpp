/*
 * Checks that a signal calls its handlers in connection order, tells them apart by id, and copes
 * with handlers that change it during an emission. The first two tests append a string per call
 * and compare the whole list, so order, number of calls and arguments are checked together. The
 * last one looks at the lifetime of a handler's captures.
 */
#include "platform/ui/signal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rorizar {
namespace {

using Calls = std::vector<std::string>;

TEST(SignalTest, ConnectDisconnectAndClear) {
  Signal<int> changed;
  Calls calls;
  const auto a = changed.Connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
  const auto b = changed.Connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  const auto c = changed.Connect([&](int v) { calls.push_back("c" + std::to_string(v)); });
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  changed.Emit(1);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "c1"}));
  changed.Disconnect(b);
  changed.Disconnect(b);  // twice is harmless
  changed.Emit(2);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "c1", "a2", "c2"}));
  EXPECT_EQ(changed.Count(), 2u);
  changed.Clear();
  changed.Emit(3);
  EXPECT_EQ(changed.Count(), 0u);
  // Still 3 calls from the first emission plus 2 from the second; the emission after Clear added
  // none.
  EXPECT_EQ(calls.size(), 5u);
  const auto d = changed.Connect([&](int v) { calls.push_back("d" + std::to_string(v)); });
  EXPECT_NE(d, a) << "ids are not reused after a clear";
  changed.Emit(4);
  EXPECT_EQ(calls.back(), "d4");
}

// What a handler does to the signal while it is being emitted.
TEST(SignalTest, HandlersChangingTheSignalDuringEmission) {
  struct Case {
    const char* name;
    Calls first;   // calls in the emission where the change happens
    Calls second;  // calls in the next emission
  };
  // A removed handler whose turn has not come is skipped, so c is missing from the first list when
  // b disconnects it. A handler connected during an emission waits for the next one, so "new"
  // shows up only in the second list.
  const Case cases[] = {
      {"disconnect a later one", {"a", "b"}, {"a", "b"}},
      {"disconnect an earlier one", {"a", "b", "c"}, {"b", "c"}},
      {"disconnect itself", {"a", "b", "c"}, {"a", "c"}},
      {"connect a new one", {"a", "b", "c"}, {"a", "b", "c", "new"}},
      {"clear all", {"a", "b"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string what = c.name;
    Signal<> s;
    Calls calls;
    // Declared before the handlers because b's lambda captures them by reference; cc gets its
    // value only after that lambda is connected.
    Signal<>::Id a = 0, b = 0, cc = 0;
    bool changed = false;
    a = s.Connect([&] { calls.push_back("a"); });
    b = s.Connect([&] {
      calls.push_back("b");
      // The change is made on b's first call only. Without this, the second emission would change
      // the signal again.
      if (std::exchange(changed, true)) return;
      if (what == "disconnect a later one") s.Disconnect(cc);
      if (what == "disconnect an earlier one") s.Disconnect(a);
      if (what == "disconnect itself") s.Disconnect(b);
      if (what == "connect a new one") s.Connect([&] { calls.push_back("new"); });
      if (what == "clear all") s.Clear();
    });
    cc = s.Connect([&] { calls.push_back("c"); });
    s.Emit();
    EXPECT_EQ(calls, c.first);
    calls.clear();
    s.Emit();
    EXPECT_EQ(calls, c.second);
  }
}

TEST(SignalTest, HandlerThatClearsItsSignalKeepsItsOwnStateUntilItReturns) {
  Signal<const std::string&> ended;
  std::string seen;
  // The suffix is owned by the handler itself, so reading it after Clear works only if the running
  // handler is kept alive until it returns.
  ended.Connect([&ended, &seen, suffix = std::string(64, '!')](const std::string& text) {
    ended.Clear();  // drops this very handler from the signal
    seen = text + suffix.substr(0, 1);
  });
  ended.Emit("done");
  EXPECT_EQ(seen, "done!");
}

}  // namespace
}  // namespace rorizar
