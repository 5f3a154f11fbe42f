/*
 * Keeps customers, SMS codes, sessions, cards and card forms in SQL tables, with known sessions
 * also mirrored in an in-memory map. Public methods take the database lock themselves, except the
 * static customer reader, which relies on its caller's lock, and a session lookup, which tries the
 * map first. Methods whose steps must stand or fall together also open a transaction and commit at
 * the end, so an early return leaves without committing. Sign-in runs from finding the customer,
 * through issuing and consuming a code, to creating a session. The database lock is taken before
 * the map's mutex, and that order must stay.
 */
#include "account_store.hpp"

namespace rorizar::devserver {

// One lock spans the search, the insert and the read of the new id, so two first sign-ins with the
// same phone cannot both miss and insert, nor pick up each other's id.
std::int64_t AccountStore::FindOrCreateCustomer(const std::string& phone) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  auto find = sql.Prepare("SELECT id FROM customers WHERE phone = ?");
  find.Bind(1, phone);
  if (find.Step()) return find.Int(0);
  sql.Prepare("INSERT INTO customers(phone, region_tid, created_ms) VALUES(?, ?, ?)")
      .Bind(1, phone)
      .Bind(2, kDefaultRegion)
      .Bind(3, NowMs())
      .Run();
  return sql.LastInsertId();
}

namespace {

constexpr std::int64_t kHourMs = 60LL * 60 * 1000;

// Copies the bytes as they are, with their length, so a zero byte inside a digest does not cut the
// key short.
std::string SessionKey(const Blob& digest) {
  return std::string(digest.begin(), digest.end());
}

// Counts rows strictly newer than `sinceMs`. The callers delete rows at or before the same moment,
// so the two conditions meet without a gap: with a cutoff of 6,400,000, a row at 6,400,000 is
// dropped and one at 6,400,001 counts.
std::int64_t CountSince(Connection& sql, const char* table, const char* timeColumn,
                        std::int64_t customerId, std::int64_t sinceMs) {
  // The names come from this file only; the values are bound.
  auto count = sql.Prepare(std::string("SELECT count(*) FROM ") + table +
                           " WHERE customer_id = ? AND " + timeColumn + " > ?");
  count.Bind(1, customerId).Bind(2, sinceMs);
  return count.Step() ? count.Int(0) : 0;
}

}  // namespace

// Sends are logged in a table apart from the codes, so using up or replacing a code does not give
// the customer back any of the hourly allowance. The caller supplies both the code and the clock.
bool AccountStore::IssueCode(std::int64_t customerId, int code, std::int64_t nowMs,
                             std::int64_t expiresMs, const CodeLimits& limits) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);
  sql.Prepare("DELETE FROM sms_sends WHERE customer_id = ? AND sent_ms <= ?")
      .Bind(1, customerId)
      .Bind(2, nowMs - kHourMs)
      .Run();
  // The current send is not in the table yet, hence `>=`: with a limit of 5, five rows within the
  // hour refuse the sixth code.
  if (CountSince(sql, "sms_sends", "sent_ms", customerId, nowMs - kHourMs) >= limits.codesPerHour) {
    return false;
  }
  sql.Prepare("INSERT INTO sms_sends(customer_id, sent_ms) VALUES(?, ?)")
      .Bind(1, customerId)
      .Bind(2, nowMs)
      .Run();
  // The upsert relies on `customer_id` being unique in `sms_codes`: a customer has one pending
  // code at most, and a new one overwrites the old.
  sql.Prepare(
         "INSERT INTO sms_codes(customer_id, code, expires_ms, wrong_attempts) VALUES(?, ?, ?, 0) "
         "ON CONFLICT(customer_id) DO UPDATE SET code = excluded.code, "
         "expires_ms = excluded.expires_ms, wrong_attempts = 0")
      .Bind(1, customerId)
      .Bind(2, code)
      .Bind(3, expiresMs)
      .Run();
  transaction.Commit();
  return true;
}

