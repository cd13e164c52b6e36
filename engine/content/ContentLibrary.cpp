/*
 * Loads a content folder into assets, templates and scenes, and builds scene objects from their
 * JSON through the reflected types of a TypeRegistry. Load reads scenes.json, then the folder's
 * files in sorted order, then the listed scenes; JSON assets get their fields last.
 * BuildSceneDocument and BuildTemplate both run through BuildObject, which recurses into children
 * and nested templates and notes references in a Document, resolved by ResolvePending once the
 * objects exist. All builds of one library share Impl's depth counter, template stack and lazily
 * parsed documents with no lock, so they must not run at the same time. Content errors are thrown
 * as ContentError with file and JSON path.
 */
#include "engine/content/ContentLibrary.h"
#include "engine/content/JsonSyntax.h"
#include "engine/core/Fnv1a.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>

namespace engine {

using nlohmann::json;

namespace {

// Opening with `ate` puts the position at the end, so tellg gives the size for a single
// allocation. A tellg that fails with -1 counts as size 0 instead of turning into a huge unsigned
// length.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw ContentError(fmt::format("{}: cannot be read", file.string()));
  // In one read of the file's size; a file that grows meanwhile is read to its end.
  std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that shrank since its size was taken gives a short read; the cut removes the zero bytes
  // left at the end of the buffer.
  text.resize(static_cast<size_t>(in.gcount()));
  // Only the bad bit counts as an error here, because a short read also sets the eof and fail
  // bits.
  if (in.bad()) throw ContentError(fmt::format("{}: cannot be read", file.string()));
  // Reading exactly the expected size does not set eof, so only a peek shows whether more bytes
  // have arrived.
  if (in.good() && in.peek() != std::char_traits<char>::eof()) {
    std::ostringstream rest;
    rest << in.rdbuf();
    text += rest.str();
  }
  return text;
}

// The separator goes in front of a name once something has been written, so {"a", "b", "c"} gives
// "a, b, c" and an empty list gives "".
std::string Join(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// Content paths use forward slashes relative to the root; ".json" may be left out.
std::string NormalisePath(std::string_view path) {
  std::string normal(path);
  // This comes before the loop below so that a leading ".\" is stripped too: ".\sounds\hit"
  // becomes "./sounds/hit", then "sounds/hit". Letter case and ".." parts stay as they are.
  std::replace(normal.begin(), normal.end(), '\\', '/');
  while (normal.rfind("./", 0) == 0) normal.erase(0, 2);
  return normal;
}

// "#rrggbb" or "#rrggbbaa" into a colour of four floats.
bool ParseHexColour(const std::string& text, glm::vec4& colour) {
  // `colour` is written only on success, so a caller's value survives a malformed string.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  // The fourth channel keeps this 1 when the text has only six digits, which makes "#rrggbb"
  // opaque.
  float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // i stands one character before each pair of digits. For "#ff8000" it takes 0, 2 and 4: "ff" is
  // 15 * 16 + 15 = 255 and gives 1.0, "80" is 8 * 16 + 0 = 128 and gives about 0.502, "00" gives
  // 0. Nine characters allow one more round, i = 6, for alpha.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int byte = 0;
    for (size_t j = 1; j <= 2; ++j) {
      const char c = text[i + j];
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      byte = byte * 16 + digit;
    }
    channels[i / 2] = static_cast<float>(byte) / 255.0f;
  }
  colour = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// ParseJsonDocument reports trouble as text, and an empty text means success; this turns the text
// into the exception that the rest of the loading code relies on.
json ParseJson(const std::string& fileName, const std::string& text) {
  json document;
  const std::string problem = ParseJsonDocument(fileName, text, document);
  if (!problem.empty()) throw ContentError(problem);
  return document;
}

// "from 0 to 10", "of at least 0", "of at most 10".
std::string RangeText(const FieldLimits& limits) {
  // Asked for only after a finite value fell outside the limits, so the two bounds are not both
  // open and testing max first is enough.
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (limits.max == kInfinity) return fmt::format("of at least {}", limits.min);
  if (limits.min == -kInfinity) return fmt::format("of at most {}", limits.max);
  return fmt::format("from {} to {}", limits.min, limits.max);
}

// Also for integers beyond 63 bits, which the parser keeps unsigned.
bool FitsInt32(const json& value) {
  // Must come before the signed read below: 18446744073709551615 taken as int64_t would turn into
  // -1 and pass as a small number.
  if (value.is_number_unsigned())
    return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  const auto v = value.get<int64_t>();
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// JSON numbers are held as doubles, so 1e39 parses well but is beyond the largest float, about
// 3.4e38. The transform keys of an object are checked with this before they are narrowed.
bool IsFloat(const json& value) {
  return value.is_number() && std::abs(value.get<double>()) <= std::numeric_limits<float>::max();
}

// A JSON pointer ("/objects/3/components/0/speed") made into text only for an error: each
// part refers to the one it is in, and the parts live on the stack of the builder.
class JsonPath {
 public:
  JsonPath() = default;
  // The new part keeps a pointer to this one and a view of the key, so both must outlive it. A
  // temporary made in a call's argument list lasts until that call returns, which is why `at / i`
  // may be passed straight down the recursion.
  JsonPath operator/(std::string_view key) const { return JsonPath(this, key, 0); }
  JsonPath operator/(size_t index) const { return JsonPath(this, {}, index); }
  std::string Text() const {
    // Parts from the root down, into one string of the right size.
    size_t length = 0;
    // Room for any 64-bit index, which has at most 20 decimal digits; to_chars writes no
    // terminator.
    char digits[24];
    for (const JsonPath* p = this; p->parent_; p = p->parent_) {
      // Tests data() and not empty(): a JSON key may be "", whose view is empty but not null,
      // while an index has a null view. The 1 is for the slash.
      length += 1 + (p->key_.data() ? p->key_.size() : p->IndexText(digits).size());
    }
    // Filled with slashes and then written from the back, since the links run from the last part
    // to the root. For "/objects/3" the length is 8 + 2 = 10: "3" goes to position 9, the slash at
    // 8 stays, "objects" goes to 1 and the slash at 0 stays. The root alone gives an empty text.
    std::string text(length, '/');
    size_t end = length;
    for (const JsonPath* p = this; p->parent_; p = p->parent_) {
      const std::string_view part = p->key_.data() ? p->key_ : p->IndexText(digits);
      end -= part.size();
      text.replace(end, part.size(), part);
      --end;  // the slash before it
    }
    return text;
  }

 private:
  JsonPath(const JsonPath* parent, std::string_view key, size_t index)
      : parent_(parent), key_(key), index_(index) {}
  // The view points into the caller's buffer and holds only until that buffer is used for the next
  // index.
  std::string_view IndexText(char (&digits)[24]) const {
    const char* end = std::to_chars(digits, digits + sizeof digits, index_).ptr;
    return {digits, static_cast<size_t>(end - digits)};
  }
  // Null marks the root, which has no text of its own and ends both loops in Text.
  const JsonPath* parent_ = nullptr;
  std::string_view key_;  // null for an array index
  size_t index_ = 0;
};

// What the start-up check of a library depends on: every file's name and bytes and the
// types and file loaders it was loaded with. Tools that load the same content many times
// in one process (the level checker, the benchmarks) check it once. The fingerprint that
// lasts across runs names the types; the one for this process also tells apart two types
// of one name (the program's build, part of the lasting key, does that across runs).
class ContentFingerprint {
 public:
  // The order of calls matters as much as the bytes, so callers must add things in a fixed order;
  // Load sorts its files for this. The length is mixed in as well as the hash.
  void Add(std::string_view bytes) {
    Mix(lasting_, std::hash<std::string_view>{}(bytes));
    Mix(lasting_, bytes.size());
  }
  // A file's bytes, read a piece at a time: sounds and fonts, which their loaders read
  // again, need no copy of their own for this.
  void AddFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(fmt::format("{}: cannot be read", file.string()));
    // One buffer per thread, kept between calls, so 64 KiB need neither stack space nor an
    // allocation for each file.
    static thread_local std::array<char, 64 * 1024> piece;
    uint64_t size = 0;
    while (in) {
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      // The last read usually falls short and sets the fail bit, yet its bytes count and are mixed
      // before the loop ends. A file of 150,000 bytes is hashed as pieces of 65,536, 65,536 and
      // 18,928 bytes, so changing the piece size changes the fingerprint. A file of exactly 65,536
      // bytes ends through the zero test in a second round.
      const auto got = static_cast<size_t>(in.gcount());
      if (got == 0) break;
      Mix(lasting_, std::hash<std::string_view>{}(std::string_view(piece.data(), got)));
      size += got;
    }
    if (in.bad()) throw ContentError(fmt::format("{}: cannot be read", file.string()));
    Mix(lasting_, size);
  }
  void AddType(std::string_view name, const TypeInfo* type) {
    Add(name);
    // The address tells apart two types of one name but means nothing in another run, so it goes
    // into identity_ and stays out of lasting_.
    Mix(identity_, reinterpret_cast<uintptr_t>(type));
  }
  // For this process only.
  uint64_t value() const {
    uint64_t value = lasting_;
    Mix(value, identity_);
    return value;
  }
  uint64_t lasting() const { return lasting_; }

 private:
  static void Mix(uint64_t& value, uint64_t part) {
    // The shifts of the value so far make the result depend on order, and keep two equal parts
    // from cancelling out as they would under a plain XOR. Unsigned overflow simply wraps.
    value ^= part + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2);
  }
  uint64_t lasting_ = 0;
  uint64_t identity_ = 0;
};

// Guards the set that CheckedContent returns and must be held around each use of it. The set is
// shared by all libraries in the process.
std::mutex checkedMutex;
std::set<uint64_t>& CheckedContent() {
  static std::set<uint64_t> checked;
  return checked;
}

// Objects nested deeper than this, counting through template instances, are refused: the
// builder recurses once per level.
constexpr size_t kMaxObjectDepth = 200;

}  // namespace

