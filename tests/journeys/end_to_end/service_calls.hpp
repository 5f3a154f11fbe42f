#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/records.hpp"

namespace rorizar::journey {

struct ServiceReply {
  long status = 0;  // 0 when no reply arrived
  std::string body;
};

// The development backend's HTTP interface as a test prepares and inspects it: plain libcurl, a
// fresh connection per request. Every helper records a test failure when the service refuses.
class ServiceCalls {
 public:
  // `adminToken` is the server's token of its /admin/ switches.
  ServiceCalls(std::string address, std::string adminToken)
      : address_(std::move(address)), adminToken_(std::move(adminToken)) {}

  // `path` is appended to the address; an address starting with "http" is used as it is.
  ServiceReply Get(const std::string& path, const std::string& token = "") const;
  ServiceReply PostJson(const std::string& path, const std::string& json,
                        const std::string& token = "") const;
  ServiceReply PostForm(const std::string& path, const std::string& form) const;

  // Register and log in with the fixed code 1234; the session token.
  std::string SignIn(const std::string& phone) const;
  // Binds a card through the service's own form page; the binding id.
  std::string BindCard(const std::string& token) const;
  std::vector<Rorizar> Machines(const std::string& token) const;
  // Buys and waits until the machine has poured it (points are credited then); the order.
  Order BuyAndWait(const std::string& token, const Rorizar& machine, int volume, bool useBonus,
                   const std::string& cardBindingId) const;
  User Customer(const std::string& token) const;
  Stocks Promotions(const std::string& token) const;
  // POST /admin/faults with `json`.
  void SetFaults(const std::string& json) const;

 private:
  ServiceReply Perform(const std::string& method, const std::string& path, const std::string& body,
                       const std::vector<std::string>& headers) const;

  std::string address_;
  std::string adminToken_;
};

}  // namespace rorizar::journey
