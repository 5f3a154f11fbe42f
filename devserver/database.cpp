/*
 * Opens the service's SQLite file, brings it to the current table layout and gives stores a scoped
 * write transaction. The constructor goes by the version number kept in the file: a current file
 * is used as it stands, a version 1 file is upgraded in place, an empty one gets both scripts and
 * the seeder's rows, and the rest are refused by exception. Transactions run on the one shared
 * connection, so stores take the lock first and hold it until the transaction has ended.
 */
#include "database.hpp"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace rorizar::devserver {

namespace {

// The first layout, which files of version 1 already have. A change made here would reach new
// files only, so later changes belong in an upgrade script that both kinds of file run.
constexpr const char* kSchema = R"sql(
CREATE TABLE regions(
  tid INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  centre_lat REAL NOT NULL,
  centre_lon REAL NOT NULL
);
CREATE TABLE machines(
  id INTEGER PRIMARY KEY,
  external_number INTEGER NOT NULL UNIQUE,
  region_tid INTEGER NOT NULL REFERENCES regions(tid),
  address TEXT NOT NULL,
  lat REAL NOT NULL,
  lon REAL NOT NULL,
  tariff REAL NOT NULL,
  broken INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX machines_by_position ON machines(lat, lon);
CREATE TABLE settings(
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE pictures(
  name TEXT PRIMARY KEY,
  format TEXT NOT NULL CHECK(format IN ('png', 'jpeg')),
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  from_rgb INTEGER NOT NULL,
  to_rgb INTEGER NOT NULL
);
CREATE TABLE articles(
  id INTEGER PRIMARY KEY,
  region_tid INTEGER NOT NULL REFERENCES regions(tid),
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  picture TEXT NOT NULL REFERENCES pictures(name)
);
CREATE TABLE banners(
  id INTEGER PRIMARY KEY,
  region_tid INTEGER NOT NULL REFERENCES regions(tid),
  picture TEXT NOT NULL REFERENCES pictures(name),
  article_id INTEGER REFERENCES articles(id)
);
CREATE TABLE customers(
  id INTEGER PRIMARY KEY,
  phone TEXT NOT NULL UNIQUE,
  region_tid INTEGER NOT NULL,
  birthday TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT '',
  fullname TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  first_time INTEGER NOT NULL DEFAULT 1,
  points REAL NOT NULL DEFAULT 0,
  sms_mailing INTEGER NOT NULL DEFAULT 0,
  email_mailing INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL
);
CREATE TABLE sms_codes(
  customer_id INTEGER PRIMARY KEY REFERENCES customers(id),
  code INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  wrong_attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE sessions(
  token_hash BLOB PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  created_ms INTEGER NOT NULL
);
CREATE TABLE cards(
  binding_id TEXT PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  mask TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE TABLE card_forms(
  form_hash BLOB PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  expires_ms INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE orders(
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  machine_id INTEGER NOT NULL REFERENCES machines(id),
  volume INTEGER NOT NULL,
  amount REAL NOT NULL,
  use_bonus INTEGER NOT NULL,
  bonus_spent REAL NOT NULL,
  points_earned REAL NOT NULL,
  card_binding_id TEXT NOT NULL,
  pay_status TEXT NOT NULL,
  water_status TEXT NOT NULL,
  stage INTEGER NOT NULL,
  refused INTEGER NOT NULL,
  next_step_ms INTEGER,
  created_s INTEGER NOT NULL
);
CREATE INDEX orders_by_customer ON orders(customer_id, id);
CREATE INDEX orders_due ON orders(next_step_ms) WHERE next_step_ms IS NOT NULL;
CREATE TABLE idempotency(
  principal INTEGER NOT NULL,
  request_key TEXT NOT NULL,
  fingerprint BLOB NOT NULL,
  status INTEGER NOT NULL,
  content_type TEXT NOT NULL,
  body BLOB NOT NULL,
  created_ms INTEGER NOT NULL,
  PRIMARY KEY(principal, request_key)
);
CREATE TABLE feedback(
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  text TEXT NOT NULL,
  picture BLOB,
  created_ms INTEGER NOT NULL
);
)sql";

// What a file of the first layout lacks: the limits on SMS codes and guesses, the request key that
// makes a card form's start happen once, and indexes for the feedback limits. A new file runs it
// after the first layout, so both kinds of file end the same.
constexpr const char* kUpgradeTo2 = R"sql(
CREATE TABLE sms_sends(
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  sent_ms INTEGER NOT NULL
);
CREATE INDEX sms_sends_by_customer ON sms_sends(customer_id, sent_ms);
CREATE TABLE code_guesses(
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  guessed_ms INTEGER NOT NULL
);
CREATE INDEX code_guesses_by_customer ON code_guesses(customer_id, guessed_ms);
ALTER TABLE card_forms ADD COLUMN request_key TEXT;
CREATE UNIQUE INDEX card_forms_by_request ON card_forms(customer_id, request_key)
  WHERE request_key IS NOT NULL;
CREATE INDEX feedback_by_customer ON feedback(customer_id, created_ms);
)sql";

// SQLite keeps this number in the file's header, and it is 0 until something sets it. So 0 alone
// does not tell a new file from another program's.
int UserVersion(Connection& connection) {
  auto statement = connection.Prepare("PRAGMA user_version");
  return statement.Step() ? static_cast<int>(statement.Int(0)) : 0;
}

// Settles what version 0 means: with no tables the file is new and may be filled, with even one it
// holds somebody's data.
bool HasTables(Connection& connection) {
  auto statement = connection.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
  return statement.Step() && statement.Int(0) > 0;
}

}  // namespace

// The system clock can jump when the machine's time is set, so two readings need not be in order.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Database::RemoveFiles(const std::string& path) {
  // The journal files belong to the old data as much as the file itself.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    // With an error code the removal does not throw: a journal file that is absent, as is usual,
    // does not stop the loop.
    std::error_code ignored;
    std::filesystem::remove(path + suffix, ignored);
  }
}

Database::Database(const std::string& path, const Seeder& seed) : connection_(path) {
  connection_.CountCommitsIn(commits_);
  // SQLite forgets foreign_keys when a connection closes and ignores it inside a transaction, and
  // the switch to WAL cannot be made inside one either. Hence both run at every opening, before
  // any BEGIN.
  connection_.ExecuteScript("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
  const int version = UserVersion(connection_);
  if (version == kSchemaVersion) return;
  if (version == 1) {
    // A developer's customers, cards and orders are kept across the upgrade.
    Transaction transaction(*this);
    // The new tables and the new version number are committed together. Were the number left at 1
    // after the tables were made, the next start would run the script again and fail on the first
    // CREATE TABLE.
    connection_.ExecuteScript(kUpgradeTo2);
    // Stamps the newest version whatever the script above did, so raising kSchemaVersion needs a
    // further upgrade step here as well.
    connection_.ExecuteScript(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.Commit();
    return;
  }
  // For example, version 3 is refused, and so is version 0 with tables; version 0 without tables
  // goes on to be filled.
  if (version != 0 || HasTables(connection_)) {
    // Someone else's file, or an older layout: refusing keeps its data rather than guessing.
    throw SqliteError("database " + path + " has another layout (version " +
                      std::to_string(version) + "); start with --reset to recreate it");
  }
  Transaction transaction(*this);
  connection_.ExecuteScript(kSchema);
  connection_.ExecuteScript(kUpgradeTo2);
  // The seeder must not begin a transaction of its own, since SQLite does not nest them.
  seed(connection_);
  connection_.ExecuteScript(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  transaction.Commit();
}

// IMMEDIATE takes SQLite's write lock now and not at the first write, so what is read inside the
// transaction still holds when the writes follow.
Database::Transaction::Transaction(Database& db) : db_(db) {
  db_.connection_.ExecuteScript("BEGIN IMMEDIATE");
}

Database::Transaction::~Transaction() {
  if (!done_) {
    // An exception leaving a destructor would end the process, the more so as this often runs
    // while another one unwinds.
    try {
      db_.connection_.ExecuteScript("ROLLBACK");
    } catch (const SqliteError&) {
      // A failed statement may already have ended the transaction; nothing is left to undo.
    }
  }
}

void Database::Transaction::Commit() {
  db_.connection_.ExecuteScript("COMMIT");
  // Set only once COMMIT has succeeded; if it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace rorizar::devserver
