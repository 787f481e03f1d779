/*
 * Checks the text layout arithmetic on plain data: a hand-made glyph map goes in and line records,
 * page runs, block sizes and line starts come out, with no device or font file involved.
 * SplitLines produces the line records that MeasureBlock and PlaceLine work from, but the tests of
 * those two build their records by hand, so a fault in splitting does not show up there as well.
 * Widths are small round numbers so that each expected value can be added up from the glyph
 * advances.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/render/BMFontLayout.h"

namespace render {
namespace {

// Letters advance 10, space and tab 5, '|' is on page 1; 'v' after 'a' kerns by -3.
BMFontGlyphMap SyntheticFont() {
  // '#' and the line break are left out on purpose: the tests use '#' as the character the font
  // doesn't know.
  BMFontGlyphMap glyphs;
  for (char16_t c = u'a'; c <= u'z'; ++c) glyphs[c].xAdvance = 10.0f;
  glyphs[u' '].xAdvance = 5.0f;
  glyphs[u'\t'].xAdvance = 5.0f;
  glyphs[u'|'].xAdvance = 10.0f;
  glyphs[u'|'].page = 1;
  glyphs[u'v'].kerning[u'a'] = -3.0f;
  return glyphs;
}

// The expected records list width, first character, character count, spaces, offset and the
// justify flag, in that order. A maxWidth of 0 means no limit.
struct LineCase {
  const char* what;
  std::u16string text;
  float maxWidth;
  float indent;
  std::vector<BMFontLine> expected;
};

TEST(SplitLines, Table) {
  const BMFontGlyphMap font = SyntheticFont();
  // In "aa bb cc" at 50, "aa bb" takes 20 + 5 + 20 = 45 and the next word would pass 50, so the
  // second line starts at character 6. A line ended by wrapping has justify 1, one ended by a
  // break or by the end of the text has 0. The indent counts in the width and goes to the first
  // line of a paragraph: 4 + 20 = 24 for both halves of "ab\ncd", but 25 and then 20 for a wrapped
  // "aa aa" with indent 5.
  const LineCase cases[] = {
      {"one line with kerning", u"av", 0, 0, {{17, 0, 2, 0, 0, 0}}},
      {"no wrap without a maximum width", u"aaaa aaaa aaaa", 0, 0, {{130, 0, 14, 0, 0, 0}}},
      {"wrap at a space", u"aa bb cc", 50, 0, {{45, 0, 5, 1, 0, 1}, {20, 6, 2, 0, 0, 0}}},
      {"spaces at the break belong to no line", u"aa   bb", 30, 0, {{20, 0, 2, 0, 0, 1}, {20, 5, 2, 0, 0, 0}}},
      {"cut word", u"aaaaaaa", 35, 0, {{30, 0, 3, 0, 0, 1}, {30, 3, 3, 0, 0, 1}, {10, 6, 1, 0, 0, 0}}},
      // The lone character keeps the overflowing advance in its width; the next line
      // starts without it.
      {"one-character line", u"aaa", 15, 0, {{20, 0, 1, 0, 0, 0}, {10, 1, 2, 0, 0, 0}}},
      {"break and indent", u"ab\ncd", 0, 4, {{24, 0, 2, 0, 4, 0}, {24, 3, 2, 0, 4, 0}}},
      {"trailing spaces before a break", u"ab  \ncd", 0, 0, {{20, 0, 2, 0, 0, 0}, {20, 5, 2, 0, 0, 0}}},
      {"wrapped line loses the indent", u"aa aa", 30, 5, {{25, 0, 2, 0, 5, 1}, {20, 3, 2, 0, 0, 0}}},
      {"empty text", u"", 0, 0, {}},
      {"spaces only", u"  \t ", 0, 0, {}},
      {"break alone", u"\n", 0, 0, {{0, 0, 0, 0, 0, 0}}},
      {"break alone with an indent", u"\n", 0, 5, {{5, 0, 0, 0, 5, 0}, {5, 1, 0, 0, 5, 0}}},
      {"unknown characters take no room", u"a#a", 0, 0, {{20, 0, 3, 0, 0, 0}}},
  };
  for (const LineCase& c : cases) {
    TextStyle style;
    style.maxWidth = c.maxWidth;
    style.indent = c.indent;
    BMFontLines lines;
    SplitLines(font, c.text.data(), c.text.size(), style, nullptr, lines);
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(lines.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + " line " + std::to_string(i));
      EXPECT_FLOAT_EQ(lines[i].width, c.expected[i].width);
      EXPECT_EQ(lines[i].first, c.expected[i].first);
      EXPECT_EQ(lines[i].count, c.expected[i].count);
      EXPECT_EQ(lines[i].spaces, c.expected[i].spaces);
      EXPECT_FLOAT_EQ(lines[i].offset, c.expected[i].offset);
      EXPECT_EQ(lines[i].justify, c.expected[i].justify);
    }
  }
}

TEST(SplitLines, FallbackAndLetterSpacing) {
  const BMFontGlyphMap font = SyntheticFont();
  TextStyle style;
  style.letterSpacing = 1.0f;
  BMFontLines lines;
  const std::u16string text = u"a#a";
  // With 'a' standing in for '#', three glyphs give 3 x (10 + 1) = 33, so the spacing is also
  // added after the last one.
  SplitLines(font, text.data(), text.size(), style, &font.at(u'a'), lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].width, 33.0f);
  // As the break character, '#' splits the text although a fallback glyph exists. The same list is
  // passed again and ends with 2 entries, so SplitLines replaces earlier results.
  style.breakChar = u'#';
  SplitLines(font, text.data(), text.size(), style, &font.at(u'a'), lines);
  EXPECT_EQ(lines.size(), 2u);
}

TEST(SplitLines, ManyLinesGoPastTheFixedArray) {
  const BMFontGlyphMap font = SyntheticFont();
  std::u16string text;
  for (int i = 0; i < 1500; ++i) text += u"a\n";
  BMFontLines lines;
  SplitLines(font, text.data(), text.size(), TextStyle(), nullptr, lines);
  ASSERT_EQ(lines.size(), 1500u);
  EXPECT_EQ(lines[1499].first, 2998u);
  EXPECT_FLOAT_EQ(lines[1200].width, 10.0f);
}

TEST(PageRuns, ConsecutiveGlyphsOfOnePage) {
  const BMFontGlyphMap font = SyntheticFont();
  const std::u16string text = u"ab ||\nc#|a";
  BMFontPageRuns runs;
  // The space, the line break and the unknown '#' are not counted and don't end a run by
  // themselves; a run ends where the page changes. That leaves ab, ||, c, | and a.
  CountPageRuns(font, text.data(), text.size(), TextStyle(), nullptr, runs);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].glyphs, 2u);
  EXPECT_EQ(runs[0].page, 0u);
  EXPECT_EQ(runs[1].glyphs, 2u);
  EXPECT_EQ(runs[1].page, 1u);
  EXPECT_EQ(runs[2].glyphs, 1u);
  EXPECT_EQ(runs[2].page, 0u);
  EXPECT_EQ(runs[3].glyphs, 1u);
  EXPECT_EQ(runs[3].page, 1u);
  EXPECT_EQ(runs[4].glyphs, 1u);
  EXPECT_EQ(runs[4].page, 0u);
}

TEST(MeasureBlock, SizeOfLines) {
  BMFontLines lines;
  TextStyle style;
  // Starting at -1 shows that both outputs are written even for an empty list, which still
  // measures one line high.
  float w = -1, h = -1;
  MeasureBlock(lines, style, 20.0f, 20.0f, w, h);
  EXPECT_FLOAT_EQ(w, 0.0f);
  EXPECT_FLOAT_EQ(h, 20.0f);
  lines.push_back({30, 0, 3, 0, 0, 0});
  lines.push_back({45, 3, 4, 0, 0, 0});
  style.lineSpacing = 3.0f;
  MeasureBlock(lines, style, 20.0f, 20.0f, w, h);
  EXPECT_FLOAT_EQ(w, 45.0f);
  EXPECT_FLOAT_EQ(h, 43.0f);  // 2 x size + line spacing
  // With fitting off, the block takes the full maxWidth although its widest line is 45.
  style.fitWidthToText = 0;
  style.maxWidth = 100.0f;
  MeasureBlock(lines, style, 20.0f, 20.0f, w, h);
  EXPECT_FLOAT_EQ(w, 100.0f);
}

TEST(PlaceLine, AlignmentsAndJustify) {
  TextStyle style;
  // The line is 7 wide in a block of 10. Left alignment starts at the offset, 2; right alignment
  // at 10 - 7 = 3, without adding the offset.
  BMFontLine line{7, 0, 3, 0, 2, 1};
  style.align = 0;
  EXPECT_FLOAT_EQ(PlaceLine(line, style, 10).x, 2.0f);
  style.align = 1;
  EXPECT_FLOAT_EQ(PlaceLine(line, style, 10).x, 3.0f);
  style.align = 2;
  line.offset = 0;
  EXPECT_FLOAT_EQ(PlaceLine(line, style, 10).x, 2.0f);  // ceil(1.5)
  style.align = 3;
  BMFontLine letters{20, 0, 3, 0, 0, 1};
  // The 10 units left over are shared among the gaps: three letters have two gaps, 10 / 2 = 5. The
  // line with two spaces further down gets 10 / 2 = 5 for each space instead.
  BMFontLineStart s = PlaceLine(letters, style, 30);
  EXPECT_FLOAT_EQ(s.letterExtra, 5.0f);
  EXPECT_FLOAT_EQ(s.spaceExtra, 0.0f);
  style.justifyLetters = 0;
  EXPECT_FLOAT_EQ(PlaceLine(letters, style, 30).letterExtra, 0.0f);
  BMFontLine spaced{20, 0, 5, 2, 0, 1};
  EXPECT_FLOAT_EQ(PlaceLine(spaced, style, 30).spaceExtra, 5.0f);
  spaced.justify = 0;  // the last line of a paragraph is not spread
  EXPECT_FLOAT_EQ(PlaceLine(spaced, style, 30).spaceExtra, 0.0f);
}

}  // namespace
}  // namespace render
