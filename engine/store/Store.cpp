#include "engine/store/Store.h"

#include <fmt/ranges.h>
#include <sqlite3.h>

#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "engine/store/BusyRetry.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Stamped into the file header so a database of some other program is never mistaken for ours,
// even if it happens to have a table of the same name.
constexpr int32_t kApplicationId = 0x464C5354;  // "FLST"

// SQLite keeps these files next to the database; they belong to it and move with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

enum class Verdict { Ok, NotAStore, CannotOpen };

struct Check {
  Verdict verdict = Verdict::Ok;
  std::string reason;
};

// Only these codes say the bytes themselves are wrong. Anything else (locked, no permission,
// I/O trouble) says nothing about the contents, so the file must not be moved aside for it.
bool IsContentError(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

Check SqliteFailure(sqlite3* db, int rc, std::string_view doing) {
  return {IsContentError(rc) ? Verdict::NotAStore : Verdict::CannotOpen,
          fmt::format("{}: {}", doing, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
}

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Close(); }

  sqlite3** Out() {
    Close();
    return &db_;
  }
  sqlite3* Get() const { return db_; }
  sqlite3* Release() { return std::exchange(db_, nullptr); }
  void Close() {
    if (db_ != nullptr) sqlite3_close_v2(Release());
  }

 private:
  sqlite3* db_ = nullptr;
};

// Runs one statement to completion, calling `onRow` for each result row.
template <typename OnRow>
int Query(sqlite3* db, const char* sql, OnRow onRow) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
    onRow(statement);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? std::string(text, sqlite3_column_bytes(statement, column))
                         : std::string();
}

constexpr const char* kCreateBlobs =
    "CREATE TABLE blobs(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);";

Check CheckColumns(sqlite3* db, const char* table, const std::vector<std::string>& expected) {
  std::vector<std::string> columns;
  const std::string sql =
      fmt::format("SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('{}')", table);
  const int rc = Query(db, sql.c_str(), [&](auto* s) {
    columns.push_back(fmt::format("{} {} {} {}", ColumnText(s, 0), ColumnText(s, 1),
                                  sqlite3_column_int(s, 2), sqlite3_column_int(s, 3)));
  });
  if (rc != SQLITE_OK) return SqliteFailure(db, rc, "reading the table columns");
  if (columns != expected) {
    return {Verdict::NotAStore,
            fmt::format("unexpected columns in {}: {}", table, fmt::join(columns, ", "))};
  }
  return {};
}

// Exactly our tables, with our columns, and nothing else. A store from before the blobs
// table has only the integers; `hasBlobs` says which it is.
Check CheckSchema(sqlite3* db, bool& hasBlobs) {
  std::vector<std::string> objects;
  int rc = Query(db, "SELECT type || ' ' || name FROM sqlite_master ORDER BY 1",
                 [&](auto* s) { objects.push_back(ColumnText(s, 0)); });
  if (rc != SQLITE_OK) return SqliteFailure(db, rc, "reading the schema");
  const std::vector<std::string> integersOnly = {"index sqlite_autoindex_entries_1",
                                                 "table entries"};
  const std::vector<std::string> both = {"index sqlite_autoindex_blobs_1",
                                         "index sqlite_autoindex_entries_1", "table blobs",
                                         "table entries"};
  if (objects != integersOnly && objects != both) {
    return {Verdict::NotAStore,
            fmt::format("unexpected schema objects: {}", fmt::join(objects, ", "))};
  }
  hasBlobs = objects == both;
  Check check = CheckColumns(db, "entries", {"key TEXT 1 1", "value INTEGER 1 0"});
  if (check.verdict == Verdict::Ok && hasBlobs)
    check = CheckColumns(db, "blobs", {"key TEXT 1 1", "value BLOB 1 0"});
  return check;
}

