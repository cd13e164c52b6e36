#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "UiFixture.h"
#include "engine/render/Material.h"
#include "engine/ui/RichText.h"

using testing::ElementsAre;

namespace ui_testing {
namespace {

// The elements as words: a glyph as itself (U+XXXX past ASCII), a sprite as [N], a line
// break as \n, and "@rrggbbaa" after anything inside a colour tag.
std::string Describe(std::string_view text) {
  std::vector<engine::RichElement> elements;
  engine::ParseRichText(text, elements);
  std::string out;
  for (const engine::RichElement& e : elements) {
    if (!out.empty()) out += ' ';
    if (e.kind == engine::RichKind::Sprite) {
      out += fmt::format("[{}]", e.value);
    } else if (e.kind == engine::RichKind::LineBreak) {
      out += "\\n";
    } else if (e.value < 0x80) {
      out += static_cast<char>(e.value);
    } else {
      out += fmt::format("U+{:04X}", e.value);
    }
    if (e.tagged) {
      const glm::ivec4 c = glm::ivec4(glm::round(e.color * 255.0f));
      out += fmt::format("@{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a);
    }
  }
  return out;
}

TEST(RichTextParse, TagsBecomeSpritesAndColoursAndAnythingElseStaysText) {
  struct Case {
    const char* text;
    const char* elements;
  };
  const Case cases[] = {
      {"<sprite=7>5/9", "[7] 5 / 9"},
      {"<sprite=7><#fff>3</color>/4", "[7] 3@ffffffff / 4"},
      {"<#ff0000>r<#00ff0080>g</color>r</color>n", "r@ff0000ff g@00ff0080 r@ff0000ff n"},
      {"<#f00a>x<color=#0000ff>y", "x@ff0000aa y@0000ffff"},
      {"<#12345678><sprite=2>", "[2]@12345678"},
      {"</color>x", "x"},  // a close with nothing open does nothing
      {"<b>x", "< b > x"},
      {"<sprite=>a<sprite=x>", "< s p r i t e = > a < s p r i t e = x >"},
      {"<#ggg><#fffff>", "< # g g g > < # f f f f f >"},
      {"a<b", "a < b"},
      {"a\nb", "a \\n b"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "U+00E9 U+20AC U+1F600"},
      {"\xFF"
       "a\xE2\x82",
       "U+FFFD a U+FFFD U+FFFD"},  // a stray byte; a cut-off sequence
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.text), c.elements) << c.text;
}

// Labels measured with DejaVu Sans.
class LabelTest : public UiTest {
 protected:
  engine::RichTextLabel& Label(std::string text, float fontSize = 36.0f) {
    engine::SceneObject& object = Box("Label", canvas, {360, 640}, {400, 100}, false);
    auto& label = object.AddComponent<engine::RichTextLabel>();
    label.font = const_cast<engine::Font*>(&TestFont());
    label.fontSize = fontSize;
    label.text = std::move(text);
    return label;
  }
  float Width(std::string text, float fontSize = 36.0f) {
    engine::RichTextLabel& label = Label("");
    label.text = std::move(text);
    label.fontSize = fontSize;
    return label.preferredWidth();
  }
  const std::vector<engine::Quad>& Drawn() {
    engine.Tick(kFrame);
    return ui().screenList().quads();
  }
};

TEST_F(LabelTest, ALabelNotYetShownMeasuresWithTheDefaultFont) {
  ui().SetDefaultFont(&TestFont());
  engine::SceneObject& screen = Box("Screen", canvas, {360, 640}, {400, 100}, false);
  screen.SetActive(false);
  auto& hidden =
      Box("Label", screen, {0, 0}, {400, 100}, false).AddComponent<engine::RichTextLabel>();
  hidden.text = "12/30";
  EXPECT_EQ(hidden.preferredWidth(), Width("12/30"));
}

TEST_F(LabelTest, PreferredWidthGrowsWithTheTextAndTheFontSize) {
  float last = Width("");
  EXPECT_EQ(last, 0.0f);
  std::string text;
  for (char c : std::string("Air 12.50/30.00 s")) {
    text += c;
    const float width = Width(text);
    EXPECT_GT(width, last) << text;
    last = width;
  }
  EXPECT_NEAR(Width(text, 72.0f), 2.0f * Width(text, 36.0f), 1e-3f);
  EXPECT_EQ(Width("<#f00>12</color>3"), Width("123"));  // tags take no room
  EXPECT_EQ(Width("wide\nw"), Width("wide"));           // the widest line
  EXPECT_GT(Width("<b>"), Width("b"));                  // an unknown tag is text

  const float lineHeight = TestFont().LineHeight(36.0f);
  EXPECT_NEAR(Width("<sprite=0>"), lineHeight, 0.1f * lineHeight);
  EXPECT_NEAR(Width("x<sprite=3>y") - Width("xy"), lineHeight, 0.1f * lineHeight);
}

TEST_F(LabelTest, GlyphsComeFromTheAtlasInTheirColours) {
  engine::Texture icons;  // two 2x2 icons side by side
  icons.image.width = 4;
  icons.image.height = 2;
  icons.image.pixels.assign(4 * 2 * 4, 255);
  engine::SpriteSheet sheet;
  sheet.image = &icons;

  engine::RichTextLabel& label = Label("<#ff0000>I</color>I<sprite=1>");
  label.color = {0, 0, 1, 0.5f};
  label.spriteSheet = &sheet;
  const auto& quads = Drawn();
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].corners[0].color, glm::vec4(1, 0, 0, 0.5f));  // the tag's colour
  EXPECT_EQ(quads[1].corners[0].color, glm::vec4(0, 0, 1, 0.5f));  // the label's
  EXPECT_EQ(quads[2].corners[0].color, glm::vec4(1, 1, 1, 0.5f));  // an untinted icon
  EXPECT_EQ(quads[2].image, &icons.image);
  EXPECT_EQ(quads[2].corners[3].uv, glm::vec2(0.5f, 0.0f));  // icon 1's top-left

