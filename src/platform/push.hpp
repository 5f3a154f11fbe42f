#pragma once

#include <functional>
#include <map>
#include <string>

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

class Push {
 public:
  virtual ~Push() = default;
  // The answer may come on a worker thread: it must only subscribe handlers and topics.
  virtual void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> answer) = 0;
  virtual void OnTokenReceived(std::function<void(const std::string& token)> handler) = 0;
  virtual void OnMessageReceived(std::function<void(const PushMessage&)> handler) = 0;
  virtual void Subscribe(const std::string& topic) = 0;
};

const char* ToString(PushDependencyStatus status);

}  // namespace rorizar
