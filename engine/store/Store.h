#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Persistent 32-bit integers under string keys, kept in one SQLite file, and beside them, in
// a table of their own, byte strings (blobs) under string keys: recordings and the like. Every write is its own
// committed transaction, so a process killed at any moment keeps every write that returned;
// writes do not wait for the disk (write-ahead log, synchronous = NORMAL), and Flush makes
// them durable against power loss as well: call it at exit, when the window loses focus, and
// after the moments that matter (a finished level).
// Keys are UTF-8 text without NUL bytes. Not thread-safe: use a store from the thread that
// opened it.
class Store {
 public:
  // Opens (creating when absent, with parent folders) the store file. A file that is not a
  // readable store (garbage, too short for a database header, another program's database) is
  // renamed aside to "<file>.broken-YYYYMMDD-HHMMSS" (with a "-N" counter when that name is taken),
  // a warning naming both paths is written to `log`, and a fresh empty store is opened in its
  // place. Throws std::runtime_error if even a fresh file cannot be created, or if the file cannot
  // be opened for a reason that says nothing about its contents (locked by another process, no
  // permission, a folder or device in its place), since moving a possibly good store aside would
  // lose it.
  static std::unique_ptr<Store> Open(const std::filesystem::path& file, Log& log);
  // Renames a database file that is not what it should be, with its SQLite sidecar files, to
  // "<file>.broken-YYYYMMDD-HHMMSS" (with a "-N" counter when taken) and returns that name.
  // Throws std::runtime_error when it cannot be moved.
  static std::filesystem::path SetAside(const std::filesystem::path& file);
  // An in-memory store (":memory:") for tests and --save-less runs.
  static std::unique_ptr<Store> OpenInMemory(Log& log);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A key whose stored value is not a 32-bit integer (a damaged row) reads as `defaultValue`.
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  // Committed before returning. A failed write is never thrown; the first one is logged as an
  // error.
  void SetInt(std::string_view key, int32_t value);
  bool HasKey(std::string_view key) const;
  // Deletes every integer and every blob.
  void DeleteAll();

  // Blobs: empty when there is none under `key`. Writes are committed before returning, as
  // SetInt's are; a failed one is logged, never thrown. Blobs are not among All().
  std::optional<std::string> GetBlob(std::string_view key) const;
  void SetBlob(std::string_view key, std::string_view bytes);
  void DeleteBlob(std::string_view key);
  // Syncs every write to the disk (durable against power loss, not only a killed process) and
  // folds the write-ahead log into the store file, so the file alone holds everything.
  void Flush();
  // Every key with a readable value, sorted by key bytes.
  std::vector<std::pair<std::string, int32_t>> All() const;
  const std::filesystem::path& path() const { return path_; }
  // How many writes (SetInt, SetBlob, DeleteBlob, DeleteAll) have been committed since the store was opened: a
  // copy of the file elsewhere knows from it when to copy again.
  uint64_t changes() const { return changes_; }

 private:
  struct Statements {
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* deleteAll = nullptr;
    sqlite3_stmt* all = nullptr;
    sqlite3_stmt* getBlob = nullptr;
    sqlite3_stmt* setBlob = nullptr;
    sqlite3_stmt* deleteBlob = nullptr;
    sqlite3_stmt* deleteAllBlobs = nullptr;
  };

  // Takes ownership of `db`, whose schema has been checked, and prepares the statements.
  Store(std::filesystem::path path, sqlite3* db, Log& log);

  void Close();
  void LogFailure(std::string_view what) const;
  void LogWriteFailure(std::string_view what);

  std::filesystem::path path_;
  sqlite3* db_;
  Statements statements_;
  Log* log_;
  uint64_t changes_ = 0;
  bool writeFailureLogged_ = false;
};

}  // namespace engine
