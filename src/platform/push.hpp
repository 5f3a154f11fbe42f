#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/runtime/once_callback.hpp"

namespace rorizar {

enum class PushDependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableMissing,
  UnavailableOther
};

struct PushMessage {
  std::string notificationTitle;
  std::string notificationBody;
  std::string from;
  std::string link;
  std::map<std::string, std::string> data;
};

// Push messaging. The dependency check's answer and the token and message events all reach the
// client in the completions step, on the UI thread, like every other service's answers; a service
// whose answer comes on a worker thread hands it over to that step.
class Push {
 public:
  virtual ~Push() = default;
  virtual void CheckAndFixDependencies(OnceCallback<void(PushDependencyStatus)> answer) = 0;
  virtual void OnTokenReceived(std::function<void(const std::string& token)> handler) = 0;
  virtual void OnMessageReceived(std::function<void(const PushMessage&)> handler) = 0;
  virtual void Subscribe(const std::string& topic) = 0;
  // The completions step of a frame.
  virtual void DeliverCompletions() {}
};

const char* ToString(PushDependencyStatus status);

}  // namespace rorizar
