#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database.hpp"

namespace rorizar::devserver {

// What one customer may send, and what all feedback together may take on disk.
struct FeedbackLimits {
  int perCustomerPerHour = 20;
  std::int64_t totalBytes = 512LL * 1024 * 1024;
};

enum class FeedbackRefusal { None, TooOften, StoreFull };

struct FeedbackOutcome {
  FeedbackRefusal refusal = FeedbackRefusal::None;
  std::int64_t id = 0;
};

// What customers wrote to the operator, with the photo they attached.
class FeedbackStore {
 public:
  using WithinSave = std::function<void(Connection& sql, std::int64_t id)>;

  explicit FeedbackStore(Database& db) : db_(db) {}

  // The limits are checked and the message stored in one transaction, so requests sent side by
  // side cannot all pass the check before any of them is counted. `within` runs in it once the
  // message is stored.
  FeedbackOutcome Save(std::int64_t customerId, const std::string& text,
                       const std::optional<Blob>& picture, const FeedbackLimits& limits,
                       std::int64_t nowMs, const WithinSave& within = {});

 private:
  Database& db_;
};

}  // namespace rorizar::devserver