  // The middle of an "I" is ink in the atlas.
  const engine::Quad& glyph = quads[1];
  const glm::vec2 uv = (glyph.corners[0].uv + glyph.corners[2].uv) * 0.5f;
  const engine::Image& page = *glyph.image;
  const int x = static_cast<int>(uv.x * static_cast<float>(page.width));
  const int y = static_cast<int>(uv.y * static_cast<float>(page.height));
  ASSERT_EQ(page.channels, 1);
  EXPECT_GT(page.pixels[static_cast<size_t>(y) * page.width + x], 200);

  sheet.tint = true;
  label.enableGradient = true;
  label.gradient.bottomLeft = label.gradient.bottomRight = {1, 1, 1, 0};
  const auto& faded = Drawn();
  EXPECT_EQ(glm::vec3(faded[2].corners[0].color), glm::vec3(0, 0, 1));  // tinted now
  for (const engine::Quad& quad : faded) {
    EXPECT_LT(quad.corners[0].color.a, quad.corners[3].color.a);  // bottom fainter than top
    EXPECT_LT(quad.corners[3].color.a, 0.5f);
  }
}

TEST_F(LabelTest, AnOutlineDrawsEachGlyphBeneathItselfAtEightOffsetsInItsColour) {
  engine::RichTextLabel& label = Label("Ab");
  label.color = {0, 0, 1, 0.5f};
  const std::vector<engine::Quad> plain = Drawn();
  ASSERT_EQ(plain.size(), 2u);

  label.outlineColor = {1, 1, 1, 0.8f};
  label.outlineWidth = 2.0f;
  const auto& quads = Drawn();
  ASSERT_EQ(quads.size(), 9u * plain.size());
  // The halo first (beneath), glyph by glyph within each offset, in the outline's colour
  // at the label's alpha; then the glyphs as without it.
  glm::vec2 reach(0.0f);
  for (size_t i = 0; i < 8 * plain.size(); ++i) {
    const engine::Quad& halo = quads[i];
    const engine::Quad& glyph = plain[i % plain.size()];
    EXPECT_EQ(halo.corners[0].color, glm::vec4(1, 1, 1, 0.4f));
    EXPECT_EQ(halo.image, glyph.image);
    EXPECT_EQ(halo.corners[0].uv, glyph.corners[0].uv);
    const glm::vec2 offset = glm::vec2(halo.corners[0].position - glyph.corners[0].position);
    EXPECT_NEAR(glm::length(offset), 2.0f, 1e-3f);
    reach = glm::max(reach, glm::abs(offset));
  }
  EXPECT_NEAR(reach.x, 2.0f, 1e-3f);
  EXPECT_NEAR(reach.y, 2.0f, 1e-3f);
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(quads[8 * plain.size() + i].corners[0].position, plain[i].corners[0].position);
    EXPECT_EQ(quads[8 * plain.size() + i].corners[0].color, plain[i].corners[0].color);
  }
}

