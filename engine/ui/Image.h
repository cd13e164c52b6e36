#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

enum class FillMethod : uint8_t { None, Horizontal };
enum class FillOrigin : uint8_t { Left, Right };
EnumInfo DescribeEnum(FillMethod*);
EnumInfo DescribeEnum(FillOrigin*);

// A rectangle of flat colour, or a sprite tinted by the colour ("Image" in the content).
// Content fields, besides color and raycastTarget:
//   sprite       [none]  what to show; none draws flat colour
//   fillMethod   [None]  Horizontal: only the part fillAmount of the width is drawn
//   fillOrigin   [Left]  the side the fill grows from
//   fillAmount   [1]     0 draws nothing, 1 the whole rectangle (clamped to [0, 1])
class UiImage : public Graphic {
 public:
  static constexpr std::string_view kTypeName = "Image";
  const TypeInfo& GetType() const override { return TypeOf<UiImage>(); }

  Sprite* sprite = nullptr;
  FillMethod fillMethod = FillMethod::None;
  FillOrigin fillOrigin = FillOrigin::Left;
  float fillAmount = 1.0f;

  void SetFillAmount(float amount) { fillAmount = amount; }
  void Draw(const UiDrawContext& context) override;

  static void Describe(TypeBuilder<UiImage>& t) {
    t.Base<Graphic>()
        .Field("sprite", &UiImage::sprite)
        .Field("fillMethod", &UiImage::fillMethod)
        .Field("fillOrigin", &UiImage::fillOrigin)
        .Field("fillAmount", &UiImage::fillAmount)
        .Operation("SetFillAmount", &UiImage::SetFillAmount);
  }
};

}  // namespace engine
