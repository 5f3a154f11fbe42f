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

// Push messaging with a status the test chooses. The dependency check answers at once by
// default; a test can hold the answers and give them later, on its own thread if it likes, the
// way the real service may answer from a worker.
class FakePush final : public Push {
 public:
  void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> answer) override {
    std::unique_lock lock(mutex_);
    ++checks_;
    if (holdAnswers_) {
      held_.push_back(std::move(answer));
      return;
    }
    const PushDependencyStatus status = status_;
    lock.unlock();
    if (answer) answer(status);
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

  void SetStatus(PushDependencyStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  void HoldAnswers(bool hold) {
    std::lock_guard lock(mutex_);
    holdAnswers_ = hold;
  }
  // Gives every held answer now, on the calling thread.
  void AnswerHeld() {
    std::unique_lock lock(mutex_);
    auto answers = std::move(held_);
    held_.clear();
    const PushDependencyStatus status = status_;
    lock.unlock();
    for (auto& answer : answers) {
      if (answer) answer(status);
    }
  }
  // Gives every held answer on a thread of its own and waits for it to finish.
  void AnswerHeldOnWorker() {
    std::thread worker([this] { AnswerHeld(); });
    worker.join();
  }

  void RaiseToken(const std::string& token) {
    for (auto& handler : Snapshot(tokenHandlers_)) handler(token);
  }
  void RaiseMessage(const PushMessage& message) {
    for (auto& handler : Snapshot(messageHandlers_)) handler(message);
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
  template <typename T>
  std::vector<T> Snapshot(const std::vector<T>& handlers) const {
    std::lock_guard lock(mutex_);
    return handlers;
  }

  mutable std::mutex mutex_;
  PushDependencyStatus status_ = PushDependencyStatus::UnavailableMissing;
  bool holdAnswers_ = false;
  std::size_t checks_ = 0;
  std::vector<std::function<void(PushDependencyStatus)>> held_;
  std::vector<std::function<void(const std::string&)>> tokenHandlers_;
  std::vector<std::function<void(const PushMessage&)>> messageHandlers_;
  std::vector<std::string> topics_;
};

}  // namespace rorizar::fakes
