#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.hpp"

namespace rorizar::devserver {

struct CardRow {
  std::string mask;
  std::string bindingId;
};

struct CustomerRow {
  std::int64_t id = 0;
  std::string phone;
  int regionTid = 0;
  std::string regionName;
  std::string birthday;
  std::string gender;
  std::string fullname;
  std::string email;
  bool firstTime = true;
  double points = 0;
  bool smsMailing = false;
  bool emailMailing = false;
  std::vector<CardRow> cards;
};

// The fields of the customer record that the customer may change; the phone (the sign-in
// identity), the points and the cards are the service's.
struct ProfileChange {
  int regionTid = 0;
  std::string birthday;
  std::string gender;
  std::string fullname;
  std::string email;
  bool firstTime = true;
  bool smsMailing = false;
  bool emailMailing = false;
};

// Customers, their SMS codes, sessions and bound cards.
class AccountStore {
 public:
  static constexpr int kDefaultRegion = 5;

  explicit AccountStore(Database& db) : db_(db) {}

  std::int64_t FindOrCreateCustomer(const std::string& phone);
  // Replaces any code issued before, with a fresh attempt count.
  void IssueCode(std::int64_t customerId, int code, std::int64_t expiresMs);
  // The customer whose pending code this is; a code is used once, void once expired, and void
  // after `maxWrongAttempts` wrong guesses, so four digits cannot be guessed by trying them all.
  std::optional<std::int64_t> ConsumeCode(const std::string& phone, int code, std::int64_t nowMs,
                                          int maxWrongAttempts);

  void CreateSession(const Blob& tokenDigest, std::int64_t customerId);
  std::optional<std::int64_t> CustomerOfSession(const Blob& tokenDigest);
  bool RevokeSession(const Blob& tokenDigest);

  std::optional<CustomerRow> Customer(std::int64_t id);
  // False when the region does not exist.
  bool UpdateProfile(std::int64_t id, const ProfileChange& change);

  void CreateCardForm(const Blob& formDigest, std::int64_t customerId, std::int64_t expiresMs);
  // The customer of an open form: not yet used and not expired.
  std::optional<std::int64_t> OpenCardForm(const Blob& formDigest, std::int64_t nowMs);
  // Binds the card and closes the form in one step, so one form binds one card however often it
  // is submitted. Nullopt when the form is no longer open.
  std::optional<std::int64_t> CompleteCardForm(const Blob& formDigest, std::int64_t nowMs,
                                               const CardRow& card);
  bool RemoveCard(std::int64_t customerId, const std::string& bindingId);

 private:
  Database& db_;
};

}  // namespace rorizar::devserver
