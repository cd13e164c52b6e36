#pragma once

#include <glm/vec4.hpp>

#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Sprite.h"

namespace engine {

class UiSystem;

// Four corner colours that multiply a label's colour, blended across its rectangle.
struct ColorGradient {
  FALLLINE_RECORD(ColorGradient)

  glm::vec4 topLeft{1.0f};
  glm::vec4 topRight{1.0f};
  glm::vec4 bottomLeft{1.0f};
  glm::vec4 bottomRight{1.0f};

  static void Describe(TypeBuilder<ColorGradient>& t) {
    t.Field("topLeft", &ColorGradient::topLeft)
        .Field("topRight", &ColorGradient::topRight)
        .Field("bottomLeft", &ColorGradient::bottomLeft)
        .Field("bottomRight", &ColorGradient::bottomRight);
  }
};

// A line (or lines) of rich text in a UI rectangle; the tags are those of RichText.h.
// Content fields, besides color (the vertex colour) and raycastTarget (default false):
//   text                 ["" ]
//   font                 [the UI system's default font]  a ".ttf" asset
//   fontSize             [36]  UI units per em
//   spriteSheet          [none]  the icons of "<sprite=N>"
//   horizontalAlignment  [Left]  Left, Center, Right
//   verticalAlignment    [Middle]  Top, Middle, Bottom
//   enableGradient       [false]
//   gradient             {topLeft, topRight, bottomLeft, bottomRight}, all [1, 1, 1, 1]
//   shrinkToFit          [false]  a line wider than the rectangle is drawn smaller, down to
//                        half the font size, so that it stays inside (beside a button)
//   outlineColor         [0, 0, 0, 0]  a halo round every glyph and icon, drawn beneath
//                        them, so that text reads over whatever the world shows behind it
//   outlineWidth         [0]  UI units the halo reaches out from the glyphs' edges
// Text inside a colour tag takes the tag's colour (its alpha times the label's); icons take
// the current colour when the sheet tints, else only its alpha. The gradient and the
// panels' alpha multiply everything. Text that does not fit (at half size, with
// shrinkToFit) overflows the rectangle.
class RichTextLabel : public Graphic {
  FALLLINE_COMPONENT(RichTextLabel)

 public:
  RichTextLabel() { raycastTarget = false; }

  std::string text;
  Font* font = nullptr;
  float fontSize = 36.0f;
  SpriteSheet* spriteSheet = nullptr;
  HorizontalAlignment horizontalAlignment = HorizontalAlignment::Left;
  VerticalAlignment verticalAlignment = VerticalAlignment::Middle;
  bool enableGradient = false;
  ColorGradient gradient;
  bool shrinkToFit = false;
  glm::vec4 outlineColor{0.0f};
  float outlineWidth = 0.0f;

  void SetText(std::string value) { text = std::move(value); }
  void SetFontSize(float size) { fontSize = size; }

  // The font drawn with: `font`, or the UI system's default once the label is enabled.
  const Font* resolvedFont() const;
  // The width of the widest line of the current text, in UI units; 0 without a font.
  float preferredWidth() const;
  // The height of the current text's lines, in UI units.
  float preferredHeight() const;

  // The font size the text is drawn at in a rectangle this wide.
  float FittedFontSize(float rectWidth) const;

  void Draw(const UiDrawContext& context) override;
  void OnEnable() override;

  static void Describe(TypeBuilder<RichTextLabel>& t) {
    t.Base<Graphic>()
        .Field("text", &RichTextLabel::text)
        .Field("font", &RichTextLabel::font)
        .Field("fontSize", &RichTextLabel::fontSize)
        .Range(0, 2048)
        .Field("spriteSheet", &RichTextLabel::spriteSheet)
        .Field("horizontalAlignment", &RichTextLabel::horizontalAlignment)
        .Field("verticalAlignment", &RichTextLabel::verticalAlignment)
        .Field("enableGradient", &RichTextLabel::enableGradient)
        .Field("gradient", &RichTextLabel::gradient)
        .Field("shrinkToFit", &RichTextLabel::shrinkToFit)
        .Field("outlineColor", &RichTextLabel::outlineColor)
        .Field("outlineWidth", &RichTextLabel::outlineWidth)
        .Range(0, 64)
        .Operation("SetText", &RichTextLabel::SetText)
        .Operation("SetFontSize", &RichTextLabel::SetFontSize);
  }

