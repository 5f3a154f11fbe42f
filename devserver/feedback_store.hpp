#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database.hpp"

namespace rorizar::devserver {

// What customers wrote to the operator, with the photo they attached.
class FeedbackStore {
 public:
  explicit FeedbackStore(Database& db) : db_(db) {}

  std::int64_t Save(std::int64_t customerId, const std::string& text,
                    const std::optional<Blob>& picture);

 private:
  Database& db_;
};

}  // namespace rorizar::devserver
