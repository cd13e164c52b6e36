// fuzz_seeds OUTDIR: writes what the fuzz targets start from, beside the content files the
// run script copies:
//   OUTDIR/content_document/type-<Name>.json   one object with one component of each
//                                              registered component type
//   OUTDIR/content_loader/type-<Name>          for each registered asset type, the first
//                                              asset file of that type replaced by one
//                                              with every field left at its default
//   OUTDIR/fallline.dict                       a libFuzzer dictionary: the names of the
//                                              types, fields and enumeration values, and
//                                              the keys of documents and scripts

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/content/Reflection.h"
#include "fuzz/ProgramTypes.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error(fmt::format("cannot write {}", file.string()));
}

// A dictionary entry: the word in double quotes, escaped as libFuzzer reads it.
std::string DictionaryEntry(const std::string& word) {
  std::string entry = "\"";
  for (const char c : word) {
    if (c == '"' || c == '\\') {
      entry += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      entry += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else {
      entry += c;
    }
  }
  return entry + "\"";
}

// The type of each asset file of the bundled content: content path by type name, the first
// in path order.
std::map<std::string, std::string> AssetFilesByType() {
  const fs::path root = FALLLINE_CONTENT_DIR;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "assets")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    if (!document.is_object() || !document.contains("type") || !document["type"].is_string())
      continue;
    const std::string path = fs::relative(entry.path(), root).generic_string();
    auto [it, added] = files.emplace(document["type"].get<std::string>(), path);
    if (!added && path < it->second) it->second = path;
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out / "content_document");
  fs::create_directories(out / "content_loader");

  const fallline::fuzz::ProgramTypes program;
  const std::map<std::string, std::string> assetFiles = AssetFilesByType();
  std::set<std::string> words = {
      "objects", "children", "components", "template", "overrides", "name", "tag", "active",
      "position", "rotation", "scale", "type", "scenes", "events", "t", "id", "x", "y",
      "target", "down", "up", "drag", "click", "true", "false", "null", "1e309", "-1e309",
      "2147483648", "-2147483649", "99999999999"};
  for (const auto& [name, type] : program.types.types()) {
    words.insert(name);
    for (const engine::FieldInfo& field : type->fields) {
      words.insert(field.name);
      if (field.type && field.type->enumInfo) {
        for (const auto& [valueName, value] : field.type->enumInfo->values) words.insert(valueName);
      }
    }
    if (type->createComponent) {
      Write(out / "content_document" / ("type-" + name + ".json"),
            fmt::format(R"({{"objects": [{{"name": "{0}", "components": [{{"type": "{0}"}}]}}]}})",
                        name));
    } else if (const auto file = assetFiles.find(name); file != assetFiles.end()) {
      Write(out / "content_loader" / ("type-" + name),
            fmt::format("{}\n{{\"type\": \"{}\"}}", file->second, name));
    }
  }

  std::string dictionary = "# Names the content and scripts use, made by fuzz_seeds.\n";
  for (const std::string& word : words) dictionary += DictionaryEntry(word) + "\n";
  Write(out / "fallline.dict", dictionary);
  return 0;
}
