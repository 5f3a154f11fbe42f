#include "platform/worker_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/background_work.hpp"
#include "tests/unit/runtime/frame_fixture.hpp"

namespace rorizar {
namespace {

using std::chrono::steady_clock;

// Delivers completions until `done` holds; the watchdog fails the test rather than hang it when
// the worker never gets there.
bool DeliverUntil(WorkerThread& worker, const std::function<bool()>& done) {
  const auto deadline = steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (steady_clock::now() > deadline) {
      ADD_FAILURE() << "the worker did not finish in 20 s";
      return false;
    }
    worker.DeliverCompletions();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(WorkerThread, RunsTheWorkOffTheCallingThreadAndWhatFollowsOnItInOrder) {
  fakes::FakeLog log;
  WorkerThread worker(log);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> workedOn(3);
  std::vector<int> order;
  std::vector<std::thread::id> followedOn;
  for (int i = 0; i < 3; ++i) {
    worker.Run(
        [&workedOn, i] { workedOn[static_cast<std::size_t>(i)] = std::this_thread::get_id(); },
        [&order, &followedOn, i] {
          order.push_back(i);
          followedOn.push_back(std::this_thread::get_id());
        });
  }
  // Never inside Run, whatever the worker's pace.
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(DeliverUntil(worker, [&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(workedOn[static_cast<std::size_t>(i)], caller) << i;
    EXPECT_EQ(followedOn[static_cast<std::size_t>(i)], caller) << i;
  }
}

TEST(WorkerThread, WhatFollowsWaitsForTheCompletionsStepEvenWhenTheWorkIsLongDone) {
  fakes::FakeLog log;
  WorkerThread worker(log);
  std::promise<void> worked;
  bool followed = false;
  worker.Run([&worked] { worked.set_value(); }, [&followed] { followed = true; });
  worked.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(followed);
  ASSERT_TRUE(DeliverUntil(worker, [&] { return followed; }));
}

TEST(WorkerThread, AFailingWorkIsLoggedAndTheNextStillRuns) {
  fakes::FakeLog log;
  WorkerThread worker(log);
  bool firstFollowed = false;
  bool secondFollowed = false;
  worker.Run([] { throw std::runtime_error("disk on fire"); }, [&] { firstFollowed = true; });
  worker.Run([] {}, [&] { secondFollowed = true; });
  ASSERT_TRUE(DeliverUntil(worker, [&] { return secondFollowed; }));
  EXPECT_TRUE(firstFollowed);
  EXPECT_TRUE(log.Contains("Background work failed: disk on fire"));
}

// A network's worth of machines handed over to be freed must be freed there, not back on the UI
// thread when the work is done.
TEST(WorkerThread, WhatTheWorkCapturedIsFreedOffTheCallingThread) {
  struct Marker {
    std::atomic<std::thread::id>* freedOn;
    ~Marker() { freedOn->store(std::this_thread::get_id()); }
  };
  fakes::FakeLog log;
  WorkerThread worker(log);
  std::atomic<std::thread::id> freedOn{};
  bool followed = false;
  {
    auto marker = std::make_shared<Marker>(Marker{&freedOn});
    worker.Run([marker = std::move(marker)] {}, [&followed] { followed = true; });
  }
  ASSERT_TRUE(DeliverUntil(worker, [&] { return followed; }));
  EXPECT_NE(freedOn.load(), std::thread::id{});
  EXPECT_NE(freedOn.load(), std::this_thread::get_id());
}

// A client on virtual time waits for the worker between frames; it must neither return while work
// is under way nor hang once it is done.
TEST(WorkerThread, WaitForWorkReturnsOnceTheWorkAskedForIsDone) {
  fakes::FakeLog log;
  WorkerThread worker(log);
  EXPECT_TRUE(worker.WaitForWork(0));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool followed = false;
  worker.Run([released] { released.wait(); }, {});
  worker.Run([] {}, [&followed] { followed = true; });
  EXPECT_FALSE(worker.WaitForWork(0.02));
  release.set_value();
  EXPECT_TRUE(worker.WaitForWork(20));
  EXPECT_FALSE(followed);
  worker.DeliverCompletions();
  EXPECT_TRUE(followed);
}

// The client quits while a list is being decoded: the quit waits for it rather than free what it
// is using under it.
TEST(WorkerThread, DestroyingWaitsForTheWorkUnderWay) {
  fakes::FakeLog log;
  auto worker = std::make_unique<WorkerThread>(log);
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> done{false};
  worker->Run(
      [&started, released, &done] {
        started.set_value();
        released.wait();
        done = true;
      },
      {});
  started.get_future().wait();
  std::thread destroyer([&worker] { worker.reset(); });
  release.set_value();
  destroyer.join();
  EXPECT_TRUE(done);
}

class InBackgroundTest : public testing::FrameTest {
 protected:
  // Frames on virtual time, with a little real time between them for the worker to get on.
  bool RunUntilWorked(const std::function<bool()>& done) {
    return RunUntil(
        [&done] {
          if (done()) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return false;
        },
        20'000);
  }
};

Task<void> Decode(BackgroundWork& background, std::shared_ptr<std::string> text,
                  std::optional<std::string>& result, std::string& failure) {
  std::function<void()> work = [text] {
    if (*text == "broken") throw std::runtime_error("not a machine list");
    *text = "decoded " + *text;
  };
  try {
    co_await InBackground(background, std::move(work));
    result = *text;
  } catch (const std::runtime_error& e) {
    failure = e.what();
  }
}

TEST_F(InBackgroundTest, TheTaskResumesOnTheUiThreadWithTheResultOrTheFailure) {
  WorkerThread worker(log);
  runtime.On(FrameStep::Completions, [&worker] { worker.DeliverCompletions(); });
  for (const std::string input : {"list", "broken"}) {
    SCOPED_TRACE(input);
    std::optional<std::string> result;
    std::string failure;
    Task<void> task = Decode(worker, std::make_shared<std::string>(input), result, failure);
    EXPECT_FALSE(task.Done());
    ASSERT_TRUE(RunUntilWorked([&] { return task.Done(); }));
    if (input == "broken") {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_EQ(failure, "not a machine list");
    } else {
      EXPECT_EQ(result, "decoded list");
      EXPECT_EQ(failure, "");
    }
  }
}

TEST_F(InBackgroundTest, ATaskGoneBeforeTheWorkEndsIsNotResumed) {
  WorkerThread worker(log);
  runtime.On(FrameStep::Completions, [&worker] { worker.DeliverCompletions(); });
  auto text = std::make_shared<std::string>("list");
  std::optional<std::string> result;
  std::string failure;
  std::optional<Task<void>> task = Decode(worker, text, result, failure);
  // Work after it, so that the test knows when the first work's end has been delivered.
  bool after = false;
  worker.Run([] {}, [&after] { after = true; });
  task.reset();
  ASSERT_TRUE(RunUntilWorked([&] { return after; }));
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(*text, "decoded list");
}

}  // namespace
}  // namespace rorizar
