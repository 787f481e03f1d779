// Bitmap fonts: glyphs rendered with FreeType, packed in rows onto page pictures (white,
// coverage in alpha) and described in the XML ".fnt" form.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <set>

#include "Art.h"
#include "Generator.h"

namespace gen {

namespace {

// Turns each line of the font description into a set of page pictures and one .fnt file that says
// where every glyph lies on them. The character set is built once and shared by all fonts; then
// each font is measured, its glyphs are packed, its pages are cropped, and the results are
// written. Glyph records carry positions from packing to the XML, and the page index in a record
// is also the page id and the number in the picture's file name. Cropping comes before the XML
// because the header needs the final page height.
constexpr int kPage = 512;
// Empty pixels kept between glyphs and at the page's edges, so that smoothed sampling of one glyph
// does not pick up its neighbour.
constexpr int kPad = 2;

// All measures are whole pixels: x, y, w and h are the rectangle on the page, xoffset and yoffset
// place it from the pen and the line's top, and xadvance moves the pen on.
struct Glyph {
  char32_t id;
  int x = 0, y = 0, w = 0, h = 0, xoffset = 0, yoffset = 0, xadvance = 0, page = 0;
};

}  // namespace

void WriteFonts(const fs::path& description, const fs::path& fontDir, const std::set<char32_t>& extra,
                const fs::path& root) {
  // The set drops duplicates between the extra characters and the fixed ranges, and its ascending
  // order fixes the packing order.
  std::set<char32_t> chars(extra.begin(), extra.end());
  for (char32_t c = 0x20; c <= 0x7E; ++c) chars.insert(c);
  chars.insert(0xA0);
  for (char32_t c = 0x400; c <= 0x45F; ++c) chars.insert(c);
  // Line breaks and tabs may come in with the extra characters, but they are not to be drawn.
  chars.erase(U'\n');
  chars.erase(U'\t');

  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) Fail(description, 0, "FreeType does not start");
  for (const Line& line : ReadDescription(description)) {
    // name size face-file [colour]
    if (line.words.size() < 3 || line.words.size() > 4)
      Fail(description, line.number, "expected: name pixel-size font-file [colour]");
    const std::string& name = line.words[0];
    const int size = ParseInt(description, line.number, line.words[1]);
    const fs::path faceFile = fontDir / line.words[2];
    const uint32_t colour = line.words.size() == 4 ? ParseColour(description, line.number, line.words[3]) : 0xFFFFFFFFu;
    FT_Face face;
    if (FT_New_Face(library, faceFile.c_str(), 0, &face) != 0)
      Fail(description, line.number, "cannot open " + faceFile.string());
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // FreeType gives these metrics in 1/64 px, so 1216 becomes 19.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);

    std::vector<Glyph> glyphs;
    std::vector<cairo_surface_t*> pages;
    std::vector<cairo_t*> painters;
    int penX = kPad, penY = kPad, rowHeight = 0;
    // Opens a page and puts the pen back at its top left. It must run once before the loop, which
    // draws on the last page.
    auto newPage = [&] {
      pages.push_back(NewSurface(kPage, kPage));
      painters.push_back(cairo_create(pages.back()));
      penX = kPad;
      penY = kPad;
      rowHeight = 0;
    };
    newPage();
    for (char32_t c : chars) {
      const FT_UInt index = FT_Get_Char_Index(face, c);
      // Index 0 means that the face lacks the character; it is then left out of the font, except
      // for the two spaces.
      if (index == 0 && c != 0x20 && c != 0xA0) continue;
      if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
      // The slot is reused by the next load, so its metrics and pixels must be taken within this
      // pass.
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      Glyph g;
      g.id = c;
      g.w = static_cast<int>(bm.width);
      g.h = static_cast<int>(bm.rows);
      g.xoffset = slot->bitmap_left;
      // Turns a height above the baseline into a distance below the line's top: ascender 19 and
      // bitmap_top 14 give 5. A glyph rising above the ascender gets a negative value.
      g.yoffset = ascender - slot->bitmap_top;
      g.xadvance = static_cast<int>(slot->advance.x >> 6);
      // At penX 500 a glyph 10 wide just fits (500 + 10 + 2 = 512), while one 11 wide starts a new
      // row. The page check must follow, since the new row lies lower.
      if (penX + g.w + kPad > kPage) {
        penX = kPad;
        penY += rowHeight + kPad;
        rowHeight = 0;
      }
      if (penY + g.h + kPad > kPage) newPage();
      g.x = penX;
      g.y = penY;
      g.page = static_cast<int>(pages.size()) - 1;
      // A blank glyph such as a space has no pixels to copy but still gets a record, for its
      // advance.
      if (g.w > 0 && g.h > 0) {
        cairo_surface_t* s = pages.back();
        // Pixels are written behind cairo's back, so the flush must come before and the mark_dirty
        // after.
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int yy = 0; yy < g.h; ++yy)
          for (int xx = 0; xx < g.w; ++xx) {
            // Coverage becomes the alpha; the colour's own alpha is not used. Colour FF8000 at
            // coverage 128 gives 80804000.
            const uint32_t a = bm.buffer[yy * bm.pitch + xx];
            // Premultiplied, as cairo keeps it.
            const uint32_t r = ((colour >> 16) & 0xFF) * a / 255, gg = ((colour >> 8) & 0xFF) * a / 255,
                           b = (colour & 0xFF) * a / 255;
            const uint32_t p = (a << 24) | (r << 16) | (gg << 8) | b;
            std::memcpy(data + (g.y + yy) * stride + 4 * (g.x + xx), &p, 4);
          }
        cairo_surface_mark_dirty(s);
      }
      penX += g.w + kPad;
      rowHeight = std::max(rowHeight, g.h);
      glyphs.push_back(g);
    }

