/*
 * Turns laid-out rich text into coloured quads, for labels in UI rectangles and for captions in
 * the 3D world. Both components get their quads from their own RichTextLayout, colour them through
 * BaseColor and pass them to EmitQuad. A label first fits its font size to the rectangle, then may
 * draw a halo and a gradient. A caption is laid out about its object's origin and then scaled,
 * shifted and faded by what SetPlacement and AdvanceFade left behind, so those have to run before
 * Draw for it to show.
 */
#include "engine/ui/RichTextLabel.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

constexpr float kWorldBakePixels = 64.0f;  // world text has no fixed on-screen size

// A span of zero or less gives 0.5, which avoids dividing by zero. The clamp gives glyphs that
// overflow the rectangle the colour of its nearest edge.
float Fraction(float value, float min, float max) {
  if (max - min <= 0.0f) return 0.5f;
  return std::clamp((value - min) / (max - min), 0.0f, 1.0f);
}

// Blends along x on both edges, then between them by y, where 0 is the bottom. A point a quarter
// of the way across the top edge gets 0.75 of topLeft and 0.25 of topRight.
glm::vec4 GradientAt(const ColorGradient& g, glm::vec2 point, glm::vec2 min, glm::vec2 max) {
  const float tx = Fraction(point.x, min.x, max.x);
  const float ty = Fraction(point.y, min.y, max.y);
  const glm::vec4 bottom = g.bottomLeft + (g.bottomRight - g.bottomLeft) * tx;
  const glm::vec4 top = g.topLeft + (g.topRight - g.topLeft) * tx;
  return bottom + (top - bottom) * ty;
}

// The colour of one glyph or icon before the gradient and the panels.
glm::vec4 BaseColor(const TextQuad& quad, const glm::vec4& labelColor, bool tintIcons) {
  glm::vec4 base =
      quad.tagged ? glm::vec4(glm::vec3(quad.color), quad.color.a * labelColor.a) : labelColor;
  // White leaves an untinted icon's own colours alone, while the kept alpha lets it fade with the
  // text.
  if (quad.sprite && !tintIcons) base = glm::vec4(1.0f, 1.0f, 1.0f, base.a);
  return base;
}

}  // namespace

const Font* RichTextLabel::resolvedFont() const {
  if (font) return font;
  // A label that has not been enabled yet (on an inactive screen) still measures with the
  // default font, so that layouts made before it shows are right.
  UiSystem* ui = ui_ ? ui_ : engine().GetSystem<UiSystem>();
  return ui ? ui->defaultFont() : nullptr;
}

float RichTextLabel::preferredWidth() const {
  return layout_.PreferredWidth(text, resolvedFont(), fontSize);
}

float RichTextLabel::preferredHeight() const {
  const Font* f = resolvedFont();
  if (!f) return 0.0f;
  const auto& elements = layout_.Parse(text);
  // Breaks plus one, so text without a break counts as one line. This uses fontSize, not the
  // fitted size, so a shrunk label is drawn lower than the height given here.
  const auto lines = 1 + std::count_if(elements.begin(), elements.end(), [](const RichElement& e) {
                       return e.kind == RichKind::LineBreak;
                     });
  return f->LineHeight(fontSize) * static_cast<float>(lines);
}

float RichTextLabel::FittedFontSize(float rectWidth) const {
  if (!shrinkToFit) return fontSize;
  const float width = preferredWidth();
  // The test for zero width also guards the division below, since without a font there is no
  // width.
  if (width <= rectWidth || width <= 0.0f) return fontSize;
  // Takes width to grow in proportion to font size. At size 36, text 400 wide in a rectangle of
  // 300 is drawn at 27; in one of 100 it would need 9, so it stops at 18 and overflows.
  return std::max(fontSize * std::max(rectWidth, 0.0f) / width, fontSize * 0.5f);
}

void RichTextLabel::OnEnable() {
  ui_ = &engine().RequireSystem<UiSystem>();
}

void RichTextLabel::Draw(const UiDrawContext& context) {
  const Font* f = resolvedFont();
  if (!f) return;
  const float size = FittedFontSize(context.rectMax.x - context.rectMin.x);
  // Glyphs are baked for their size in screen pixels: size 36 at 2 pixels per unit asks for 72.
  // Without a positive pixelsPerUnit the fixed world size stands in.
  const int bakeSize = Font::BakeSizeFor(
      context.pixelsPerUnit > 0.0f ? size * context.pixelsPerUnit : kWorldBakePixels);
  const TextStyle style{f, size, spriteSheet, horizontalAlignment, verticalAlignment};
  const auto& quads = layout_.Layout(text, style, context.rectMin, context.rectMax, bakeSize);
  const bool tintIcons = spriteSheet && spriteSheet->tint;
  if (outlineColor.a > 0.0f && outlineWidth > 0.0f) {
    // The halo: each glyph's coverage drawn in the outline colour at eight offsets round
    // it, all before the glyphs themselves.
    constexpr float kDiagonal = 0.70710678f;
    // The diagonal parts are 1/sqrt(2), so all eight directions have length 1 and the halo reaches
    // equally far each way.
    const glm::vec2 offsets[8] = {{1, 0},  {-1, 0},         {0, 1},          {0, -1},
                                  {kDiagonal, kDiagonal},  {-kDiagonal, kDiagonal},
                                  {kDiagonal, -kDiagonal}, {-kDiagonal, -kDiagonal}};
    glm::vec4 halo = outlineColor;
    halo.a *= color.a * context.alpha;
    const glm::vec4 colors[4] = {halo, halo, halo, halo};
    for (const glm::vec2& direction : offsets) {
      const glm::vec2 offset = direction * outlineWidth;
      for (const TextQuad& quad : quads)
        EmitQuad(context, quad.min + offset, quad.max + offset, quad.uvMin, quad.uvMax,
                 quad.image, colors);
    }
  }
  for (const TextQuad& quad : quads) {
    const glm::vec4 base = BaseColor(quad, color, tintIcons);
    // Corners run from min by way of max.x, and colors[i] belongs to points[i], so both must keep
    // this order.
    const glm::vec2 points[4] = {
        quad.min, {quad.max.x, quad.min.y}, quad.max, {quad.min.x, quad.max.y}};
    glm::vec4 colors[4];
    for (int i = 0; i < 4; ++i) {
      colors[i] = base;
      // Sampled against the whole rectangle rather than the quad, so the gradient runs on across
      // glyphs instead of restarting in each.
      if (enableGradient)
        colors[i] *= GradientAt(gradient, points[i], context.rectMin, context.rectMax);
      colors[i].a *= context.alpha;
    }
    EmitQuad(context, quad.min, quad.max, quad.uvMin, quad.uvMax, quad.image, colors);
  }
}