TEST_F(LabelTest, AlignmentPlacesTheTextInItsRectangle) {
  // The label's rectangle is x 160..560, y 590..690.
  engine::RichTextLabel& label = Label("Hello", 40.0f);
  struct Case {
    engine::HorizontalAlignment horizontal;
    engine::VerticalAlignment vertical;
    glm::vec2 anchor;  // the point of the text's box that meets the same point of the rectangle
  };
  using H = engine::HorizontalAlignment;
  using V = engine::VerticalAlignment;
  const Case cases[] = {
      {H::Left, V::Top, {0, 1}},
      {H::Center, V::Middle, {0.5f, 0.5f}},
      {H::Right, V::Bottom, {1, 0}},
  };
  const glm::vec2 rectMin(160, 590);
  const glm::vec2 rectMax(560, 690);
  const engine::Font& font = TestFont();
  for (const Case& c : cases) {
    label.horizontalAlignment = c.horizontal;
    label.verticalAlignment = c.vertical;
    glm::vec2 min(1e9f);
    glm::vec2 max(-1e9f);
    for (const engine::Quad& quad : Drawn()) {
      for (const auto& corner : quad.corners) {
        min = glm::min(min, glm::vec2(corner.position));
        max = glm::max(max, glm::vec2(corner.position));
      }
    }
    // The ink's box lies within a few units of the box of the advances and the line.
    const glm::vec2 textSize(label.preferredWidth(), font.LineHeight(40.0f));
    const glm::vec2 expectedMin = rectMin + (rectMax - rectMin - textSize) * c.anchor;
    EXPECT_NEAR(min.x, expectedMin.x, 6.0f) << c.anchor.x;
    EXPECT_NEAR(max.x, expectedMin.x + textSize.x, 6.0f) << c.anchor.x;
    EXPECT_GE(min.y, expectedMin.y - 3.0f) << c.anchor.y;
    EXPECT_LE(max.y, expectedMin.y + textSize.y + 3.0f) << c.anchor.y;
    EXPECT_GT(max.y - min.y, 0.6f * textSize.y) << c.anchor.y;
  }
}

TEST_F(LabelTest, ShrinkToFitKeepsALongLineInsideItsRectangle) {
  // The label's rectangle is x 160..560; 400 units wide.
  auto inkWidth = [&] {
    float min = 1e9f, max = -1e9f;
    for (const engine::Quad& quad : Drawn()) {
      for (const auto& corner : quad.corners) {
        min = std::min(min, corner.position.x);
        max = std::max(max, corner.position.x);
      }
    }
    return max - min;
  };
  engine::RichTextLabel& label = Label("43.05/200.00 m 43.05/200.00 m", 40.0f);
  ASSERT_GT(label.preferredWidth(), 400.0f);
  ASSERT_LT(label.preferredWidth(), 800.0f);
  EXPECT_GT(inkWidth(), 400.0f);  // without it the text overflows
  label.shrinkToFit = true;
  // The advances fill the width; the ink may stand out of them by a few units.
  EXPECT_LE(inkWidth(), 404.0f);
  EXPECT_GT(inkWidth(), 380.0f);
  EXPECT_EQ(label.fontSize, 40.0f);  // the content's size stays as it is

  label.text = "1.10 s";  // a line that fits is drawn at its own size
  EXPECT_EQ(label.FittedFontSize(400.0f), 40.0f);
  label.text = std::string(60, 'W');  // never below half the size
  EXPECT_EQ(label.FittedFontSize(400.0f), 20.0f);
}

