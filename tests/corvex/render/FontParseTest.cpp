/*
 * Runs ParseBMFontXml on a small font description held in memory and checks the fields, the two
 * scales, the accepted variants and the rejected inputs. A fake loader stands in for the page
 * images, so the parser can fill its page list without a file or a device. The variants and error
 * cases are made from the one good document by replacing a piece of text, so its exact spelling,
 * spacing and attribute order are part of those tests: reformatting it can stop a search string
 * from matching.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/render/BMFontParser.h"

namespace render {
namespace {

// The second character id is 65536 + 98, which comes down to 'b' in 16 bits. The kerning pair
// needs that: its second character, 98, is found just because of this reduction.
const std::string kFont = R"(<?xml version="1.0"?>
<font>
  <info face="Test Sans" size="20" bold="0" italic="1" charset="" unicode="1" stretchH="100"
        smooth="1" aa="1" padding="1,2,3,4" spacing="1,1" outline="0"/>
  <common lineHeight="24" base="16" scaleW="128" scaleH="64" pages="2" packed="0"
          alphaChnl="0" redChnl="4" greenChnl="4" blueChnl="4"/>
  <pages>
    <page id="0" file="test_0.png"/>
    <page id="1" file="test_1.png"/>
  </pages>
  <chars count="2">
    <char id="97" x="1" y="2" width="8" height="12" xoffset="1" yoffset="3" xadvance="10" page="0" chnl="15"/>
    <char id="65634" x="10" y="0" width="9" height="14" xoffset="0" yoffset="2" xadvance="11" page="1" chnl="15"/>
  </chars>
  <kernings count="1">
    <kerning first="97" second="98" amount="-2"/>
  </kernings>
</font>)";

// Hands out distinct fake page pointers and remembers the names asked for.
struct FakePages {
  std::vector<std::string> names;
  // The addresses serve as page pointers that differ from one another; they are compared and
  // tested for null but not dereferenced. There is room for 16 pages.
  char storage[16] = {};
  // With the defaults the failure index of 99 is not reached, so each page succeeds. The returned
  // function keeps a pointer to this object, which must outlive it.
  BMFontPageLoader Loader(CXResultEnum fail_at = CX_OK, size_t fail_index = 99) {
    return [this, fail_at, fail_index](const std::string& file, Image*& out) {
      // The number of names is also the index of the next page. A failing call leaves before it
      // sets the pointer or records the name, so names counts the successful loads alone.
      if (names.size() == fail_index) return fail_at;
      out = reinterpret_cast<Image*>(&storage[names.size()]);
      names.push_back(file);
      return CX_OK;
    };
  }
};

// Changes the first match only, and reports a missing one: otherwise a case whose search text no
// longer occurs would parse the unchanged document and test nothing.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(FontParse, ReadsEveryField) {
  FakePages pages;
  BMFontInfo info;
  ASSERT_EQ(ParseBMFontXml(kFont.data(), kFont.size(), 1.0f, 1.0f, info, pages.Loader()), CX_OK);
  EXPECT_EQ(info.face, "Test Sans");
  EXPECT_EQ(info.bold, 0);
  EXPECT_EQ(info.italic, 1);
  EXPECT_FLOAT_EQ(info.size, 20.0f);
  EXPECT_FLOAT_EQ(info.base, 16.0f);
  EXPECT_FLOAT_EQ(info.lineHeight, 24.0f);
  EXPECT_EQ(info.padding[3], 4);
  EXPECT_FLOAT_EQ(info.spacing[1], 1.0f);
  EXPECT_EQ(pages.names, (std::vector<std::string>{"test_0.png", "test_1.png"}));
  ASSERT_EQ(info.pages.size(), 2u);
  // Two different pointers show that each page id filled its own slot.
  EXPECT_NE(info.pages[0], info.pages[1]);
  ASSERT_EQ(info.glyphs.size(), 2u);
  const BMFontGlyph& a = info.glyphs.at(u'a');
  EXPECT_FLOAT_EQ(a.width, 8.0f);
  EXPECT_FLOAT_EQ(a.xAdvance, 10.0f);
  EXPECT_EQ(a.channel, 15u);
  const BMFontGlyph& b = info.glyphs.at(u'b');  // 65634 keeps its low 16 bits
  EXPECT_EQ(b.page, 1u);
  // Kerning is stored with the second character of the pair and looked up by the one before it.
  EXPECT_FLOAT_EQ(b.KerningAfter(u'a'), -2.0f);
}

TEST(FontParse, Scales) {
  FakePages pages;
  BMFontInfo info;
  // The first scale, 2, is the application's and the second, 3, applies to the position and size
  // in the page: x is 1 x 2 x 3 = 6 and height 12 x 2 x 3 = 72, while the advance is 10 x 2 = 20
  // and the kerning -2 x 2 = -4.
  ASSERT_EQ(ParseBMFontXml(kFont.data(), kFont.size(), 2.0f, 3.0f, info, pages.Loader()), CX_OK);
  EXPECT_FLOAT_EQ(info.size, 40.0f);
  EXPECT_FLOAT_EQ(info.base, 32.0f);
  const BMFontGlyph& a = info.glyphs.at(u'a');
  EXPECT_FLOAT_EQ(a.x, 6.0f);  // times both scales
  EXPECT_FLOAT_EQ(a.height, 72.0f);
  EXPECT_FLOAT_EQ(a.yOffset, 6.0f);  // times the application scale only
  EXPECT_FLOAT_EQ(a.xAdvance, 20.0f);
  EXPECT_FLOAT_EQ(info.glyphs.at(u'b').KerningAfter(u'a'), -4.0f);
}

TEST(FontParse, AlternativeSpellingsAndOptionalParts) {
  FakePages pages;
  BMFontInfo info;
  // The parser also takes this misspelt attribute name and stores its value as the charset.
  std::string text = Replace(kFont, "charset=\"\"", "chasrset=\"ANSI\"");
  EXPECT_EQ(ParseBMFontXml(text.data(), text.size(), 1, 1, info, pages.Loader()), CX_OK);
  EXPECT_EQ(info.charset, "ANSI");
  // Both tags are renamed so that the text stays well-formed XML and just the kerning list is
  // absent.
  text = Replace(kFont, "<kernings count=\"1\">", "<unused>");
  text = Replace(text, "</kernings>", "</unused>");
  BMFontInfo second;
  EXPECT_EQ(ParseBMFontXml(text.data(), text.size(), 1, 1, second, pages.Loader()), CX_OK);
  text = Replace(kFont, "unicode=\"1\"", "unicode=\"true\"");
  BMFontInfo third;
  EXPECT_EQ(ParseBMFontXml(text.data(), text.size(), 1, 1, third, pages.Loader()), CX_OK);
}

TEST(FontParse, Errors) {
  struct Case {
    const char* what;
    std::string from, to;
  };
  // Each row breaks one thing in an otherwise good document, so a failure points at the check for
  // that thing. The search text may carry a neighbouring attribute to pick the right match:
  // page="1" chnl finds the second character's page.
  const Case cases[] = {
      {"not xml", "<font>", "<font"},
      {"no font element", "<font>", "<fnt>"},
      {"no info", "<info ", "<inf "},
      {"no face", "face=", "fac="},
      {"size not a number", "size=\"20\"", "size=\"big\""},
      {"bad bool", "bold=\"0\"", "bold=\"maybe\""},
      {"no charset at all", "charset=\"\"", ""},
      {"not unicode", "unicode=\"1\"", "unicode=\"0\""},
      {"short padding", "padding=\"1,2,3,4\"", "padding=\"1,2,3\""},
      {"long spacing", "spacing=\"1,1\"", "spacing=\"1,1,1\""},
      {"no common", "<common ", "<commn "},
      {"packed", "packed=\"0\"", "packed=\"1\""},
      {"alpha channel", "alphaChnl=\"0\"", "alphaChnl=\"1\""},
      {"colour channel", "greenChnl=\"4\"", "greenChnl=\"0\""},
      {"no pages element", "<pages>", "<pagez>"},
      {"more pages than page elements", "pages=\"2\"", "pages=\"3\""},
      {"huge page count", "pages=\"2\"", "pages=\"4000000000\""},
      {"page id beyond the count", "id=\"1\" file", "id=\"2\" file"},
      {"repeated page id", "id=\"1\" file", "id=\"0\" file"},
      {"page without file", "file=\"test_1.png\"", ""},
      {"no chars", "<chars ", "<chrs "},
      {"char without xadvance", "xadvance=\"10\"", ""},
      {"char on a page beyond the count", "page=\"1\" chnl", "page=\"2\" chnl"},
      {"kerning without amount", "amount=\"-2\"", ""},
      {"kerning of a missing glyph", "second=\"98\"", "second=\"99\""},
  };
  for (const Case& c : cases) {
    FakePages pages;
    BMFontInfo info;
    std::string text = Replace(kFont, c.from, c.to);
    EXPECT_NE(ParseBMFontXml(text.data(), text.size(), 1, 1, info, pages.Loader()), CX_OK) << c.what;
    // Whatever was loaded stays in the page list for the caller to release.
    size_t held = 0;
    for (Image* p : info.pages) held += p != nullptr;
    // Holds for failures before, during and after page loading: slots not yet loaded are null, and
    // the loaded ones equal the names recorded.
    EXPECT_EQ(held, pages.names.size()) << c.what;
  }
  FakePages pages;
  BMFontInfo info;
  // Index 1 makes the second page fail after the first has been loaded.
  EXPECT_EQ(ParseBMFontXml(kFont.data(), kFont.size(), 1, 1, info, pages.Loader(ToResult(7), 1)),
            ToResult(7));  // a failing page image returns its own error
  EXPECT_EQ(ParseBMFontXml(nullptr, 0, 1, 1, info, pages.Loader()), CX_FAIL);
}

}  // namespace
}  // namespace render
