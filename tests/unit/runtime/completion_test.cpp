#include "platform/runtime/completion.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/runtime/waits.hpp"
#include "tests/unit/runtime/frame_fixture.hpp"

namespace rorizar {
namespace {

using CompletionTest = testing::FrameTest;

struct Flag {
  bool* set;
  explicit Flag(bool* s) : set(s) {}
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;
  ~Flag() { *set = true; }
};

Task<void> AwaitText(Completion<std::string> done, std::optional<std::string>& got,
                     bool* frameFreed) {
  Flag guard(frameFreed);
  got = co_await done;
}

// Awaiting a Completion at all once failed to build: its awaiter was a local class, which may not
// declare the member template await_suspend needs. Every test here guards that too.
TEST_F(CompletionTest, ResolverResumesTheAwaitingTaskWithItsValue) {
  Completion<std::string> done;
  auto resolve = done.MakeResolver();
  std::optional<std::string> got;
  bool freed = false;
  Task<void> t = AwaitText(done, got, &freed);
  EXPECT_FALSE(got);
  resolve("reply");
  EXPECT_EQ(got, "reply");
  EXPECT_TRUE(t.Done());
  resolve("again");  // a second answer to the same request is dropped
  EXPECT_EQ(got, "reply");
}

TEST_F(CompletionTest, ValueResolvedBeforeTheAwaitIsTakenWithoutSuspending) {
  Completion<std::string> done;
  done.MakeResolver()("early");
  std::optional<std::string> got;
  bool freed = false;
  Task<void> t = AwaitText(done, got, &freed);
  EXPECT_EQ(got, "early");
  EXPECT_TRUE(t.Done());
}

TEST_F(CompletionTest, ResolverFiringAfterTheAwaitingFrameWasDestroyedDoesNothing) {
  std::optional<Completion<std::string>::Resolver> resolve;
  std::optional<std::string> got;
  bool freed = false;
  {
    Completion<std::string> done;
    resolve = done.MakeResolver();
    Task<void> t = AwaitText(done, got, &freed);
  }
  ASSERT_TRUE(freed);
  (*resolve)("too late");  // the platform answers a request whose screen sequence is gone
  EXPECT_FALSE(got);
}

TEST_F(CompletionTest, ResolverDoesNotResumeAStoppedTask) {
  Completion<std::string> done;
  auto resolve = done.MakeResolver();
  std::optional<std::string> got;
  bool freed = false;
  Task<void> t = AwaitText(done, got, &freed);
  t.Stop();
  resolve("after stop");
  EXPECT_FALSE(got);
  EXPECT_FALSE(t.Done());
  t = Task<void>{};
  EXPECT_TRUE(freed);
}

Task<int> Inner(Completion<int> done) {
  co_return co_await done;
}

Task<void> Outer(Completion<int> done, std::optional<int>& got) {
  got = co_await Inner(done);
}

TEST_F(CompletionTest, ResolverDoesNotResumeAnInnerTaskWhoseOuterTaskWasStopped) {
  Completion<int> done;
  auto resolve = done.MakeResolver();
  std::optional<int> got;
  Task<void> outer = Outer(done, got);
  outer.Stop();
  resolve(3);
  EXPECT_FALSE(got);
}

TEST_F(CompletionTest, ResolvedValueFlowsThroughNestedAwaiters) {
  Completion<int> done;
  auto resolve = done.MakeResolver();
  std::optional<int> got;
  Task<void> outer = Outer(done, got);
  RunFrames(2);
  resolve(3);
  EXPECT_EQ(got, 3);
}

}  // namespace
}  // namespace rorizar