// The text of a JSON file, parsed the first time it is asked for. Content that has been
// checked before (the same files, byte for byte) parses only what a run builds: the menu's
// first frame does not wait for every level. Content not checked yet is parsed at load,
// where its errors belong.
class LazyDocument {
 public:
  // Needed by the operator[] of Impl's scenes map, which makes an empty entry before Load assigns
  // the real document to it.
  LazyDocument() = default;
  LazyDocument(std::string file, std::string text)
      : file_(std::move(file)), text_(std::move(text)) {}

  // Parses on the first call and returns the kept document afterwards, so the reference stays good
  // as long as this object does. If the parse throws, nothing has been marked or freed, and the
  // next call throws again. Being const does not make it fit for concurrent first calls, since it
  // fills mutable members.
  const json& get() const {
    if (!parsed_) {
      document_ = ParseJson(file_, text_);
      parsed_ = true;
      // The text and the partial parse are of no more use, so their memory goes. A reference that
      // top() returned earlier now sees a null value and must not be used past this point.
      text_ = std::string();
      top_ = json();
    }
    return document_;
  }

  // The top-level object without the value of `skippedKey` (until the whole is parsed).
  const json& top(std::string_view skippedKey) const {
    // After a full parse the answer contains the skipped key as well, so callers must not count on
    // its absence.
    if (parsed_) return document_;
    // The partial parse is kept without noting which key was left out, so one document must be
    // asked with the same key each time; root() uses "children".
    if (!topParsed_) {
      const std::string problem = ParseJsonDocumentWithout(file_, text_, skippedKey, top_);
      if (!problem.empty()) throw ContentError(problem);
      topParsed_ = true;
    }
    return top_;
  }

 private:
  std::string file_;
  // Empty once document_ holds the parsed content.
  mutable std::string text_;
  mutable json document_;
  mutable json top_;
  mutable bool parsed_ = false;
  mutable bool topParsed_ = false;
};

// A template made from a template file; instances are built from the parsed JSON.
class JsonTemplate : public Template {
 public:
  // Members are initialised in the order they are declared, so file_ has copied the name before
  // document_ moves it away. Changing the order of the declarations would leave file_ empty.
  JsonTemplate(ContentLibrary::Impl& library, std::string file, std::string text)
      : library_(library), file_(file), document_(std::move(file), std::move(text)) {}

  SceneObject& Build(Scene& scene, SceneObject* parent) const override;
  Asset* FindRootAsset(const TypeInfo& component, std::string_view field) const override;

  const std::string& file() const { return file_; }
  const json& document() const { return document_.get(); }
  // The root object without its children.
  const json& root() const { return document_.top("children"); }

 private:
  // The library owns its templates through the assets map, so this reference holds for the
  // template's whole life.
  ContentLibrary::Impl& library_;
  std::string file_;
  LazyDocument document_;
};

