#pragma once

#include <string>

#include "backend/records.hpp"

namespace rorizar {

// What the backend client needs from the controller that owns the session: the session record,
// the shared no-network flag, and the sign-out of an expired session. The application manager
// implements it and hands itself to the client; the backend sees only this, so the dependency stays
// one way.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual UserInfo& Session() = 0;
  virtual bool NoInternetFlag() const = 0;
  virtual void SetNoInternetFlag(bool set) = 0;
  // The screen side of a rejected token, before the store is cleared: no bottom bar, a fresh
  // session record, the message to the customer.
  virtual void SignOutExpired(const std::string& message) = 0;
  // ... and after it: the phone-entry screen.
  virtual void OpenPhoneEntry() = 0;
  // A message to the customer in the pop-up, such as why the service refused a request.
  virtual void ShowMessage(const std::string& message) = 0;
};

}  // namespace rorizar
