/*
 * One table of entries feeds both sides of a test: FakeServices::Add turns it into images by name,
 * and WriteLayout writes the same names and rectangles as the layout a dialog reads. The two have
 * to agree, because the fake refuses to load an image it has no entry for. A FakeServices object
 * is the current game services from its construction to its destruction, so it must exist before
 * the widgets are initialised. Tests steer the code through its public fields and read from calls
 * what was asked of it.
 */
#pragma once
// What the skinned widgets and dialogs need around them: a fake of the game services that
// records every call and answers from its tables, images made from a table of layout
// rectangles, the sparkle effect, and small layouts written as layer folders.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestImages.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/scene/GameServices.h"
#include "corvex/scene/ImageLayer.h"
#include "platform/magic/Magic.h"
#include "support/DataRoot.h"
#include "support/EffectsFile.h"

namespace scenetest {

// One named layout rectangle.
struct Entry {
  std::u16string name;
  // The top left corner and the size; a widget at (100, 100) sized 80 x 40 has its centre at (140,
  // 120).
  float x, y, w, h;
};

// A font that only has metrics.
class MetricsFont : public render::Font {
 public:
  explicit MetricsFont(float lineHeight) { mSize = lineHeight; }
  // Draws nothing and reports an extent of zero; either pointer may be null.
  CXResultEnum DrawText(render::Graphics*, render::DrawTextParam*, const std::u16string&, const render::TextStyle&,
                        float* width, float* height) override {
    if (width != nullptr) *width = 0.0f;
    if (height != nullptr) *height = 0.0f;
    return CX_OK;
  }
  bool HasGlyph(char16_t) const override { return true; }
  CXResultEnum Release() override { return CX_OK; }
  CXResultEnum DoLoad() override { return CX_OK; }
  CXResultEnum DoUnLoad() override { return CX_OK; }
};

class FakeServices final : public gui::GameServices {
 public:
  // The previous services are read before this object takes their place and are put back at
  // destruction, so nested fakes must end in reverse order.
  FakeServices() : mPrevious(gui::GetGameServices()) { gui::SetGameServices(this); }
  ~FakeServices() { gui::SetGameServices(mPrevious); }

  void Add(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) images[e.name] = math::Rect(e.x, e.y, e.w, e.h);
  }

  render::Render* GetRender() const override { return nullptr; }
  // The name is recorded even if the load then fails; a failure leaves out and info untouched.
  CXResultEnum LoadImage(const std::u16string& name, file::ImageContainer*, render::Image** out,
                         base::ImageInfo* info) override {
    calls.push_back("image " + base::ToNarrowString(name));
    auto it = images.find(name);
    if (it == images.end()) return CX_FAIL;
    const math::Rect& r = it->second;
    // The image gets a plain pointer to the texture, so the fake keeps each texture until its own
    // end and has to outlive the images.
    textures.emplace_back(new MaskTexture(static_cast<uint32_t>(r.width), static_cast<uint32_t>(r.height)));
    *out = MakeImage(textures.back().get(), static_cast<int32_t>(r.width), static_cast<int32_t>(r.height));
    if (info != nullptr) {
      info->name = name;
      info->x = r.x;
      info->y = r.y;
      info->width = r.width;
      info->height = r.height;
    }
    return CX_OK;
  }
  CXResultEnum CreateImageLayer(const std::u16string& name, file::ImageContainer* container, layer::ImageLayer** out,
                                int, base::ImageInfo* info) override {
    render::Image* image = nullptr;
    // A local record, since the layer needs its position even when the caller passes no info.
    base::ImageInfo record;
    if (CXResultEnum r = LoadImage(name, container, &image, &record); r != CX_OK) return r;
    auto* l = new layer::ImageLayer();
    l->SetImage(image, true);
    l->SetPosition(record.x, record.y, 0.0f);
    *out = l;
    if (info != nullptr) *info = record;
    return CX_OK;
  }
  bool IsWindowedMode() const override { return windowed; }
  // Flips the mode without looking at tooLarge, so a refusal has to come from the caller.
  CXResultEnum SwitchScreenMode() override {
    calls.push_back("switch");
    windowed = !windowed;
    return CX_OK;
  }
  bool IsWindowTooLarge() const override { return tooLarge; }

