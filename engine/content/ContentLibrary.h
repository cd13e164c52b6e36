#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"

namespace engine {

// A problem in the content, with the file and the JSON path of the bad value:
// "content/scenes/Menu.json: /objects/3/components/0/speed: expected a number".
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// All content under one root folder:
//   scenes.json            {"scenes": ["Menu", "Test Level"]}: build order
//   scenes/<name>.json      {"objects": [object...]}
//   templates/**.json       one object (with children)
//   assets/**.json          {"type": "GameData", <fields>}
//   other files             loaded by the registry's file loaders by extension
// An object is {"name", "tag", "active", "position", "rotation" (Euler degrees), "scale",
// "components": [{"type": "Player", <fields>}], "children": [object...]}, or an instance
// of a template: {"template": "templates/tree.json", <object keys>, "overrides":
// {"Child/Path/ComponentType": {<fields>}}}. References are strings: assets and templates
// by content path, objects by path from the root of the file that holds the reference
// ("Rider/Board"), components by their object's path (the first component of the field's
// type on it). Loading checks everything; nothing is half-loaded.
// Remembers which content has passed the start-up check, by a fingerprint of every file's
// name and bytes and of the types it was loaded with, so that the same content need not be
// built once more to be checked. The library remembers it for the process by itself.
class ContentCheckMemory {
 public:
  virtual ~ContentCheckMemory() = default;
  virtual bool Knows(uint64_t fingerprint) = 0;
  virtual void Remember(uint64_t fingerprint) = 0;
};

class ContentLibrary : public SceneSource {
 public:
  // When the check that builds every template and scene once runs: at load, or when the
  // program calls CheckBuilds (the browser shows its first frame first).
  enum class BuildCheck { AtLoad, Later };

  // Loads and checks every scene, template and asset; throws ContentError. Content that
  // `memory` (or this process) knows as checked is loaded without building it again.
  static std::unique_ptr<ContentLibrary> Load(const std::filesystem::path& root,
                                              const TypeRegistry& types,
                                              ContentCheckMemory* memory = nullptr,
                                              BuildCheck buildCheck = BuildCheck::AtLoad);
  // Builds every template and scene once into a scratch scene (unless `memory` or this
  // process knows the content as checked), so that a content error in one surfaces now and
  // never half-way through play; throws ContentError. `memory` must still be alive.
  void CheckBuilds();
  ~ContentLibrary() override;

  const std::filesystem::path& root() const { return root_; }
  // Sixteen hex digits that change whenever a JSON file of the content does (its scenes,
  // templates and tuning assets: what decides how the game plays), so a recording can
  // tell it is being replayed on the content it was made with.
  const std::string& identity() const { return identity_; }

  // "assets/player.json" (the extension may be left out); nullptr when absent.
  Asset* FindAsset(std::string_view path) const;
  template <typename T>
  T* Find(std::string_view path) const {
    return dynamic_cast<T*>(FindAsset(path));
  }
  const Template* FindTemplate(std::string_view path) const { return Find<Template>(path); }
  // Every asset of type T (templates too, for T = Template), in the order of their paths.
  template <typename T>
  std::vector<T*> All() const {
    std::vector<T*> found;
    for (Asset* asset : AllAssets())
      if (T* typed = dynamic_cast<T*>(asset)) found.push_back(typed);
    return found;
  }
  std::vector<Asset*> AllAssets() const;

  std::vector<std::string> SceneNames() const override { return sceneNames_; }
  std::vector<SceneObject*> BuildScene(std::string_view name, Scene& scene) override;

  // Parses one scene or template file from text, for tests and tools; throws ContentError.
  // The objects are built detached in `scene`.
  std::vector<SceneObject*> BuildFromText(std::string_view fileName, std::string_view json,
                                          Scene& scene);

  struct Impl;

 private:
  ContentLibrary();

  std::filesystem::path root_;
  std::vector<std::string> sceneNames_;
  std::string identity_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
