#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corvex/render/BMFontLayout.h"
#include "corvex/render/BMFontParser.h"
#include "corvex/render/Font.h"
#include "corvex/render/GraphicsFriend.h"

namespace base {
class Stream;
}

namespace render {

class Render;
class Image;

// A bitmap font read from an XML ".fnt" file with one or more page images.
class BMFont : public Font, public GraphicsFriend {
 public:
  using Glyph = BMFontGlyph;
  using Line = BMFontLine;
  using PageRun = BMFontPageRun;

  BMFont() = default;
  ~BMFont() override;

  // Resource slots: hand back to the manager; load the ".fnt" named by the resource name;
  // release the pages (the glyphs stay).
  CXResultEnum Release() override;
  CXResultEnum DoLoad() override;
  CXResultEnum DoUnLoad() override { return UnloadPages(); }

  CXResultEnum SetRender(Render* render) {
    mRenderer = render;
    return render ? CX_OK : CX_FAIL;
  }
  Render* GetRenderer() const { return mRenderer; }

  // Reads the whole stream and parses it; a short read gives 1. Page images are looked up in
  // the folder of fontName. On failure the pages loaded so far are released again.
  CXResultEnum ParseXml(base::Stream* stream, const std::u16string& fontName);
  CXResultEnum ParseText(const char* text, size_t size, const std::u16string& fontName);
  // Releases and deletes every page image; the glyphs stay.
  CXResultEnum UnloadPages();

  CXResultEnum DrawText(Graphics* graphics, DrawTextParam* param, const std::u16string& text, const TextStyle& style,
                        float* width, float* height) override;
  bool HasGlyph(char16_t c) const override { return mInfo.glyphs.count(c) != 0; }

  const BMFontInfo& GetInfo() const { return mInfo; }
  const BMFontGlyphMap& GetGlyphs() const { return mInfo.glyphs; }
  const std::vector<Image*>& GetPages() const { return mInfo.pages; }
  float GetFontScale() const { return mFontScale; }
  // Tests and tools build fonts without files: glyphs, metrics and pages given directly
  // (the font owns the pages after).
  BMFontInfo& EditInfo() { return mInfo; }
  void SetMetrics(float size, float baseLine, float leading) {
    mSize = size;
    mBaseLine = baseLine;
    mLeading = leading;
  }

  // Application text scale (1.0 in this system).
  static float sAppScale;

 private:
  CXResultEnum FlushRun(DrawTextParam* param, const Reservation2D& r, uint32_t glyphs, Image* page);

  Render* mRenderer = nullptr;
  BMFontInfo mInfo;
  float mFontScale = 1.0f;
};

}  // namespace render
