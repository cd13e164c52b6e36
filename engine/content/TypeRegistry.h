#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/content/Reflection.h"
#include "engine/core/Asset.h"

namespace engine {

// Builds an asset from a non-JSON file (a sound, an image, a font).
using FileAssetLoader = std::function<std::unique_ptr<Asset>(const std::filesystem::path& file)>;

// The content-facing types a program knows, by the names the content uses, and the
// loaders of asset files by extension. Each module registers its own types.
class TypeRegistry {
 public:
  template <typename T>
  TypeRegistry& Add() {
    return Add(TypeOf<T>());
  }
  // Once sealed, adding a type it has already changes nothing; any other is refused.
  TypeRegistry& Add(const TypeInfo& type) {
    if (sealed_) {
      if (Find(type.name) != &type)
        throw std::logic_error("content type " + std::string(type.name) +
                               " added after the content began to load");
      return *this;
    }
    types_[type.name] = &type;
    return *this;
  }
  // `extension` with its dot (".wav"); the loader's assets must be of `type`.
  void AddFileLoader(std::string extension, const TypeInfo& type, FileAssetLoader loader) {
    if (sealed_)
      throw std::logic_error("file loader for " + extension +
                             " added after the content began to load");
    fileLoaders_[std::move(extension)] = {&type, std::move(loader)};
  }
  // No more changes: the content loads with these types on another thread meanwhile.
  void Seal() { sealed_ = true; }

  const TypeInfo* Find(std::string_view name) const {
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : it->second;
  }
  struct FileLoader {
    const TypeInfo* type = nullptr;
    FileAssetLoader load;
  };
  const FileLoader* FindFileLoader(std::string_view extension) const {
    auto it = fileLoaders_.find(std::string(extension));
    return it == fileLoaders_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, const TypeInfo*>& types() const { return types_; }

 private:
  std::map<std::string, const TypeInfo*> types_;
  std::map<std::string, FileLoader> fileLoaders_;
  bool sealed_ = false;
};

}  // namespace engine
