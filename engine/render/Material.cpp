/*
 * Gives BlendMode's names with numbers that match its declaration order.
 */
#include "engine/render/Material.h"

namespace engine {

EnumInfo DescribeEnum(BlendMode*) {
  return {"BlendMode", {{"Opaque", 0}, {"Transparent", 1}}};
}

}  // namespace engine
