/*
 * Reads a font description with tinyxml2 and fills a BMFontInfo. ParseBMFontXml builds the
 * document, and Parse takes its sections in order: info, common, pages, chars, kernings. The order
 * matters, because glyphs are checked against the page count and kernings need their glyphs to be
 * present. The small getters return false for an absent or unreadable attribute, and Parse stops
 * at the first required one that fails. Images are loaded before the glyphs are read, so a later
 * error still leaves them in out for the caller to release.
 */
#include "corvex/render/BMFontParser.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <tinyxml2.h>

namespace render {
namespace {

using tinyxml2::XMLElement;

// A missing attribute leaves out untouched, which lets Parse try a second spelling.
bool GetString(const XMLElement* el, const char* name, std::string& out) {
  const char* v = el->Attribute(name);
  if (!v) return false;
  out = v;
  return true;
}

bool GetBool(const XMLElement* el, const char* name, uint8_t& out) {
  bool v = false;
  if (el->QueryBoolAttribute(name, &v) != tinyxml2::XML_SUCCESS) return false;
  out = v ? 1 : 0;
  return true;
}

bool GetFloat(const XMLElement* el, const char* name, float& out) {
  return el->QueryFloatAttribute(name, &out) == tinyxml2::XML_SUCCESS;
}

bool GetUnsigned(const XMLElement* el, const char* name, uint32_t& out) {
  unsigned v = 0;
  if (el->QueryUnsignedAttribute(name, &v) != tinyxml2::XML_SUCCESS) return false;
  out = v;
  return true;
}

// Exactly n comma-separated numbers.
template <typename T>
bool GetList(const XMLElement* el, const char* name, size_t n, T* out) {
  const char* p = el->Attribute(name);
  if (!p) return false;
  for (size_t i = 0; i < n; ++i) {
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so it is reset before each
    // number.
    errno = 0;
    double v;
    if constexpr (std::is_integral_v<T>) {
      long l = std::strtol(p, &end, 10);
      // Where long has 32 bits errno catches the overflow; where it has 64 bits the two bounds do.
      if (errno == ERANGE || l < INT32_MIN || l > INT32_MAX) return false;
      v = static_cast<double>(l);
    } else {
      v = std::strtod(p, &end);
    }
    if (end == p) return false;
    out[i] = static_cast<T>(v);
    p = end;
    while (*p == ' ') ++p;
    if (i + 1 < n) {
      if (*p != ',') return false;
      ++p;
    }
  }
  // Anything left after the last number fails, so "1,2,3" does not pass for a list of 2.
  return *p == '\0';
}

CXResultEnum Parse(const tinyxml2::XMLDocument& doc, float sApp, float sFont, BMFontInfo& out,
                   const BMFontPageLoader& loadPage) {
  const XMLElement* font = doc.FirstChildElement("font");
  if (!font) return CX_FAIL;
  const XMLElement* info = font->FirstChildElement("info");
  if (!info) return CX_FAIL;
  uint8_t unicode = 0;
  if (!GetString(info, "face", out.face) || !GetFloat(info, "size", out.size)) return CX_FAIL;
  out.size *= sApp;
  if (!GetBool(info, "bold", out.bold) || !GetBool(info, "italic", out.italic)) return CX_FAIL;
  // Some writers misspell the charset attribute; either spelling is accepted.
  if (!GetString(info, "charset", out.charset) && !GetString(info, "chasrset", out.charset)) return CX_FAIL;
  // A font not marked unicode is refused, since the char ids below become char16_t keys.
  if (!GetBool(info, "unicode", unicode) || !unicode) return CX_FAIL;
  if (!GetFloat(info, "stretchH", out.stretch) || !GetBool(info, "smooth", out.smooth) ||
      !GetUnsigned(info, "aa", out.antialiasing) || !GetList(info, "padding", 4, out.padding) ||
      !GetList(info, "spacing", 2, out.spacing) || !GetUnsigned(info, "outline", out.outline))
    return CX_FAIL;

  const XMLElement* common = font->FirstChildElement("common");
  if (!common) return CX_FAIL;
  uint32_t pageCount = 0, packed = 0, alpha = 0, red = 0, green = 0, blue = 0;
  if (!GetFloat(common, "lineHeight", out.lineHeight)) return CX_FAIL;
  out.lineHeight *= sApp;
  if (!GetFloat(common, "base", out.base)) return CX_FAIL;
  out.base *= sApp;
  if (!GetFloat(common, "scaleW", out.scaleWidth) || !GetFloat(common, "scaleH", out.scaleHeight) ||
      !GetUnsigned(common, "pages", pageCount))
    return CX_FAIL;
  const XMLElement* pages = font->FirstChildElement("pages");
  // The page list is sized from the file's count; a count above the page elements present
  // can never be filled, so it fails before anything is allocated.
  size_t pageElements = 0;
  if (pages)
    for (const XMLElement* p = pages->FirstChildElement("page"); p; p = p->NextSiblingElement("page")) ++pageElements;
  if (pageCount > pageElements) return CX_FAIL;
  // Null marks a page not loaded yet; the duplicate check and the final sweep both rely on it.
  out.pages.assign(pageCount, nullptr);
  if (!GetUnsigned(common, "packed", packed) || !GetUnsigned(common, "alphaChnl", alpha) ||
      !GetUnsigned(common, "redChnl", red) || !GetUnsigned(common, "greenChnl", green) ||
      !GetUnsigned(common, "blueChnl", blue))
    return CX_FAIL;
  // Just this one channel setup is accepted; any other fails the parse before an image is loaded.
  if (packed != 0 || alpha != 0 || red != 4 || green != 4 || blue != 4) return CX_FAIL;

  if (!pages) return CX_FAIL;
  for (const XMLElement* p = pages->FirstChildElement("page"); p; p = p->NextSiblingElement("page")) {
    uint32_t id = 0;
    std::string file;
    if (!GetUnsigned(p, "id", id) || id >= pageCount || !GetString(p, "file", file)) return CX_FAIL;
    // A repeated id would orphan the first image; ids must be unique.
    if (out.pages[id]) return CX_FAIL;
    Image* image = nullptr;
    CXResultEnum r = loadPage(file, image);
    // The loader's own result code is passed on in place of CX_FAIL.
    if (r != CX_OK) return r;
    out.pages[id] = image;
  }
  // Every page id must have its image: a glyph on an empty page could not be drawn.
  for (uint32_t i = 0; i < pageCount; ++i)
    if (!out.pages[i]) return CX_FAIL;

  const XMLElement* chars = font->FirstChildElement("chars");
  if (!chars) return CX_FAIL;
  for (const XMLElement* c = chars->FirstChildElement("char"); c; c = c->NextSiblingElement("char")) {
    uint32_t id = 0;
    if (!GetUnsigned(c, "id", id)) return CX_FAIL;
    // operator[] creates the glyph or returns the one already read, so a repeated id overwrites
    // the earlier fields.
    BMFontGlyph& g = out.glyphs[static_cast<char16_t>(id & 0xFFFFu)];
    if (!GetFloat(c, "x", g.x)) return CX_FAIL;
    // The rectangle lies in the page image, so it takes both scales; offsets and advance move the
    // pen and take sApp alone. With sFont 2 and sApp 1.5, x = 30 becomes 90 while xoffset = 4
    // becomes 6.
    g.x *= sFont * sApp;
    if (!GetFloat(c, "y", g.y)) return CX_FAIL;
    g.y *= sFont * sApp;
    if (!GetFloat(c, "width", g.width)) return CX_FAIL;
    g.width *= sFont * sApp;
    if (!GetFloat(c, "height", g.height)) return CX_FAIL;
    g.height *= sFont * sApp;
    if (!GetFloat(c, "xoffset", g.xOffset)) return CX_FAIL;
    g.xOffset *= sApp;
    if (!GetFloat(c, "yoffset", g.yOffset)) return CX_FAIL;
    g.yOffset *= sApp;
    if (!GetFloat(c, "xadvance", g.xAdvance)) return CX_FAIL;
    g.xAdvance *= sApp;
    if (!GetUnsigned(c, "page", g.page) || !GetUnsigned(c, "chnl", g.channel)) return CX_FAIL;
    if (g.page >= pageCount) return CX_FAIL;  // drawing would index past the pages
  }

  const XMLElement* kernings = font->FirstChildElement("kernings");
  // Kerning is optional: a font without this section is already complete.
  if (!kernings) return CX_OK;
  for (const XMLElement* k = kernings->FirstChildElement("kerning"); k; k = k->NextSiblingElement("kerning")) {
    uint32_t first = 0, second = 0;
    float amount = 0.0f;
    if (!GetUnsigned(k, "first", first) || !GetUnsigned(k, "second", second) || !GetFloat(k, "amount", amount))
      return CX_FAIL;
    // The pair is stored in the second glyph under the first character, as KerningAfter looks it
    // up. First 65, second 86, amount -2 and sApp 1.5 put -3 under key 65 of glyph 86. A pair
    // whose second glyph is absent fails the parse.
    auto it = out.glyphs.find(static_cast<char16_t>(second & 0xFFFFu));
    if (it == out.glyphs.end()) return CX_FAIL;
    it->second.kerning[static_cast<char16_t>(first & 0xFFFFu)] = amount * sApp;
  }
  return CX_OK;
}

}  // namespace

CXResultEnum ParseBMFontXml(const char* text, size_t size, float appScale, float fontScale, BMFontInfo& out,
                            const BMFontPageLoader& loadPage) {
  if (!text || size == 0) return CX_FAIL;
  // doc owns the attribute strings and is gone on return, so GetString copies the ones that out
  // keeps.
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS) return CX_FAIL;
  return Parse(doc, appScale, fontScale, out, loadPage);
}

}  // namespace render