// Checks the hourly guess limit first, then compares the code, then records the outcome, all in
// one transaction under the lock, so parallel guesses are counted one after another.
CodeCheck AccountStore::ConsumeCode(const std::string& phone, int code, std::int64_t nowMs,
                                    const CodeLimits& limits) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);
  auto find = sql.Prepare(
      "SELECT c.id, s.code, s.expires_ms, s.wrong_attempts FROM customers c "
      "JOIN sms_codes s ON s.customer_id = c.id WHERE c.phone = ?");
  find.Bind(1, phone);
  // An unknown phone and a phone with no pending code both give the default result, Wrong with
  // customer 0, and no guess is recorded.
  if (!find.Step()) return {};
  const auto customerId = find.Int(0);
  const auto expected = find.Int(1);
  const auto expiresMs = find.Int(2);
  const auto wrongAttempts = find.Int(3);

  sql.Prepare("DELETE FROM code_guesses WHERE customer_id = ? AND guessed_ms <= ?")
      .Bind(1, customerId)
      .Bind(2, nowMs - kHourMs)
      .Run();
  // This stands before the comparison, so even the right code is refused while the limit is
  // reached, and the refused try is not added to the count.
  if (CountSince(sql, "code_guesses", "guessed_ms", customerId, nowMs - kHourMs) >=
      limits.guessesPerHour) {
    // Committed although the answer is a refusal, so that the removal of old guesses is kept.
    transaction.Commit();
    return {CodeCheck::Verdict::TooManyGuesses, 0};
  }

  CodeCheck result;
  // The expiry moment itself still counts as valid. A correct code that arrives later takes the
  // other branch and is recorded as a wrong guess.
  if (nowMs <= expiresMs && expected == code) {
    result = {CodeCheck::Verdict::Accepted, customerId};
    sql.Prepare("DELETE FROM sms_codes WHERE customer_id = ?").Bind(1, customerId).Run();
  } else {
    sql.Prepare("INSERT INTO code_guesses(customer_id, guessed_ms) VALUES(?, ?)")
        .Bind(1, customerId)
        .Bind(2, nowMs)
        .Run();
    // `wrongAttempts` was read before this guess, so one is added: with a limit of 5, a stored 4
    // means this is the fifth miss and the code is deleted.
    if (nowMs > expiresMs || wrongAttempts + 1 >= limits.wrongPerCode) {
      sql.Prepare("DELETE FROM sms_codes WHERE customer_id = ?").Bind(1, customerId).Run();
    } else {
      sql.Prepare("UPDATE sms_codes SET wrong_attempts = wrong_attempts + 1 WHERE customer_id = ?")
          .Bind(1, customerId)
          .Run();
    }
  }
  transaction.Commit();
  return result;
}

// The map changes only under the database's lock, with the file: a lookup that missed cannot
// put back a session that a logout removed between its read and its write.
void AccountStore::CreateSession(const Blob& tokenDigest, std::int64_t customerId) {
  auto lock = db_.Lock();
  db_.Sql()
      .Prepare("INSERT INTO sessions(token_hash, customer_id, created_ms) VALUES(?, ?, ?)")
      .Bind(1, tokenDigest)
      .Bind(2, customerId)
      .Bind(3, NowMs())
      .Run();
  // Follows the insert, so a session whose row could not be written does not get into the map.
  RememberSession(tokenDigest, customerId);
}

std::optional<std::int64_t> AccountStore::CustomerOfSession(const Blob& tokenDigest) {
  {
    // The shared lock must end with this block. Holding it while waiting for the database lock
    // would reverse the order used elsewhere and could deadlock, and RememberSession below needs
    // the same mutex exclusively.
    std::shared_lock guard(sessionsMutex_);
    if (const auto found = sessions_.find(SessionKey(tokenDigest)); found != sessions_.end()) {
      return found->second;
    }
  }
  auto lock = db_.Lock();
  auto find = db_.Sql().Prepare("SELECT customer_id FROM sessions WHERE token_hash = ?");
  find.Bind(1, tokenDigest);
  if (!find.Step()) return std::nullopt;
  // Only sessions that exist are held: unknown tokens sent in bulk must not grow the map.
  const auto customer = find.Int(0);
  RememberSession(tokenDigest, customer);
  return customer;
}