 private:
  UiSystem* ui_ = nullptr;
  mutable RichTextLayout layout_;
};

// A caption in the 3D world: rich text laid in its object's local x-y plane (+x along the
// line, +y up), facing the way its forward (+z) points: a camera turned like the object
// reads it upright, as it reads a world canvas. Centred on the object by default; drawn
// into the UI system's world list. Content fields:
//   text, font, spriteSheet, horizontalAlignment [Center], verticalAlignment [Middle]
//   fontSize         [1]  world units per em (before the object's scale)
//   color            [1, 1, 1, 1]
//   backingColor     [0, 0, 0, 0]  a plate behind the text (its alpha times the text's),
//                    so that light text reads on light ground
//   backingPadding   [0.3]  em around the text that the plate covers
//   minScreenHeight  [0]  pixels of plate height below which the caption is too far to
//                    read and not shown; 0: always shown
//   maxScreenHeight  [0]  pixels the plate may fill at most; nearer, the caption is drawn
//                    smaller about its centre; 0: no limit
//   priority         [0]  where captions would overlap, a higher one shows before nearer
//                    ones of lower priority
//   slideRange       [0]  world units (before the object's scale) the caption may slide
//                    along its line, either way, to come whole into view at a side
// Through the active camera the UI system shows only captions that are whole inside the
// caption area (see WorldCaptionArea) and clear of the captions placed before them
// (CaptionPlacement.h); a caption fades in and out as it comes and goes.
class WorldText : public Component {
  FALLLINE_COMPONENT(WorldText)

 public:
  std::string text;
  Font* font = nullptr;
  float fontSize = 1.0f;
  glm::vec4 color{1.0f};
  glm::vec4 backingColor{0.0f};
  float backingPadding = 0.3f;
  float minScreenHeight = 0.0f;
  float maxScreenHeight = 0.0f;
  int32_t priority = 0;
  float slideRange = 0.0f;
  SpriteSheet* spriteSheet = nullptr;
  HorizontalAlignment horizontalAlignment = HorizontalAlignment::Center;
  VerticalAlignment verticalAlignment = VerticalAlignment::Middle;

  void SetText(std::string value) { text = std::move(value); }

  // The plate's rectangle in the object's local plane (the text's bounds and the padding);
  // false when there is nothing to draw.
  bool LocalBounds(glm::vec2& min, glm::vec2& max);
  // What the UI system decided for this frame: shown or not, drawn at what share of its
  // size about the plate's centre, and slid how far along its line (local x).
  void SetPlacement(bool visible, float scale, float shift) {
    placedVisible_ = visible;
    placedScale_ = scale;
    placedShift_ = shift;
  }
  // Moves the caption's fade toward shown or hidden as placed, over a quarter of a second
  // of real time; the first placement, or one after a long pause, shows it as it is.
  void AdvanceFade(float realStep);
  float fade() const { return fade_; }
  bool placedVisible() const { return placedVisible_; }
  float placedScale() const { return placedScale_; }
  float placedShift() const { return placedShift_; }

  // Adds the caption's quads in world units, as placed.
  void Draw(DrawList& list);

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<WorldText>& t) {
    t.Field("text", &WorldText::text)
        .Field("font", &WorldText::font)
        .Field("fontSize", &WorldText::fontSize)
        .Range(0, 2048)
        .Field("color", &WorldText::color)
        .Field("backingColor", &WorldText::backingColor)
        .Field("backingPadding", &WorldText::backingPadding)
        .Range(0, 16)
        .Field("minScreenHeight", &WorldText::minScreenHeight)
        .Range(0, 100000)
        .Field("maxScreenHeight", &WorldText::maxScreenHeight)
        .Range(0, 100000)
        .Field("priority", &WorldText::priority)
        .Field("slideRange", &WorldText::slideRange)
        .Range(0, 100000)
        .Field("spriteSheet", &WorldText::spriteSheet)
        .Field("horizontalAlignment", &WorldText::horizontalAlignment)
        .Field("verticalAlignment", &WorldText::verticalAlignment)
        .Operation("SetText", &WorldText::SetText);
  }

 private:
  const std::vector<TextQuad>& LaidOut();

  UiSystem* ui_ = nullptr;
  RichTextLayout layout_;
  bool placedVisible_ = true;
  float placedScale_ = 1.0f;
  float placedShift_ = 0.0f;
  float fade_ = -1.0f;  // 0 hidden .. 1 shown; below 0 before the first placement
};

// Marks a screen UI rectangle as the part of the screen where world captions may show
// (below a heads-up bar, for instance). Without one, the whole screen. No fields.
class WorldCaptionArea final : public Component {
  FALLLINE_COMPONENT(WorldCaptionArea)

 public:
  static void Describe(TypeBuilder<WorldCaptionArea>&) {}
};

}  // namespace engine
