/*
 * Answers lookups in the reflection tables by linear search, in declaration order; the returned
 * pointers point into those tables, so they last only as long as the entries stay put.
 */
#include "engine/content/Reflection.h"

namespace engine {

const std::string* EnumInfo::NameOf(int64_t value) const {
  // When two names share a value, the first listed wins.
  for (const auto& [name, v] : values)
    if (v == value) return &name;
  return nullptr;
}

const int64_t* EnumInfo::ValueOf(std::string_view name) const {
  for (const auto& [n, v] : values)
    if (n == name) return &v;
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  // Compares addresses, not names, and a type counts as its own kind.
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  // A derived field hides a base field of the same name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OperationInfo& op : t->operations)
      if (op.name == operationName) return &op;
  return nullptr;
}

}  // namespace engine