// Everything a ContentLibrary knows. Load runs once on a fresh Impl, since it appends to the lists
// and the digest; CheckBuilds and the build functions come after it.
struct ContentLibrary::Impl {
  // Held by reference: the registry must outlive the library.
  const TypeRegistry& types;
  std::filesystem::path root;
  // Owns the assets, templates included. Fields of built objects and of other assets hold plain
  // pointers to them, so an entry must not be replaced or removed while those are in use.
  std::map<std::string, std::unique_ptr<Asset>> assets;  // by normalised content path
  std::map<std::string, LazyDocument> scenes;            // by scene name
  std::map<std::string, std::string> sceneFiles;         // scene name -> display file name
  std::vector<const JsonTemplate*> buildingTemplates;    // to catch templates that nest themselves
  size_t objectDepth = 0;                                // of the object being built
  std::vector<std::string> sceneNames;                   // build order
  std::vector<const JsonTemplate*> templates;            // in the order of their files
  uint64_t digest = kFnv1aStart;                         // FNV-1a of the JSON files read
  ContentCheckMemory* memory = nullptr;                  // checked content across runs
  ContentFingerprint fingerprint;                        // of what Load read

  explicit Impl(const TypeRegistry& registry) : types(registry) {}

  std::string DisplayName(const std::string& relative) const {
    return (root / relative).generic_string();
  }

  // Reads a JSON file of the content and adds its path and bytes to the digest: the
  // files that decide how the game plays (sounds and pictures do not).
  std::string ReadDigested(const std::string& relative) {
    std::string text = ReadFile(root / relative);
    // The newline and the zero byte mark where a name and a text end; without them the name "ab"
    // with text "c" would digest like "a" with "bc". The zero byte needs its explicit length, as a
    // C string it would be empty. Each digest starts from the last, so the order of reads matters.
    for (const std::string_view part : {std::string_view(relative), std::string_view("\n", 1),
                                        std::string_view(text), std::string_view("\0", 1)})
      digest = Fnv1a(part, digest);
    return text;
  }

  // The path as written wins over the one with ".json" added: "assets/door" looks for a file of
  // that very name first and then for "assets/door.json". Returns null when neither exists, and
  // the caller words the error.
  Asset* FindAsset(std::string_view path) const {
    const std::string normal = NormalisePath(path);
    auto it = assets.find(normal);
    if (it == assets.end()) it = assets.find(normal + ".json");
    return it == assets.end() ? nullptr : it->second.get();
  }

  // ---- building objects -------------------------------------------------------------------

  // One file's worth of objects: references in it resolve against its top-level objects.
  struct Document {
    std::string file;
    std::vector<SceneObject*> tops;
    struct PendingRef {
      // Points into a component, perhaps into a list or record inside it, and is written through
      // later. That memory must not move before ResolvePending has run.
      void* field;
      const FieldType* type;
      std::string path;
      // Kept as text because the JsonPath parts are gone from the stack when the reference is
      // resolved.
      std::string pointer;
    };
    std::vector<PendingRef> pending;
    std::vector<std::pair<Component*, std::string>> components;  // with their JSON paths
  };

  // Makes messages such as "content/scenes/a.json: /objects/0/name: expected a string"; an empty
  // pointer, the document itself, is shown as "/".
  [[noreturn]] static void Fail(const std::string& file, const std::string& pointer,
                                const std::string& what) {
    throw ContentError(fmt::format("{}: {}: {}", file, pointer.empty() ? "/" : pointer, what));
  }
  [[noreturn]] static void Fail(const std::string& file, const JsonPath& at,
                                const std::string& what) {
    Fail(file, at.Text(), what);
  }

