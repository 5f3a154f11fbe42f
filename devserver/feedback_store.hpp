#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database.hpp"

namespace rorizar::devserver {

struct FeedbackRow {
  std::int64_t id = 0;
  std::int64_t customerId = 0;
  std::string text;
  std::optional<Blob> picture;
};

// What customers wrote to the operator, with the photo they attached.
class FeedbackStore {
 public:
  explicit FeedbackStore(Database& db) : db_(db) {}

  std::int64_t Save(std::int64_t customerId, const std::string& text,
                    const std::optional<Blob>& picture);
  std::optional<FeedbackRow> Find(std::int64_t id);

 private:
  Database& db_;
};

}  // namespace rorizar::devserver