// Holds the database lock across both removals, so no lookup can refill the map from the row in
// between. The result comes from the table, not the map: false means there was no such session.
bool AccountStore::RevokeSession(const Blob& tokenDigest) {
  auto lock = db_.Lock();
  {
    std::unique_lock guard(sessionsMutex_);
    sessions_.erase(SessionKey(tokenDigest));
  }
  db_.Sql().Prepare("DELETE FROM sessions WHERE token_hash = ?").Bind(1, tokenDigest).Run();
  return db_.Sql().Changes() > 0;
}

// The caller must already hold the database lock; only the map's own mutex is taken here.
void AccountStore::RememberSession(const Blob& tokenDigest, std::int64_t customerId) {
  constexpr std::size_t kMostHeld = 100000;
  std::unique_lock guard(sessionsMutex_);
  // Emptying the whole map at the cap loses no session: each is read from the table again at its
  // next use, at the cost of one query.
  if (sessions_.size() >= kMostHeld) sessions_.clear();
  sessions_[SessionKey(tokenDigest)] = customerId;
}

std::optional<CustomerRow> AccountStore::Customer(std::int64_t id) {
  auto lock = db_.Lock();
  return CustomerIn(db_.Sql(), id);
}

// Column numbers below follow the order of the SELECT list, so a column added in the middle shifts
// the ones after it. The left join keeps a customer whose region row is missing, with an empty
// region name.
std::optional<CustomerRow> AccountStore::CustomerIn(Connection& sql, std::int64_t id) {
  auto find = sql.Prepare(
      "SELECT c.id, c.phone, c.region_tid, COALESCE(r.name, ''), c.birthday, c.gender, "
      "c.fullname, c.email, c.first_time, c.points, c.sms_mailing, c.email_mailing "
      "FROM customers c LEFT JOIN regions r ON r.tid = c.region_tid WHERE c.id = ?");
  find.Bind(1, id);
  if (!find.Step()) return std::nullopt;
  CustomerRow row;
  row.id = find.Int(0);
  row.phone = find.Text(1);
  row.regionTid = static_cast<int>(find.Int(2));
  row.regionName = find.Text(3);
  row.birthday = find.Text(4);
  row.gender = find.Text(5);
  row.fullname = find.Text(6);
  row.email = find.Text(7);
  row.firstTime = find.Int(8) != 0;
  row.points = find.Real(9);
  row.smsMailing = find.Int(10) != 0;
  row.emailMailing = find.Int(11) != 0;
  // `rowid` settles ties between cards created in the same millisecond, so the order stays the
  // same from read to read.
  auto cards = sql.Prepare(
      "SELECT mask, binding_id FROM cards WHERE customer_id = ? ORDER BY created_ms, rowid");
  cards.Bind(1, id);
  while (cards.Step()) row.cards.push_back({cards.Text(0), cards.Text(1)});
  return row;
}

// True says that the region exists, not that a customer row was changed: an `id` matching no
// customer also gives true.
bool AccountStore::UpdateProfile(std::int64_t id, const ProfileChange& change,
                                 const WithinChange& within) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);
  auto region = sql.Prepare("SELECT 1 FROM regions WHERE tid = ?");
  region.Bind(1, change.regionTid);
  if (!region.Step()) return false;
  sql.Prepare(
         "UPDATE customers SET region_tid = ?, birthday = ?, gender = ?, fullname = ?, email = ?, "
         "first_time = ?, sms_mailing = ?, email_mailing = ? WHERE id = ?")
      .Bind(1, change.regionTid)
      .Bind(2, change.birthday)
      .Bind(3, change.gender)
      .Bind(4, change.fullname)
      .Bind(5, change.email)
      .Bind(6, change.firstTime ? 1 : 0)
      .Bind(7, change.smsMailing ? 1 : 0)
      .Bind(8, change.emailMailing ? 1 : 0)
      .Bind(9, id)
      .Run();
  // Runs after the update, so a read through `sql` sees the new values, and before the commit, so
  // an exception from it prevents the commit.
  if (within) within(sql);
  transaction.Commit();
  return true;
}