  // The first part of a path names a top-level object and the rest is looked up below it:
  // "Arm/Hand" finds "Hand" under the top object "Arm". Where several tops share a name, the
  // search goes on until one of them has the rest, so the first full match in file order wins.
  SceneObject* ResolveObject(const Document& doc, std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (SceneObject* top : doc.tops) {
      if (top->name() != first) continue;
      if (slash == std::string_view::npos) return top;
      if (SceneObject* found = top->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
  }

  // Runs when all objects of the document exist, so a reference may point to an object further
  // down the file. Components are checked in a second pass, because CheckContent may then look at
  // references that are already filled in.
  void ResolvePending(Document& doc) {
    for (const Document::PendingRef& ref : doc.pending) {
      SceneObject* object = ResolveObject(doc, ref.path);
      if (!object) Fail(doc.file, ref.pointer, fmt::format("no object at \"{}\"", ref.path));
      if (ref.type->kind == FieldKind::ObjectRef) {
        ref.type->setObject(ref.field, object);
        continue;
      }
      // What remains is a component reference: its path names the object, and the field's type
      // says which component of it is meant.
      const TypeInfo& wanted = *ref.type->target();
      Component* component = object->GetComponent(wanted);
      if (!component) {
        Fail(doc.file, ref.pointer,
             fmt::format("no {} component on \"{}\"", wanted.name, ref.path));
      }
      ref.type->setComponent(ref.field, component);
    }
    doc.pending.clear();
    for (const auto& [component, pointer] : doc.components) {
      const std::string problem = component->CheckContent();
      if (!problem.empty()) Fail(doc.file, pointer, problem);
    }
    doc.components.clear();
  }

  // Checks one JSON value against its reflected type and writes it to `field`, calling itself for
  // list elements and, through DecodeFields, for records. `doc` is null for assets, which have no
  // scene objects to refer to. A throw leaves what was written before it in place.
  void DecodeField(const json& value, const FieldType& type, void* field, Document* doc,
                   const std::string& file, const JsonPath& at, const FieldLimits& limits) {
    // Does not return, since Fail throws; the code after each guard relies on the value having
    // passed.
    auto expect = [&](const std::string& what) { Fail(file, at, "expected " + what); };
    // A number within the limits that a 32-bit float holds.
    auto checkedFloat = [&](const json& number, const std::string& what) -> float {
      const double v = number.get<double>();
      // Written as a negated <= so that NaN fails too. It has to come before the cast, because
      // converting a double beyond the float range is undefined.
      if (!(std::abs(v) <= std::numeric_limits<float>::max()))
        expect(what + " within the range of a 32-bit float");
      // Compared before narrowing: 10.0000001 would round to 10 as a float and slip past a limit
      // of 10.
      if (v < limits.min || v > limits.max) expect(what + " " + RangeText(limits));
      return static_cast<float>(v);
    };
    auto number = [&]() -> float {
      if (!value.is_number()) expect("a number");
      return checkedFloat(value, "a number");
    };
    // Writes n floats in a row from `out`, which callers point at the x of a glm vector. The
    // limits hold for each number by itself, and the same phrase serves the messages for shape and
    // for range.
    auto vector = [&](size_t n, float* out) {
      const std::string what = fmt::format("an array of {} numbers", n);
      if (!value.is_array() || value.size() != n) expect(what);
      for (size_t i = 0; i < n; ++i) {
        if (!value[i].is_number()) expect(what);
        out[i] = checkedFloat(value[i], what);
      }
    };
    switch (type.kind) {
      case FieldKind::Bool:
        if (!value.is_boolean()) expect("true or false");
        *static_cast<bool*>(field) = value.get<bool>();
        return;
      case FieldKind::Int: {
        // The parser keeps 3.0 as a floating-point number, so it is refused here although its
        // value is whole.
        if (!value.is_number_integer()) expect("an integer");
        if (!FitsInt32(value)) expect("an integer within 32 bits");
        const auto v = value.get<int64_t>();
        if (static_cast<double>(v) < limits.min || static_cast<double>(v) > limits.max)
          expect("an integer " + RangeText(limits));
        *static_cast<int32_t*>(field) = static_cast<int32_t>(v);
        return;
      }
      case FieldKind::Float:
        *static_cast<float*>(field) = number();
        return;
      case FieldKind::String:
        if (!value.is_string()) expect("a string");
        *static_cast<std::string*>(field) = value.get<std::string>();
        return;
      case FieldKind::Vec2:
        vector(2, &static_cast<glm::vec2*>(field)->x);
        return;
      case FieldKind::Vec3:
        vector(3, &static_cast<glm::vec3*>(field)->x);
        return;
      case FieldKind::Vec4:
        // A string is taken as a colour with channels from 0 to 1, without a look at the field's
        // limits; those apply only to the array form.
        if (value.is_string()) {
          if (!ParseHexColour(value.get<std::string>(), *static_cast<glm::vec4*>(field)))
            expect("a colour \"#rrggbb\" or \"#rrggbbaa\"");
          return;
        }
        vector(4, &static_cast<glm::vec4*>(field)->x);
        return;
      case FieldKind::Quat: {
        // Written in JSON as three Euler angles and stored as a quaternion, so the field's limits
        // apply to the angles.
        glm::vec3 euler;
        vector(3, &euler.x);
        *static_cast<glm::quat*>(field) = Transform::QuatFromEuler(euler);
        return;
      }
      case FieldKind::Value: {
        Value& v = *static_cast<Value*>(field);
        if (value.is_null()) {
          v = std::monostate{};
        } else if (value.is_boolean()) {
          v = value.get<bool>();
        } else if (value.is_number_integer()) {
          if (!FitsInt32(value)) expect("an integer within 32 bits");
          v = static_cast<int32_t>(value.get<int64_t>());
        } else if (value.is_number()) {
          v = checkedFloat(value, "a number");
        } else if (value.is_string()) {
          v = value.get<std::string>();
        } else {
          expect("null, true, false, a number or a string");
        }
        return;
      }
      case FieldKind::Enum: {
        // Gathered before the checks because both error messages list the allowed names.
        std::vector<std::string> names;
        for (const auto& entry : type.enumInfo->values) names.push_back(entry.first);
        if (!value.is_string()) expect("one of " + Join(names));
        const int64_t* v = type.enumInfo->ValueOf(value.get<std::string>());
        if (!v) expect("one of " + Join(names));
        type.setEnum(field, *v);
        return;
      }
      case FieldKind::ObjectRef:
      case FieldKind::ComponentRef:
        if (value.is_null()) return;
        if (!value.is_string()) expect("the path of an object, or null");
        // Only DecodeFields calls for JSON assets pass a null document; an asset is shared by
        // scenes and has no objects around it.
        if (!doc) Fail(file, at, "an asset cannot refer to scene objects");
        // Only noted here, since the target may not be built yet. A missing object or component is
        // reported by ResolvePending.
        doc->pending.push_back({field, &type, value.get<std::string>(), at.Text()});
        return;
      case FieldKind::AssetRef: {
        const TypeInfo& wanted = *type.target();
        if (value.is_null()) {
          type.setAsset(field, nullptr);
          return;
        }
        if (!value.is_string()) expect(fmt::format("the content path of a {}", wanted.name));
        // Looked up at once, unlike object references, so the assets must already be in the map;
        // Load fills JSON assets last for this reason.
        Asset* asset = FindAsset(value.get<std::string>());
        if (!asset) Fail(file, at, fmt::format("no asset at \"{}\"", value.get<std::string>()));
        // A type derived from the wanted one is accepted as well.
        if (!asset->GetType().IsA(wanted)) {
          Fail(file, at,
               fmt::format("expected a {}, \"{}\" is a {}", wanted.name, value.get<std::string>(),
                           asset->GetType().name));
        }
        type.setAsset(field, asset);
        return;
      }
      case FieldKind::List: {
        if (!value.is_array()) expect("an array");
        // Sized once, before any element is decoded: references in the elements keep the addresses
        // that listAt gives, and a later resize could move them.
        type.listResize(field, value.size());
        for (size_t i = 0; i < value.size(); ++i) {
          // The elements take over the list's limits, so a range on a list of numbers is checked
          // for each number.
          DecodeField(value[i], *type.element, type.listAt(field, i), doc, file, at / i, limits);
        }
        return;
      }
      case FieldKind::Record:
        if (!value.is_object()) expect("an object");
        // A record counts as whole even within overrides, so its required fields must be given
        // each time it is written.
        DecodeFields(value, *type.target(), field, doc, file, at, {}, true);
        return;
    }
  }

  // Fills the fields of a component, asset or record from a JSON object; `skip` keys are
  // handled by the caller. A `whole` object (not overrides of one) must set its required
  // fields.
  void DecodeFields(const json& object, const TypeInfo& type, void* owner, Document* doc,
                    const std::string& file, const JsonPath& at,
                    std::initializer_list<std::string_view> skip, bool whole) {
    // An unknown key is an error and not ignored, so a misspelt field name shows up at once.
    for (const auto& [key, value] : object.items()) {
      if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
      const FieldInfo* field = type.FindField(key);
      const JsonPath fieldAt = at / key;
      if (!field) Fail(file, fieldAt, fmt::format("{} has no field \"{}\"", type.name, key));
      DecodeField(value, *field->type, field->address(owner), doc, file, fieldAt, field->limits);
    }
    if (!whole) return;
    // Required fields may be declared in a base type, so the whole chain is walked; the message
    // still names the type that was written in the file.
    for (const TypeInfo* t = &type; t; t = t->base) {
      for (const FieldInfo& field : t->fields) {
        if (field.limits.required && !object.contains(field.name))
          Fail(file, at, fmt::format("{} needs \"{}\"", type.name, field.name));
      }
    }
  }

  void DecodeComponent(const json& entry, SceneObject& object, Document& doc, const JsonPath& at) {
    if (!entry.is_object()) Fail(doc.file, at, "expected a component object");
    if (!entry.contains("type") || !entry["type"].is_string())
      Fail(doc.file, at / "type", "expected the name of a component type");
    const std::string typeName = entry["type"].get<std::string>();
    const TypeInfo* type = types.Find(typeName);
    // The registry also holds types of other categories and types without a factory; none of these
    // can be added to an object.
    if (!type || type->category != TypeCategory::Component || !type->createComponent) {
      Fail(doc.file, at / "type", fmt::format("unknown component type \"{}\"", typeName));
    }
    Component& component = object.AddComponent(*type);
    // Noted for ResolvePending, which runs CheckContent once the references are filled in; the
    // path is kept for its message.
    doc.components.emplace_back(&component, at.Text());
    if (entry.contains("enabled")) {
      if (!entry["enabled"].is_boolean()) Fail(doc.file, at / "enabled", "expected true or false");
      component.SetEnabled(entry["enabled"].get<bool>());
    }
    // The owner is passed on as void*, so it has to be the address of the Component part, as in
    // ApplyOverrides; field addresses are worked out from it.
    DecodeFields(entry, *type, static_cast<Component*>(&component), &doc, doc.file, at,
                 {"type", "enabled"}, true);
  }

  // The keys an object may have, found in one pass over it.
  struct ObjectKeys {
    // These pointers are null for an absent key and otherwise point into the JSON entry, which
    // must stay alive and unchanged while they are used.
    const json* name = nullptr;
    const json* tag = nullptr;
    const json* active = nullptr;
    const json* position = nullptr;
    const json* rotation = nullptr;
    const json* scale = nullptr;
    const json* components = nullptr;
    const json* children = nullptr;
    // Spelt short because `template` is a C++ keyword.
    const json* templ = nullptr;
    const json* overrides = nullptr;

    // False for a key no object has.
    bool Take(const std::string& key, const json& value) {
      // The length picks the few names worth comparing: "children", with 8 letters, is tested
      // against "position", "rotation" and then itself. A new key belongs under the case of its
      // own length, or it is reported as unknown.
      const json** slot = nullptr;
      switch (key.size()) {
        case 3:
          if (key == "tag") slot = &tag;
          break;
        case 4:
          if (key == "name") slot = &name;
          break;
        case 5:
          if (key == "scale") slot = &scale;
          break;
        case 6:
          if (key == "active") slot = &active;
          break;
        case 8:
          if (key == "position")
            slot = &position;
          else if (key == "rotation")
            slot = &rotation;
          else if (key == "children")
            slot = &children;
          else if (key == "template")
            slot = &templ;
          break;
        case 9:
          if (key == "overrides") slot = &overrides;
          break;
        case 10:
          if (key == "components") slot = &components;
          break;
        default:
          break;
      }
      if (!slot) return false;
      *slot = &value;
      return true;
    }
  };

  // Sets only what the JSON names. On a template instance the other properties therefore keep the
  // values that the template gave them.
  void ApplyObjectKeys(const ObjectKeys& keys, SceneObject& object, const std::string& file,
                       const JsonPath& at) {
    auto vec3 = [&](const json& v, const char* key) {
      glm::vec3 out;
      if (!v.is_array() || v.size() != 3 || !IsFloat(v[0]) || !IsFloat(v[1]) || !IsFloat(v[2]))
        Fail(file, at / key, "expected an array of 3 numbers of 32-bit float range");
      out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
      return out;
    };
    if (keys.name) {
      if (!keys.name->is_string()) Fail(file, at / "name", "expected a string");
      const std::string& name = keys.name->get_ref<const std::string&>();
      // A slash separates names in reference paths and override keys, so an object whose name held
      // one could not be reached by them.
      if (name.empty() || name.find('/') != std::string::npos)
        Fail(file, at / "name", "expected a name without '/'");
      object.SetName(name);
    }
    if (keys.tag) {
      if (!keys.tag->is_string()) Fail(file, at / "tag", "expected a string");
      object.SetTag(keys.tag->get<std::string>());
    }
    if (keys.position) object.transform().SetLocalPosition(vec3(*keys.position, "position"));
    if (keys.rotation)
      object.transform().SetLocalRotation(
          Transform::QuatFromEuler(vec3(*keys.rotation, "rotation")));
    if (keys.scale) {
      // One number scales all three axes alike: 2 means (2, 2, 2).
      if (keys.scale->is_number()) {
        if (!IsFloat(*keys.scale))
          Fail(file, at / "scale", "expected a number of 32-bit float range");
        object.transform().SetLocalScale(glm::vec3(keys.scale->get<float>()));
      } else {
        object.transform().SetLocalScale(vec3(*keys.scale, "scale"));
      }
    }
    if (keys.active) {
      if (!keys.active->is_boolean()) Fail(file, at / "active", "expected true or false");
      object.SetActive(keys.active->get<bool>());
    }
  }

  // Builds one object and everything below it, in the order that lets later steps win: the
  // template copy with its overrides or a new object with its components, then the object's own
  // keys, then its children. References are only noted in `doc`, so the caller must run
  // ResolvePending after the last object.
  SceneObject& BuildObject(const json& entry, Scene& scene, SceneObject* parent, Document& doc,
                           const JsonPath& at) {
    if (!entry.is_object()) Fail(doc.file, at, "expected an object");
    // Tested before counting, so 200 levels pass and the 201st fails. A template instance uses two
    // levels, one for its own entry and one for the root object of the template.
    if (objectDepth >= kMaxObjectDepth)
      Fail(doc.file, at,
           fmt::format("objects nested deeper than {} levels (children and templates)",
                       kMaxObjectDepth));
    ++objectDepth;
    // Lowers the count on a throw as well. The library stays in use after a failed BuildFromText,
    // and a count left raised would shrink the depth allowed to later builds.
    struct LeaveOnExit {
      size_t& depth;
      ~LeaveOnExit() { --depth; }
    } leave{objectDepth};
    // All keys are gathered before any is used, so the order in which they stand in the object has
    // no influence on the build.
    ObjectKeys keys;
    for (const auto& [key, value] : entry.items()) {
      if (!keys.Take(key, value))
        Fail(doc.file, at / key, fmt::format("an object has no field \"{}\"", key));
    }

    SceneObject* object = nullptr;
    if (keys.templ) {
      if (!keys.templ->is_string())
        Fail(doc.file, at / "template", "expected the content path of a template");
      const std::string& path = keys.templ->get_ref<const std::string&>();
      // Both a path with no asset and an asset that is not a template end as null here and share
      // one message.
      const auto* source = dynamic_cast<const JsonTemplate*>(FindAsset(path));
      if (!source) Fail(doc.file, at / "template", fmt::format("no template at \"{}\"", path));
      // The list holds the templates now being built, from the outermost in, so a loop through
      // others is caught too: when A holds B and B holds A, the second A is refused instead of
      // recursing until the depth limit.
      if (std::find(buildingTemplates.begin(), buildingTemplates.end(), source) !=
          buildingTemplates.end()) {
        Fail(doc.file, at / "template",
             fmt::format("template \"{}\" contains itself", source->file()));
      }
      object = &BuildTemplate(*source, scene, parent);
      if (keys.components)
        Fail(doc.file, at / "components",
             "a template instance changes components through overrides");
      // Runs on the finished copy, whose own references are already resolved. References written
      // in the overrides go to the outer `doc` and resolve against the objects of the outer file.
      if (keys.overrides) ApplyOverrides(*keys.overrides, *object, doc, at / "overrides");
    } else {
      if (keys.overrides)
        Fail(doc.file, at / "overrides", "overrides belong to template instances");
      // A name that is not a string gets the placeholder for now; ApplyObjectKeys below checks the
      // name in full and reports it.
      object =
          &scene.CreateObject(keys.name && keys.name->is_string() ? keys.name->get<std::string>()
                                                                  : std::string("Object"),
                              parent);
      if (keys.components) {
        const json& components = *keys.components;
        if (!components.is_array()) Fail(doc.file, at / "components", "expected an array");
        const JsonPath componentsAt = at / "components";
        for (size_t i = 0; i < components.size(); ++i)
          DecodeComponent(components[i], *object, doc, componentsAt / i);
      }
    }
    // Comes after the template has been built, so the instance's name, position and other keys
    // replace the template's.
    ApplyObjectKeys(keys, *object, doc.file, at);
    // On a template instance these children are added to those that came with the template.
    if (keys.children) {
      const json& children = *keys.children;
      if (!children.is_array()) Fail(doc.file, at / "children", "expected an array");
      const JsonPath childrenAt = at / "children";
      for (size_t i = 0; i < children.size(); ++i)
        BuildObject(children[i], scene, object, doc, childrenAt / i);
    }
    return *object;
  }

  // "Child/Path/ComponentType": {fields}; the last part names the component type.
  void ApplyOverrides(const json& overrides, SceneObject& instance, Document& doc,
                      const JsonPath& at) {
    if (!overrides.is_object()) Fail(doc.file, at, "expected an object");
    for (const auto& [key, fields] : overrides.items()) {
      const JsonPath entryAt = at / key;
      // "Arm/Gun/Weapon" splits at the last slash into the object path "Arm/Gun" and the type
      // "Weapon"; "Weapon" alone means a component on the instance itself. Unlike a reference
      // path, the path starts below the instance and leaves out its name.
      const size_t slash = key.rfind('/');
      const std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
      const std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
      SceneObject* target = path.empty() ? &instance : instance.Find(path);
      if (!target) Fail(doc.file, entryAt, fmt::format("the template has no object \"{}\"", path));
      const TypeInfo* type = types.Find(typeName);
      if (!type || type->category != TypeCategory::Component)
        Fail(doc.file, entryAt, fmt::format("unknown component type \"{}\"", typeName));
      Component* component = target->GetComponent(*type);
      if (!component) {
        Fail(doc.file, entryAt,
             fmt::format("\"{}\" has no {} component", path.empty() ? instance.name() : path,
                         typeName));
      }
      if (!fields.is_object()) Fail(doc.file, entryAt, "expected an object of fields");
      if (fields.contains("enabled")) {
        if (!fields["enabled"].is_boolean())
          Fail(doc.file, entryAt / "enabled", "expected true or false");
        component->SetEnabled(fields["enabled"].get<bool>());
      }
      // Not a whole object: the template has already set the required fields, and the fields left
      // out keep its values.
      DecodeFields(fields, *type, component, &doc, doc.file, entryAt, {"enabled"}, false);
    }
  }

  SceneObject& BuildTemplate(const JsonTemplate& source, Scene& scene, SceneObject* parent) {
    // Entered before the build so that BuildObject can see a template nested in itself. The guard
    // below takes it out again on a throw too, otherwise the next build would wrongly report a
    // loop.
    buildingTemplates.push_back(&source);
    struct PopOnExit {
      std::vector<const JsonTemplate*>& stack;
      ~PopOnExit() { stack.pop_back(); }
    } pop{buildingTemplates};
    // Each copy gets a Document of its own, so its references stay within that copy, however many
    // copies a scene holds.
    Document doc{source.file(), {}, {}, {}};
    SceneObject& root = BuildObject(source.document(), scene, parent, doc, JsonPath());
    // The root is the only top-level object, so reference paths in a template begin with the
    // root's name. They are resolved before the return, while it still has the name from the
    // template file; a name given by the instance is set afterwards.
    doc.tops.push_back(&root);
    ResolvePending(doc);
    return root;
  }

  // Returns the top-level objects in file order. A document without "objects" is a valid empty
  // scene, while any other key is an error.
  std::vector<SceneObject*> BuildSceneDocument(const json& document, const std::string& file,
                                               Scene& scene) {
    if (!document.is_object()) Fail(file, "", "expected an object with \"objects\"");
    for (const auto& [key, value] : document.items()) {
      if (key != "objects") Fail(file, "/" + key, fmt::format("a scene has no field \"{}\"", key));
    }
    Document doc{file, {}, {}, {}};
    if (document.contains("objects")) {
      const json& objects = document["objects"];
      if (!objects.is_array()) Fail(file, "/objects", "expected an array");
      const JsonPath top;
      const JsonPath objectsAt = top / "objects";
      for (size_t i = 0; i < objects.size(); ++i)
        doc.tops.push_back(&BuildObject(objects[i], scene, nullptr, doc, objectsAt / i));
    }
    // Waits until all top-level objects are built, since references may cross from one to another.
    ResolvePending(doc);
    return doc.tops;
  }

  // ---- loading the library ----------------------------------------------------------------

  // A scene name becomes a path below scenes/: it may name a subfolder, never leave it.
  static bool IsSceneName(const std::string& name) {
    // "caves/deep" passes; "", "/caves", "../caves" and "caves/" do not, the last because the
    // path's final part is empty.
    if (name.empty() || name.front() == '/') return false;
    for (const auto& part : std::filesystem::path(name)) {
      if (part == ".." || part == "." || part.empty()) return false;
    }
    return true;
  }

  void Load() {
    if (!std::filesystem::is_directory(root))
      throw ContentError(fmt::format("{}: no such content folder", root.string()));
    const std::string scenesFile = "scenes.json";
    if (!std::filesystem::exists(root / scenesFile))
      throw ContentError(
          fmt::format("{}: missing (it lists the scenes in build order)", DisplayName(scenesFile)));
    const json sceneList = ParseJson(DisplayName(scenesFile), ReadDigested(scenesFile));
    if (!sceneList.is_object() || !sceneList.contains("scenes") || !sceneList["scenes"].is_array())
      Fail(DisplayName(scenesFile), "/scenes", "expected an array of scene names");

    // Every file, in a fixed order, so loading (and any error) is the same on every machine.
    std::vector<std::string> files;
    // The iterator's paths extend the root as given: the rest is the path below it.
    std::string prefix = root.generic_string();
    // With the slash, root "content" cuts "content/assets/a.json" down to "assets/a.json"; without
    // it the rest would start with a slash and match neither folder test below.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = entry.path().generic_string();
      files.push_back(path.rfind(prefix, 0) == 0
                          ? path.substr(prefix.size())
                          : std::filesystem::relative(entry.path(), root).generic_string());
    }
    // Directory iteration has no set order, and both the digest and the fingerprint depend on the
    // order in which files are added.
    std::sort(files.begin(), files.end());

    fingerprint = {};
    for (const auto& [name, type] : types.types()) {
      fingerprint.AddType(name, type);
    }
    // JSON assets that exist but are still empty, each with the document that will fill it at the
    // end.
    std::vector<std::pair<Asset*, json>> jsonAssets;
    for (const std::string& relative : files) {
      const std::string display = DisplayName(relative);
      const std::string extension = std::filesystem::path(relative).extension().string();
      const bool isAsset = relative.rfind("assets/", 0) == 0;
      const bool isTemplate = relative.rfind("templates/", 0) == 0;
      // The name goes in even for a file that is not read here, so adding, removing or renaming a
      // file changes the fingerprint.
      fingerprint.Add(relative);
      if (const TypeRegistry::FileLoader* loader = types.FindFileLoader(extension)) {
        fingerprint.AddType(loader->type->name, loader->type);
        // Files read by their loaders; JSON files are taken in as they are read below.
        if (extension != ".json") fingerprint.AddFile(root / relative);
      }
      // Templates come first, then JSON assets, then files with a registered loader. What fits
      // none of these is passed over; scene files are read later, by the list in scenes.json.
      if (extension == ".json" && isTemplate) {
        std::string text = ReadDigested(relative);
        fingerprint.Add(text);
        auto templ = std::make_unique<JsonTemplate>(*this, display, std::move(text));
        templ->SetPath(relative);
        // The plain pointer stays good after the move below, which hands over ownership but leaves
        // the template where it is.
        templates.push_back(templ.get());
        assets[relative] = std::move(templ);
      } else if (extension == ".json" && isAsset) {
        const std::string text = ReadDigested(relative);
        fingerprint.Add(text);
        // Parsed at once, unlike templates and scenes, because the type named inside decides which
        // asset to create.
        json document = ParseJson(display, text);
        if (!document.is_object() || !document.contains("type") || !document["type"].is_string())
          Fail(display, "/type", "expected the name of an asset type");
        const std::string typeName = document["type"].get<std::string>();
        const TypeInfo* type = types.Find(typeName);
        if (!type || type->category != TypeCategory::Asset || !type->createAsset)
          Fail(display, "/type", fmt::format("unknown asset type \"{}\"", typeName));
        std::unique_ptr<Asset> asset = type->createAsset();
        asset->SetPath(relative);
        jsonAssets.emplace_back(asset.get(), std::move(document));
        assets[relative] = std::move(asset);
      } else if (const TypeRegistry::FileLoader* loader = types.FindFileLoader(extension)) {
        std::unique_ptr<Asset> asset;
        try {
          asset = loader->load(root / relative);
        } catch (const ContentError&) {
          // Passed on unchanged, while other exceptions are wrapped below so that the message
          // names the file.
          throw;
        } catch (const std::exception& error) {
          throw ContentError(fmt::format("{}: {}", display, error.what()));
        }
        if (!asset) throw ContentError(fmt::format("{}: could not be loaded", display));
        asset->SetPath(relative);
        assets[relative] = std::move(asset);
      }
    }

    for (size_t i = 0; i < sceneList["scenes"].size(); ++i) {
      const json& nameValue = sceneList["scenes"][i];
      if (!nameValue.is_string())
        Fail(DisplayName(scenesFile), fmt::format("/scenes/{}", i), "expected a scene name");
      const std::string name = nameValue.get<std::string>();
      if (!IsSceneName(name))
        Fail(DisplayName(scenesFile), fmt::format("/scenes/{}", i),
             fmt::format("\"{}\" is not a scene name: a scene's file lies inside scenes/", name));
      const std::string relative = "scenes/" + name + ".json";
      if (!std::filesystem::exists(root / relative))
        Fail(DisplayName(scenesFile), fmt::format("/scenes/{}", i),
             fmt::format("no scene file {}", DisplayName(relative)));
      std::string text = ReadDigested(relative);
      // The bytes of scenes.json are not in the fingerprint; adding the scenes in listed order
      // makes a changed list count all the same.
      fingerprint.Add(name);
      fingerprint.Add(text);
      // A scene listed twice has one document but two places in the build order.
      scenes[name] = LazyDocument(DisplayName(relative), std::move(text));
      sceneNames.push_back(name);
      sceneFiles[name] = DisplayName(relative);
    }

    // Asked only now because the fingerprint has to be complete. For new content the loops parse
    // everything just for the errors; the parsed documents are kept for the builds.
    if (!CheckedBefore()) {
      for (const JsonTemplate* templ : templates) templ->document();
      for (const std::string& name : sceneNames) scenes[name].get();
    }

    // Asset fields may refer to other assets: fill them once all exist.
    for (auto& [asset, document] : jsonAssets) {
      DecodeFields(document, asset->GetType(), asset, nullptr, DisplayName(asset->path()),
                   JsonPath(), {"type"}, true);
    }
  }

  // Whether this content (every file and type the same) has been checked in this process,
  // or by this build before.
  bool CheckedBefore() const {
    {
      const std::lock_guard lock(checkedMutex);
      // The lock ends with this block, so the memory is asked without it and CheckBuilds can take
      // the mutex itself.
      if (CheckedContent().count(fingerprint.value())) return true;
    }
    // The memory lasts beyond this process, so it is given the fingerprint without type addresses.
    return memory && memory->Knows(fingerprint.lasting());
  }

  // Build every template and scene once into a scratch scene: a content error surfaces
  // now, at start-up, and never half-way through play.
  void CheckBuilds() {
    // Content known only from the memory is also entered in the process's set, so later loads of
    // it are settled without the memory.
    if (CheckedBefore()) {
      const std::lock_guard lock(checkedMutex);
      CheckedContent().insert(fingerprint.value());
      return;
    }
    // Declared before the scratch scenes so that it outlives them. Each build gets a fresh scene,
    // and nothing from one check can be seen by the next.
    Engine scratchEngine;
    for (const JsonTemplate* templ : templates) {
      Scene scratch(scratchEngine, "check", -1);
      BuildTemplate(*templ, scratch, nullptr);
    }
    for (const auto& [name, document] : scenes) {
      Scene scratch(scratchEngine, name, -1);
      BuildSceneDocument(document.get(), sceneFiles[name], scratch);
    }
    // Reached only when all builds have passed. An exception leaves both records untouched, so
    // faulty content is checked again on the next load.
    if (memory) memory->Remember(fingerprint.lasting());
    const std::lock_guard lock(checkedMutex);
    CheckedContent().insert(fingerprint.value());
  }
};

SceneObject& JsonTemplate::Build(Scene& scene, SceneObject* parent) const {
  return library_.BuildTemplate(*this, scene, parent);
}

// Answers from the JSON alone, without building anything. For a root made from another template,
// overrides come first and then that template is asked in turn; otherwise the root's component
// list is searched. Null means no matching component, no such field or no asset at its path.
Asset* JsonTemplate::FindRootAsset(const TypeInfo& component, std::string_view field) const {
  // The content was checked at load: the first matching component is the one GetComponent
  // finds on a built copy. An instance of another template takes its overrides first.
  const auto matches = [&](const json& typeName) {
    if (!typeName.is_string()) return false;
    const TypeInfo* type = library_.types.Find(typeName.get<std::string>());
    return type && type->IsA(component);
  };
  const auto assetAt = [&](const json& object) -> Asset* {
    const auto it = object.find(field);
    if (it == object.end() || !it->is_string()) return nullptr;
    return library_.FindAsset(it->get<std::string>());
  };
  // Only the root's own keys are looked at: its children need not be parsed for that.
  const json& root = this->root();
  if (!root.is_object()) return nullptr;
  if (const auto instance = root.find("template"); instance != root.end()) {
    if (const auto overrides = root.find("overrides");
        overrides != root.end() && overrides->is_object()) {
      // A key without a slash addresses the root itself, the only object of interest here. An
      // override counts only if it names the field; one that sets it to null ends the search with
      // null instead of asking the nested template.
      for (const auto& [key, fields] : overrides->items())
        if (key.find('/') == std::string::npos && matches(json(key)) && fields.is_object() &&
            fields.contains(field))
          return assetAt(fields);
    }
    const Asset* nested =
        instance->is_string() ? library_.FindAsset(instance->get<std::string>()) : nullptr;
    const auto* source = dynamic_cast<const JsonTemplate*>(nested);
    // Stops at a template that names itself, where the call would repeat without end.
    return source && source != this ? source->FindRootAsset(component, field) : nullptr;
  }
  if (const auto components = root.find("components");
      components != root.end() && components->is_array()) {
    // The first matching component decides, even when it does not set the field; a second one of
    // the same type is not looked at.
    for (const json& entry : *components)
      if (entry.is_object() && entry.contains("type") && matches(entry["type"]))
        return assetAt(entry);
  }
  return nullptr;
}

ContentLibrary::ContentLibrary() = default;
// Defined here because destroying impl_ needs the full definition of Impl.
ContentLibrary::~ContentLibrary() = default;

void ContentLibrary::CheckBuilds() {
  impl_->CheckBuilds();
}

std::unique_ptr<ContentLibrary> ContentLibrary::Load(const std::filesystem::path& root,
                                                     const TypeRegistry& types,
                                                     ContentCheckMemory* memory,
                                                     BuildCheck buildCheck) {
  std::unique_ptr<ContentLibrary> library(new ContentLibrary());
  library->root_ = root;
  library->impl_ = std::make_unique<Impl>(types);
  library->impl_->root = root;
  // Set before Impl::Load, which already asks the memory whether it has to parse all documents.
  library->impl_->memory = memory;
  library->impl_->Load();
  if (buildCheck == BuildCheck::AtLoad) library->impl_->CheckBuilds();
  library->sceneNames_ = library->impl_->sceneNames;
  // Padded to 16 hex digits, so leading zeros are kept and the text has one length: 0xab gives
  // "00000000000000ab".
  library->identity_ = fmt::format("{:016x}", library->impl_->digest);
  return library;
}

// In order of path, because the map is sorted, and with the templates among them. The library
// keeps ownership of what it returns.
std::vector<Asset*> ContentLibrary::AllAssets() const {
  std::vector<Asset*> all;
  all.reserve(impl_->assets.size());
  for (const auto& [path, asset] : impl_->assets) all.push_back(asset.get());
  return all;
}

Asset* ContentLibrary::FindAsset(std::string_view path) const {
  return impl_->FindAsset(path);
}

std::vector<SceneObject*> ContentLibrary::BuildScene(std::string_view name, Scene& scene) {
  const auto it = impl_->scenes.find(std::string(name));
  // An unknown name gives an empty list, the same answer as for a scene without objects.
  if (it == impl_->scenes.end()) return {};
  // Content that was checked before is parsed here the first time its scene is built.
  return impl_->BuildSceneDocument(it->second.get(), impl_->sceneFiles[std::string(name)], scene);
}

std::vector<SceneObject*> ContentLibrary::BuildFromText(std::string_view fileName,
                                                        std::string_view text, Scene& scene) {
  const std::string file(fileName);
  // Marks where the new roots will start; the clean-up relies on new roots being added at the end
  // of the list.
  const size_t rootsBefore = scene.roots().size();
  try {
    return impl_->BuildSceneDocument(ParseJson(file, std::string(text)), file, scene);
  } catch (...) {
    // Nothing half-built stays behind: the new objects are detached, so no handler runs.
    const std::vector<SceneObject*> roots = scene.roots();
    // Goes through a copy of the list, so changes that Destroy makes to the scene cannot disturb
    // the loop. Roots that were there before the call are left alone, and if the text did not
    // parse there are none to remove.
    for (size_t i = rootsBefore; i < roots.size(); ++i) scene.Destroy(*roots[i]);
    scene.DestroyMarked();
    throw;
  }
}

}  // namespace engine