TEST_F(LabelTest, WorldTextFacesItsObjectsForward) {
  engine::SceneObject& sign = engine.scene().Spawn("Sign");
  sign.transform().SetPosition({5, -40, 2});
  sign.transform().SetEulerAngles({-90, 0, 0});
  auto& caption = sign.AddComponent<engine::WorldText>();
  caption.font = const_cast<engine::Font*>(&TestFont());
  caption.text = "GO";
  caption.fontSize = 2.0f;
  engine.Tick(kFrame);
  const auto& quads = ui().worldList().quads();
  ASSERT_EQ(quads.size(), 2u);
  const glm::vec3 forward = sign.transform().forward();
  glm::vec3 centre(0.0f);
  for (const engine::Quad& quad : quads) {
    const glm::vec3 bl = quad.corners[0].position;
    const glm::vec3 normal =
        glm::normalize(glm::cross(quad.corners[1].position - bl, quad.corners[3].position - bl));
    EXPECT_NEAR(glm::dot(normal, forward), 1.0f, 1e-4f);
    for (const auto& corner : quad.corners) centre += corner.position / 8.0f;
  }
  EXPECT_LT(glm::distance(centre, glm::vec3(5, -40, 2)), 1.0f);  // centred on the object
}

TEST_F(LabelTest, AWorldTextFadesInAndOutAsItComesAndGoesButShowsAtOnceAtFirst) {
  engine::SceneObject& sign = engine.scene().Spawn("Sign");
  auto& caption = sign.AddComponent<engine::WorldText>();
  caption.font = const_cast<engine::Font*>(&TestFont());
  caption.text = "GO";
  caption.color = {1, 1, 1, 0.8f};
  engine.Tick(kFrame);  // the first placement: shown as it is
  ASSERT_FALSE(ui().worldList().quads().empty());
  EXPECT_FLOAT_EQ(ui().worldList().quads().back().corners[0].color.a, 0.8f);

  caption.SetPlacement(false, 1.0f, 0.0f);
  caption.AdvanceFade(0.125f);  // half way out
  EXPECT_FLOAT_EQ(caption.fade(), 0.5f);
  engine::DrawList list;
  caption.Draw(list);
  ASSERT_FALSE(list.quads().empty());
  EXPECT_FLOAT_EQ(list.quads().back().corners[0].color.a, 0.4f);
  caption.AdvanceFade(0.2f);  // gone
  list.Clear();
  caption.Draw(list);
  EXPECT_TRUE(list.quads().empty());

  caption.SetPlacement(true, 1.0f, 0.0f);
  caption.AdvanceFade(0.05f);  // coming back
  EXPECT_FLOAT_EQ(caption.fade(), 0.2f);
  caption.AdvanceFade(1.0f);  // after a pause in drawing: as placed
  EXPECT_EQ(caption.fade(), 1.0f);
}

}  // namespace
}  // namespace ui_testing

