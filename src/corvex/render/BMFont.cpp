/*
 * Loads a bitmap font from a .fnt XML description with its page images, then measures text and
 * draws it as textured quads. Loading runs from DoLoad through ParseXml to ParseText, which fills
 * mInfo with glyphs and pages and keeps no pages if anything fails. DrawText first counts runs of
 * glyphs that share a page and splits the text into lines, then walks the same characters again to
 * write quads into space reserved for each run. FlushRun submits a run before the next reservation
 * is made. Glyphs can outlive their pages, so measuring still works after UnloadPages while
 * drawing fails.
 */
#include "corvex/render/BMFont.h"

#include <cmath>
#include <memory>

#include "corvex/files/FileManager.h"
#include "corvex/files/Stream.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Render.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/ResourceManager.h"

namespace render {

// Shared by all fonts and read both while parsing and while drawing, so changing it after a font
// is loaded makes the two uses differ.
float BMFont::sAppScale = 1.0f;

BMFont::~BMFont() { UnloadPages(); }

CXResultEnum BMFont::Release() {
  // A font may be released after the manager has shut down; there is then nobody to hand it to,
  // and the call succeeds without doing anything.
  if (!resource::ResourceManager::IsAlive()) return CX_OK;
  return resource::ResourceManager::Instance()->Release<BMFont>(this);
}

CXResultEnum BMFont::DoLoad() {
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(GetName() + u".fnt"));
  if (!info) return CX_FAIL;
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) return CX_FAIL;
  return ParseXml(stream.get(), GetName());
}

CXResultEnum BMFont::UnloadPages() {
  for (Image* page : mInfo.pages) {
    // The page list may hold empty slots. For the others the image gives up its resource first and
    // is then deleted, as the font owns the object.
    if (!page) continue;
    page->Release();
    delete page;
  }
  mInfo.pages.clear();
  return CX_OK;
}

CXResultEnum BMFont::ParseXml(base::Stream* stream, const std::u16string& fontName) {
  if (!stream) return CX_FAIL;
  uint32_t size = 0;
  if (!base::GetReadableSize(stream, &size)) return CX_FAIL;
  // The extra zero byte ends the text for a parser that looks for a terminator; the size passed on
  // does not include it.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  if (stream->Read(buffer.data(), size) != size) return CX_FAIL;
  return ParseText(buffer.data(), size, fontName);
}

CXResultEnum BMFont::ParseText(const char* text, size_t size, const std::u16string& fontName) {
  // Kept with the font because DrawText divides glyph sizes by the same scale. The old pages are
  // unloaded next, so a font can be parsed again without leaking them.
  mFontScale = file::FileManager::Instance()->GetFontScale();
  UnloadPages();
  const std::u16string folder = base::GetFolder(fontName);
  Render* render = mRenderer;
  CXResultEnum r = ParseBMFontXml(text, size, sAppScale, mFontScale, mInfo,
                                  [&](const std::string& file, Image*& out) -> CXResultEnum {
                                    // Page file names are relative to the font's folder. A font
                                    // without a renderer cannot load pages, so one that names any
                                    // fails here.
                                    if (!render) return CX_FAIL;
                                    return render->LoadImage(folder + base::ToWideString(file), nullptr, &out, nullptr);
                                  });
  mSize = mInfo.size;
  mBaseLine = mInfo.base;
  // A failed load stays unloaded: nothing else would release the pages read so far.
  if (r != CX_OK) UnloadPages();
  return r;
}

CXResultEnum BMFont::FlushRun(DrawTextParam* param, const Reservation2D& r, uint32_t glyphs, Image* page) {
  if (glyphs == 0) return CX_OK;
  const VertexFormat& format = GetVertexFormatOf<SVertex2D>();
  CXResultEnum res;
  // Placement comes before the half-pixel shift, so the shift applies to the final positions.
  // Without a param the vertices stay where DrawText put them.
  if (param && (res = param->PlaceVertices(r.vertices, format, 4 * glyphs)) != CX_OK) return res;
  if ((res = ShiftHalfPixel(r.vertices, format, 4 * glyphs)) != CX_OK) return res;
  ShaderTextured* shader = mGraphics->GetTexturedShader();
  if ((res = shader->SetTexture(page)) != CX_OK) return res;
  return DrawReserved(r, 4 * glyphs, 6 * glyphs);
}

