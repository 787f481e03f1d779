/*
 * Turns a string into lines, page runs and start positions, working on glyph records and numbers
 * alone. SplitLines and CountPageRuns both look characters up through FindGlyph, and both skip a
 * character that has neither a glyph nor a fallback. MeasureBlock then sizes the finished lines,
 * and PlaceLine aligns one of them within a given block width. Nothing is kept between calls, and
 * the output lists are cleared first.
 */
#include "corvex/render/BMFontLayout.h"

#include <algorithm>
#include <cmath>

namespace render {

const BMFontGlyph* FindGlyph(const BMFontGlyphMap& glyphs, char16_t c, const BMFontGlyph* fallback) {
  auto it = glyphs.find(c);
  return it != glyphs.end() ? &it->second : fallback;
}

// Walks the text once, holding the open line's width in three parts: committed up to the last
// space run, spaceRun for that run, and word for what follows it. With advances of 10, spaces of
// 5, maxWidth 60 and no indent, spacing or kerning, "ab cd ef" reaches 70 at f. The line closes
// with width 45, count 5 and one space, and the next starts at index 6 with word already 20.
void SplitLines(const BMFontGlyphMap& glyphs, const char16_t* text, size_t length, const TextStyle& style,
                const BMFontGlyph* fallback, BMFontLines& lines) {
  lines.clear();
  const float indent = style.indent;
  uint32_t lineStart = 0, breakPoint = 0, wordStart = 0;
  float committed = indent, spaceRun = 0.0f, word = 0.0f;
  bool inSpaces = false, paragraphStart = true;
  uint32_t spaceCount = 0;

  auto emit = [&](float width, uint32_t first, uint32_t count, uint32_t spaces, float offset, bool justify) {
    lines.push_back(BMFontLine{width, first, count, spaces, offset, static_cast<uint8_t>(justify)});
  };

  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    const char16_t previous = i > 0 ? text[i - 1] : 0;
    if (c == style.breakChar) {
      // An explicit break closes the line unjustified, even an empty one, and spaces just before
      // it are not counted.
      const float offset = paragraphStart ? indent : 0.0f;
      if (inSpaces) emit(committed + word, lineStart, breakPoint - lineStart, 0, offset, false);
      else emit(committed + spaceRun + word, lineStart, i - lineStart, 0, offset, false);
      lineStart = breakPoint = wordStart = i + 1;
      committed = spaceRun = 0.0f;
      word = indent;
      spaceCount = 0;
      inSpaces = false;
      paragraphStart = true;
      continue;
    }
    const BMFontGlyph* glyph = FindGlyph(glyphs, c, fallback);
    if (!glyph) continue;
    if (IsSpaceChar(c)) {
      if (!inSpaces) {
        committed += spaceRun + word;
        word = spaceRun = 0.0f;
        breakPoint = i;
      }
      spaceRun += glyph->xAdvance + style.letterSpacing;
      ++spaceCount;
      inSpaces = true;
      continue;
    }
    if (inSpaces) {
      inSpaces = false;
      wordStart = i;
    }
    const float kern = previous != 0 ? glyph->KerningAfter(previous) : 0.0f;
    word += glyph->xAdvance + style.letterSpacing + kern;
    if (style.maxWidth > 0.0f && committed + spaceRun + word > style.maxWidth) {
      const float offset = paragraphStart ? indent : 0.0f;
      uint32_t newStart;
      if (breakPoint == lineStart && lineStart + 1 == i) {
        // One character before c: it alone forms the line; c starts the next with no width.
        emit(committed + word, lineStart, 1, 0, 0.0f, false);
        newStart = i;
        word = 0.0f;
      } else if (breakPoint == lineStart) {
        // No space on the line: the word is cut before c.
        emit(committed + word - (glyph->xAdvance + kern), lineStart, i - lineStart, 0, offset, true);
        newStart = i;
        // c now leads a line, so its kerning with the previous character is dropped.
        word = glyph->xAdvance + style.letterSpacing;
      } else {
        // Wrap at the last space run; the spaces belong to no line.
        // Characters without a glyph inside the last run widen it without being counted.
        const uint32_t lastRun = wordStart - breakPoint;
        emit(committed, lineStart, breakPoint - lineStart, spaceCount > lastRun ? spaceCount - lastRun : 0, offset,
             true);
        newStart = wordStart;
      }
      // word is not reset here, because its characters already belong to the new line.
      lineStart = breakPoint = wordStart = newStart;
      committed = spaceRun = 0.0f;
      spaceCount = 0;
      paragraphStart = false;
    }
  }
  // Text ending in a break adds no empty last line unless an indent gives it width.
  if (committed + word > 0.0f) {
    const float offset = paragraphStart ? indent : 0.0f;
    if (inSpaces) emit(committed + word, lineStart, breakPoint - lineStart, 0, offset, false);
    else emit(committed + spaceRun + word, lineStart, static_cast<uint32_t>(length) - lineStart, 0, offset, false);
  }
}

// Runs follow the text order and a page can recur: glyphs on pages 0, 0, 1, 0 give runs of 2, 1
// and 1.
void CountPageRuns(const BMFontGlyphMap& glyphs, const char16_t* text, size_t length, const TextStyle& style,
                   const BMFontGlyph* fallback, BMFontPageRuns& runs) {
  runs.clear();
  uint32_t page = 0, count = 0;
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c == style.breakChar || IsSpaceChar(c)) continue;
    const BMFontGlyph* glyph = FindGlyph(glyphs, c, fallback);
    if (!glyph) continue;
    if (glyph->page != page) {
      // count is 0 here when the first glyph is not on page 0, so no empty run is stored.
      if (count > 0) runs.push_back(BMFontPageRun{count, page});
      page = glyph->page;
      count = 0;
    }
    ++count;
  }
  if (count > 0) runs.push_back(BMFontPageRun{count, page});
}

void MeasureBlock(const BMFontLines& lines, const TextStyle& style, float size, float lineHeight, float& width,
                  float& height) {
  width = 0.0f;
  for (size_t i = 0; i < lines.size(); ++i) width = std::max(width, lines[i].width);
  if (!style.fitWidthToText && style.maxWidth > 0.0f) width = style.maxWidth;
  // The last line adds size, not a full line step: three lines with lineHeight 20, lineSpacing 2
  // and size 16 give 60.
  if (lines.size() <= 1) height = size;
  else height = (lineHeight + style.lineSpacing) * static_cast<float>(lines.size() - 1) + size;
}

BMFontLineStart PlaceLine(const BMFontLine& line, const TextStyle& style, float blockWidth) {
  BMFontLineStart s;
  switch (style.align) {
    case 1:
      s.x = blockWidth - line.width;
      break;
    case 2:
      s.x = std::ceil((blockWidth - line.width) * 0.5f) + line.offset;
      break;
    case 3:
      s.x = line.offset;
      // Lines closed by a break or by the end of the text have justify 0 and keep their natural
      // spacing.
      if (line.justify) {
        const float slack = blockWidth - line.width;
        if (line.spaces > 0) s.spaceExtra = slack / static_cast<float>(line.spaces);
        // Without spaces the slack goes between letters: 12 over 5 characters is 3 per gap. The
        // count test keeps the divisor above zero.
        if (style.justifyLetters && line.spaces == 0 && line.count > 1)
          s.letterExtra = slack / static_cast<float>(line.count - 1);
      }
      break;
    default:
      s.x = line.offset;
      break;
  }
  return s;
}

}  // namespace render
