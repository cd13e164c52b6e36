#pragma once

// Reflection of content-facing types. Every component, tuning asset and record type
// declares its fields and named operations once, in a static Describe(TypeBuilder<T>&);
// the content loader fills fields by name and content hooks call operations by name.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/content/Value.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class SceneObject;
class Asset;
class Template;
struct TypeInfo;

enum class FieldKind : uint8_t {
  Bool,
  Int,    // int32_t
  Float,  // 32-bit float
  String,
  Vec2,
  Vec3,
  Vec4,  // also colours: [r, g, b, a]
  Quat,  // Euler angles in degrees in the content
  Enum,  // by name in the content
  ObjectRef,
  ComponentRef,
  AssetRef,
  List,
  Record,
  Value,  // a hook argument: null, a bool, an integer, a number or a string
};

struct EnumInfo {
  std::string typeName;
  std::vector<std::pair<std::string, int64_t>> values;

  const std::string* NameOf(int64_t value) const;
  const int64_t* ValueOf(std::string_view name) const;
};

// How to read and write one field's C++ type without knowing it statically.
struct FieldType {
  FieldKind kind = FieldKind::Int;
  const EnumInfo* enumInfo = nullptr;     // Enum
  const TypeInfo* (*target)() = nullptr;  // ComponentRef, AssetRef, Record: the referenced type
  const FieldType* element = nullptr;     // List

  int64_t (*getEnum)(const void* field) = nullptr;
  void (*setEnum)(void* field, int64_t value) = nullptr;
  void (*setObject)(void* field, SceneObject* object) = nullptr;
  SceneObject* (*getObject)(const void* field) = nullptr;
  void (*setComponent)(void* field, Component* component) = nullptr;
  Component* (*getComponent)(const void* field) = nullptr;
  void (*setAsset)(void* field, Asset* asset) = nullptr;
  Asset* (*getAsset)(const void* field) = nullptr;
  size_t (*listSize)(const void* list) = nullptr;
  void (*listResize)(void* list, size_t size) = nullptr;
  void* (*listAt)(void* list, size_t index) = nullptr;
};

// What content may set a field to beyond its type, checked at load. A float field always
// takes only numbers a 32-bit float holds.
struct FieldLimits {
  // Numbers (each number of a vector or of a list) lie in [min, max].
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  // The content must set the field wherever it sets the type (template overrides need not).
  bool required = false;
};

struct FieldInfo {
  std::string name;
  const FieldType* type = nullptr;
  std::function<void*(void* owner)> address;
  FieldLimits limits;
};

enum class ArgKind : uint8_t { None, Bool, Int, Float, String };

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(void* owner, const Value& arg)> invoke;
};

enum class TypeCategory : uint8_t { Component, Asset, Record };

// The handlers a component type overrides; the engine only calls those.
struct HandlerFlags {
  bool physicsStep = false;
  bool frame = false;
  bool afterFrame = false;
};

struct TypeInfo {
  std::string name;
  TypeCategory category = TypeCategory::Record;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  HandlerFlags handlers;
  std::function<std::unique_ptr<Component>()> createComponent;
  std::function<std::unique_ptr<Asset>()> createAsset;

  bool IsA(const TypeInfo& other) const;
  // Searches this type, then its bases.
  const FieldInfo* FindField(std::string_view fieldName) const;
  const OperationInfo* FindOperation(std::string_view operationName) const;
};

template <typename T>
const TypeInfo& TypeOf();

template <typename T>
class TypeBuilder;

// A type with its own static Describe(TypeBuilder<T>&), not only one inherited from a base.
template <typename T>
concept Described = requires(TypeBuilder<T>& builder) {
  T::Describe(builder);
};

// ---- field types -------------------------------------------------------------------------

// Enumerations are described by an ADL-found `EnumInfo DescribeEnum(E*)` next to the enum.
template <typename E>
concept DescribedEnum = std::is_enum_v<E> && requires(E* e) {
  { DescribeEnum(e) } -> std::convertible_to<EnumInfo>;
};

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};

template <typename F>
const FieldType& FieldTypeOf();

// A class that reads and writes as a plain list in the content (a hook is a list of
// calls): it exposes `using ListType = std::vector<...>` and `ListType& items()`.
template <typename F>
concept WrapsList = requires(F& f) {
  typename F::ListType;
  { f.items() } -> std::same_as<typename F::ListType&>;
};