    // Each page keeps only the rows it fills: the pages stay in memory for the whole run.
    std::vector<int> used(pages.size(), 0);
    for (const Glyph& g : glyphs)
      used[static_cast<size_t>(g.page)] = std::max(used[static_cast<size_t>(g.page)], g.y + g.h + kPad);
    int scaleH = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      // Rounds up to a multiple of 4, so 117 used rows become 120, never more than the page's
      // height.
      const int h = std::min(kPage, (used[i] + 3) / 4 * 4);
      cairo_destroy(painters[i]);
      cairo_surface_t* cropped = NewSurface(kPage, h);
      cairo_t* cr = cairo_create(cropped);
      cairo_set_source_surface(cr, pages[i], 0, 0);
      // SOURCE copies the pixels as they are, alpha included, instead of blending them.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(pages[i]);
      pages[i] = cropped;
      // One height stands for all pages, the tallest: 512 for pages of 512 and 120 rows.
      scaleH = std::max(scaleH, h);
    }

    std::string xml = "<?xml version=\"1.0\"?>\n<font>\n";
    xml += "  <info face=\"" + std::string(face->family_name ? face->family_name : "Sans") + "\" size=\"" +
           std::to_string(size) +
           "\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\" "
           "padding=\"0,0,0,0\" spacing=\"1,1\" outline=\"0\"/>\n";
    xml += "  <common lineHeight=\"" + std::to_string(lineHeight) + "\" base=\"" + std::to_string(ascender) +
           "\" scaleW=\"" + std::to_string(kPage) + "\" scaleH=\"" + std::to_string(scaleH) + "\" pages=\"" +
           std::to_string(pages.size()) +
           "\" packed=\"0\" alphaChnl=\"0\" redChnl=\"4\" greenChnl=\"4\" blueChnl=\"4\"/>\n  <pages>\n";
    for (size_t i = 0; i < pages.size(); ++i) {
      const std::string file = name + "_" + std::to_string(i) + ".png";
      xml += "    <page id=\"" + std::to_string(i) + "\" file=\"" + file + "\"/>\n";
      WriteFile(root / "brim/data/fonts" / file, PngBytes(pages[i]));
      cairo_surface_destroy(pages[i]);
    }
    xml += "  </pages>\n  <chars count=\"" + std::to_string(glyphs.size()) + "\">\n";
    for (const Glyph& g : glyphs) {
      // The id is the character code in decimal, so 0x41 is written as 65.
      xml += "    <char id=\"" + std::to_string(static_cast<uint32_t>(g.id)) + "\" x=\"" + std::to_string(g.x) +
             "\" y=\"" + std::to_string(g.y) + "\" width=\"" + std::to_string(g.w) + "\" height=\"" +
             std::to_string(g.h) + "\" xoffset=\"" + std::to_string(g.xoffset) + "\" yoffset=\"" +
             std::to_string(g.yoffset) + "\" xadvance=\"" + std::to_string(g.xadvance) + "\" page=\"" +
             std::to_string(g.page) + "\" chnl=\"15\"/>\n";
    }
    xml += "  </chars>\n</font>\n";
    WriteFile(root / "brim/data/fonts" / (name + ".fnt"), xml);
    // The face must stay open until here because the XML reads its family name, and it is closed
    // before the library that owns it.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

}  // namespace gen
