#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rorizar::devserver {

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Blob = std::vector<unsigned char>;

class Connection;

// One prepared statement. Values only ever enter SQL through Bind, never through the text, so
// nothing a client sends can change what a statement does.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  // A statement the connection kept from an earlier use; it goes back there when done.
  Statement(sqlite3* db, sqlite3_stmt* prepared, Connection* owner, std::string sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as SQLite numbers them.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, const std::string& text) {
    return Bind(index, std::string_view(text));
  }
  Statement& Bind(int index, const Blob& blob);
  Statement& BindNull(int index);

  // True while a row is available; false once the statement has finished.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  // Makes the statement ready to run again with new values.
  void Reset();

  // Columns are numbered from 0.
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  Blob BlobAt(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  Connection* owner_ = nullptr;
  std::string sql_;
};

class Connection {
 public:
  explicit Connection(const std::string& path);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Compiling a statement costs more than running most of this service's queries, so each text's
  // statement is kept once done and handed out again, reset, for the same text.
  Statement Prepare(std::string_view sql);
  // For fixed schema text only: it runs several statements and binds nothing.
  void ExecuteScript(const char* sql);
  std::int64_t LastInsertId() const;
  int Changes() const;
  // Raised by every commit that may have changed something, a transaction's or a single
  // statement's, so that a reading kept in memory can tell whether it is still the file's.
  void CountCommitsIn(std::atomic<std::uint64_t>& counter);

 private:
  friend class Statement;
  void GiveBack(std::string sql, sqlite3_stmt* stmt);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
  std::size_t idleCount_ = 0;
};

}  // namespace rorizar::devserver