namespace detail {

template <typename F>
FieldType MakeFieldType() {
  FieldType type;
  if constexpr (std::is_same_v<F, bool>) {
    type.kind = FieldKind::Bool;
  } else if constexpr (std::is_same_v<F, int32_t>) {
    type.kind = FieldKind::Int;
  } else if constexpr (std::is_same_v<F, float>) {
    type.kind = FieldKind::Float;
  } else if constexpr (std::is_same_v<F, std::string>) {
    type.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<F, glm::vec2>) {
    type.kind = FieldKind::Vec2;
  } else if constexpr (std::is_same_v<F, glm::vec3>) {
    type.kind = FieldKind::Vec3;
  } else if constexpr (std::is_same_v<F, glm::vec4>) {
    type.kind = FieldKind::Vec4;
  } else if constexpr (std::is_same_v<F, glm::quat>) {
    type.kind = FieldKind::Quat;
  } else if constexpr (std::is_same_v<F, Value>) {
    type.kind = FieldKind::Value;
  } else if constexpr (DescribedEnum<F>) {
    static const EnumInfo info = DescribeEnum(static_cast<F*>(nullptr));
    type.kind = FieldKind::Enum;
    type.enumInfo = &info;
    type.getEnum = [](const void* f) { return static_cast<int64_t>(*static_cast<const F*>(f)); };
    type.setEnum = [](void* f, int64_t v) { *static_cast<F*>(f) = static_cast<F>(v); };
  } else if constexpr (IsRef<F>::value) {
    using Target = typename IsRef<F>::Target;
    if constexpr (std::is_same_v<Target, SceneObject>) {
      type.kind = FieldKind::ObjectRef;
      type.setObject = [](void* f, SceneObject* o) { static_cast<F*>(f)->Reset(o); };
      type.getObject = [](const void* f) -> SceneObject* {
        return static_cast<const F*>(f)->get();
      };
    } else {
      static_assert(std::is_base_of_v<Component, Target>,
                    "Ref fields point at objects or components");
      type.kind = FieldKind::ComponentRef;
      type.target = [] { return &TypeOf<Target>(); };
      type.setComponent = [](void* f, Component* c) {
        static_cast<F*>(f)->Reset(dynamic_cast<Target*>(c));
      };
      type.getComponent = [](const void* f) -> Component* {
        return static_cast<const F*>(f)->get();
      };
    }
  } else if constexpr (std::is_pointer_v<F>) {
    using Target = std::remove_const_t<std::remove_pointer_t<F>>;
    static_assert(std::is_base_of_v<Asset, Target>, "pointer fields point at assets");
    type.kind = FieldKind::AssetRef;
    type.target = [] { return &TypeOf<Target>(); };
    type.setAsset = [](void* f, Asset* a) { *static_cast<F*>(f) = dynamic_cast<Target*>(a); };
    type.getAsset = [](const void* f) -> Asset* {
      return const_cast<Target*>(*static_cast<const F*>(f));
    };
  } else if constexpr (WrapsList<F>) {
    using List = typename F::ListType;
    type = MakeFieldType<List>();
    type.listSize = [](const void* l) {
      return const_cast<F*>(static_cast<const F*>(l))->items().size();
    };
    type.listResize = [](void* l, size_t n) { static_cast<F*>(l)->items().resize(n); };
    type.listAt = [](void* l, size_t i) -> void* { return &static_cast<F*>(l)->items()[i]; };
  } else if constexpr (IsVector<F>::value) {
    using Element = typename IsVector<F>::Element;
    type.kind = FieldKind::List;
    type.element = &FieldTypeOf<Element>();
    type.listSize = [](const void* l) { return static_cast<const F*>(l)->size(); };
    type.listResize = [](void* l, size_t n) { static_cast<F*>(l)->resize(n); };
    type.listAt = [](void* l, size_t i) -> void* { return &(*static_cast<F*>(l))[i]; };
  } else if constexpr (Described<F>) {
    type.kind = FieldKind::Record;
    type.target = [] { return &TypeOf<F>(); };
  } else {
    static_assert(sizeof(F) == 0, "this field type cannot be loaded from content");
  }
  return type;
}

template <typename A>
ArgKind ArgKindOf() {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
  if constexpr (std::is_same_v<D, int32_t>) return ArgKind::Int;
  if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
  if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
    return ArgKind::String;
  return ArgKind::None;
}

// Converts a hook's fixed argument to the operation's parameter, with the numeric
// conversions a designer would expect; a missing argument reads as the type's zero.
template <typename A>
std::decay_t<A> ArgFromValue(const Value& value) {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, bool>) {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    if (auto* i = std::get_if<int32_t>(&value)) return *i != 0;
    return false;
  } else if constexpr (std::is_same_v<D, int32_t>) {
    if (auto* i = std::get_if<int32_t>(&value)) return *i;
    if (auto* f = std::get_if<float>(&value)) return static_cast<int32_t>(*f);
    if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    return 0;
  } else if constexpr (std::is_same_v<D, float>) {
    if (auto* f = std::get_if<float>(&value)) return *f;
    if (auto* i = std::get_if<int32_t>(&value)) return static_cast<float>(*i);
    return 0.0f;
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    if (auto* s = std::get_if<std::string>(&value)) return D(*s);
    return D();
  } else {
    static_assert(sizeof(D) == 0, "operations take no argument or one bool, int, float or string");
  }
}

}  // namespace detail

