#pragma once

// Rich text: parsing of inline tags and layout into quads, shared by screen labels and
// world captions. Understood tags:
//   <sprite=N>                    icon N of the label's sprite sheet, one line height wide
//   <#rgb> <#rgba> <#rrggbb> <#rrggbbaa> or <color=#...>   colour until the matching </color>
//   </color>                      back to the colour outside (tags nest)
// Anything else in angle brackets is shown as it is written. Text is UTF-8; "\n" breaks the
// line; invalid bytes show as U+FFFD.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Reflection.h"
#include "engine/render/DrawList.h"

namespace engine {

class Font;
class SpriteSheet;

enum class HorizontalAlignment : uint8_t { Left, Center, Right };
enum class VerticalAlignment : uint8_t { Top, Middle, Bottom };
EnumInfo DescribeEnum(HorizontalAlignment*);
EnumInfo DescribeEnum(VerticalAlignment*);

enum class RichKind : uint8_t { Glyph, Sprite, LineBreak };

struct RichElement {
  RichKind kind = RichKind::Glyph;
  uint32_t value = 0;     // the codepoint, or the sprite index
  bool tagged = false;    // inside a colour tag
  glm::vec4 color{1.0f};  // the tag's colour, when tagged
};

// Replaces `out` with the elements of `text` (reusing its storage).
void ParseRichText(std::string_view text, std::vector<RichElement>& out);

// The width of the widest line, in the units of `size`. A sprite is as wide as it is tall:
// the font's ascent to descent.
float MeasureRichText(const std::vector<RichElement>& elements, const Font& font, float size);

// One laid-out glyph or icon, in the label's local units (y up).
struct TextQuad {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 uvMin{0.0f};  // top-left
  glm::vec2 uvMax{1.0f};
  const Image* image = nullptr;
  bool sprite = false;
  bool tagged = false;
  glm::vec4 color{1.0f};  // the tag's colour, when tagged
};

struct TextStyle {
  const Font* font = nullptr;
  float fontSize = 36.0f;  // local units per em
  const SpriteSheet* sheet = nullptr;
  HorizontalAlignment horizontal = HorizontalAlignment::Left;
  VerticalAlignment vertical = VerticalAlignment::Middle;
};

// A label's text, parsed and laid out, redone only when something that shapes it changes.
class RichTextLayout {
 public:
  // With room for a short label's text, so that changing it (a counter going up) while a
  // level plays does not allocate.
  RichTextLayout();

  // The elements of `text`; parses again only when the text changed.
  const std::vector<RichElement>& Parse(const std::string& text);
  float PreferredWidth(const std::string& text, const Font* font, float fontSize);

  // Lays the text out in the rectangle, with bitmaps baked at `bakeSize` pixels per em.
  const std::vector<TextQuad>& Layout(const std::string& text, const TextStyle& style,
                                      glm::vec2 rectMin, glm::vec2 rectMax, int bakeSize);

 private:
  std::string parsedText_;
  bool parsed_ = false;
  std::vector<RichElement> elements_;
  std::vector<float> lineWidths_;
  std::vector<TextQuad> quads_;
  // What the quads were laid out with.
  TextStyle laidStyle_;
  glm::vec2 laidMin_{0.0f};
  glm::vec2 laidMax_{0.0f};
  int laidBakeSize_ = 0;
  bool laidOut_ = false;
};

}  // namespace engine
