/*
 * Wraps SQLite's C interface so that handles free themselves and failed calls surface as
 * SqliteError. A Connection owns the database handle and a pool of idle compiled statements keyed
 * by their SQL text. Prepare takes a statement from that pool or compiles one; the caller binds,
 * steps and reads columns, and the destructor resets it and hands it back through GiveBack.
 * Because a pooled Statement keeps a raw pointer to its Connection, it must be destroyed first.
 */
#include "sqlite.hpp"

#include <utility>

namespace rorizar::devserver {

namespace {

// SQLite keeps only the message of the latest call on a handle, so this must run before any other
// call on db.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

// Leaves owner_ null, which makes the destructor finalize the statement instead of pooling it.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    Fail(db_, "prepare");
  }
}

Statement::Statement(sqlite3* db, sqlite3_stmt* prepared, Connection* owner, std::string sql)
    : db_(db), stmt_(prepared), owner_(owner), sql_(std::move(sql)) {}

// Emptying the source makes its destructor return at once; otherwise one statement would be given
// back or finalized twice.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      owner_(std::exchange(other.owner_, nullptr)),
      sql_(std::move(other.sql_)) {}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (owner_ == nullptr) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Reset now: a statement left mid-way would hold its read of the database open.
  sqlite3_reset(stmt_);
  // A reset keeps bound values, so without this the next user of the same text could run with
  // leftovers.
  sqlite3_clear_bindings(stmt_);
  owner_->GiveBack(std::move(sql_), stmt_);
}

// SQLite refuses to bind while a statement is mid-run, so call Reset before binding again after
// Step.
Statement& Statement::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before Step.
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    Fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::Bind(int index, const Blob& blob) {
  // An empty vector has no data pointer; SQLite needs a non-null one for a zero-length blob.
  static const unsigned char kEmpty = 0;
  // A null pointer would be stored as NULL, not as an empty blob.
  const void* data = blob.empty() ? &kEmpty : blob.data();
  if (sqlite3_bind_blob64(stmt_, index, data, blob.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(db_, "step");
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double Statement::Real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

// The byte count is read after the text call, so it matches the UTF-8 form. NULL comes back as an
// empty string; IsNull tells them apart.
std::string Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Blob Statement::BlobAt(int column) const {
  const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  if (!data) return {};
  return Blob(data, data + size);
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Connection::Connection(const std::string& path) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open can still leave a handle to close, and its message is copied first because
    // closing frees it.
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError("cannot open database " + path + ": " + message);
  }
  // A locked database is retried for up to 5000 ms before the call fails.
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_extended_result_codes(db_, 1);
}

Connection::~Connection() {
  // sqlite3_close refuses a handle that still has statements, so the idle ones go first.
  for (auto& [sql, statements] : idle_) {
    for (auto* statement : statements) sqlite3_finalize(statement);
  }
  sqlite3_close(db_);
}

Statement Connection::Prepare(std::string_view sql) {
  std::string text(sql);
  // A statement in use is absent from the pool, so two live ones with the same text never share
  // state: the second is compiled anew, and later both lie idle under that text.
  if (auto found = idle_.find(text); found != idle_.end() && !found->second.empty()) {
    sqlite3_stmt* statement = found->second.back();
    found->second.pop_back();
    --idleCount_;
    return Statement(db_, statement, this, std::move(text));
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &statement, nullptr) !=
      SQLITE_OK) {
    Fail(db_, "prepare");
  }
  return Statement(db_, statement, this, std::move(text));
}

void Connection::GiveBack(std::string sql, sqlite3_stmt* stmt) {
  // The texts are this program's own, so they are few; the bound is for safety only.
  constexpr std::size_t kMostIdle = 512;
  // The bound counts idle statements across all texts: with 512 kept, the next one returned is
  // finalized.
  if (idleCount_ >= kMostIdle) {
    sqlite3_finalize(stmt);
    return;
  }
  idle_[std::move(sql)].push_back(stmt);
  ++idleCount_;
}

void Connection::ExecuteScript(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw SqliteError("schema: " + message);
  }
}

std::int64_t Connection::LastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

int Connection::Changes() const {
  return sqlite3_changes(db_);
}

void Connection::CountCommitsIn(std::atomic<std::uint64_t>& counter) {
  // Called inside COMMIT, before it is done and before the writer lets go of the database: a
  // reader that sees the new count goes to the file and waits there for the commit to end.
  sqlite3_commit_hook(
      db_,
      [](void* counted) {
        static_cast<std::atomic<std::uint64_t>*>(counted)->fetch_add(1);
        // Zero lets the commit proceed; any other value would turn it into a rollback.
        return 0;
      },
      &counter);
}

}  // namespace rorizar::devserver