namespace ui_testing {
namespace {

bool Overlap(const engine::BakedGlyph& a, const engine::BakedGlyph& b) {
  return a.page == b.page && a.uvMin.x < b.uvMax.x && b.uvMin.x < a.uvMax.x &&
         a.uvMin.y < b.uvMax.y && b.uvMin.y < a.uvMax.y;
}

TEST(FontAtlasTest, EverySizeSharesCoveragePagesThatAreAddedAsTheyFill) {
  const std::unique_ptr<engine::Font> font = engine::Font::LoadFile(kFontFile);
  // Solid strokes, so the middle of each box is ink.
  const engine::BakedGlyph& small = font->Glyph('I', 16);
  const engine::BakedGlyph& large = font->Glyph('I', 256);
  const engine::BakedGlyph& middle = font->Glyph('l', 48);
  ASSERT_EQ(font->pages().size(), 1u) << "one page for all three sizes";
  const engine::Image& page = *font->pages().front();
  EXPECT_EQ(page.channels, 1);
  EXPECT_EQ(page.pixels.size(), static_cast<size_t>(page.width) * page.height);
  EXPECT_LE(page.width, 512);
  for (const engine::BakedGlyph* glyph : {&small, &large, &middle}) {
    EXPECT_EQ(glyph->page, &page);
    const glm::vec2 centre = (glyph->uvMin + glyph->uvMax) * 0.5f * glm::vec2(page.width);
    EXPECT_GT(page.pixels[static_cast<size_t>(centre.y) * page.width +
                          static_cast<size_t>(centre.x)],
              0)
        << "ink in the middle of the box";
  }
  EXPECT_FALSE(Overlap(small, large) || Overlap(small, middle) || Overlap(large, middle));

  // Large glyphs fill the page; the next ones go on a new page and the old glyphs stay put.
  const engine::BakedGlyph before = large;
  for (uint32_t c = 'B'; c <= 'Z'; ++c) font->Glyph(c, 256);
  EXPECT_GT(font->pages().size(), 1u);
  EXPECT_EQ(font->pages().front(), &page);
  EXPECT_EQ(font->Glyph('I', 256).uvMin, before.uvMin);
  EXPECT_EQ(font->Glyph('I', 256).page, &page);
}


// Once the renderer has let a page's pixels go, new glyphs arrive as rectangles of their own
// and the page, made again, is the one a font that kept its pixels has.
TEST(FontAtlasTest, APageLetGoTakesNewGlyphsAsPatchesAndIsBakedAgainTheSame) {
  const std::unique_ptr<engine::Font> kept = engine::Font::LoadFile(kFontFile);
  const std::unique_ptr<engine::Font> released = engine::Font::LoadFile(kFontFile);
  for (engine::Font* font : {kept.get(), released.get()}) font->Glyph('A', 48);
  const engine::Image& page = *released->pages().front();
  engine::ReleasePixels(page);
  ASSERT_TRUE(page.pixels.empty());

  const uint64_t version = page.version;
  for (engine::Font* font : {kept.get(), released.get()}) {
    font->Glyph('W', 48);
    font->Glyph('g', 96);
  }
  EXPECT_GT(page.version, version);
  ASSERT_EQ(page.patches.size(), 2u);
  const engine::BakedGlyph& w = released->Glyph('W', 48);
  const engine::ImagePatch& patch = page.patches.front();
  EXPECT_GE(patch.x, static_cast<int>(w.uvMin.x * page.width));
  EXPECT_LE(patch.x + patch.width, static_cast<int>(w.uvMax.x * page.width));
  EXPECT_EQ(patch.pixels.size(), static_cast<size_t>(patch.width) * patch.height);

  engine::EnsurePixels(page);
  EXPECT_TRUE(page.patches.empty());
  EXPECT_EQ(page.pixels, kept->pages().front()->pixels);
}

// A damaged font file is refused with its reason, never read past its end: cut short (as a
// download or copy can leave it), or with a table moved outside the file.
TEST(FontFileTest, ADamagedFontIsRefusedWithItsReason) {
  std::ifstream in(kFontFile, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 70000u);
  std::string movedTable = whole;
  movedTable[12 + 8] = '\x7f';  // the first table's offset, now far past the end
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "too short"},
      {"the header alone", whole.substr(0, 12), "table directory"},
      {"cut at 64 KB", whole.substr(0, 65536), "runs past the end"},
      {"a table moved outside", movedTable, "runs past the end"},
      {"not a font", std::string(100, 'x'), "not a TrueType font"},
  };
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fallline-font-" + std::to_string(getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    try {
      engine::Font::LoadFile(file);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), testing::HasSubstr(c.reason));
    }
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace ui_testing
