/*
 * Checks how a text is cut into runs and icon chunks, and where the runs land when drawn. A font
 * double gives fixed sizes and records each drawn origin, so the expected numbers can be worked
 * out by hand. Text, font and icons are set first, build() turns them into chunks with widths, and
 * draw() places those chunks. A changed text or icon therefore needs another build() before the
 * next draw().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "corvex/render/VertexFormat.h"
#include "game/world/AttributedString.h"

namespace {

// Every character advances 10 px; a line is 20 px high. Draws record where the text's
// origin lands.
class FixedFont : public render::Font {
 public:
  CXResultEnum Release() override { return CX_OK; }
  CXResultEnum DoLoad() override { return CX_OK; }
  CXResultEnum DoUnLoad() override { return CX_OK; }
  bool HasGlyph(char16_t) const override { return true; }
  CXResultEnum DrawText(render::Graphics* graphics, render::DrawTextParam* param, const std::u16string& text,
                        const render::TextStyle&, float* width, float* height) override {
    *width = 10.0f * static_cast<float>(text.size());
    *height = 20.0f;
    // Without graphics the call only measures and records nothing, so the list of drawn runs holds
    // real draws alone.
    if (graphics != nullptr) {
      // The size goes into the parameters before placing, because the alignment is worked out from
      // it: a height of 20 centred on y 200 starts at 190.
      param->width = *width;
      param->height = *height;
      // A vertex at 0, 0 passed through the placing shows where the text's own origin ends up.
      render::SVertex2D origin{};
      param->PlaceVertices(&origin, render::GetVertexFormatOf<render::SVertex2D>(), 1);
      drawn.push_back({text, origin.x, origin.y});
    }
    return CX_OK;
  }
  struct Drawn {
    std::u16string text;
    float x, y;
  };
  std::vector<Drawn> drawn;
};

// Only the width matters to the layout, so there is no texture. The caller owns the image.
render::Image* Icon(int width) {
  auto* image = new render::Image();
  image->SetTextureRegion(nullptr, width, 16, render::AtlasRect());
  return image;
}

// Chunk kinds as a string: "t<text>" for runs, "i" for icons.
std::vector<std::string> Kinds(const AttributedString& s) {
  std::vector<std::string> out;
  for (const AttributedChunk* c : s.chunks) {
    if (auto* t = dynamic_cast<const AttributedStringChunk*>(c)) {
      out.push_back("t" + std::string(t->text.begin(), t->text.end()));
    } else {
      out.push_back("i");
    }
  }
  return out;
}

TEST(AttributedString, ChunksOfTextAndIcons) {
  FixedFont font;
  std::unique_ptr<render::Image> coin(Icon(24));
  std::unique_ptr<render::Image> gem(Icon(18));
  struct Case {
    std::u16string text;
    bool icons;
    std::vector<std::string> kinds;
    float width;
  };
  // The run after the last icon is kept even when empty, while an empty run before an icon is left
  // out. Widths add up per chunk: "a$b#c" is 10 + 24 + 10 + 18 + 10 = 72.
  const Case cases[] = {
      {u"$150", true, {"i", "t150"}, 54.0f},
      {u"150$", true, {"t150", "i", "t"}, 54.0f},
      {u"", true, {"t"}, 0.0f},
      {u"$#", true, {"i", "i", "t"}, 42.0f},
      {u"a$b#c", true, {"ta", "i", "tb", "i", "tc"}, 72.0f},
      {u"$150", false, {"t$150"}, 40.0f},  // no icons: "$" is text
  };
  for (const Case& c : cases) {
    AttributedString s;
    s.font.SetUncounted(&font);
    if (c.icons) {
      s.setIcon(u'$', gem.get());
      s.setIcon(u'$', coin.get());  // the later image counts
      s.setIcon(u'#', gem.get());
    }
    s.text = c.text;
    s.build();
    EXPECT_EQ(Kinds(s), c.kinds) << std::string(c.text.begin(), c.text.end());
    float total = 0.0f;
    for (const AttributedChunk* chunk : s.chunks) total += chunk->width;
    EXPECT_EQ(total, c.width) << std::string(c.text.begin(), c.text.end());
    // Building again replaces the chunks.
    s.build();
    EXPECT_EQ(s.chunks.size(), c.kinds.size());
  }
}

TEST(AttributedString, DrawnCentredOnTheOrigin) {
  FixedFont font;
  AttributedString s;
  s.font.SetUncounted(&font);
  s.text = u"12 45";
  s.build();
  render::Graphics graphics(static_cast<render::Render*>(nullptr));
  math::Transform2D at;
  at.Translate(300.0f, 200.0f);
  s.draw(&graphics, at);
  EXPECT_EQ(graphics.mFont, &font);
  ASSERT_EQ(font.drawn.size(), 1u);
  EXPECT_FLOAT_EQ(font.drawn[0].x, 275.0f);  // 50 px wide, left edge half of it left
  EXPECT_FLOAT_EQ(font.drawn[0].y, 190.0f);  // centred vertically

  // Runs between icons advance by each chunk's width.
  std::unique_ptr<render::Image> coin(Icon(30));
  font.drawn.clear();
  s.setIcon(u' ', coin.get());
  s.build();  // "12", icon, "45": 20 + 30 + 20
  // The row is 70 px wide, so it starts at 300 - 35 = 265. The second run follows the first and
  // the icon, at 265 + 20 + 30 = 315.
  s.draw(&graphics, at);
  ASSERT_EQ(font.drawn.size(), 2u);
  EXPECT_FLOAT_EQ(font.drawn[0].x, 265.0f);
  EXPECT_FLOAT_EQ(font.drawn[1].x, 315.0f);

  // Widths adding up to 0 draw at the origin.
  font.drawn.clear();
  s.text = u"";
  s.build();
  s.draw(&graphics, at);
  ASSERT_EQ(font.drawn.size(), 1u);
  EXPECT_FLOAT_EQ(font.drawn[0].x, 300.0f);
}

}  // namespace