template <typename F>
const FieldType& FieldTypeOf() {
  static const FieldType type = detail::MakeFieldType<F>();
  return type;
}

// ---- the builder a type's Describe fills --------------------------------------------------

namespace detail {
// Type-erased owners are passed as the Component* or Asset* of the object (or the record
// itself), so that the cast back is right whatever the class layout.
template <typename T>
T* Self(void* owner) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<T*>(static_cast<Component*>(owner));
  } else if constexpr (std::is_base_of_v<Asset, T>) {
    return static_cast<T*>(static_cast<Asset*>(owner));
  } else {
    return static_cast<T*>(owner);
  }
}
}  // namespace detail

template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <typename F, typename C>
  requires std::is_base_of_v<C, T> TypeBuilder& Field(std::string name, F C::*member) {
    info_.fields.push_back(
        {std::move(name),
         &FieldTypeOf<F>(),
         [member](void* owner) -> void* { return &(detail::Self<T>(owner)->*member); },
         {}});
    return *this;
  }

  // The numbers content may give the field declared last: counts, sizes and lengths, and
  // values beyond which the game makes no sense.
  TypeBuilder& Range(double min, double max) {
    info_.fields.back().limits.min = min;
    info_.fields.back().limits.max = max;
    return *this;
  }
  // The field declared last must be set by the content.
  TypeBuilder& Required() {
    info_.fields.back().limits.required = true;
    return *this;
  }

  template <typename C>
  requires std::is_base_of_v<C, T> TypeBuilder& Operation(std::string name, void (C::*method)()) {
    info_.operations.push_back(
        {std::move(name), ArgKind::None,
         [method](void* owner, const Value&) { (detail::Self<T>(owner)->*method)(); }});
    return *this;
  }

  template <typename C, typename A>
  requires std::is_base_of_v<C, T> TypeBuilder& Operation(std::string name, void (C::*method)(A)) {
    info_.operations.push_back(
        {std::move(name), detail::ArgKindOf<A>(), [method](void* owner, const Value& arg) {
           (detail::Self<T>(owner)->*method)(detail::ArgFromValue<A>(arg));
         }});
    return *this;
  }

  // Inherits the fields and operations of a described base type.
  template <typename B>
  requires std::is_base_of_v<B, T> TypeBuilder& Base() {
    info_.base = &TypeOf<B>();
    return *this;
  }

 private:
  TypeInfo& info_;
};

namespace detail {

template <typename T>
void FillHandlerFlags(TypeInfo& info);

template <typename T>
TypeInfo BuildTypeInfo(std::string_view name) {
  TypeInfo info;
  info.name = std::string(name);
  if constexpr (std::is_base_of_v<Component, T>) {
    info.category = TypeCategory::Component;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    FillHandlerFlags<T>(info);
  } else if constexpr (std::is_base_of_v<Asset, T>) {
    info.category = TypeCategory::Asset;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info.createAsset = [] { return std::unique_ptr<Asset>(new T()); };
  } else {
    info.category = TypeCategory::Record;
  }
  if constexpr (Described<T>) {
    TypeBuilder<T> builder(info);
    T::Describe(builder);
  }
  return info;
}

}  // namespace detail

// A content-facing type carries its content name as `static constexpr std::string_view
// kTypeName`; components and assets get it (and their GetType) from the macros in
// Component.h and Asset.h, records from FALLLINE_RECORD.
#define FALLLINE_RECORD(T) \
 public:                   \
  static constexpr std::string_view kTypeName = #T;

template <typename T>
const TypeInfo& TypeOf() {
  static const TypeInfo info = detail::BuildTypeInfo<T>(T::kTypeName);
  return info;
}

}  // namespace engine
