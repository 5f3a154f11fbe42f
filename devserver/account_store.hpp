#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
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

// How far sign-in codes go: each issued code is an SMS, and each wrong guess brings a guesser
// closer to a four-digit code, so both are counted per phone over the last hour, whichever code
// they were for.
struct CodeLimits {
  int codesPerHour = 5;
  int guessesPerHour = 10;
  int wrongPerCode = 5;
};

struct CodeCheck {
  enum class Verdict { Accepted, Wrong, TooManyGuesses };
  Verdict verdict = Verdict::Wrong;
  std::int64_t customerId = 0;
};

// Customers, their SMS codes, sessions and bound cards.
class AccountStore {
 public:
  static constexpr int kDefaultRegion = 5;

  explicit AccountStore(Database& db) : db_(db) {}

  std::int64_t FindOrCreateCustomer(const std::string& phone);
  // Replaces any code issued before, with a fresh attempt count; false, and nothing replaced,
  // once the phone had its codes for the hour.
  bool IssueCode(std::int64_t customerId, int code, std::int64_t nowMs, std::int64_t expiresMs,
                 const CodeLimits& limits);
  // Whose pending code this is. A code is used once, void once expired and void after
  // `wrongPerCode` wrong guesses; past `guessesPerHour` wrong guesses at a phone no code is
  // looked at until the hour has passed, so asking for new codes gains a guesser nothing.
  CodeCheck ConsumeCode(const std::string& phone, int code, std::int64_t nowMs,
                        const CodeLimits& limits);

  // Every request of a signed-in customer looks its session up, so sessions are also held in
  // memory, filled from the file as they are first used. This process is the only one that
  // changes them (one server to a database file), so the two cannot disagree.
  void CreateSession(const Blob& tokenDigest, std::int64_t customerId);
  std::optional<std::int64_t> CustomerOfSession(const Blob& tokenDigest);
  bool RevokeSession(const Blob& tokenDigest);

  std::optional<CustomerRow> Customer(std::int64_t id);
  // The same, read with a connection the caller has locked.
  static std::optional<CustomerRow> CustomerIn(Connection& sql, std::int64_t id);
  // False when the region does not exist. `within` runs in the change's transaction.
  bool UpdateProfile(std::int64_t id, const ProfileChange& change, const WithinChange& within = {});

  // A form started under a request key is one form whatever happens to the reply: starting it
  // again with that key gives the same form a new address (the old one was never delivered, or
  // the client would not be asking again), so a retry after a lost reply opens no second form.
  void CreateCardForm(const Blob& formDigest, std::int64_t customerId, std::int64_t expiresMs,
                      const std::string& requestKey = {});
  // The customer of an open form: not yet used and not expired.
  std::optional<std::int64_t> OpenCardForm(const Blob& formDigest, std::int64_t nowMs);
  // Binds the card and closes the form in one step, so one form binds one card however often it
  // is submitted. Nullopt when the form is no longer open.
  std::optional<std::int64_t> CompleteCardForm(const Blob& formDigest, std::int64_t nowMs,
                                               const CardRow& card);
  bool RemoveCard(std::int64_t customerId, const std::string& bindingId,
                  const WithinChange& within = {});

 private:
  void RememberSession(const Blob& tokenDigest, std::int64_t customerId);

  Database& db_;
  std::shared_mutex sessionsMutex_;
  // Keyed by the digest's bytes.
  std::unordered_map<std::string, std::int64_t> sessions_;
};

}  // namespace rorizar::devserver
