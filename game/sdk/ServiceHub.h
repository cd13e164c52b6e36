#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/System.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {
class Engine;
class Log;
}

namespace Tarnwick::SDK {

// One call that reached an outside service stand-in.
struct ServiceEvent {
  std::string service;  // "publisher", "analytics", "attribution", "adMediation", "social"
  std::string event;    // "LevelStart", "Design", "Init", ...
  int32_t level = 0;
  int32_t attempt = 0;
  std::string id;  // design event id, attribution token, ...
  float value = 0.0f;
};

// Where the attribution service reports: its test side or the live one.
enum class AttributionEnvironment { Sandbox, Production };
// Its log levels, quietest last.
enum class AttributionLogLevel {
  Verbose = 1,
  Debug = 2,
  Info = 3,
  Warn = 4,
  Error = 5,
  Assert = 6,
  Suppress = 7
};

// The attribution service's settings for one start.
class AttributionConfig {
 public:
  // Without `allowSuppressLogLevel`, asking for Suppress gives Assert.
  AttributionConfig(std::string appToken, AttributionEnvironment environment,
                    bool allowSuppressLogLevel)
      : appToken_(std::move(appToken)),
        environment_(environment),
        allowSuppressLogLevel_(allowSuppressLogLevel) {}

  void SetLogLevel(AttributionLogLevel level) {
    logLevel_ = level == AttributionLogLevel::Suppress && !allowSuppressLogLevel_
                    ? AttributionLogLevel::Assert
                    : level;
  }
  void SetSendInBackground(bool send) { sendInBackground_ = send; }

  const std::string& appToken() const { return appToken_; }
  AttributionEnvironment environment() const { return environment_; }
  bool allowSuppressLogLevel() const { return allowSuppressLogLevel_; }
  AttributionLogLevel logLevel() const { return logLevel_; }
  bool sendInBackground() const { return sendInBackground_; }

 private:
  std::string appToken_;  // a secret of the app: never logged in the clear
  AttributionEnvironment environment_;
  bool allowSuppressLogLevel_;
  AttributionLogLevel logLevel_ = AttributionLogLevel::Info;
  bool sendInBackground_ = false;
};

// A secret as it may appear in logs and records: its length and at most its last two
// characters (none when it is too short to spare them).
std::string MaskSecret(std::string_view secret);

// Appends every analytics event to a table in its own SQLite file, so that a transport can
// send them later; delivering marks them sent and removes them, so the file stays small.
// The stand-in transport sends nothing: nothing leaves the machine.
class Outbox {
 public:
  // ":memory:" keeps the outbox in memory. A file that is not a database is set aside
  // ("<file>.broken-...") with one warning in `log`, and a fresh outbox takes its place;
  // when no file can be used the outbox lives in memory.
  Outbox(const std::filesystem::path& file, engine::Log& log);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  void Append(const ServiceEvent& event);
  // Sends what is waiting (marks it sent) and removes the sent rows.
  void Deliver();
  // Rows in the outbox: events not delivered yet.
  int64_t Count() const;

 private:
  bool Open(const std::string& name);
  bool FoldLargeLog(const std::string& name);
  void Close();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// The stand-ins of the five outside services. Each records what it is called with (the
// latest kKeptEvents calls at least, and never more than twice that); the two analytics
// services also post their events to the outbox, which delivers whenever a scene loads.
// The services run for the whole program: they are started once, by the start-up
// components of the first scene that holds any.
class ServiceHub : public engine::System {
 public:
  static constexpr size_t kKeptEvents = 1000;

  explicit ServiceHub(engine::Engine& engine);
  ~ServiceHub() override;

  // Asked by each start-up component before it acts: true in the first scene whose
  // components start services (for every one of them), false in every later scene.
  bool MayStartServices();
  void OnSceneUnloading(engine::Scene& scene) override;
  void OnSceneLoaded(engine::Scene& scene) override;

  // Publisher's analytics service.
  void PublisherGameStart();
  void PublisherLevelStart(int32_t level, int32_t attempt);
  void PublisherLevelComplete(int32_t level, int32_t attempt);
  void PublisherLevelFail(int32_t level, int32_t attempt);
  // Analytics service.
  void AnalyticsInitialize();
  void AnalyticsDesignEvent(const std::string& id, float value);
  // Attribution service. The parameters ride with every callback it makes; the config is
  // kept as given (the call record shows only the masked token).
  void AttributionAddCallbackParameter(const std::string& key, const std::string& value);
  void AttributionStart(const AttributionConfig& config);
  // Ad mediation service: handlers of the end of its initialisation, kept in order, and
  // the start with its ad unit ids (absent: the service picks them itself).
  using AdMediationHandler = std::function<void()>;
  void AdMediationAddInitEndHandler(std::shared_ptr<const AdMediationHandler> handler);
  void AdMediationInitialize(const std::optional<std::vector<std::string>>& adUnitIds);
  // Social service: started with no completion, hide or authorisation arguments.
  void SocialInitialize();

  const std::optional<AttributionConfig>& attributionConfig() const { return attribution_; }
  const std::vector<std::pair<std::string, std::string>>& attributionCallbackParameters() const {
    return attributionParameters_;
  }
  const std::vector<std::shared_ptr<const AdMediationHandler>>& adMediationInitEndHandlers() const {
    return adMediationHandlers_;
  }
  const std::optional<std::vector<std::string>>& adMediationAdUnitIds() const {
    return adMediationAdUnitIds_;
  }

  // Recent analytics events in the order they were sent (the run report lists them).
  const std::vector<ServiceEvent>& analyticsEvents() const { return analytics_; }
  // Recent calls to any stand-in, in order.
  const std::vector<ServiceEvent>& calls() const { return calls_; }
  Outbox& outbox() { return *outbox_; }
  // While muted nothing reaches the services: a recorded run being watched is no play.
  void SetMuted(bool muted) { muted_ = muted; }

 private:
  void Record(ServiceEvent event, bool analytics);

  engine::Engine& engine_;
  bool startedInThisScene_ = false;
  bool startUpOver_ = false;  // the scene that started the services has gone
  bool muted_ = false;
  std::unique_ptr<Outbox> outbox_;
  std::vector<ServiceEvent> analytics_;
  std::vector<ServiceEvent> calls_;
  std::optional<AttributionConfig> attribution_;
  std::vector<std::pair<std::string, std::string>> attributionParameters_;
  std::vector<std::shared_ptr<const AdMediationHandler>> adMediationHandlers_;
  std::optional<std::vector<std::string>> adMediationAdUnitIds_;
};

}  // namespace Tarnwick::SDK
