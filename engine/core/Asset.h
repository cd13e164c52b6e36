#pragma once

#include <string>
#include <string_view>

#include "engine/content/Reflection.h"
#include "engine/core/Ref.h"

namespace engine {

class Scene;
class SceneObject;

// Inside an asset class: names the type for the content and gives it its GetType.
#define FALLLINE_ASSET(T)                              \
 public:                                               \
  static constexpr std::string_view kTypeName = #T;    \
  const ::engine::TypeInfo& GetType() const override { \
    return ::engine::TypeOf<T>();                      \
  }

// A tuning asset or other shared resource loaded from the content. Assets live for the
// whole run and are shared by every scene that refers to them.
class Asset : public Tracked {
 public:
  virtual const TypeInfo& GetType() const = 0;

  // The content path it was loaded from ("assets/player.json").
  const std::string& path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }

 private:
  std::string path_;
};

// An object hierarchy to instantiate. The content loader makes them from template files;
// code can make its own.
class Template : public Asset {
  FALLLINE_ASSET(Template)

 public:
  // Builds a detached copy of the hierarchy in `scene` under `parent` and returns its root.
  // References inside the hierarchy point at the new copy's own objects and components.
  virtual SceneObject& Build(Scene& scene, SceneObject* parent) const = 0;
  // The asset that `field` of the root object's `component` (or a type derived from it)
  // refers to, when the template can tell without being built (a content template reads it
  // from its file); null when it cannot or the field names no asset. Build to be sure.
  virtual Asset* FindRootAsset(const TypeInfo& /*component*/, std::string_view /*field*/) const {
    return nullptr;
  }
};

}  // namespace engine
