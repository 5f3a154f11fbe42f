/*
 * Stores a customer's message, with or without a photo, as a time-stamped row and returns its id.
 */
#include "feedback_store.hpp"

namespace rorizar::devserver {

std::int64_t FeedbackStore::Save(std::int64_t customerId, const std::string& text,
                                 const std::optional<Blob>& picture) {
  // Held until return, because LastInsertId belongs to the shared connection and another thread's
  // insert would change it.
  auto lock = db_.Lock();
  auto insert = db_.Sql().Prepare(
      "INSERT INTO feedback(customer_id, text, picture, created_ms) VALUES(?, ?, ?, ?)");
  insert.Bind(1, customerId).Bind(2, text).Bind(4, NowMs());
  if (picture) {
    insert.Bind(3, *picture);
  } else {
    insert.BindNull(3);
  }
  insert.Run();
  return db_.Sql().LastInsertId();
}

}  // namespace rorizar::devserver
