/*
 * Tests how text is measured, placed and drawn with a bitmap font, using a renderer that captures
 * the vertices of each draw, and then how a font is loaded from XML. A text call returns a command
 * object that can still be adjusted; it is carried out when that object is destroyed, so results
 * are read after its scope ends. Expected positions add up the pen, the glyph's offset and a shift
 * of half a pixel, which Direct3D 9 needs to line up texels with pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "corvex/render/BMFont.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "support/TestRender.h"

namespace render {
namespace {

using drawtest::TestRender;

class TextDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(r.Init(), CX_OK);
    // 'a' on page 0 and 'b' on page 1: quads 8 x 10 drawn 1 right and 2 down of the pen.
    BMFontInfo& info = font.EditInfo();
    for (int i = 0; i < 2; ++i) {
      Image* page = new Image();
      page->SetTextureRegion(r.MakeTexture(64, 32), 64, 32, AtlasRect());
      info.pages.push_back(page);
    }
    BMFontGlyph a;
    a.x = 8;
    a.y = 0;
    a.width = 8;
    a.height = 10;
    a.xOffset = 1;
    a.yOffset = 2;
    a.xAdvance = 10;
    info.glyphs[u'a'] = a;
    BMFontGlyph b = a;
    b.page = 1;
    info.glyphs[u'b'] = b;
    // No page offset and no x or y offset, so the position of a 'c' shows the alignment alone.
    BMFontGlyph c;
    c.width = 5;
    c.height = 5;
    c.xAdvance = 5;
    info.glyphs[u'c'] = c;
    // A space moves the pen by 4 and has no size.
    info.glyphs[u' '].xAdvance = 4;
    font.SetMetrics(10.0f, 8.0f, 0.0f);
  }

  // Declared before the font and so destroyed after it, because the font's pages use textures made
  // by this renderer.
  TestRender r;
  BMFont font;
};

TEST_F(TextDrawTest, MeasuringWithoutAContextRecordsNothing) {
  const std::u16string text = u"ab a";
  float w = -1, h = -1;
  const uint32_t before = r.GetCommandBuffer().GetSize();
  {
    // The inner scope destroys the command, which is when the two outputs are filled.
    auto cmd = font.MakeTextParam(text);
    cmd->widthOut = &w;
    cmd->heightOut = &h;
  }
  // The advances of "ab a" add up to 10 + 10 + 4 + 10.
  EXPECT_FLOAT_EQ(w, 34.0f);
  EXPECT_FLOAT_EQ(h, 10.0f);
  EXPECT_EQ(r.GetCommandBuffer().GetSize(), before);
  EXPECT_TRUE(font.HasGlyph(u'a'));
  EXPECT_FALSE(font.HasGlyph(u'z'));
}

TEST_F(TextDrawTest, GlyphQuadsOneDrawPerPageRun) {
  const std::u16string text = u"ab";
  r.Frame([&] {
    Graphics g(&r);
    g.mFont = &font;
    g.SetColor(1, 1, 1, 0.5f);
    g.DrawText(text);
  });
  // The letters lie on different pages, and one draw can use only one page's texture.
  ASSERT_EQ(r.draws.size(), 2u);
  EXPECT_EQ(r.draws[0].texture, font.GetPages()[0]->GetTexture());
  EXPECT_EQ(r.draws[1].texture, font.GetPages()[1]->GetTexture());
  const auto& a = r.draws[0].vertices;
  // Two triangles for each glyph; vertex 0 is the top left corner and vertex 2 the bottom right.
  ASSERT_EQ(a.size(), 6u);
  EXPECT_FLOAT_EQ(a[0].x, 0.5f);  // 1 - 0.5
  EXPECT_FLOAT_EQ(a[0].y, 1.5f);
  EXPECT_FLOAT_EQ(a[2].x, 8.5f);
  EXPECT_FLOAT_EQ(a[2].y, 11.5f);
  EXPECT_FLOAT_EQ(a[0].u, 8.0f / 64.0f);
  EXPECT_FLOAT_EQ(a[2].v, 10.0f / 32.0f);
  // An alpha of 0.5 gives 127.5, which is cut to 0x7F.
  EXPECT_EQ(a[0].diffuse, 0x7FFFFFFFu);
  // The pen stands at 10 after 'a': 10 + 1 - 0.5.
  EXPECT_FLOAT_EQ(r.draws[1].vertices[0].x, 10.5f);
}

TEST_F(TextDrawTest, CentringAndSecondLine) {
  const std::u16string text = u"c";
  const std::u16string lines = u"a\na";
  font.SetMetrics(5.0f, 4.0f, 0.0f);
  r.Frame([&] {
    Graphics g(&r);
    g.mFont = &font;
    g.DrawText(text).Align(2, 2);  // 5 x 5 moves by (-3, -2)
    // The first text is already laid out here, since its command ended with the statement above.
    // Otherwise its height would be taken from the new metrics.
    font.SetMetrics(10.0f, 8.0f, 0.0f);
    g.DrawText(lines).Translate(100, 0);
  });
  const auto all = r.AllVertices();
  ASSERT_EQ(all.size(), 18u);
  EXPECT_FLOAT_EQ(all[0].x + 0.5f, -3.0f);
  EXPECT_FLOAT_EQ(all[0].y + 0.5f, -2.0f);
  // Vertices 0 to 5 belong to 'c', 6 to 11 to the first 'a' and 12 to 17 to the one on the second
  // line.
  EXPECT_FLOAT_EQ(all[6].x + 0.5f, 101.0f);
  EXPECT_FLOAT_EQ(all[12].y + 0.5f, 12.0f);  // line height 10 plus y offset 2
}

TEST_F(TextDrawTest, BoxWrapsAndReportsItsRectangle) {
  const std::u16string text = u"aa aa";
  math::AABox box;
  float w = 0, h = 0;
  r.Frame([&] {
    Graphics g(&r);
    g.mFont = &font;
    // The whole text is 44 wide and does not fit in 25, so it breaks at the space into two lines
    // of 20. Two lines of 10 give the height of 20, and the reported box runs from (10, 10) to
    // (30, 30).
    auto cmd = g.DrawTextBox(text, 25.0f, 0.0f, 2, 1).Translate(10, 10);
    cmd->boxOut = &box;
    cmd->widthOut = &w;
    cmd->heightOut = &h;
  });
  EXPECT_FLOAT_EQ(w, 20.0f);
  EXPECT_FLOAT_EQ(h, 20.0f);
  EXPECT_FLOAT_EQ(box.min.x, 10.0f);
  EXPECT_FLOAT_EQ(box.max.x, 30.0f);
  EXPECT_FLOAT_EQ(box.max.y, 30.0f);
  ASSERT_EQ(r.draws.size(), 1u);  // four glyphs of one page, one draw
  EXPECT_EQ(r.draws[0].primitives, 8u);
}

TEST_F(TextDrawTest, JustifiedLettersSpreadOverTheBlock) {
  // A copy, not a reference, because the next lines add to the same glyph table.
  BMFontGlyph wide = font.GetGlyphs().at(u'a');
  wide.xAdvance = 15;
  font.EditInfo().glyphs[u'd'] = wide;
  // "aaa" is cut before 'd' (30 of a block of 40): 5 extra pixels after each letter.
  const std::u16string text = u"aaad";
  r.Frame([&] {
    Graphics g(&r);
    g.mFont = &font;
    auto cmd = g.DrawTextBox(text, 40.0f, 0.0f, 3, 1);
    // Keeps the block 40 wide, so that 40 - 30 = 10 pixels remain for the two gaps between the
    // three letters.
    cmd->style.fitWidthToText = 0;
  });
  const auto all = r.AllVertices();
  ASSERT_EQ(all.size(), 24u);
  EXPECT_FLOAT_EQ(all[0].x + 0.5f, 1.0f);
  // The unjustified place is 10 + 1 for an advance of 10; the 5 extra pixels make it 16.
  EXPECT_FLOAT_EQ(all[6].x + 0.5f, 16.0f);
  EXPECT_FLOAT_EQ(all[12].x + 0.5f, 31.0f);  // 10 further right than unjustified
  EXPECT_FLOAT_EQ(all[18].x + 0.5f, 1.0f);   // the last line is not spread
  EXPECT_FLOAT_EQ(all[18].y + 0.5f, 12.0f);
}

TEST_F(TextDrawTest, UnloadedPagesAreNotDrawn) {
  const std::u16string text = u"a";
  font.UnloadPages();
  r.Frame([&] {
    Graphics g(&r);
    g.mFont = &font;
    g.DrawText(text);
  });
  // Text whose pages are gone is left out without producing an empty draw.
  EXPECT_TRUE(r.draws.empty());
}

}  // namespace
}  // namespace render

#include <filesystem>
#include <fstream>

#include "corvex/files/Stream.h"

namespace render {
namespace {

// The size of 12 differs from the lineHeight of 14, so the check for 12 below shows that the line
// height is built from the size and not from this attribute.
const char kPagelessFont[] = R"(<font>
  <info face="T" size="12" bold="0" italic="0" charset="" unicode="1" stretchH="100" smooth="0"
        aa="1" padding="0,0,0,0" spacing="0,0" outline="0"/>
  <common lineHeight="14" base="10" scaleW="16" scaleH="16" pages="0" packed="0" alphaChnl="0"
          redChnl="4" greenChnl="4" blueChnl="4"/>
  <pages/>
  <chars/>
</font>)";

TEST(BMFontLoad, FromTheFileManagerAndFromAStream) {
  // Font names are given relative to the current directory, so the folder is made there.
  const std::filesystem::path dir = std::filesystem::current_path() / "font_load_test";
  std::filesystem::create_directories(dir);
  {
    // The scope closes the stream, so the text is on disk before the font is loaded.
    std::ofstream out(dir / "f.fnt", std::ios::binary);
    out << kPagelessFont;
  }
  BMFont missing;
  // Setting a name does not look for the file; only DoLoad fails when it is missing.
  EXPECT_EQ(missing.SetName(u"font_load_test/none"), CX_OK);
  EXPECT_NE(missing.DoLoad(), CX_OK);
  BMFont font;
  EXPECT_EQ(font.SetName(u"font_load_test/f"), CX_OK);
  ASSERT_EQ(font.DoLoad(), CX_OK);  // the name plus ".fnt"
  EXPECT_FLOAT_EQ(font.GetSize(), 12.0f);
  EXPECT_FLOAT_EQ(font.GetBaseLine(), 10.0f);
  EXPECT_FLOAT_EQ(font.GetLineHeight(), 12.0f);  // size plus a leading of 0
  // The part below the base line: size 12 less base 10.
  EXPECT_FLOAT_EQ(font.GetDescent(), 2.0f);
  // A glyph on page 0 of a font without pages could never be drawn: the load fails.
  std::string text = kPagelessFont;
  // 8 is the length of "<chars/>", so the empty list is replaced by one with a single glyph.
  text.replace(text.find("<chars/>"), 8,
               "<chars><char id=\"120\" x=\"0\" y=\"0\" width=\"4\" height=\"4\" xoffset=\"0\" "
               "yoffset=\"0\" xadvance=\"6\" page=\"0\" chnl=\"15\"/></chars>");
  base::MemoryStream stream(text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_NE(font.ParseXml(&stream, u"font_load_test/f"), CX_OK);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace render