// What the header and the schema say, read in one transaction so that the two agree even
// while another copy of the game is creating the same file.
int ReadIdentity(sqlite3* db, bool inTransaction, int32_t& applicationId, int& objectCount) {
  int rc = inTransaction ? SQLITE_OK : sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  // Reading the header is the first access to the file, so garbage and truncation show up here.
  if (rc == SQLITE_OK) {
    rc = Query(db, "PRAGMA application_id",
               [&](auto* s) { applicationId = sqlite3_column_int(s, 0); });
  }
  if (rc == SQLITE_OK) {
    rc = Query(db, "SELECT count(*) FROM sqlite_master",
               [&](auto* s) { objectCount = sqlite3_column_int(s, 0); });
  }
  if (!inTransaction && !sqlite3_get_autocommit(db)) {
    const int end =
        sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = end;
  }
  return rc;
}

bool IsEmptyStore(int32_t applicationId, int objectCount) {
  return objectCount == 0 && (applicationId == 0 || applicationId == kApplicationId);
}

// Decides whether `db` is one of our stores (creating the schema in an empty database), without
// writing anything to a database that turns out not to be ours.
Check CheckOrCreate(sqlite3* db) {
  int32_t applicationId = 0;
  int objectCount = 0;
  int rc = ReadIdentity(db, false, applicationId, objectCount);
  if (rc != SQLITE_OK) return SqliteFailure(db, rc, "reading the header");

  if (IsEmptyStore(applicationId, objectCount)) {
    // Creating an empty store waits for no disk: a power loss before the first flush loses
    // nothing (there is nothing yet), and a file it leaves damaged is moved aside at the next
    // start. The connection's own sync mode is set once the journal mode is chosen.
    rc = sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    // Under the write lock: another copy may have created the store while this one waited.
    if (rc == SQLITE_OK) rc = ReadIdentity(db, true, applicationId, objectCount);
    if (rc == SQLITE_OK && IsEmptyStore(applicationId, objectCount)) {
      const std::string create = fmt::format(
          "PRAGMA application_id = {};"
          "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
          "{}",
          kApplicationId, kCreateBlobs);
      rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Check failure = SqliteFailure(db, rc, "creating the table");
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return failure;
    }
    if (objectCount == 0) return {};
  }
  if (applicationId != kApplicationId) {
    return {Verdict::NotAStore, fmt::format("another program's database, application id {:#x}",
                                            static_cast<uint32_t>(applicationId))};
  }

  bool hasBlobs = false;
  Check schema = CheckSchema(db, hasBlobs);
  if (schema.verdict != Verdict::Ok) return schema;

  // Damage inside the table pages would otherwise only surface on some later read.
  std::vector<std::string> problems;
  rc = Query(db, "PRAGMA quick_check", [&](auto* s) { problems.push_back(ColumnText(s, 0)); });
  if (rc != SQLITE_OK) return SqliteFailure(db, rc, "checking integrity");
  if (problems != std::vector<std::string>{"ok"}) {
    return {Verdict::NotAStore,
            fmt::format("integrity check: {}", problems.empty() ? "no result" : problems.front())};
  }
  if (!hasBlobs) {
    // A store of an older version, sound and ours: it gains the table it lacks.
    rc = sqlite3_exec(db, kCreateBlobs, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return SqliteFailure(db, rc, "adding the blobs table");
  }
  return {};
}

Check Connect(const std::string& name, bool inMemory, Connection& connection, Log& log) {
  int rc =
      sqlite3_open_v2(name.c_str(), connection.Out(),
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3* db = connection.Get();
  if (rc != SQLITE_OK) return SqliteFailure(db, rc, "opening");
  sqlite3_extended_result_codes(db, 1);
  // Another copy of the game reading the same file should delay us briefly, not fail us.
  sqlite3_busy_timeout(db, 2000);
  // Closing would otherwise checkpoint the log of a database that turns out not to be ours.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  Check check = CheckOrCreate(db);
  if (check.verdict != Verdict::Ok || inMemory) return check;
  // Ours: fold the log back into the file on close, leaving a single tidy file.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  // WAL with NORMAL sync: a commit is in the log (the system's cache) before SetInt returns,
  // so a killed process keeps it and a kill at any point leaves either the whole transaction
  // or none of it; no commit waits for the disk. Flush syncs, for power loss.
  std::string mode;
  rc = RetryWhileBusy([&] {
    return Query(db, "PRAGMA journal_mode = WAL", [&](auto* s) { mode = ColumnText(s, 0); });
  });
  if (rc != SQLITE_OK) return SqliteFailure(db, rc, "switching to write-ahead logging");
  if (mode != "wal") {
    // The rollback journal keeps FULL sync: with less, a power loss could damage the file.
    log.Warning("store {}: write-ahead logging unavailable, using journal mode {}", name, mode);
  }
  rc = sqlite3_exec(db, mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL",
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return SqliteFailure(db, rc, "setting synchronous mode");
  return {};
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

fs::path WithSuffix(fs::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

fs::path AsideName(const fs::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const fs::path base = WithSuffix(file, fmt::format(".broken-{}", stamp));
  for (int counter = 1;; ++counter) {
    fs::path candidate = counter == 1 ? base : WithSuffix(base, fmt::format("-{}", counter));
    bool taken = Exists(candidate);
    for (const char* sidecar : kSidecars) taken = taken || Exists(WithSuffix(candidate, sidecar));
    if (!taken) return candidate;
  }
}

void MoveAside(const fs::path& file, const fs::path& aside) {
  std::error_code error;
  fs::rename(file, aside, error);
  if (error) {
    throw std::runtime_error(fmt::format("store {} is unreadable and cannot be moved to {}: {}",
                                         file.string(), aside.string(), error.message()));
  }
  // The log and its index hold part of the old file's contents; they stay with it, and the
  // fresh store starts without them.
  for (const char* sidecar : kSidecars) {
    const fs::path from = WithSuffix(file, sidecar);
    if (!Exists(from)) continue;
    fs::rename(from, WithSuffix(aside, sidecar), error);
    if (error) fs::remove(from, error);
    if (Exists(from)) {
      throw std::runtime_error(
          fmt::format("store {}: cannot move {} aside", file.string(), from.string()));
    }
  }
}

// Every SQLite database file that is not empty starts with these 16 bytes. SQLite itself takes a
// file shorter than its header for an empty database and would quietly write over it.
Check CheckHeader(const fs::path& file) {
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  if (error || size == 0) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};  // unreadable says nothing about the contents; SQLite will say why
  constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  char header[16] = {};
  in.read(header, sizeof header);
  if (static_cast<size_t>(in.gcount()) == kMagic.size() &&
      std::string_view(header, sizeof header) == kMagic)
    return {};
  return {Verdict::NotAStore, fmt::format("no database header in its {} bytes", size)};
}

std::optional<int32_t> ReadInt(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 value = sqlite3_column_int64(statement, column);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

int BindKey(sqlite3_stmt* statement, std::string_view key) {
  // A null pointer would bind SQL NULL, so an empty view still needs a real address.
  return sqlite3_bind_text64(statement, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

// Leaves a reused statement ready for the next call, and drops the bound key, which only lives
// for the duration of the call.
class Use {
 public:
  explicit Use(sqlite3_stmt* statement) : statement_(statement) {}
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  ~Use() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

 private:
  sqlite3_stmt* statement_;
};

}  // namespace

std::unique_ptr<Store> Store::Open(const fs::path& file, Log& log) {
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) {
    throw std::runtime_error(
        fmt::format("store {}: cannot create its folder: {}", file.string(), error.message()));
  }

  // A folder, a device or a link to one in the file's place is nothing to open or move aside.
  if (Exists(file) && !fs::is_regular_file(file, error)) {
    throw std::runtime_error(fmt::format("store {}: not a regular file", file.string()));
  }

  Connection connection;
  Check check = CheckHeader(file);
  if (check.verdict == Verdict::Ok) check = Connect(file.string(), false, connection, log);
  if (check.verdict == Verdict::CannotOpen) {
    throw std::runtime_error(fmt::format("store {}: {}", file.string(), check.reason));
  }
  if (check.verdict == Verdict::NotAStore) {
    connection.Close();  // before renaming, so nothing is written to the old file afterwards
    const fs::path aside = SetAside(file);
    log.Warning("store {} is not a readable store ({}); moved it to {} and started an empty store",
                file.string(), check.reason, aside.string());
    check = Connect(file.string(), false, connection, log);
    if (check.verdict != Verdict::Ok) {
      throw std::runtime_error(
          fmt::format("store {}: cannot create a fresh store: {}", file.string(), check.reason));
    }
  }
  return std::unique_ptr<Store>(new Store(file, connection.Release(), log));
}

fs::path Store::SetAside(const fs::path& file) {
  const fs::path aside = AsideName(file);
  MoveAside(file, aside);
  return aside;
}

std::unique_ptr<Store> Store::OpenInMemory(Log& log) {
  Connection connection;
  const Check check = Connect(":memory:", true, connection, log);
  if (check.verdict != Verdict::Ok) {
    throw std::runtime_error(fmt::format("in-memory store: {}", check.reason));
  }
  return std::unique_ptr<Store>(new Store(":memory:", connection.Release(), log));
}

Store::Store(fs::path path, sqlite3* db, Log& log) : path_(std::move(path)), db_(db), log_(&log) {
  const std::pair<sqlite3_stmt**, const char*> sources[] = {
      {&statements_.get, "SELECT value FROM entries WHERE key = ?1"},
      {&statements_.has, "SELECT 1 FROM entries WHERE key = ?1"},
      {&statements_.set,
       "INSERT INTO entries(key, value) VALUES(?1, ?2) "
       "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&statements_.deleteAll, "DELETE FROM entries"},
      {&statements_.all, "SELECT key, value FROM entries ORDER BY key"},
      {&statements_.getBlob, "SELECT value FROM blobs WHERE key = ?1"},
      {&statements_.setBlob,
       "INSERT INTO blobs(key, value) VALUES(?1, ?2) "
       "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&statements_.deleteBlob, "DELETE FROM blobs WHERE key = ?1"},
      {&statements_.deleteAllBlobs, "DELETE FROM blobs"},
  };
  for (const auto& [statement, sql] : sources) {
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = fmt::format("store {}: cannot prepare statements: {}",
                                              path_.string(), sqlite3_errmsg(db_));
      Close();  // the destructor does not run for a constructor that throws
      throw std::runtime_error(message);
    }
  }
}

Store::~Store() {
  Close();
}

void Store::Close() {
  for (sqlite3_stmt* statement :
       {statements_.get, statements_.has, statements_.set, statements_.deleteAll, statements_.all,
        statements_.getBlob, statements_.setBlob, statements_.deleteBlob,
        statements_.deleteAllBlobs}) {
    sqlite3_finalize(statement);
  }
  statements_ = {};
  if (db_ != nullptr) sqlite3_close_v2(std::exchange(db_, nullptr));
}

void Store::LogFailure(std::string_view what) const {
  log_->Error("store {}: {} failed: {}", path_.string(), what, sqlite3_errmsg(db_));
}

void Store::LogWriteFailure(std::string_view what) {
  // A full disk or a read-only file fails every write from then on: one line says it.
  if (writeFailureLogged_) return;
  writeFailureLogged_ = true;
  log_->Error("store {}: {} failed: {} (later failed writes are not logged)", path_.string(), what,
              sqlite3_errmsg(db_));
}

int32_t Store::GetInt(std::string_view key, int32_t defaultValue) const {
  sqlite3_stmt* statement = statements_.get;
  Use use(statement);
  if (BindKey(statement, key) != SQLITE_OK) {
    LogFailure("binding a key");
    return defaultValue;
  }
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return ReadInt(statement, 0).value_or(defaultValue);
  if (rc != SQLITE_DONE) LogFailure(fmt::format("reading '{}'", key));
  return defaultValue;
}

void Store::SetInt(std::string_view key, int32_t value) {
  sqlite3_stmt* statement = statements_.set;
  Use use(statement);
  if (BindKey(statement, key) != SQLITE_OK || sqlite3_bind_int(statement, 2, value) != SQLITE_OK) {
    LogFailure("binding a key");
    return;
  }
  if (sqlite3_step(statement) != SQLITE_DONE) {
    LogWriteFailure(fmt::format("writing '{}'", key));
    return;
  }
  ++changes_;
}

bool Store::HasKey(std::string_view key) const {
  sqlite3_stmt* statement = statements_.has;
  Use use(statement);
  if (BindKey(statement, key) != SQLITE_OK) {
    LogFailure("binding a key");
    return false;
  }
  const int rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) LogFailure(fmt::format("looking up '{}'", key));
  return rc == SQLITE_ROW;
}

void Store::DeleteAll() {
  for (sqlite3_stmt* statement : {statements_.deleteAll, statements_.deleteAllBlobs}) {
    Use use(statement);
    if (sqlite3_step(statement) != SQLITE_DONE) {
      LogWriteFailure("deleting all keys");
      return;
    }
  }
  ++changes_;
}

std::optional<std::string> Store::GetBlob(std::string_view key) const {
  sqlite3_stmt* statement = statements_.getBlob;
  Use use(statement);
  if (BindKey(statement, key) != SQLITE_OK) {
    LogFailure("binding a key");
    return std::nullopt;
  }
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_BLOB) {
    const void* bytes = sqlite3_column_blob(statement, 0);
    const int size = sqlite3_column_bytes(statement, 0);
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) LogFailure(fmt::format("reading blob '{}'", key));
  return std::nullopt;
}

void Store::SetBlob(std::string_view key, std::string_view bytes) {
  sqlite3_stmt* statement = statements_.setBlob;
  Use use(statement);
  // A zero-length blob still needs an address, or SQLite binds NULL.
  if (BindKey(statement, key) != SQLITE_OK ||
      sqlite3_bind_blob64(statement, 2, bytes.empty() ? "" : bytes.data(), bytes.size(),
                          SQLITE_STATIC) != SQLITE_OK) {
    LogFailure("binding a key");
    return;
  }
  if (sqlite3_step(statement) != SQLITE_DONE) {
    LogWriteFailure(fmt::format("writing blob '{}'", key));
    return;
  }
  ++changes_;
}

void Store::DeleteBlob(std::string_view key) {
  sqlite3_stmt* statement = statements_.deleteBlob;
  Use use(statement);
  if (BindKey(statement, key) != SQLITE_OK) {
    LogFailure("binding a key");
    return;
  }
  if (sqlite3_step(statement) != SQLITE_DONE) {
    LogWriteFailure(fmt::format("deleting blob '{}'", key));
    return;
  }
  ++changes_;
}

void Store::Flush() {
  // Commits already survive a killed process; the checkpoint syncs the log, folds it into the
  // main file and syncs that, so they survive a power loss too. A no-op for in-memory and
  // rollback-journal stores (whose commits are synced already).
  const int rc = RetryWhileBusy([&] {
    return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  });
  if (rc != SQLITE_OK) LogFailure("checkpointing");
}

std::vector<std::pair<std::string, int32_t>> Store::All() const {
  std::vector<std::pair<std::string, int32_t>> entries;
  sqlite3_stmt* statement = statements_.all;
  Use use(statement);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (const std::optional<int32_t> value = ReadInt(statement, 1)) {
      entries.emplace_back(ColumnText(statement, 0), *value);
    }
  }
  if (rc != SQLITE_DONE) LogFailure("listing keys");
  return entries;
}

}  // namespace engine
