// fuzz_seeds OUTDIR: writes what the fuzz targets start from, beside the content files the
// run script copies:
//   OUTDIR/content_document/type-<Name>.json   one object with one component of each
//                                              registered component type
//   OUTDIR/content_loader/type-<Name>          for each registered asset type, the first
//                                              asset file of that type replaced by one
//                                              with every field left at its default
//   OUTDIR/recording/run, bestrun             a recording of a few frames with an event
//                                              of every kind, and a best run holding it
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
#include "engine/platform/FrameRecording.h"
#include "fuzz/ProgramTypes.h"
#include "game/core/data/BestRun.h"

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

// A short recording whose frames hold one event of every kind the platform makes.
std::string SeedRecording() {
  engine::RunStart start;
  start.version = "0";
  start.content = "seed";
  start.fps = 60;
  start.scene = "Test Level";
  start.store = {{"currentlevel", 0}};
  engine::FrameWriter writer(start);
  engine::FrameInput frame;
  frame.realStep = 1.0f / 60.0f;
  writer.Write(frame);
  using engine::InputEvent;
  using engine::InputType;
  const InputEvent events[] = {
      InputEvent::Pointer(InputType::PointerDown, 0, {360.0f, 640.0f}, 0.02),
      InputEvent::Pointer(InputType::Drag, 0, {400.0f, 640.0f}, 0.03),
      InputEvent::Pointer(InputType::PointerUp, 0, {400.0f, 640.0f}, 0.04),
      InputEvent::ClickOn("UI/Pause Button", 0.05)};
  for (const InputEvent& event : events) {
    frame.events = {event};
    writer.Write(frame);
  }
  InputEvent key;
  key.type = InputType::KeyDown;
  key.key = engine::Key::Right;
  InputEvent axis;
  axis.type = InputType::Axis;
  axis.value = 0.5f;
  frame.events = {key, axis};
  writer.Write(frame);
  frame.events.clear();
  for (int i = 0; i < 10; ++i) writer.Write(frame);
  return writer.bytes();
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
  fs::create_directories(out / "recording");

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

  const std::string recording = SeedRecording();
  Write(out / "recording" / "run", recording);
  Kestrel::Core::Data::BestRun best;
  best.raceTime = 2708;
  best.content = "seed";
  best.recording = recording;
  best.path = {{{0.0f, 0.0f, 0.5f}, 0.0f}, {{0.1f, -1.0f, 0.5f}, 2.5f}};
  Write(out / "recording" / "bestrun", best.Encode());
  for (const char* word : {"fallline-run 1", "version", "content", "seed", "fps", "scene",
                           "clock", "store", "frames"})
    words.insert(word);

  std::string dictionary = "# Names the content and scripts use, made by fuzz_seeds.\n";
  for (const std::string& word : words) dictionary += DictionaryEntry(word) + "\n";
  Write(out / "fallline.dict", dictionary);
  return 0;
}
