#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/push.hpp"

namespace rorizar::fakes {

// Push messaging with a status the test chooses. The dependency check is answered, and raised
// events are delivered, in the next completions step on the calling (UI) thread. A test can hold
// the answers and give them later, from its own thread if it likes, the way the real service may
// answer from a worker: they still reach the client in the completions step.
class FakePush final : public Push {
 public:
  void CheckAndFixDependencies(OnceCallback<void(PushDependencyStatus)> answer) override {
    std::lock_guard lock(mutex_);
    ++checks_;
    (holdAnswers_ ? held_ : answered_).push_back(std::move(answer));
  }
  void OnTokenReceived(std::function<void(const std::string&)> handler) override {
    std::lock_guard lock(mutex_);
    tokenHandlers_.push_back(std::move(handler));
  }
  void OnMessageReceived(std::function<void(const PushMessage&)> handler) override {
    std::lock_guard lock(mutex_);
    messageHandlers_.push_back(std::move(handler));
  }
  void Subscribe(const std::string& topic) override {
    std::lock_guard lock(mutex_);
    topics_.push_back(topic);
  }
  void DeliverCompletions() override {
    std::unique_lock lock(mutex_);
    auto answers = std::exchange(answered_, {});
    auto events = std::exchange(events_, {});
    const PushDependencyStatus status = status_;
    lock.unlock();
    for (auto& answer : answers) {
      if (answer) std::move(answer)(status);
    }
    for (auto& event : events) event();
  }

  void SetStatus(PushDependencyStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  void HoldAnswers(bool hold) {
    std::lock_guard lock(mutex_);
    holdAnswers_ = hold;
  }
  // Gives every held answer now, from the calling thread: they run in the next completions step.
  void AnswerHeld() {
    std::lock_guard lock(mutex_);
    for (auto& answer : held_) answered_.push_back(std::move(answer));
    held_.clear();
  }
  // Gives every held answer from a thread of its own and waits for it to finish.
  void AnswerHeldOnWorker() {
    std::thread worker([this] { AnswerHeld(); });
    worker.join();
  }

  // Each handler subscribed by then is called in the next completions step.
  void RaiseToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    for (const auto& handler : tokenHandlers_) {
      events_.push_back([handler, token] { handler(token); });
    }
  }
  void RaiseMessage(const PushMessage& message) {
    std::lock_guard lock(mutex_);
    for (const auto& handler : messageHandlers_) {
      events_.push_back([handler, message] { handler(message); });
    }
  }

  std::size_t Checks() const {
    std::lock_guard lock(mutex_);
    return checks_;
  }
  std::vector<std::string> Topics() const {
    std::lock_guard lock(mutex_);
    return topics_;
  }
  std::size_t TokenHandlers() const {
    std::lock_guard lock(mutex_);
    return tokenHandlers_.size();
  }
  std::size_t MessageHandlers() const {
    std::lock_guard lock(mutex_);
    return messageHandlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  PushDependencyStatus status_ = PushDependencyStatus::UnavailableMissing;
  bool holdAnswers_ = false;
  std::size_t checks_ = 0;
  std::vector<OnceCallback<void(PushDependencyStatus)>> held_;
  std::vector<OnceCallback<void(PushDependencyStatus)>> answered_;
  std::vector<std::function<void()>> events_;
  std::vector<std::function<void(const std::string&)>> tokenHandlers_;
  std::vector<std::function<void(const PushMessage&)>> messageHandlers_;
  std::vector<std::string> topics_;
};

}  // namespace rorizar::fakes
