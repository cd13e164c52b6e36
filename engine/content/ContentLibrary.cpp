#include "engine/content/ContentLibrary.h"
#include "engine/content/JsonSyntax.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace engine {

using nlohmann::json;

namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(fmt::format("{}: cannot be read", file.string()));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  std::replace(normal.begin(), normal.end(), '\\', '/');
  while (normal.rfind("./", 0) == 0) normal.erase(0, 2);
  return normal;
}

// "#rrggbb" or "#rrggbbaa" into a colour of four floats.
bool ParseHexColour(const std::string& text, glm::vec4& colour) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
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

json ParseJson(const std::string& fileName, const std::string& text) {
  json document;
  const std::string problem = ParseJsonDocument(fileName, text, document);
  if (!problem.empty()) throw ContentError(problem);
  return document;
}

// "from 0 to 10", "of at least 0", "of at most 10".
std::string RangeText(const FieldLimits& limits) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (limits.max == kInfinity) return fmt::format("of at least {}", limits.min);
  if (limits.min == -kInfinity) return fmt::format("of at most {}", limits.max);
  return fmt::format("from {} to {}", limits.min, limits.max);
}

// Also for integers beyond 63 bits, which the parser keeps unsigned.
bool FitsInt32(const json& value) {
  if (value.is_number_unsigned())
    return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  const auto v = value.get<int64_t>();
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

bool IsFloat(const json& value) {
  return value.is_number() && std::abs(value.get<double>()) <= std::numeric_limits<float>::max();
}

// Objects nested deeper than this, counting through template instances, are refused: the
// builder recurses once per level.
constexpr size_t kMaxObjectDepth = 200;

}  // namespace

// A template made from a template file; instances are built from the parsed JSON.
class JsonTemplate : public Template {
 public:
  JsonTemplate(ContentLibrary::Impl& library, std::string file, json document)
      : library_(library), file_(std::move(file)), document_(std::move(document)) {}

  SceneObject& Build(Scene& scene, SceneObject* parent) const override;

  const std::string& file() const { return file_; }
  const json& document() const { return document_; }

 private:
  ContentLibrary::Impl& library_;
  std::string file_;
  json document_;
};

struct ContentLibrary::Impl {
  const TypeRegistry& types;
  std::filesystem::path root;
  std::map<std::string, std::unique_ptr<Asset>> assets;  // by normalised content path
  std::map<std::string, json> scenes;                    // by scene name
  std::map<std::string, std::string> sceneFiles;         // scene name -> display file name
  std::vector<const JsonTemplate*> buildingTemplates;    // to catch templates that nest themselves
  size_t objectDepth = 0;                                // of the object being built
  std::vector<std::string> sceneNames;                   // build order

  explicit Impl(const TypeRegistry& registry) : types(registry) {}

