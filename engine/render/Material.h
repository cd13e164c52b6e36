#pragma once

#include <glm/vec4.hpp>

#include "engine/core/Asset.h"
#include "engine/render/DrawList.h"

namespace engine {

// An image for materials, loaded from a PNG in the content (any file the ".png" loader
// of RegisterRenderTypes reads). Pixels are RGBA8 with rows from the top; textures repeat.
class Texture : public Asset {
  FALLLINE_ASSET(Texture)

 public:
  Image image;

  static void Describe(TypeBuilder<Texture>&) {}
};

enum class BlendMode { Opaque, Transparent };
EnumInfo DescribeEnum(BlendMode*);

// How a surface looks. Shared by every renderer that names it; a renderer's SetColor makes
// its own colour without touching the asset.
//   {"type": "Material", "color": [r, g, b, a], "texture": "textures/snow.png",
//    "lit": true, "blend": "Opaque", "doubleSided": false}
class Material : public Asset {
  FALLLINE_ASSET(Material)

 public:
  glm::vec4 color{1.0f};       // sRGB, alpha used when transparent
  Texture* texture = nullptr;  // multiplies the colour
  bool lit = true;             // false: the colour as it is, without light or shadow
  BlendMode blend = BlendMode::Opaque;
  bool doubleSided = false;  // draws back faces too

  static void Describe(TypeBuilder<Material>& t) {
    t.Field("color", &Material::color)
        .Field("texture", &Material::texture)
        .Field("lit", &Material::lit)
        .Field("blend", &Material::blend)
        .Field("doubleSided", &Material::doubleSided);
  }
};

}  // namespace engine