void WorldText::OnEnable() {
  ui_ = &engine().RequireSystem<UiSystem>();
  ui_->Register(*this);
}

void WorldText::OnDisable() {
  if (ui_) ui_->Unregister(*this);
}

// The static empty vector gives the reference something lasting to refer to when there is no font.
const std::vector<TextQuad>& WorldText::LaidOut() {
  static const std::vector<TextQuad> kNone;
  const Font* f = font ? font : (ui_ ? ui_->defaultFont() : nullptr);
  if (!f) return kNone;
  const TextStyle style{f, fontSize, spriteSheet, horizontalAlignment, verticalAlignment};
  // An empty rectangle at the origin makes the alignments place the text relative to the object's
  // own position.
  return layout_.Layout(text, style, glm::vec2(0.0f), glm::vec2(0.0f),
                        Font::BakeSizeFor(kWorldBakePixels));
}

// On false, min and max are left unset, so callers must test the result before using them.
bool WorldText::LocalBounds(glm::vec2& min, glm::vec2& max) {
  const auto& quads = LaidOut();
  if (quads.empty()) return false;
  min = quads.front().min;
  max = quads.front().max;
  for (const TextQuad& quad : quads) {
    min = glm::min(min, quad.min);
    max = glm::max(max, quad.max);
  }
  const glm::vec2 pad(backingPadding * fontSize);
  min -= pad;
  max += pad;
  return true;
}

void WorldText::AdvanceFade(float realStep) {
  constexpr float kFadeTime = 0.25f;
  constexpr float kLongPause = 0.5f;
  const float target = placedVisible_ ? 1.0f : 0.0f;
  // A negative fade_ means no placement has been seen yet. Otherwise the fade is linear, 4 per
  // second: a step of 0.05 s moves it by 0.2, and min or max stops it at the target.
  if (fade_ < 0.0f || realStep >= kLongPause) {
    fade_ = target;
  } else if (fade_ < target) {
    fade_ = std::min(target, fade_ + realStep / kFadeTime);
  } else {
    fade_ = std::max(target, fade_ - realStep / kFadeTime);
  }
}

void WorldText::Draw(DrawList& list) {
  if (fade_ <= 0.0f) return;
  // Smoothstep eases both ends of the linear fade: 0.25 becomes about 0.16, and 0.5 stays 0.5.
  const float alpha = fade_ * fade_ * (3.0f - 2.0f * fade_);
  glm::vec2 min, max;
  if (!LocalBounds(min, max)) return;
  UiDrawContext context;
  context.matrix = transform().drawnLocalToWorld();
  if (placedScale_ != 1.0f || placedShift_ != 0.0f) {
    const glm::vec3 center((min + max) * 0.5f, 0.0f);
    // The rightmost matrix acts first: the plate's centre goes to the origin, is scaled there,
    // then returns with the shift added. The shift is therefore not reduced by placedScale_.
    context.matrix = context.matrix *
                     glm::translate(glm::mat4(1.0f), center + glm::vec3(placedShift_, 0.0f, 0.0f)) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(placedScale_, placedScale_, 1.0f)) *
                     glm::translate(glm::mat4(1.0f), -center);
  }
  context.list = &list;
  if (backingColor.a > 0.0f) {
    const glm::vec4 plate(glm::vec3(backingColor), backingColor.a * color.a * alpha);
    const glm::vec4 colors[4] = {plate, plate, plate, plate};
    // Added before the glyphs so that the plate lies beneath them.
    EmitQuad(context, min, max, glm::vec2(0.0f), glm::vec2(1.0f), nullptr, colors);
  }
  const bool tintIcons = spriteSheet && spriteSheet->tint;
  for (const TextQuad& quad : LaidOut()) {
    glm::vec4 base = BaseColor(quad, color, tintIcons);
    base.a *= alpha;
    const glm::vec4 colors[4] = {base, base, base, base};
    EmitQuad(context, quad.min, quad.max, quad.uvMin, quad.uvMax, quad.image, colors);
  }
}

}  // namespace engine