  std::string DisplayName(const std::string& relative) const {
    return (root / relative).generic_string();
  }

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
      void* field;
      const FieldType* type;
      std::string path;
      std::string pointer;
    };
    std::vector<PendingRef> pending;
    std::vector<std::pair<Component*, std::string>> components;  // with their JSON paths
  };

  [[noreturn]] static void Fail(const std::string& file, const std::string& pointer,
                                const std::string& what) {
    throw ContentError(fmt::format("{}: {}: {}", file, pointer.empty() ? "/" : pointer, what));
  }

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

  void ResolvePending(Document& doc) {
    for (const Document::PendingRef& ref : doc.pending) {
      SceneObject* object = ResolveObject(doc, ref.path);
      if (!object) Fail(doc.file, ref.pointer, fmt::format("no object at \"{}\"", ref.path));
      if (ref.type->kind == FieldKind::ObjectRef) {
        ref.type->setObject(ref.field, object);
        continue;
      }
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

  void DecodeField(const json& value, const FieldType& type, void* field, Document* doc,
                   const std::string& file, const std::string& pointer, const FieldLimits& limits) {
    auto expect = [&](const std::string& what) { Fail(file, pointer, "expected " + what); };
    // A number within the limits that a 32-bit float holds.
    auto checkedFloat = [&](const json& number, const std::string& what) -> float {
      const double v = number.get<double>();
      if (!(std::abs(v) <= std::numeric_limits<float>::max()))
        expect(what + " within the range of a 32-bit float");
      if (v < limits.min || v > limits.max) expect(what + " " + RangeText(limits));
      return static_cast<float>(v);
    };
    auto number = [&]() -> float {
      if (!value.is_number()) expect("a number");
      return checkedFloat(value, "a number");
    };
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
        if (value.is_string()) {
          if (!ParseHexColour(value.get<std::string>(), *static_cast<glm::vec4*>(field)))
            expect("a colour \"#rrggbb\" or \"#rrggbbaa\"");
          return;
        }
        vector(4, &static_cast<glm::vec4*>(field)->x);
        return;
      case FieldKind::Quat: {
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
        if (!doc) Fail(file, pointer, "an asset cannot refer to scene objects");
        doc->pending.push_back({field, &type, value.get<std::string>(), pointer});
        return;
      case FieldKind::AssetRef: {
        const TypeInfo& wanted = *type.target();
        if (value.is_null()) {
          type.setAsset(field, nullptr);
          return;
        }
        if (!value.is_string()) expect(fmt::format("the content path of a {}", wanted.name));
        Asset* asset = FindAsset(value.get<std::string>());
        if (!asset)
          Fail(file, pointer, fmt::format("no asset at \"{}\"", value.get<std::string>()));
        if (!asset->GetType().IsA(wanted)) {
          Fail(file, pointer,
               fmt::format("expected a {}, \"{}\" is a {}", wanted.name, value.get<std::string>(),
                           asset->GetType().name));
        }
        type.setAsset(field, asset);
        return;
      }
      case FieldKind::List: {
        if (!value.is_array()) expect("an array");
        type.listResize(field, value.size());
        for (size_t i = 0; i < value.size(); ++i) {
          DecodeField(value[i], *type.element, type.listAt(field, i), doc, file,
                      fmt::format("{}/{}", pointer, i), limits);
        }
        return;
      }
      case FieldKind::Record:
        if (!value.is_object()) expect("an object");
        DecodeFields(value, *type.target(), field, doc, file, pointer, {}, true);
        return;
    }
  }

  // Fills the fields of a component, asset or record from a JSON object; `skip` keys are
  // handled by the caller. A `whole` object (not overrides of one) must set its required
  // fields.
  void DecodeFields(const json& object, const TypeInfo& type, void* owner, Document* doc,
                    const std::string& file, const std::string& pointer,
                    std::initializer_list<std::string_view> skip, bool whole) {
    for (const auto& [key, value] : object.items()) {
      if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
      const FieldInfo* field = type.FindField(key);
      const std::string fieldPointer = pointer + "/" + key;
      if (!field) Fail(file, fieldPointer, fmt::format("{} has no field \"{}\"", type.name, key));
      DecodeField(value, *field->type, field->address(owner), doc, file, fieldPointer,
                  field->limits);
    }
    if (!whole) return;
    for (const TypeInfo* t = &type; t; t = t->base) {
      for (const FieldInfo& field : t->fields) {
        if (field.limits.required && !object.contains(field.name))
          Fail(file, pointer, fmt::format("{} needs \"{}\"", type.name, field.name));
      }
    }
  }

  void DecodeComponent(const json& entry, SceneObject& object, Document& doc,
                       const std::string& pointer) {
    if (!entry.is_object()) Fail(doc.file, pointer, "expected a component object");
    if (!entry.contains("type") || !entry["type"].is_string())
      Fail(doc.file, pointer + "/type", "expected the name of a component type");
    const std::string typeName = entry["type"].get<std::string>();
    const TypeInfo* type = types.Find(typeName);
    if (!type || type->category != TypeCategory::Component || !type->createComponent) {
      Fail(doc.file, pointer + "/type", fmt::format("unknown component type \"{}\"", typeName));
    }
    Component& component = object.AddComponent(*type);
    doc.components.emplace_back(&component, pointer);
    if (entry.contains("enabled")) {
      if (!entry["enabled"].is_boolean())
        Fail(doc.file, pointer + "/enabled", "expected true or false");
      component.SetEnabled(entry["enabled"].get<bool>());
    }
    DecodeFields(entry, *type, static_cast<Component*>(&component), &doc, doc.file, pointer,
                 {"type", "enabled"}, true);
  }

  void ApplyObjectKeys(const json& entry, SceneObject& object, const std::string& file,
                       const std::string& pointer) {
    auto vec3 = [&](const char* key) {
      const json& v = entry[key];
      glm::vec3 out;
      if (!v.is_array() || v.size() != 3 || !IsFloat(v[0]) || !IsFloat(v[1]) || !IsFloat(v[2]))
        Fail(file, pointer + "/" + key, "expected an array of 3 numbers of 32-bit float range");
      out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
      return out;
    };
    if (entry.contains("name")) {
      if (!entry["name"].is_string()) Fail(file, pointer + "/name", "expected a string");
      const std::string name = entry["name"].get<std::string>();
      if (name.empty() || name.find('/') != std::string::npos)
        Fail(file, pointer + "/name", "expected a name without '/'");
      object.SetName(name);
    }
    if (entry.contains("tag")) {
      if (!entry["tag"].is_string()) Fail(file, pointer + "/tag", "expected a string");
      object.SetTag(entry["tag"].get<std::string>());
    }
    if (entry.contains("position")) object.transform().SetLocalPosition(vec3("position"));
    if (entry.contains("rotation"))
      object.transform().SetLocalRotation(Transform::QuatFromEuler(vec3("rotation")));
    if (entry.contains("scale")) {
      if (entry["scale"].is_number()) {
        if (!IsFloat(entry["scale"]))
          Fail(file, pointer + "/scale", "expected a number of 32-bit float range");
        object.transform().SetLocalScale(glm::vec3(entry["scale"].get<float>()));
      } else {
        object.transform().SetLocalScale(vec3("scale"));
      }
    }
    if (entry.contains("active")) {
      if (!entry["active"].is_boolean()) Fail(file, pointer + "/active", "expected true or false");
      object.SetActive(entry["active"].get<bool>());
    }
  }

  SceneObject& BuildObject(const json& entry, Scene& scene, SceneObject* parent, Document& doc,
                           const std::string& pointer) {
    if (!entry.is_object()) Fail(doc.file, pointer, "expected an object");
    if (objectDepth >= kMaxObjectDepth)
      Fail(doc.file, pointer,
           fmt::format("objects nested deeper than {} levels (children and templates)",
                       kMaxObjectDepth));
    ++objectDepth;
    struct LeaveOnExit {
      size_t& depth;
      ~LeaveOnExit() { --depth; }
    } leave{objectDepth};
    static const std::set<std::string> kObjectKeys = {
        "name",  "tag",        "active",   "position", "rotation",
        "scale", "components", "children", "template", "overrides"};
    for (const auto& [key, value] : entry.items()) {
      if (!kObjectKeys.count(key))
        Fail(doc.file, pointer + "/" + key, fmt::format("an object has no field \"{}\"", key));
    }

    SceneObject* object = nullptr;
    if (entry.contains("template")) {
      if (!entry["template"].is_string())
        Fail(doc.file, pointer + "/template", "expected the content path of a template");
      const auto* source =
          dynamic_cast<const JsonTemplate*>(FindAsset(entry["template"].get<std::string>()));
      if (!source) {
        Fail(doc.file, pointer + "/template",
             fmt::format("no template at \"{}\"", entry["template"].get<std::string>()));
      }
      if (std::find(buildingTemplates.begin(), buildingTemplates.end(), source) !=
          buildingTemplates.end()) {
        Fail(doc.file, pointer + "/template",
             fmt::format("template \"{}\" contains itself", source->file()));
      }
      object = &BuildTemplate(*source, scene, parent);
      if (entry.contains("components"))
        Fail(doc.file, pointer + "/components",
             "a template instance changes components through overrides");
      if (entry.contains("overrides"))
        ApplyOverrides(entry["overrides"], *object, doc, pointer + "/overrides");
    } else {
      if (entry.contains("overrides"))
        Fail(doc.file, pointer + "/overrides", "overrides belong to template instances");
      object = &scene.CreateObject(entry.contains("name") && entry["name"].is_string()
                                       ? entry["name"].get<std::string>()
                                       : std::string("Object"),
                                   parent);
      if (entry.contains("components")) {
        const json& components = entry["components"];
        if (!components.is_array()) Fail(doc.file, pointer + "/components", "expected an array");
        for (size_t i = 0; i < components.size(); ++i)
          DecodeComponent(components[i], *object, doc, fmt::format("{}/components/{}", pointer, i));
      }
    }
    ApplyObjectKeys(entry, *object, doc.file, pointer);
    if (entry.contains("children")) {
      const json& children = entry["children"];
      if (!children.is_array()) Fail(doc.file, pointer + "/children", "expected an array");
      for (size_t i = 0; i < children.size(); ++i)
        BuildObject(children[i], scene, object, doc, fmt::format("{}/children/{}", pointer, i));
    }
    return *object;
  }

  // "Child/Path/ComponentType": {fields}; the last part names the component type.
  void ApplyOverrides(const json& overrides, SceneObject& instance, Document& doc,
                      const std::string& pointer) {
    if (!overrides.is_object()) Fail(doc.file, pointer, "expected an object");
    for (const auto& [key, fields] : overrides.items()) {
      const std::string entryPointer = pointer + "/" + key;
      const size_t slash = key.rfind('/');
      const std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
      const std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
      SceneObject* target = path.empty() ? &instance : instance.Find(path);
      if (!target)
        Fail(doc.file, entryPointer, fmt::format("the template has no object \"{}\"", path));
      const TypeInfo* type = types.Find(typeName);
      if (!type || type->category != TypeCategory::Component)
        Fail(doc.file, entryPointer, fmt::format("unknown component type \"{}\"", typeName));
      Component* component = target->GetComponent(*type);
      if (!component) {
        Fail(doc.file, entryPointer,
             fmt::format("\"{}\" has no {} component", path.empty() ? instance.name() : path,
                         typeName));
      }
      if (!fields.is_object()) Fail(doc.file, entryPointer, "expected an object of fields");
      if (fields.contains("enabled")) {
        if (!fields["enabled"].is_boolean())
          Fail(doc.file, entryPointer + "/enabled", "expected true or false");
        component->SetEnabled(fields["enabled"].get<bool>());
      }
      DecodeFields(fields, *type, component, &doc, doc.file, entryPointer, {"enabled"}, false);
    }
  }

  SceneObject& BuildTemplate(const JsonTemplate& source, Scene& scene, SceneObject* parent) {
    buildingTemplates.push_back(&source);
    struct PopOnExit {
      std::vector<const JsonTemplate*>& stack;
      ~PopOnExit() { stack.pop_back(); }
    } pop{buildingTemplates};
    Document doc{source.file(), {}, {}, {}};
    SceneObject& root = BuildObject(source.document(), scene, parent, doc, "");
    doc.tops.push_back(&root);
    ResolvePending(doc);
    return root;
  }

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
      for (size_t i = 0; i < objects.size(); ++i)
        doc.tops.push_back(
            &BuildObject(objects[i], scene, nullptr, doc, fmt::format("/objects/{}", i)));
    }
    ResolvePending(doc);
    return doc.tops;
  }

  // ---- loading the library ----------------------------------------------------------------

  void Load() {
    if (!std::filesystem::is_directory(root))
      throw ContentError(fmt::format("{}: no such content folder", root.string()));
    const std::string scenesFile = "scenes.json";
    if (!std::filesystem::exists(root / scenesFile))
      throw ContentError(
          fmt::format("{}: missing (it lists the scenes in build order)", DisplayName(scenesFile)));
    const json sceneList = ParseJson(DisplayName(scenesFile), ReadFile(root / scenesFile));
    if (!sceneList.is_object() || !sceneList.contains("scenes") || !sceneList["scenes"].is_array())
      Fail(DisplayName(scenesFile), "/scenes", "expected an array of scene names");

    // Every file, in a fixed order, so loading (and any error) is the same on every machine.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file())
        files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());

    std::vector<std::pair<Asset*, json>> jsonAssets;
    for (const std::string& relative : files) {
      const std::string display = DisplayName(relative);
      const std::string extension = std::filesystem::path(relative).extension().string();
      const bool isAsset = relative.rfind("assets/", 0) == 0;
      const bool isTemplate = relative.rfind("templates/", 0) == 0;
      if (extension == ".json" && isTemplate) {
        json document = ParseJson(display, ReadFile(root / relative));
        auto templ = std::make_unique<JsonTemplate>(*this, display, std::move(document));
        templ->SetPath(relative);
        assets[relative] = std::move(templ);
      } else if (extension == ".json" && isAsset) {
        json document = ParseJson(display, ReadFile(root / relative));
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
          throw;
        } catch (const std::exception& error) {
          throw ContentError(fmt::format("{}: {}", display, error.what()));
        }
        if (!asset) throw ContentError(fmt::format("{}: could not be loaded", display));
        asset->SetPath(relative);
        assets[relative] = std::move(asset);
      }
    }

    // Asset fields may refer to other assets: fill them once all exist.
    for (auto& [asset, document] : jsonAssets) {
      DecodeFields(document, asset->GetType(), asset, nullptr, DisplayName(asset->path()), "",
                   {"type"}, true);
    }

    for (size_t i = 0; i < sceneList["scenes"].size(); ++i) {
      const json& nameValue = sceneList["scenes"][i];
      if (!nameValue.is_string())
        Fail(DisplayName(scenesFile), fmt::format("/scenes/{}", i), "expected a scene name");
      const std::string name = nameValue.get<std::string>();
      const std::string relative = "scenes/" + name + ".json";
      if (!std::filesystem::exists(root / relative))
        Fail(DisplayName(scenesFile), fmt::format("/scenes/{}", i),
             fmt::format("no scene file {}", DisplayName(relative)));
      scenes[name] = ParseJson(DisplayName(relative), ReadFile(root / relative));
      sceneNames.push_back(name);
      sceneFiles[name] = DisplayName(relative);
    }
  }

  void CheckBuilds() {
    Engine scratchEngine;
    for (const auto& [path, asset] : assets) {
      if (const auto* templ = dynamic_cast<const JsonTemplate*>(asset.get())) {
        Scene scratch(scratchEngine, "check", -1);
        BuildTemplate(*templ, scratch, nullptr);
      }
    }
    for (const auto& [name, document] : scenes) {
      Scene scratch(scratchEngine, name, -1);
      BuildSceneDocument(document, sceneFiles[name], scratch);
    }
  }
};

