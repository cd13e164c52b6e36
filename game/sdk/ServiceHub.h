#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/System.h"

struct sqlite3;

namespace engine {
class Engine;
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

// Appends every analytics event to a table in its own SQLite file, so that a real
// transport can send them later; nothing leaves the machine.
class Outbox {
 public:
  // ":memory:" keeps the outbox in memory.
  explicit Outbox(const std::filesystem::path& file);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  void Append(const ServiceEvent& event);
  int64_t Count() const;

 private:
  sqlite3* db_ = nullptr;
};

// The stand-ins of the five outside services. Each records what it is called with; the
// two analytics services also post their events to the outbox.
class ServiceHub : public engine::System {
 public:
  explicit ServiceHub(engine::Engine& engine);
  ~ServiceHub() override;

  // Publisher's analytics service.
  void PublisherGameStart();
  void PublisherLevelStart(int32_t level, int32_t attempt);
  void PublisherLevelComplete(int32_t level, int32_t attempt);
  void PublisherLevelFail(int32_t level, int32_t attempt);
  // Analytics service.
  void AnalyticsInitialize();
  void AnalyticsDesignEvent(const std::string& id, float value);
  // Attribution, ad mediation and social services.
  void AttributionStart(const std::string& appToken, bool production, int logLevel,
                        bool sendInBackground);
  void AdMediationInitialize();
  void SocialInitialize();

  // Analytics events in the order they were sent (the run report lists them).
  const std::vector<ServiceEvent>& analyticsEvents() const { return analytics_; }
  // Every call to any stand-in, in order.
  const std::vector<ServiceEvent>& calls() const { return calls_; }
  Outbox& outbox() { return *outbox_; }

 private:
  void Record(ServiceEvent event, bool analytics);

  engine::Engine& engine_;
  std::unique_ptr<Outbox> outbox_;
  std::vector<ServiceEvent> analytics_;
  std::vector<ServiceEvent> calls_;
};

}  // namespace Tarnwick::SDK
