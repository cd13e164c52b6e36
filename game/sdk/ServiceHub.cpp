#include "game/sdk/ServiceHub.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include "engine/core/Engine.h"
#include "engine/store/BusyRetry.h"
#include "engine/store/Store.h"

namespace Tarnwick::SDK {

namespace {
bool IsContentError(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
// Copies of the game starting together meet on the same fresh file.
int ExecWaiting(sqlite3* db, const char* sql) {
  return engine::RetryWhileBusy([&] { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); });
}
}  // namespace

Outbox::Outbox(const std::filesystem::path& file, engine::Log& log) {
  std::error_code error;
  if (file != ":memory:" && file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), error);
  if (file == ":memory:") {
    Open(":memory:");
    return;
  }
  if (Open(file.string())) return;
  const int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
  const std::string reason = db_ ? sqlite3_errmsg(db_) : "cannot be opened";
  Close();
  if (IsContentError(rc)) {
    try {
      const std::filesystem::path aside = engine::Store::SetAside(file);
      if (Open(file.string())) {
        log.Warning(
            "analytics outbox {} is not a database ({}); moved it to {} and started an "
            "empty outbox",
            file.string(), reason, aside.string());
        return;
      }
      Close();
    } catch (const std::runtime_error&) {
      // Left where it is; the outbox below lives in memory.
    }
  }
  log.Warning("analytics outbox {}: {}; keeping the outbox in memory for this run", file.string(),
              reason);
  Open(":memory:");
}

Outbox::~Outbox() {
  Close();
}

bool Outbox::Open(const std::string& name) {
  std::error_code error;
  const bool fresh = name == ":memory:" || !std::filesystem::exists(name, error) ||
                     std::filesystem::file_size(name, error) == 0;
  if (sqlite3_open(name.c_str(), &db_) != SQLITE_OK) return false;
  sqlite3_extended_result_codes(db_, 1);
  // Another copy of the game using the same file should delay us briefly, not fail us.
  sqlite3_busy_timeout(db_, 2000);
  // Analytics may lose the last events to a power cut, never the file: no sync per event,
  // and none at close either, where a checkpoint would sync the log and the file: the log
  // stays beside the file and the next open takes it in. Creating a fresh file waits for no
  // disk: a power loss before anything is in it loses nothing.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return ExecWaiting(db_, fresh ? "PRAGMA synchronous=OFF;" : "PRAGMA synchronous=NORMAL;") ==
             SQLITE_OK &&
         ExecWaiting(db_, "PRAGMA journal_mode=WAL;") == SQLITE_OK &&
         ExecWaiting(db_,
                     "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "service TEXT NOT NULL, event TEXT NOT NULL, level INTEGER, attempt "
                     "INTEGER, eventId TEXT, value REAL, sent INTEGER NOT NULL DEFAULT 0)") ==
             SQLITE_OK &&
         ExecWaiting(db_, "PRAGMA synchronous=NORMAL;") == SQLITE_OK && FoldLargeLog(name) &&
         sqlite3_prepare_v3(db_,
                            "INSERT INTO outbox (service, event, level, attempt, eventId, value) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            -1, SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) == SQLITE_OK;
}

bool Outbox::FoldLargeLog(const std::string& name) {
  // The logs of many runs add up; folding them in here, at the start, keeps that checkpoint
  // and its syncs off the frames of play.
  constexpr uintmax_t kLargestKeptLog = 512 * 1024;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(name + "-wal", error);
  if (error || size < kLargestKeptLog) return true;
  return engine::RetryWhileBusy([&] {
           return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                            nullptr);
         }) == SQLITE_OK;
}

void Outbox::Close() {
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
}