void AccountStore::CreateCardForm(const Blob& formDigest, std::int64_t customerId,
                                  std::int64_t expiresMs, const std::string& requestKey) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);
  // Forms nobody finished are of no use once expired; dropping them here keeps the table small.
  sql.Prepare("DELETE FROM card_forms WHERE expires_ms < ?").Bind(1, NowMs()).Run();
  // The update leaves `used` alone, so repeating the key of a form that already bound a card does
  // not open it again. Expired forms were deleted above, so their keys fall through to a fresh
  // insert.
  if (!requestKey.empty()) {
    sql.Prepare(
           "UPDATE card_forms SET form_hash = ?, expires_ms = ? "
           "WHERE customer_id = ? AND request_key = ?")
        .Bind(1, formDigest)
        .Bind(2, expiresMs)
        .Bind(3, customerId)
        .Bind(4, requestKey)
        .Run();
    if (sql.Changes() > 0) {
      transaction.Commit();
      return;
    }
  }
  auto insert = sql.Prepare(
      "INSERT INTO card_forms(form_hash, customer_id, expires_ms, request_key) VALUES(?, ?, ?, ?)");
  insert.Bind(1, formDigest).Bind(2, customerId).Bind(3, expiresMs);
  // A form without a key stores NULL, which SQL does not treat as equal to another NULL, so
  // keyless forms do not count as sharing a key.
  if (requestKey.empty()) {
    insert.BindNull(4);
  } else {
    insert.Bind(4, requestKey);
  }
  insert.Run();
  transaction.Commit();
}

std::optional<std::int64_t> AccountStore::OpenCardForm(const Blob& formDigest, std::int64_t nowMs) {
  auto lock = db_.Lock();
  auto find = db_.Sql().Prepare(
      "SELECT customer_id FROM card_forms WHERE form_hash = ? AND used = 0 AND expires_ms >= ?");
  find.Bind(1, formDigest).Bind(2, nowMs);
  if (!find.Step()) return std::nullopt;
  return find.Int(0);
}

// Looks the form up again even if OpenCardForm has just accepted it, as another submission may
// have used it since. Marking it used and inserting the card share a transaction, so a failed
// insert does not use up the form.
std::optional<std::int64_t> AccountStore::CompleteCardForm(const Blob& formDigest,
                                                           std::int64_t nowMs,
                                                           const CardRow& card) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);
  auto find = sql.Prepare(
      "SELECT customer_id FROM card_forms WHERE form_hash = ? AND used = 0 AND expires_ms >= ?");
  find.Bind(1, formDigest).Bind(2, nowMs);
  if (!find.Step()) return std::nullopt;
  const auto customerId = find.Int(0);
  sql.Prepare("UPDATE card_forms SET used = 1 WHERE form_hash = ?").Bind(1, formDigest).Run();
  sql.Prepare("INSERT INTO cards(binding_id, customer_id, mask, created_ms) VALUES(?, ?, ?, ?)")
      .Bind(1, card.bindingId)
      .Bind(2, customerId)
      .Bind(3, card.mask)
      .Bind(4, nowMs)
      .Run();
  transaction.Commit();
  return customerId;
}

// Matching on the customer as well as the binding keeps one customer from removing another's card.
// `within` runs even when no card matched.
bool AccountStore::RemoveCard(std::int64_t customerId, const std::string& bindingId,
                              const WithinChange& within) {
  auto lock = db_.Lock();
  auto& sql = db_.Sql();
  Database::Transaction transaction(db_);
  sql.Prepare("DELETE FROM cards WHERE customer_id = ? AND binding_id = ?")
      .Bind(1, customerId)
      .Bind(2, bindingId)
      .Run();
  // Read before `within`, whose own statements could change the count.
  const bool removed = sql.Changes() > 0;
  if (within) within(sql);
  transaction.Commit();
  return removed;
}

}  // namespace rorizar::devserver
