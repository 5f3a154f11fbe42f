/*
 * Stores a customer's message unless the hourly count or the total size is at its limit; a refusal
 * returns without committing, so its transaction rolls back and then the lock is released.
 */
#include "feedback_store.hpp"

namespace rorizar::devserver {

namespace {

constexpr std::int64_t kHourMs = 60LL * 60 * 1000;

}  // namespace

FeedbackOutcome FeedbackStore::Save(std::int64_t customerId, const std::string& text,
                                    const std::optional<Blob>& picture,
                                    const FeedbackLimits& limits, std::int64_t nowMs,
                                    const WithinSave& within) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);

  auto recent =
      sql.Prepare("SELECT count(*) FROM feedback WHERE customer_id = ? AND created_ms > ?");
  recent.Bind(1, customerId).Bind(2, nowMs - kHourMs);
  // With a limit of 20, the 21st message within an hour is refused; one stored exactly an hour ago
  // no longer counts.
  if (recent.Step() && recent.Int(0) >= limits.perCustomerPerHour) {
    return {FeedbackRefusal::TooOften, 0};
  }
  const auto size = static_cast<std::int64_t>(text.size() + (picture ? picture->size() : 0));
  // The cast makes length() count bytes, as text.size() does, instead of characters.
  auto stored = sql.Prepare(
      "SELECT COALESCE(sum(length(CAST(text AS BLOB)) + COALESCE(length(picture), 0)), 0) "
      "FROM feedback");
  if (stored.Step() && stored.Int(0) + size > limits.totalBytes) {
    return {FeedbackRefusal::StoreFull, 0};
  }

  auto insert = sql.Prepare(
      "INSERT INTO feedback(customer_id, text, picture, created_ms) VALUES(?, ?, ?, ?)");
  insert.Bind(1, customerId).Bind(2, text).Bind(4, nowMs);
  if (picture) {
    insert.Bind(3, *picture);
  } else {
    insert.BindNull(3);
  }
  insert.Run();
  const auto id = sql.LastInsertId();
  // If this throws, the message is rolled back too.
  if (within) within(sql, id);
  transaction.Commit();
  return {FeedbackRefusal::None, id};
}

}  // namespace rorizar::devserver
