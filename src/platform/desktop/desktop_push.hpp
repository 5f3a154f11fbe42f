#pragma once

#include <utility>
#include <vector>

#include "platform/push.hpp"

namespace rorizar {

// Push messaging needs a phone's messaging service; on a desktop its dependencies are reported
// unavailable, in the next completions step, and the client carries on without push messages.
class DesktopPush final : public Push {
 public:
  void CheckAndFixDependencies(OnceCallback<void(PushDependencyStatus)> answer) override {
    if (answer) answers_.push_back(std::move(answer));
  }
  void OnTokenReceived(std::function<void(const std::string&)>) override {}
  void OnMessageReceived(std::function<void(const PushMessage&)>) override {}
  void Subscribe(const std::string&) override {}
  void DeliverCompletions() override {
    std::vector<OnceCallback<void(PushDependencyStatus)>> ready = std::exchange(answers_, {});
    for (auto& answer : ready) std::move(answer)(PushDependencyStatus::UnavailableMissing);
  }

 private:
  std::vector<OnceCallback<void(PushDependencyStatus)>> answers_;
};

}  // namespace rorizar