void Outbox::Append(const ServiceEvent& event) {
  if (!insert_) return;
  sqlite3_bind_text(insert_, 1, event.service.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 2, event.event.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(insert_, 3, event.level);
  sqlite3_bind_int(insert_, 4, event.attempt);
  sqlite3_bind_text(insert_, 5, event.id.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_double(insert_, 6, event.value);
  sqlite3_step(insert_);
  sqlite3_reset(insert_);
  sqlite3_clear_bindings(insert_);
}

void Outbox::Deliver() {
  if (!db_) return;
  // The stand-in transport accepts everything at once; a real one would mark what it sent.
  sqlite3_exec(db_,
               "BEGIN IMMEDIATE; UPDATE outbox SET sent = 1 WHERE sent = 0; "
               "DELETE FROM outbox WHERE sent = 1; COMMIT;",
               nullptr, nullptr, nullptr);
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int64_t Outbox::Count() const {
  sqlite3_stmt* count = nullptr;
  int64_t rows = 0;
  if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM outbox", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW)
    rows = sqlite3_column_int64(count, 0);
  sqlite3_finalize(count);
  return rows;
}

std::string MaskSecret(std::string_view secret) {
  // Short secrets show nothing but their length: two characters of four is half of it.
  constexpr size_t kShownTail = 2;
  constexpr size_t kShortest = 8;
  const std::string tail = secret.size() >= kShortest
                               ? std::string(secret.substr(secret.size() - kShownTail))
                               : std::string();
  return fmt::format("***{} ({} characters)", tail, secret.size());
}

namespace {
std::filesystem::path OutboxPath(const engine::Engine& engine) {
  const engine::Store* store = engine.store();
  if (!store || store->path().empty() || store->path() == ":memory:") return ":memory:";
  return store->path().parent_path() / "analytics-outbox.db";
}
}  // namespace

ServiceHub::ServiceHub(engine::Engine& engine)
    : engine_(engine), outbox_(std::make_unique<Outbox>(OutboxPath(engine), engine.log())) {}

ServiceHub::~ServiceHub() = default;

bool ServiceHub::MayStartServices() {
  if (startUpOver_) return false;
  startedInThisScene_ = true;
  return true;
}

void ServiceHub::OnSceneUnloading(engine::Scene& /*scene*/) {
  if (startedInThisScene_) startUpOver_ = true;
}

void ServiceHub::OnSceneLoaded(engine::Scene&) {
  outbox_->Deliver();
}

namespace {
// Drops the older half once twice the kept number has piled up: cheap, and the latest
// kKeptEvents are always there.
void KeepRecent(std::vector<ServiceEvent>& events) {
  if (events.size() < 2 * ServiceHub::kKeptEvents) return;
  events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(ServiceHub::kKeptEvents));
}
}  // namespace

void ServiceHub::Record(ServiceEvent event, bool analytics) {
  if (muted_) return;
  if (analytics) {
    outbox_->Append(event);
    analytics_.push_back(event);
    KeepRecent(analytics_);
  }
  calls_.push_back(std::move(event));
  KeepRecent(calls_);
}

void ServiceHub::PublisherGameStart() {
  Record({"publisher", "GameStart", 0, 0, "", 0.0f}, true);
}

void ServiceHub::PublisherLevelStart(int32_t level, int32_t attempt) {
  Record({"publisher", "LevelStart", level, attempt, "", 0.0f}, true);
}

void ServiceHub::PublisherLevelComplete(int32_t level, int32_t attempt) {
  Record({"publisher", "LevelComplete", level, attempt, "", 0.0f}, true);
}

void ServiceHub::PublisherLevelFail(int32_t level, int32_t attempt) {
  Record({"publisher", "LevelFail", level, attempt, "", 0.0f}, true);
}

void ServiceHub::AnalyticsInitialize() {
  Record({"analytics", "Init", 0, 0, "", 0.0f}, false);
}

void ServiceHub::AnalyticsDesignEvent(const std::string& id, float value) {
  Record({"analytics", "Design", 0, 0, id, value}, true);
}

void ServiceHub::AttributionAddCallbackParameter(const std::string& key, const std::string& value) {
  attributionParameters_.emplace_back(key, value);
  Record({"attribution", "AddCallbackParameter", 0, 0, key + "=" + value, 0.0f}, false);
}

void ServiceHub::AttributionStart(const AttributionConfig& config) {
  attribution_ = config;
  if (config.logLevel() <= AttributionLogLevel::Info) {
    engine_.log().Info(
        "Attribution started ({}) with app token {}",
        config.environment() == AttributionEnvironment::Production ? "production" : "sandbox",
        MaskSecret(config.appToken()));
  }
  Record({"attribution", "Start", static_cast<int32_t>(config.logLevel()), 0,
          MaskSecret(config.appToken()), 0.0f},
         false);
}

void ServiceHub::AdMediationAddInitEndHandler(std::shared_ptr<const AdMediationHandler> handler) {
  adMediationHandlers_.push_back(std::move(handler));
  Record({"adMediation", "AddInitEndHandler", 0, 0, "", 0.0f}, false);
}

void ServiceHub::AdMediationInitialize(const std::optional<std::vector<std::string>>& adUnitIds) {
  adMediationAdUnitIds_ = adUnitIds;
  Record({"adMediation", "Init", 0, 0, "", 0.0f}, false);
}

void ServiceHub::SocialInitialize() {
  Record({"social", "Init", 0, 0, "", 0.0f}, false);
}

}  // namespace Tarnwick::SDK
