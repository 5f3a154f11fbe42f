#include "platform/ui/signal.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace rorizar {
namespace {

using Calls = std::vector<std::string>;

TEST(SignalTest, ConnectDisconnectAndClear) {
  Signal<int> changed;
  Calls calls;
  Connection a = changed.Connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
  Connection b = changed.Connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  changed.AddListener([&](int v) { calls.push_back("c" + std::to_string(v)); });
  changed.Emit(1);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "c1"}));
  b.Disconnect();
  b.Disconnect();  // twice is harmless
  EXPECT_FALSE(b.Connected());
  EXPECT_TRUE(a.Connected());
  changed.Emit(2);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "c1", "a2", "c2"}));
  EXPECT_EQ(changed.Count(), 2u);
  changed.Clear();
  EXPECT_FALSE(a.Connected()) << "a cleared signal holds no connection";
  changed.Emit(3);
  EXPECT_EQ(changed.Count(), 0u);
  EXPECT_EQ(calls.size(), 5u);
  Connection d = changed.Connect([&](int v) { calls.push_back("d" + std::to_string(v)); });
  a.Disconnect();  // an old handle must not take the new handler with it
  changed.Emit(4);
  EXPECT_EQ(calls.back(), "d4");
}

// A subscriber's connections end with it, and a connection outliving its signal is harmless.
TEST(SignalTest, AConnectionEndsWithItsOwner) {
  struct Subscriber {
    explicit Subscriber(Signal<>& s, int& heard) : held(s.Connect([&heard] { ++heard; })) {}
    Connection held;
  };
  struct Case {
    const char* name;
    bool subscriberFirst;  // which of the two goes first
  };
  for (const Case c :
       {Case{"the subscriber goes first", true}, Case{"the signal goes first", false}}) {
    SCOPED_TRACE(c.name);
    int heard = 0;
    auto signal = std::make_unique<Signal<>>();
    auto subscriber = std::make_unique<Subscriber>(*signal, heard);
    signal->Emit();
    EXPECT_EQ(heard, 1);
    if (c.subscriberFirst) {
      subscriber.reset();
      EXPECT_EQ(signal->Count(), 0u);
      signal->Emit();
      EXPECT_EQ(heard, 1) << "a gone subscriber was called";
    } else {
      signal.reset();
      EXPECT_FALSE(subscriber->held.Connected());
      subscriber.reset();  // must not touch the gone signal
    }
  }
}

TEST(SignalTest, MovingAConnectionMovesTheHoldAndEndsTheOneMovedOver) {
  Signal<> s;
  Calls calls;
  Connection first = s.Connect([&] { calls.push_back("first"); });
  Connection second = s.Connect([&] { calls.push_back("second"); });
  Connection moved = std::move(first);
  EXPECT_TRUE(moved.Connected());
  moved = std::move(second);  // the first handler ends here
  s.Emit();
  EXPECT_EQ(calls, (Calls{"second"}));
  EXPECT_EQ(s.Count(), 1u);
}

// What a handler does to the signal while it is being emitted.
TEST(SignalTest, HandlersChangingTheSignalDuringEmission) {
  struct Case {
    const char* name;
    Calls first;   // calls in the emission where the change happens
    Calls second;  // calls in the next emission
  };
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
    Connection a, b, cc, added;
    bool changed = false;
    a = s.Connect([&] { calls.push_back("a"); });
    b = s.Connect([&] {
      calls.push_back("b");
      if (std::exchange(changed, true)) return;
      if (what == "disconnect a later one") cc.Disconnect();
      if (what == "disconnect an earlier one") a.Disconnect();
      if (what == "disconnect itself") b.Disconnect();
      if (what == "connect a new one") added = s.Connect([&] { calls.push_back("new"); });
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

// The owner of a signal may go while its handler runs (a row destroying itself on a tap).
TEST(SignalTest, AHandlerMayDestroyTheSignalItRunsFrom) {
  auto s = std::make_unique<Signal<>>();
  Calls calls;
  s->AddListener([&] {
    calls.push_back("first");
    s.reset();
  });
  s->AddListener([&] { calls.push_back("second"); });
  s->Emit();
  EXPECT_EQ(calls, (Calls{"first", "second"}))
      << "the emission finishes on the snapshot it started with";
}

TEST(SignalTest, HandlerThatClearsItsSignalKeepsItsOwnStateUntilItReturns) {
  Signal<const std::string&> ended;
  std::string seen;
  ended.AddListener([&ended, &seen, suffix = std::string(64, '!')](const std::string& text) {
    ended.Clear();  // drops this very handler from the signal
    seen = text + suffix.substr(0, 1);
  });
  ended.Emit("done");
  EXPECT_EQ(seen, "done!");
}

}  // namespace
}  // namespace rorizar