SceneObject& JsonTemplate::Build(Scene& scene, SceneObject* parent) const {
  return library_.BuildTemplate(*this, scene, parent);
}

ContentLibrary::ContentLibrary() = default;
ContentLibrary::~ContentLibrary() = default;

void ContentLibrary::CheckBuilds() {
  impl_->CheckBuilds();
}

std::unique_ptr<ContentLibrary> ContentLibrary::Load(const std::filesystem::path& root,
                                                     const TypeRegistry& types,
                                                     BuildCheck buildCheck) {
  std::unique_ptr<ContentLibrary> library(new ContentLibrary());
  library->root_ = root;
  library->impl_ = std::make_unique<Impl>(types);
  library->impl_->root = root;
  library->impl_->Load();
  if (buildCheck == BuildCheck::AtLoad) library->impl_->CheckBuilds();
  library->sceneNames_ = library->impl_->sceneNames;
  return library;
}

Asset* ContentLibrary::FindAsset(std::string_view path) const {
  return impl_->FindAsset(path);
}

std::vector<SceneObject*> ContentLibrary::BuildScene(std::string_view name, Scene& scene) {
  const auto it = impl_->scenes.find(std::string(name));
  if (it == impl_->scenes.end()) return {};
  return impl_->BuildSceneDocument(it->second, impl_->sceneFiles[std::string(name)], scene);
}

std::vector<SceneObject*> ContentLibrary::BuildFromText(std::string_view fileName,
                                                        std::string_view text, Scene& scene) {
  const std::string file(fileName);
  const size_t rootsBefore = scene.roots().size();
  try {
    return impl_->BuildSceneDocument(ParseJson(file, std::string(text)), file, scene);
  } catch (...) {
    // Nothing half-built stays behind: the new objects are detached, so no handler runs.
    const std::vector<SceneObject*> roots = scene.roots();
    for (size_t i = rootsBefore; i < roots.size(); ++i) scene.Destroy(*roots[i]);
    scene.DestroyMarked();
    throw;
  }
}

}  // namespace engine
