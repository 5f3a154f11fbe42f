#pragma once

#include "platform/push.hpp"

namespace rorizar {

// Push messaging needs a phone's messaging service; on a desktop its dependencies are reported
// unavailable and the client carries on without push messages.
class DesktopPush final : public Push {
 public:
  void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> answer) override {
    if (answer) answer(PushDependencyStatus::UnavailableMissing);
  }
  void OnTokenReceived(std::function<void(const std::string&)>) override {}
  void OnMessageReceived(std::function<void(const PushMessage&)>) override {}
  void Subscribe(const std::string&) override {}
};

}  // namespace rorizar