CXResultEnum BMFont::DrawText(Graphics* graphics, DrawTextParam* param, const std::u16string& text,
                              const TextStyle& style, float* width, float* height) {
  // Without graphics the call only measures; with nothing to measure either, there is no work.
  if (!graphics && !width && !height) return CX_OK;
  if (graphics) SetGraphics(graphics);
  const BMFontGlyph* fallback = nullptr;
  if (style.fallbackChar != 0) {
    auto it = mInfo.glyphs.find(style.fallbackChar);
    if (it != mInfo.glyphs.end()) fallback = &it->second;
  }
  BMFontPageRuns runs;
  BMFontLines lines;
  // Counting first gives each reservation its exact size. Three glyphs on one page followed by two
  // on another make two runs, of 12 vertices with 18 indices and 8 with 12.
  CountPageRuns(mInfo.glyphs, text.data(), text.size(), style, fallback, runs);
  SplitLines(mInfo.glyphs, text.data(), text.size(), style, fallback, lines);
  float W = 0.0f, H = 0.0f;
  MeasureBlock(lines, style, GetSize(), GetLineHeight(), W, H);
  if (width) *width = W;
  if (height) *height = H;
  if (param) {
    // The placement of the glyphs needs the block size before any vertex is written.
    param->width = W;
    param->height = H;
  }
  if (!graphics || lines.empty()) return CX_OK;

  ShaderTextured* shader = graphics->GetTexturedShader();
  if (!shader) return CX_FAIL;
  SetShader(shader->GetImpl());
  CXResultEnum res = SetProjection(shader);
  if (res != CX_OK) return res;
  const uint32_t diffuse = graphics->GetPackedColor();
  const uint32_t specular = graphics->GetPackedTint();

  size_t runIndex = 0;
  uint32_t runLeft = 0, written = 0;
  bool haveRun = false;
  Reservation2D reservation;
  Image* page = nullptr;
  float pageWidth = 1.0f, pageHeight = 1.0f;
  float y = 0.0f;
  for (size_t li = 0; li < lines.size(); ++li) {
    const BMFontLine& line = lines[li];
    const BMFontLineStart start = PlaceLine(line, style, W);
    float x = start.x;
    const size_t end = std::min<size_t>(static_cast<size_t>(line.first) + line.count, text.size());
    for (size_t k = line.first; k < end; ++k) {
      const char16_t c = text[k];
      const BMFontGlyph* g = FindGlyph(mInfo.glyphs, c, fallback);
      // A character with neither a glyph nor a fallback takes no space at all.
      if (!g) continue;
      // Spaces move the pen but produce no quad, so they must not use up the run. They get the
      // line's spaceExtra, where drawn glyphs get letterExtra.
      if (IsSpaceChar(c)) {
        x += g->xAdvance + style.letterSpacing + start.spaceExtra;
        continue;
      }
      if (runLeft == 0) {
        // The previous run is drawn before page and reservation are overwritten, since both
        // describe the run being flushed.
        if (haveRun && (res = FlushRun(param, reservation, written, page)) != CX_OK) return res;
        if (runIndex >= runs.size()) return CX_OK;  // nothing more was counted to draw
        const BMFontPageRun& run = runs[runIndex++];
        // Pages may have been unloaded while the glyphs stayed.
        if (run.page >= mInfo.pages.size() || !mInfo.pages[run.page]) return CX_FAIL;
        if ((res = Reserve2D(4 * run.glyphs, 6 * run.glyphs, reservation)) != CX_OK) return res;
        page = mInfo.pages[run.page];
        pageWidth = static_cast<float>(page->GetWidth()) * sAppScale;
        pageHeight = static_cast<float>(page->GetHeight()) * sAppScale;
        runLeft = run.glyphs;
        written = 0;
        haveRun = true;
      }
      const float p0x = x + g->xOffset, p0y = y + g->yOffset;
      // Only the size on screen is divided by the font scale; the texture rectangle keeps the full
      // size. A glyph 32 wide at scale 2 covers 16 units but still samples all 32.
      const float p1x = p0x + g->width / mFontScale, p1y = p0y + g->height / mFontScale;
      const float u0 = pageWidth != 0.0f ? g->x / pageWidth : 0.0f;
      const float v0 = pageHeight != 0.0f ? g->y / pageHeight : 0.0f;
      const float u1 = pageWidth != 0.0f ? (g->x + g->width) / pageWidth : 0.0f;
      const float v1 = pageHeight != 0.0f ? (g->y + g->height) / pageHeight : 0.0f;
      SVertex2D* v = reservation.vertices + 4 * written;
      BuildQuad(v, reservation.indices + 6 * written, reservation.firstVertex + 4 * written, p0x, p0y, p1x, p1y, u0, v0,
                u1, v1);
      for (int i = 0; i < 4; ++i) {
        v[i].diffuse = diffuse;
        v[i].specular = specular;
      }
      ++written;
      --runLeft;
      x += g->xAdvance + style.letterSpacing + start.letterExtra;
    }
    y += GetLineHeight() + style.lineSpacing;
  }
  // The loop flushes a run only when another begins, so the last one is still waiting here.
  if (haveRun) return FlushRun(param, reservation, written, page);
  return CX_OK;
}

}  // namespace render