  // A key without a text comes back unchanged, which lets tests compare keys.
  std::u16string GetLocalString(const std::u16string& key) override {
    auto it = texts.find(key);
    return it != texts.end() ? it->second : key;
  }
  bool PlaySoundTag(const std::u16string& tag) override {
    calls.push_back("play " + base::ToNarrowString(tag));
    return true;
  }
  // Reading a volume leaves no record; only the writes appear in calls.
  float GetMusicVolume() override { return music; }
  float GetSoundVolume() override { return sound; }
  // The value is kept and recorded as given, without clamping, so tests see exactly what the
  // caller computed.
  CXResultEnum SetMusicVolume(float v) override {
    calls.push_back("save music " + Number(v));
    music = v;
    return CX_OK;
  }
  CXResultEnum SetSoundVolume(float v) override {
    calls.push_back("save sound " + Number(v));
    sound = v;
    return CX_OK;
  }
  void SetDebugKeys(bool enabled) override { calls.push_back(enabled ? "debug on" : "debug off"); }
  void OnMessageBoxAction(const std::u16string& action) override {
    calls.push_back("action " + base::ToNarrowString(action));
  }
  resource::ResourceHandle GetCaptionFont() override { return Handle(&captionFont); }
  resource::ResourceHandle GetTitleFont() override { return Handle(&titleFont); }
  resource::ResourceHandle GetLabelFont() override { return Handle(&labelFont); }

  // The calls that start with prefix.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    // The prefix is compared as plain text: "save" finds music and sound alike, "save sound" only
    // the latter.
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
  // Gives six significant digits without trailing zeros: 1.0 becomes 1 and 140 / 278 becomes
  // 0.503597.
  static std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }

  std::map<std::u16string, math::Rect> images;
  std::map<std::u16string, std::u16string> texts;
  bool windowed = true;
  bool tooLarge = false;
  float music = 1.0f;
  float sound = 1.0f;
  std::vector<std::string> calls;
  // The three line heights differ, so a position derived from one tells which font was used.
  MetricsFont captionFont{20.0f};
  MetricsFont titleFont{40.0f};
  MetricsFont labelFont{30.0f};

 private:
  // The fonts are members of the fake, so the handle must not count references to them and is
  // valid only while the fake lives.
  static resource::ResourceHandle Handle(render::Font* font) {
    resource::ResourceHandle h;
    h.SetUncounted(font);
    return h;
  }
  gui::GameServices* mPrevious;
  std::vector<std::unique_ptr<MaskTexture>> textures;
};

// Makes "blik_1" known to the particle system (or forgets every effect).
inline void LoadGlint(bool present = true) {
  render::ParticleSystem* system = render::ParticleSystem::Instance();
  // The particle system is shared by the whole process; clearing it first removes the effects of
  // earlier tests, and with present false none is left.
  system->ClearPrototypes();
  if (!present) return;
  static const char kGlint[] = R"(<particles><folder name="ui">
    <emitter name="blik_1" duration_ms="2000" loop="1" update_ms="33">
      <type rate="10" life_ms="100" size0="2" size1="2"/>
    </emitter></folder></particles>)";
  // A failure here ends only this function; the caller goes on.
  ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kGlint));
}

// The entries as a layer folder at folder/layers.xml of the data root.
inline void WriteLayout(const imagetest::DataRoot& root, const std::string& folder, const std::vector<Entry>& entries) {
  // Names go into the XML as they are, so they must not hold quotes, ampersands or angle brackets.
  // Coordinates lose their fraction, and ind is the place in the table counted from 0, so a fourth
  // entry gets 3.
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Layers>\n";
  int index = 0;
  for (const Entry& e : entries) {
    xml += "  <Layer name=\"" + base::ToNarrowString(e.name) + "\" x=\"" + std::to_string(static_cast<int>(e.x)) +
           "\" y=\"" + std::to_string(static_cast<int>(e.y)) + "\" width=\"" + std::to_string(static_cast<int>(e.w)) +
           "\" height=\"" + std::to_string(static_cast<int>(e.h)) + "\" opacity=\"255\" ind=\"" +
           std::to_string(index++) + "\"/>\n";
  }
  xml += "</Layers>\n";
  root.Write(folder + "/layers.xml", xml);
}

}  // namespace scenetest
