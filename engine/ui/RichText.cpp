/*
 * Turns tagged text into positioned quads in two stages. ParseRichText first flattens the string
 * into glyph, sprite and line break elements with their colours resolved; Layout then measures
 * each line, aligns it and walks a pen over the elements. RichTextLayout keeps the results of both
 * stages and redoes a stage when its inputs change, with new text invalidating the quads as well.
 * Measuring and placing must advance the pen by the same rules, or centred and right-aligned lines
 * would shift.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <array>

#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"

namespace engine {

EnumInfo DescribeEnum(HorizontalAlignment*) {
  return {"HorizontalAlignment", {{"Left", 0}, {"Center", 1}, {"Right", 2}}};
}
EnumInfo DescribeEnum(VerticalAlignment*) {
  return {"VerticalAlignment", {{"Top", 0}, {"Middle", 1}, {"Bottom", 2}}};
}

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr size_t kMaxColorDepth = 16;  // deeper colour tags still parse; their colours are lost

// One codepoint from `text` at `at`, which moves past it.
uint32_t DecodeUtf8(std::string_view text, size_t& at) {
  // The caller guarantees that `at` is inside the text. For the bytes E2 82 AC the lead
  // contributes 2, and the two continuation bytes bring it to 0x82 and then 0x20AC.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  size_t extra = 0;
  uint32_t codepoint = 0;
  // The smallest codepoint that needs this many bytes; a lower result is an overlong encoding and
  // is rejected below.
  uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    codepoint = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    codepoint = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    codepoint = lead & 0x07u;
    least = 0x10000;
  } else {
    ++at;
    return kReplacement;
  }
  if (at + extra >= text.size()) {  // cut short
    ++at;
    return kReplacement;
  }
  for (size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      // Skips the lead byte alone, so that decoding resumes at the byte that broke the sequence,
      // which may start a valid character.
      ++at;
      return kReplacement;
    }
    codepoint = (codepoint << 6) | (next & 0x3Fu);
  }
  // The sequence is well formed here, so an overlong, surrogate or out-of-range value is consumed
  // whole and yields one replacement, not one per byte.
  at += extra + 1;
  if (codepoint < least || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
    return kReplacement;
  return codepoint;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa".
bool ParseColor(std::string_view text, glm::vec4& color) {
  if (text.empty() || text[0] != '#') return false;
  const std::string_view digits = text.substr(1);
  const size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  const bool shortForm = n == 3 || n == 4;
  const size_t channels = shortForm ? n : n / 2;
  // Alpha stays 1 when the text has no alpha digits.
  float values[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (size_t c = 0; c < channels; ++c) {
    int byte = 0;
    if (shortForm) {
      const int d = HexDigit(digits[c]);
      if (d < 0) return false;
      // Repeats the digit, as in 8 to 0x88 (136), so that f reaches the full 255.
      byte = d * 17;
    } else {
      const int hi = HexDigit(digits[2 * c]);
      const int lo = HexDigit(digits[2 * c + 1]);
      if (hi < 0 || lo < 0) return false;
      byte = hi * 16 + lo;
    }
    values[c] = static_cast<float>(byte) / 255.0f;
  }
  color = {values[0], values[1], values[2], values[3]};
  return true;
}

bool ParseIndex(std::string_view text, uint32_t& index) {
  // Nine digits at most, so the value cannot overflow 32 bits and also fits the signed index that
  // Layout passes to the sheet.
  if (text.empty() || text.size() > 9) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  index = value;
  return true;
}

// The ascent-to-descent height: the side of an inline icon.
float SpriteSide(const Font& font, float size) {
  return font.Ascent(size) - font.Descent(size);
}

}  // namespace

void ParseRichText(std::string_view text, std::vector<RichElement>& out) {
  out.clear();
  std::array<glm::vec4, kMaxColorDepth> stack{};
  size_t depth = 0;
  auto current = [&](RichElement element) {
    if (depth > 0) {
      element.tagged = true;
      // Past the depth limit the last stored colour applies: text inside 17 nested tags takes the
      // 16th colour.
      element.color = stack[std::min(depth, kMaxColorDepth) - 1];
    }
    return element;
  };

  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '<') {
      const size_t close = text.find('>', at + 1);
      if (close != std::string_view::npos) {
        const std::string_view tag = text.substr(at + 1, close - at - 1);
        glm::vec4 color;
        uint32_t index = 0;
        bool known = true;
        if (tag.rfind("sprite=", 0) == 0 && ParseIndex(tag.substr(7), index)) {
          out.push_back(current({RichKind::Sprite, index}));
        } else if (ParseColor(tag, color) ||
                   (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), color))) {
          if (depth < kMaxColorDepth) stack[depth] = color;
          // Counts even when the colour was not stored, so that each closing tag still pairs with
          // its own opening one.
          ++depth;
        } else if (tag == "/color") {
          // A closing tag with nothing open is swallowed without effect.
          if (depth > 0) --depth;
        } else {
          known = false;
        }
        if (known) {
          at = close + 1;
          continue;
        }
      }
      // Not a tag we know: the bracket is text, and so is what follows it.
      out.push_back(current({RichKind::Glyph, '<'}));
      // Moves past the bracket alone, so a tag further on is still found: "<b<#f00>" shows "<b"
      // and then turns red.
      ++at;
      continue;
    }
    if (c == '\n') {
      // Leaves the colour stack alone, so an open colour carries over to the next line.
      out.push_back({RichKind::LineBreak, '\n'});
      ++at;
      continue;
    }
    // Dropped so that a "\r\n" pair makes a single line break.
    if (c == '\r') {
      ++at;
      continue;
    }
    uint32_t codepoint = DecodeUtf8(text, at);
    if (codepoint == '\t') codepoint = ' ';
    out.push_back(current({RichKind::Glyph, codepoint}));
  }
}

namespace {

// Calls `line(width)` for every line of the elements, in order.
template <typename Line>
void ForEachLineWidth(const std::vector<RichElement>& elements, const Font& font, float size,
                      Line&& line) {
  float width = 0.0f;
  // Zero means there is no glyph to kern against, as at a line's start or after a sprite.
  uint32_t previous = 0;
  for (const RichElement& e : elements) {
    switch (e.kind) {
      case RichKind::LineBreak:
        line(width);
        width = 0.0f;
        previous = 0;
        break;
      case RichKind::Sprite:
        width += SpriteSide(font, size);
        previous = 0;
        break;
      case RichKind::Glyph:
        if (previous) width += font.Kerning(previous, e.value, size);
        width += font.Advance(e.value, size);
        previous = e.value;
        break;
    }
  }
  // The last line has no break after it. Empty text therefore reports one line of width 0, and a
  // trailing break adds an empty line.
  line(width);
}

}  // namespace

float MeasureRichText(const std::vector<RichElement>& elements, const Font& font, float size) {
  float widest = 0.0f;
  ForEachLineWidth(elements, font, size, [&](float width) { widest = std::max(widest, width); });
  return widest;
}

RichTextLayout::RichTextLayout() {
  constexpr size_t kRoom = 32;
  parsedText_.reserve(kRoom);
  elements_.reserve(kRoom);
}

const std::vector<RichElement>& RichTextLayout::Parse(const std::string& text) {
  // `parsed_` is needed because an empty first text would otherwise equal the initial parsedText_
  // and pass for parsed.
  if (!parsed_ || text != parsedText_) {
    parsedText_ = text;
    ParseRichText(parsedText_, elements_);
    parsed_ = true;
    laidOut_ = false;
  }
  return elements_;
}

// Shares the parse cache with Layout, so measuring a different text discards the current layout.
float RichTextLayout::PreferredWidth(const std::string& text, const Font* font, float fontSize) {
  if (!font) return 0.0f;
  return MeasureRichText(Parse(text), *font, fontSize);
}

const std::vector<TextQuad>& RichTextLayout::Layout(const std::string& text, const TextStyle& style,
                                                    glm::vec2 rectMin, glm::vec2 rectMax,
                                                    int bakeSize) {
  Parse(text);
  // Font and sheet are compared by pointer. The returned quads belong to this object and are
  // overwritten by the next layout that differs.
  const bool same = laidOut_ && laidStyle_.font == style.font &&
                    laidStyle_.fontSize == style.fontSize && laidStyle_.sheet == style.sheet &&
                    laidStyle_.horizontal == style.horizontal &&
                    laidStyle_.vertical == style.vertical && laidMin_ == rectMin &&
                    laidMax_ == rectMax && laidBakeSize_ == bakeSize;
  if (same) return quads_;
  laidStyle_ = style;
  laidMin_ = rectMin;
  laidMax_ = rectMax;
  laidBakeSize_ = bakeSize;
  laidOut_ = true;
  quads_.clear();
  if (!style.font) return quads_;
  const Font& font = *style.font;
  const float size = style.fontSize;

  lineWidths_.clear();
  ForEachLineWidth(elements_, font, size, [&](float width) { lineWidths_.push_back(width); });

  const float lineHeight = font.LineHeight(size);
  const float ascent = font.Ascent(size);
  const float descent = font.Descent(size);
  const float side = ascent - descent;
  // There is at least one line, even for empty text, which also makes lineStart(0) below valid.
  const float blockHeight = lineHeight * static_cast<float>(lineWidths_.size());
  float top = rectMax.y;
  if (style.vertical == VerticalAlignment::Middle) {
    // Centres the block: a rectangle from -50 to 50 with a block height of 40 gives a top of 20,
    // and the lines reach down to -20.
    top = (rectMin.y + rectMax.y + blockHeight) * 0.5f;
  } else if (style.vertical == VerticalAlignment::Bottom) {
    top = rectMin.y + blockHeight;
  }
  // Lines are neither wrapped nor clipped; one wider than the rectangle sticks out past its edges.
  auto lineStart = [&](size_t line) {
    const float width = lineWidths_[line];
    if (style.horizontal == HorizontalAlignment::Center)
      return (rectMin.x + rectMax.x - width) * 0.5f;
    if (style.horizontal == HorizontalAlignment::Right) return rectMax.x - width;
    return rectMin.x;
  };

  // Converts baked pixels to local units, so bakeSize must not be zero. Size 36 with bitmaps baked
  // at 48 scales them by 0.75.
  const float bakeToLocal = size / static_cast<float>(bakeSize);
  size_t line = 0;
  float penX = lineStart(0);
  // `top` is the upper edge of the first line, and glyphs are placed from the baseline, one ascent
  // lower.
  float baseline = top - ascent;
  uint32_t previous = 0;
  for (const RichElement& e : elements_) {
    if (e.kind == RichKind::LineBreak) {
      ++line;
      penX = lineStart(line);
      baseline -= lineHeight;
      previous = 0;
      continue;
    }
    if (e.kind == RichKind::Sprite) {
      const SpriteFrame frame =
          style.sheet ? style.sheet->Frame(static_cast<int32_t>(e.value)) : SpriteFrame{};
      if (frame.valid()) {
        TextQuad quad;
        quad.min = {penX, baseline + descent};
        quad.max = {penX + side, baseline + ascent};
        quad.uvMin = frame.uvMin;
        quad.uvMax = frame.uvMax;
        quad.image = frame.image;
        quad.sprite = true;
        quad.tagged = e.tagged;
        quad.color = e.color;
        quads_.push_back(quad);
      }
      // Advances even when the sheet or frame is missing, leaving a gap, because the measured line
      // width counted the icon.
      penX += side;
      previous = 0;
      continue;
    }
    // Kerning shifts the pen before the glyph is placed, in the same order as ForEachLineWidth.
    if (previous) penX += font.Kerning(previous, e.value, size);
    const BakedGlyph& glyph = font.Glyph(e.value, bakeSize);
    if (glyph.page) {
      TextQuad quad;
      quad.min = {penX + glyph.offset.x * bakeToLocal, baseline + glyph.offset.y * bakeToLocal};
      quad.max = quad.min + glyph.size * bakeToLocal;
      quad.uvMin = glyph.uvMin;
      quad.uvMax = glyph.uvMax;
      quad.image = glyph.page;
      quad.tagged = e.tagged;
      quad.color = e.color;
      quads_.push_back(quad);
    }
    // Outside the page check, since a space has no bitmap but still takes up width.
    penX += font.Advance(e.value, size);
    previous = e.value;
  }
  return quads_;
}

}  // namespace engine
