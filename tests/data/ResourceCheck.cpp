// Fonts, particles, sounds, music and the mob shader, each through the engine's own loader
// on a recording device.
#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "DataRoot.h"
#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/Formatter.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/BMFont.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Shader.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/AnimData.h"
#include "corvex/scene/DialogAnimEffects.h"
#include "corvex/scene/DialogEffectsManager.h"
#include "corvex/sound/SoundSystem.h"
#include "game/world/LocalStrings.h"
#include "game/world/SoundTags.h"
#include "platform/bass/Bass.h"
#include "platform/bass/Decode.h"
#include "support/RenderFixture.h"

namespace datacheck {
namespace {

class Resources : public rendertest::RecordingTest {
 protected:
  void SetUp() override {
    EnterDataRoot();
    RecordingTest::SetUp();
    ASSERT_EQ(Init(), CX_OK);
  }

  // A font of the data set, loaded; the handle keeps it alive while the test measures with it.
  std::pair<resource::ResourceHandle, render::BMFont*> LoadedFont(const char16_t* name) {
    resource::ResourceHandle handle =
        resource::ResourceManager::Instance()->Get<render::BMFont>(std::u16string(u"brim/data/fonts/") + name);
    auto* f = handle.Get<render::BMFont>();
    EXPECT_NE(f, nullptr) << base::ToNarrowString(name);
    if (f != nullptr && !f->IsLoaded()) {
      EXPECT_EQ(f->SetRender(render), CX_OK);
      EXPECT_EQ(f->Load(), CX_OK);
    }
    return {handle, f};
  }
};

// Every character of every text, plus the ranges the screens rely on.
std::set<char16_t> NeededCharacters() {
  std::set<char16_t> out;
  for (const std::string& line : Lines(ReadOrFail("brim/strings_en.csv"))) {
    const size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    std::string text = Trim(line.substr(semi + 1));
    for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "");
    for (char16_t c : base::ToWideString(text)) out.insert(c);
  }
  for (char16_t c = u'A'; c <= u'Z'; ++c) out.insert(c);
  for (char16_t c = u'a'; c <= u'z'; ++c) out.insert(c);
  for (char16_t c = u'0'; c <= u'9'; ++c) out.insert(c);
  for (char16_t c = 0x410; c <= 0x44F; ++c) out.insert(c);
  out.insert(0xA0);
  return out;
}

TEST_F(Resources, FontsLoadWithTheirPagesAndEveryNeededGlyph) {
  const std::set<char16_t> needed = NeededCharacters();
  for (const char16_t* name : {u"main_32_1", u"main_32_2", u"main_42_1", u"main_42_2", u"main_80", u"main_42_3"}) {
    const std::u16string path = std::u16string(u"brim/data/fonts/") + name;
    SCOPED_TRACE(base::ToNarrowString(path));
    resource::ResourceHandle handle = resource::ResourceManager::Instance()->Get<render::BMFont>(path);
    auto* font = handle.Get<render::BMFont>();
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->SetRender(render), CX_OK);
    ASSERT_EQ(font->Load(), CX_OK);
    EXPECT_FALSE(font->GetPages().empty());
    for (render::Image* page : font->GetPages()) {
      EXPECT_NE(page, nullptr);
    }
    for (char16_t c : needed) {
      EXPECT_TRUE(font->HasGlyph(c)) << "U+" << std::hex << static_cast<int>(c);
    }
    font->UnLoad();
  }
}

// Captions drawn over pictures (nothing wraps or shrinks them) fit inside those pictures with
// room to spare: the width of the text in its font against the width it must stay within.
TEST_F(Resources, CaptionsFitTheButtonsAndBoxesTheyAreDrawnOn) {
  const auto title = LoadedFont(u"main_80"), label = LoadedFont(u"main_42_3");
  ASSERT_TRUE(title.second && label.second);
  LocalStrings& strings = *LocalStrings::Instance();
  auto widthOf = [&](render::BMFont* f, const std::string& key, float spacing) {
    render::TextStyle style;
    style.letterSpacing = spacing;
    float w = 0.0f;
    f->DrawText(nullptr, nullptr, strings.get(base::ToWideString(key)), style, &w, nullptr);
    return w;
  };
  auto widthIn = [](const Layout& layout, const std::string& name) {
    const base::ImageInfo* info = layout.Find(name);
    EXPECT_NE(info, nullptr) << layout.path << " " << name;
    return info != nullptr ? info->width : 0.0f;
  };
  constexpr float kRoom = 16.0f;  // at least this much on each side of a caption

  // Captioned buttons: the pause menu captions all of them large, the others only b2_play.
  for (const char* path : {"brim/main_menu", "brim/data/profiles", "brim/data/ingame", "brim/data/mm"}) {
    const Layout layout(path);
    for (const std::string& g : layout.Groups("button")) {
      render::BMFont* f = std::string(path) == "brim/data/ingame" || g == "b2_play" ? title.second : label.second;
      EXPECT_LE(widthOf(f, g, 0.0f) + 2 * kRoom, widthIn(layout, "button/" + g + "/pos")) << path << " " << g;
    }
  }

  // The engine's message box: large captions with letter spacing 2 on buttons centred at
  // x 396 and 636, and an unwrapped message in the label font on the box.
  const Layout mm("brim/data/mm");
  const float ok = widthOf(title.second, "b1_ok", 2.0f), cancel = widthOf(title.second, "b1_cancel", 2.0f);
  for (float w : {ok, cancel}) EXPECT_LE(w + 2 * kRoom, widthIn(mm, "button/b1_normal"));
  EXPECT_LE(ok / 2 + cancel / 2 + 2 * kRoom, 636.0f - 396.0f);
  // The box's picture dims the whole screen round its panel: the message's line (y 400) lies on
  // the panel where the picture is opaque.
  const base::ImageInfo* back = mm.Find("back");
  ASSERT_NE(back, nullptr);
  const Picture box = DecodeLayerPicture(mm, "back");
  float panel = 0.0f;
  for (int x = static_cast<int>(512.0f - back->x), y = static_cast<int>(400.0f - back->y); x >= 0; --x)
    if ((box.Argb(x, y) >> 24) == 0xFF) panel += 1.0f;
    else break;
  for (int x = static_cast<int>(513.0f - back->x), y = static_cast<int>(400.0f - back->y); x < box.width; ++x)
    if ((box.Argb(x, y) >> 24) == 0xFF) panel += 1.0f;
    else break;
  EXPECT_GT(panel, 0.0f);
  for (const char* key : {"progress_confirm_text", "profile_corrupt", "profile_not_saved", "IllegalResolutionMessage"})
    EXPECT_LE(widthOf(label.second, key, 2.0f) + 2 * kRoom, panel) << key;

  // The options dialog: switch labels in the label font, the OK caption large.
  const Layout options("brim/options");
  EXPECT_LE(widthOf(label.second, "options_caption", 0.0f) + 2 * kRoom,
            widthIn(options, "main_options/window/window_nonselected"));
  EXPECT_LE(widthOf(label.second, "options_fs", 2.0f) + 2 * kRoom,
            widthIn(options, "main_options/fullscreen/fullscreen_nonselected"));
  EXPECT_LE(widthOf(title.second, "options_OptionsOk", 2.0f) + 2 * kRoom, widthIn(options, "buttons/close/ok_in"));
}

// How long an emitter plays from its start, in simulated seconds (capped).
double PlayTime(render::ParticleEmitter* e, double cap) {
  e->SetState(render::PARTICLES_PLAYING);
  double t = 0;
  while (e->GetState() != render::PARTICLES_STOPPED && t < cap) {
    e->Update(1.0 / 30);
    t += 1.0 / 30;
  }
  return t;
}

TEST_F(Resources, EveryEmitterTheCodeAndTheRecordsNameCreatesOneAndEndsAsItShould) {
  render::ParticleSystem* ps = render::ParticleSystem::Instance();
  ps->mFolder = "brim/fx/";
  ps->Load("fx2.ptc", render);
  ASSERT_GT(ps->GetPrototypeCount(), 0u);
  ASSERT_GT(ps->GetAtlasCount(), 0u);
  for (size_t i = 0; i < ps->GetAtlasCount(); ++i) {
    EXPECT_NE(ps->GetAtlas(static_cast<int>(i)), nullptr);
  }

  // once: ends within 2 s; long: still playing after 60 s; looped by the code: any.
  std::map<std::string, char> kinds = {
      {"blik_1", 'l'},     {"blik_2", 'l'},     {"blik_4", 'l'}, {"fog_01", 'l'},  {"blik_6", 'o'},   {"active", 'L'},
      {"active_btn", 'L'}, {"active_lvl", 'L'}, {"build", 'o'},  {"upgrade", 'o'}, {"damage_h", 'o'}, {"mg_00", 'o'},
      {"portal_1", 'l'},   {"blow_bub", 'o'},   {"hammer", 'l'}, {"t_line", 'l'},  {"tr1", 'o'},      {"bird", 'o'}};
  const Records& r = GetRecords();
  std::map<std::string, double> spellEffects;  // name -> the spell's duration
  for (size_t i = 0; i < r.ammo.rows.size(); ++i) {
    const int id = r.ammo.Int(i, "id");
    const bool spell = id >= 3000 && id < 4000;
    if (!r.ammo.Get(i, "onFire").empty()) kinds[r.ammo.Get(i, "onFire")] = 'o';
    if (!r.ammo.Get(i, "onHit").empty()) kinds[r.ammo.Get(i, "onHit")] = 'o';
    if (!r.ammo.Get(i, "onAmmo").empty()) {
      kinds[r.ammo.Get(i, "onAmmo")] = spell ? 's' : 'L';
      if (spell) spellEffects[r.ammo.Get(i, "onAmmo")] = std::atof(r.ammo.Get(i, "speed").c_str());
    }
  }
  for (const auto& [name, kind] : kinds) {
    SCOPED_TRACE(name);
    std::unique_ptr<render::ParticleEmitter> e(ps->CreateEmitter(name));
    ASSERT_NE(e, nullptr);
    if (kind == 'o') {
      EXPECT_LT(PlayTime(e.get(), 10), 2.0);
    }
    if (kind == 'L') {
      EXPECT_GE(PlayTime(e.get(), 60), 60.0);
    }
    if (kind == 's') {
      EXPECT_LT(PlayTime(e.get(), 30), spellEffects[name] + 2.0);
    }
  }
  ps->ReleaseAtlases();
  ps->ClearPrototypes();
}

std::vector<int> UnitIds() {
  std::vector<int> out;
  const Sheet& u = GetRecords().units;
  for (size_t i = 0; i < u.rows.size(); ++i) out.push_back(u.Int(i, "id"));
  return out;
}

// The sound sheet through the game's sound-tag table, whose entries load their samples
// through the sound system (on the null device): every tag the code and the records play is
// there, and every file decodes.
TEST_F(Resources, EverySoundTagIsInTheSheetAndItsFileLoads) {
  bass::UseNullDevice(true);
  w9::SoundTags* table = w9::SoundTags::Instance();
  ASSERT_TRUE(table->load(u"brim/sounds_sheet.csv"));
  std::set<std::string> tags;
  for (const w9::SoundTagEntry* e : table->entries) {
    const std::string tag = base::ToNarrowString(e->tag);
    tags.insert(tag);
    EXPECT_EQ(e->group, 0) << tag << ": interface and map sounds play freely";
    ASSERT_NE(e->sound, nullptr) << tag << " names no file";
    EXPECT_NE(e->sound->GetChannel(), 0u) << tag << ": brim/data/sound/" << base::ToNarrowString(e->file);
  }
  std::vector<std::string> needed{"simple",       "context_in", "context_out",   "buildTower", "sellTower",
                                  "upgradeTower", "buySpot",    "teleportEnemy", "winSound",   "loseSound"};
  for (const std::string& line : Lines(ReadOrFail("brim/spells_sheet.csv"))) {
    const std::vector<std::string> f = Fields(line, ';');
    if (f.size() >= 5 && Trim(f[0]) != "#") needed.push_back("spell" + Trim(f[4]));
  }
  const Records& r = GetRecords();
  for (size_t i = 0; i < r.towers.rows.size(); ++i) needed.push_back("tower" + r.towers.Get(i, "id") + "shot");
  for (size_t i = 0; i < r.ammo.rows.size(); ++i) {
    if (!r.ammo.Get(i, "onHit").empty()) needed.push_back("ammo" + r.ammo.Get(i, "id") + "hit");
  }
  for (int id : UnitIds())
    for (const char* what : {"die", "special", "hit"}) needed.push_back("enemy" + std::to_string(id) + what);
  for (const std::string& tag : needed) {
    EXPECT_TRUE(tags.count(tag)) << "sound tag " << tag;
  }
  table->clear();
}

TEST_F(Resources, MusicTracksDecode) {
  for (const char* track : {"main_menu", "ingame1", "ingame2"}) {
    const std::string bytes = ReadOrFail(std::string("brim/data/music/") + track + ".ogg");
    bass::Pcm pcm;
    EXPECT_EQ(bass::DecodeOgg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pcm), bass::ERROR_OK)
        << track;
    EXPECT_GT(pcm.Frames(), static_cast<size_t>(pcm.rate)) << track << ": at least a second";
  }
}

TEST_F(Resources, MobShaderCompilesAndExposesItsVariables) {
  resource::ResourceHandle handle =
      resource::ResourceManager::Instance()->Get<render::ShaderTextured>(u"brim/Shaders/MobShader/DX/");
  auto* shader = handle.Get<render::ShaderTextured>();
  ASSERT_NE(shader, nullptr);
  ASSERT_EQ(shader->SetRender(render), CX_OK);
  ASSERT_EQ(shader->Load(), CX_OK);
  ASSERT_NE(shader->GetImpl(), nullptr);
  EXPECT_NE(shader->GetProjectionVariable(), nullptr) << "Proj";
  render::ShaderVectorVariable* color2 = nullptr;
  EXPECT_EQ(shader->GetImpl()->AddVectorVariable("color2", render::SK_PIXEL, &color2), CX_OK);
  EXPECT_NE(color2, nullptr);
  shader->UnLoad();
}

// The loose data/game.xml as start-up reads it, and both Options animations through the
// animation loader: one object each, ending on the rest pose (the hide ends slid and faded).
TEST_F(Resources, DialogEffectsLoadAndTheirAnimationsEndAtRest) {
  const std::string text = base::ReadTextFile(u"data/game.xml");
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* section = doc.RootElement()->FirstChildElement("DialogEffects");
  ASSERT_NE(section, nullptr);
  widget::DialogEffectsManager* effects = widget::DialogEffectsManager::Instance();
  effects->Clear();
  effects->SetRender(render);
  ASSERT_EQ(effects->Load(section), CX_OK);
  ASSERT_EQ(effects->GetDialogs().count("Options"), 1u);
  const auto data = effects->GetEffectData().find(effects->GetDialogs().at("Options"));
  ASSERT_NE(data, effects->GetEffectData().end());
  auto* anim = dynamic_cast<widget::DialogAnimEffectsData*>(data->second.get());
  ASSERT_NE(anim, nullptr);
  EXPECT_FALSE(anim->IsPreload());
  struct Expect {
    std::u16string name;
    float end, y, dissolve;
  };
  for (const Expect& e :
       {Expect{anim->GetShowName(), 0.3f, 0.0f, 0.0f}, Expect{anim->GetHideName(), 0.2f, 30.0f, 1.0f}}) {
    SCOPED_TRACE(base::ToNarrowString(e.name));
    resource::ResourceHandle handle;
    ASSERT_EQ(widget::DialogAnimEffectsData::LoadAnimation(e.name, handle), CX_OK);
    auto* a = handle.Get<animation::AnimData>();
    ASSERT_EQ(a->GetObjects().size(), 1u);
    ASSERT_NE(a->GetObjects()[0], nullptr);
    EXPECT_FLOAT_EQ(a->GetEndTime(), e.end);
    const float rest[animation::CHANNEL_COUNT] = {0, e.y, 0, 0, 0, 0, 1, 1, 1, e.dissolve};
    for (int c = 0; c < animation::CHANNEL_COUNT; ++c)
      EXPECT_FLOAT_EQ(lightwave::EvaluateEnvelope(a->GetObjects()[0]->motion[c], a->GetEndTime()), rest[c]) << c;
    // The show starts slid up and dissolved.
    if (e.y == 0.0f) {
      EXPECT_FLOAT_EQ(lightwave::EvaluateEnvelope(a->GetObjects()[0]->motion[animation::CHANNEL_Y], 0), -40.0f);
      EXPECT_FLOAT_EQ(lightwave::EvaluateEnvelope(a->GetObjects()[0]->motion[animation::CHANNEL_DISSOLVE], 0), 1.0f);
    }
    a->UnLoad();
  }
  effects->Clear();
}

// The unlock window's texts are wrapped at their rectangles and centred on them: the caption
// stays on one line, the longest message within its rectangle's height, and each text block,
// with room on both sides, lies on the opaque part of the box (its corners are rounded).
TEST_F(Resources, UnlockMessageTextsFitTheirBox) {
  const auto caption = LoadedFont(u"main_80"), text = LoadedFont(u"main_32_2");
  ASSERT_TRUE(caption.second && text.second);
  render::BMFont* fonts[2] = {caption.second, text.second};
  const Layout layout("brim/data/message");
  const base::ImageInfo* back = layout.Find("back");
  ASSERT_NE(back, nullptr);
  const Picture box = DecodeLayerPicture(layout, "back");
  ASSERT_GT(box.width, 0);
  constexpr float kRoom = 16.0f;
  auto onBox = [&](float x, float y) {
    return (box.Argb(static_cast<int>(x - back->x), static_cast<int>(y - back->y)) >> 24) == 0xFF;
  };
  struct Text {
    std::string place, key;
    render::BMFont* font;
  };
  std::vector<Text> texts = {{"text/caption", "unlock_caption", fonts[0]}, {"text/button", "unlock_button", fonts[0]}};
  for (const std::string& name : layout.Names())
    if (name.rfind("icons/id", 0) == 0) texts.push_back({"text/message", "unlock_" + name.substr(8), fonts[1]});
  for (const Text& t : texts) {
    SCOPED_TRACE(t.key);
    const base::ImageInfo* place = layout.Find(t.place);
    ASSERT_NE(place, nullptr);
    render::TextStyle style;
    style.maxWidth = place->width;
    style.align = 2;
    float w = 0.0f, h = 0.0f;
    t.font->DrawText(nullptr, nullptr, LocalStrings::Instance()->get(base::ToWideString(t.key)), style, &w, &h);
    if (t.place != "text/message") {  // one line, which the wrap width leaves alone
      EXPECT_LE(h, t.font->GetSize()) << "wraps";
      EXPECT_LE(w + 2 * kRoom, place->width);
    }
    EXPECT_LE(h, place->height);
    const float cx = place->x + place->width / 2, cy = place->y + place->height / 2;
    for (float x : {cx - w / 2 - kRoom, cx + w / 2 + kRoom})
      for (float y : {cy - h / 2, cy + h / 2}) EXPECT_TRUE(onBox(x, y)) << x << ", " << y;
  }
  // The button's caption is drawn in its own place, which must not stick out of the button.
  const base::ImageInfo* ok = layout.Find("button/ok");
  const base::ImageInfo* label = layout.Find("text/button");
  ASSERT_TRUE(ok && label);
  EXPECT_TRUE(ok->x <= label->x && ok->x + ok->width >= label->x + label->width);
}

// The game's own message boxes, dialogs and confirmations share the box "brim/data/mm": each
// caption (80 px) stays on one line inside its place and on the box, each message (42 px,
// wrapped to its place) fits its place, and the two stand clear of each other and of the
// buttons.
TEST_F(Resources, ModalTextsFitTheirBox) {
  const auto caption = LoadedFont(u"main_80"), text = LoadedFont(u"main_42_3");
  ASSERT_TRUE(caption.second && text.second);
  const Layout layout("brim/data/mm");
  const base::ImageInfo* back = layout.Find("back");
  const base::ImageInfo* captionPlace = layout.Find("text/caption");
  const base::ImageInfo* messagePlace = layout.Find("text/message");
  const base::ImageInfo* button = layout.Find("button/b1_normal");
  ASSERT_TRUE(back && captionPlace && messagePlace && button);
  const Picture box = DecodeLayerPicture(layout, "back");
  ASSERT_GT(box.width, 0);
  constexpr float kRoom = 16.0f;
  auto onBox = [&](float x, float y) {
    return (box.Argb(static_cast<int>(x - back->x), static_cast<int>(y - back->y)) >> 24) == 0xFF;
  };
  auto extent = [](render::BMFont* f, const std::string& key, float width, float& w, float& h) {
    render::TextStyle style;
    style.maxWidth = width;
    style.align = 2;
    f->DrawText(nullptr, nullptr, LocalStrings::Instance()->get(base::ToWideString(key)), style, &w, &h);
  };
  const struct {
    const char* caption;
    const char* message;  // empty: the name entry, which shows its field instead
  } boxes[] = {
      {"profile_delete_caption", "profile_delete_message"},
      {"profile_reset_caption", "profile_reset_message"},
      {"tutorial_skip_caption", "tutorial_skip_message"},
      {"profiles_error", "profiles_maxcount"},
      {"gemShopDialogTitle", "gemShopDialogText"},
      {"convertCristallToMoneyDialogTitle", "gemShopDialogText"},
      {"reset_shop_title", "reset_shop_message"},
      {"HardcoreTitle", "HardcoreUnlockMessage"},
      {"HardcoreTitle", "HardcoreDescMessage"},
      {"profile_edit_caption", ""},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(std::string(b.caption) + " / " + b.message);
    float cw = 0.0f, ch = 0.0f;
    extent(caption.second, b.caption, captionPlace->width, cw, ch);
    EXPECT_LE(ch, caption.second->GetSize()) << "the caption wraps";
    EXPECT_LE(cw + 2 * kRoom, captionPlace->width);
    const float cx = captionPlace->x + captionPlace->width / 2, cy = captionPlace->y + captionPlace->height / 2;
    for (float x : {cx - cw / 2 - kRoom, cx + cw / 2 + kRoom})
      for (float y : {cy - ch / 2, cy + ch / 2}) EXPECT_TRUE(onBox(x, y)) << x << ", " << y;
    if (b.message[0] == 0) continue;
    float mw = 0.0f, mh = 0.0f;
    extent(text.second, b.message, messagePlace->width, mw, mh);
    EXPECT_LE(mh, messagePlace->height);
    const float my = messagePlace->y + messagePlace->height / 2;
    EXPECT_LE(cy + ch / 2, my - mh / 2) << "the message runs into the caption";
    EXPECT_LE(my + mh / 2, button->y) << "the message runs into the buttons";
  }
}

// Every text place of every screen holds its longest text: each text, wrapped at the width
// its window wraps it at (its place's width unless said), drawn in the window's font and
// scale, stays within the place (one line where the place is a single line). Places are in
// design coordinates and lie within the 1024 px middle, which a 1024 and a 1366 wide window
// both show whole (the wider one adds side bars). Names are the longest the name entry
// allows: 16 of the widest letter it takes.
TEST_F(Resources, TextPlacesHoldTheirLongestTexts) {
  const auto f80 = LoadedFont(u"main_80"), f42 = LoadedFont(u"main_42_3"), f32a = LoadedFont(u"main_32_1"),
             f32b = LoadedFont(u"main_32_2"), f42b = LoadedFont(u"main_42_2");
  ASSERT_TRUE(f80.second && f42.second && f32a.second && f32b.second && f42b.second);
  render::BMFont* const defeat = f42b.second;  // the defeat form's font, and the options' headings
  LocalStrings& strings = *LocalStrings::Instance();
  auto t = [&](const char* key) { return strings.get(base::ToWideString(key)); };
  auto extent = [](render::BMFont* f, const std::u16string& text, float wrap, float spacing) {
    render::TextStyle style;
    style.maxWidth = wrap;
    style.align = 2;
    style.letterSpacing = spacing;
    float w = 0.0f, h = 0.0f;
    f->DrawText(nullptr, nullptr, text, style, &w, &h);
    return std::make_pair(w, h);
  };
  auto longestName = [&](render::BMFont* f) {
    std::vector<char16_t> letters;
    for (char16_t c = u'0'; c <= u'9'; ++c) letters.push_back(c);
    for (char16_t c = u'A'; c <= u'Z'; ++c) letters.push_back(c);
    for (char16_t c = u'a'; c <= u'z'; ++c) letters.push_back(c);
    for (char16_t c = 0x410; c <= 0x44F; ++c) letters.push_back(c);
    char16_t widest = u'W';
    for (char16_t c : letters)
      if (extent(f, std::u16string(1, c), 0.0f, 0.0f).first > extent(f, std::u16string(1, widest), 0.0f, 0.0f).first)
        widest = c;
    return std::u16string(16, widest);
  };
  const std::u16string episodes[] = {t("episode0"), t("episode1")};
  const std::u16string hardcoreEpisodes[] = {t("episodeHardcore0"), t("episodeHardcore1")};
  const std::vector<std::u16string> levelNames = {episodes[0] + u" 2 - 3", episodes[1] + u" 2 - 3",
                                                  hardcoreEpisodes[0] + u" 1 - 1", hardcoreEpisodes[1] + u" 2 - 1"};
  base::WFormatter needs(t("unlockEpisodeText"));
  needs << 999;
  needs.Finish();
  const std::vector<std::u16string> tabs = {t("level_tab_0"), t("level_tab_1"), t("level_tab_2"),
                                            t("shop_tab_0"),  t("shop_tab_1"),  t("shop_tab_2")};
  std::vector<std::u16string> upgradeNames, upgradeSteps;
  for (const std::string& key : TextKeys()) {
    if (key.rfind("upgrade_", 0) != 0) continue;
    (key.size() > 5 && key.substr(key.size() - 5) == "_name" ? upgradeNames : upgradeSteps).push_back(t(key.c_str()));
  }
  struct Place {
    const char* layout;
    const char* name;
    render::BMFont* font;
    bool oneLine;
    std::vector<std::u16string> texts;
    float wrap = 0.0f;     // 0: the place's width
    float width = 0.0f;    // the width the text must stay within; 0: the place's
    float scale = 1.0f;    // the text's own scale
    float spacing = 0.0f;  // letter spacing
    float inset = 0.0f;    // kept clear on each side
    bool picture = false;  // drawn on a picture rather than on a marker
  };
  const std::vector<Place> places = {
      {"brim/ui", "text/coins", f42.second, true, {u"99999"}},
      {"brim/ui", "text/crystals", f42.second, true, {u"9999"}},
      {"brim/ui", "text/mana", f42.second, true, {u"25/25"}},
      {"brim/ui", "text/waves", f42.second, true, {t("game_wave") + u" 10/10"}},
      {"brim/ui_levelresult", "text/levelResult", f80.second, true, {t("game_win"), t("game_lose")}},
      {"brim/ui_levelresult", "text/levelName", f42.second, true, levelNames},
      // The defeat form writes in main_42_2, where a hardcore name takes two lines.
      {"brim/ui_levelresult", "text/levelName", defeat, false, levelNames},
      {"brim/ui_levelresult", "text/gameName", defeat, true, {t("level_tab_0"), t("level_tab_1"), t("level_tab_2")}},
      {"brim/ui_levelresult", "text/killScore", defeat, true, {t("game_kill_score") + u"9999"}},
      {"brim/ui_levelresult", "text/totalScore", defeat, true, {t("game_total_score") + u"99999"}},
      {"brim/ui_levelresult",
       "text/gameName",
       f42.second,
       true,
       {t("level_tab_0"), t("level_tab_1"), t("level_tab_2")}},
      {"brim/ui_levelresult", "text/killScore", f42.second, true, {t("game_kill_score") + u"9999"}},
      {"brim/ui_levelresult", "text/lifeBonus", f42.second, true, {t("game_life_bonus") + u"2500"}},
      {"brim/ui_levelresult", "text/totalScore", f42.second, true, {t("game_total_score") + u"99999"}},
      {"brim/ui_levelresult", "text/gems", f42.second, true, {t("gems") + u": 99"}},
      {"brim/ui_levelresult", "text/bestScore", f42.second, true, {t("game_best_score") + u"99999"}},
      {"brim/data/ingame", "text/caption", f80.second, true, {t("ingame_caption")}},
      {"brim/shop", "text/caption", f80.second, true, {t("shop")}},
      {"brim/shop", "text/gems", f42.second, true, {u"9999"}},
      {"brim/level_select", "text/gems", f42.second, true, {u"9999"}},
      {"brim/data/profiles", "text/caption", f80.second, true, {t("profiles_caption")}},
      {"brim/data/profiles", "text/select", f32b.second, true, {t("profiles_select")}},
      {"brim/data/tutorial", "step0/hint", f32a.second, false, {t("tut_0_hint")}},
      {"brim/data/tutorial", "step1/hint", f32a.second, false, {t("tut_1_hint")}},
      {"brim/data/tutorial", "step2/hint", f32a.second, false, {t("tut_2_hint")}},
      {"brim/data/tutorial", "recharge/hint", f32a.second, false, {t("tut_8_hint")}},
      {"brim/main_menu",
       "text/greet",
       f42.second,
       true,
       {t("greet_1") + longestName(f42.second) + t("greet_2"), t("greet_1") + t("unnamed_player") + t("greet_2")}},
      {"brim/episode_select", "text/caption", f80.second, true, {t("episodes_caption")}},
      {"brim/episode_select",
       "text/levelName",
       f42.second,
       true,
       {episodes[0], episodes[1], hardcoreEpisodes[0], hardcoreEpisodes[1]}},
      {"brim/episode_select", "text/stars", f42.second, true, {u"999/999"}},
      // The level select's title and the level's opening banner: one line, centred on the
      // 1024 px middle (the hardcore title is written smaller in the level select only).
      {.layout = "brim/level_select",
       .name = "text/episode",
       .font = f80.second,
       .oneLine = true,
       .texts = {episodes[0], episodes[1], hardcoreEpisodes[0], hardcoreEpisodes[1]},
       .wrap = 1024.0f,
       .width = 1024.0f,
       .inset = 16.0f},
      {"brim/data/profiles", "text/profile1", f32b.second, true, {longestName(f32b.second), t("empty_profile")}},
      {"brim/data/profiles", "text/profile5", f32b.second, true, {longestName(f32b.second)}},
      {.layout = "brim/data/profiles",
       .name = "button/b5_p1/label",
       .font = f42.second,
       .oneLine = true,
       .texts = {longestName(f42.second)},
       .wrap = 1e6f},
      // The name entry writes the name and its cursor from 15 px right of the field's edge.
      {.layout = "brim/data/mm",
       .name = "input",
       .font = f42.second,
       .oneLine = true,
       .texts = {longestName(f42.second) + u"|"},
       .wrap = 1e6f,
       .inset = 15.0f,
       .picture = true},
      // The options dialog's headings and OK caption: unwrapped, letter spacing 2.
      {.layout = "brim/options",
       .name = "main_options/options_title",
       .font = f80.second,
       .oneLine = true,
       .texts = {t("options_OptionsTitle")},
       .wrap = 1e6f,
       .spacing = 2.0f},
      {.layout = "brim/options",
       .name = "main_options/sounds_and_music",
       .font = defeat,
       .oneLine = true,
       .texts = {t("options_OptionsSounds")},
       .wrap = 1e6f,
       .spacing = 2.0f},
      {.layout = "brim/options",
       .name = "main_options/window_type",
       .font = defeat,
       .oneLine = true,
       .texts = {t("options_OptionsWindowType")},
       .wrap = 1e6f,
       .spacing = 2.0f},
      {.layout = "brim/options",
       .name = "main_options/game_type",
       .font = defeat,
       .oneLine = true,
       .texts = {t("options_OptionsGameType")},
       .wrap = 1e6f,
       .spacing = 2.0f},
      {.layout = "brim/options",
       .name = "buttons/close/close_caption",
       .font = f80.second,
       .oneLine = true,
       .texts = {t("options_OptionsOk")},
       .wrap = 1e6f,
       .spacing = 2.0f},
      // The carousel writes on the episode plate at 0.8 of main_80, wrapped at 320, and the
      // "new" word on its mark, wrapped at 270.
      {.layout = "brim/episode_select",
       .name = "plates/chapter_01",
       .font = f80.second,
       .oneLine = false,
       .texts = {needs.GetOutput(), t("comingSoon")},
       .wrap = 320.0f,
       .scale = 0.8f,
       .inset = 16.0f,
       .picture = true},
      {.layout = "brim/episode_select",
       .name = "plates/new",
       .font = f80.second,
       .oneLine = true,
       .texts = {t("episodeSelectNew")},
       .wrap = 270.0f,
       .picture = true},
      // The level select writes it on its plates' and the hardcore switch's mark, wrapped at 80.
      {.layout = "brim/level_select",
       .name = "plate/new",
       .font = f42.second,
       .oneLine = true,
       .texts = {t("episodeSelectNew")},
       .wrap = 80.0f,
       .picture = true},
      // Tab captions, wrapped at 211: the selected one in main_42_3 grown by a tenth.
      {.layout = "brim/shop",
       .name = "tabs/up_button_ac",
       .font = f42.second,
       .oneLine = true,
       .texts = tabs,
       .wrap = 211.0f,
       .scale = 1.1f,
       .inset = 4.0f,
       .picture = true},
      {.layout = "brim/level_select",
       .name = "tabs/up_button_ac",
       .font = f42.second,
       .oneLine = true,
       .texts = tabs,
       .wrap = 211.0f,
       .scale = 1.1f,
       .inset = 4.0f,
       .picture = true},
      // A shop plate writes its name (main_42_3) and its step (main_32_2) from x 140, both
      // wrapped at 333, left of the stars (which start at 477 on the plate).
      {.layout = "brim/shop",
       .name = "item_plate/Layer_1",
       .font = f42.second,
       .oneLine = true,
       .texts = upgradeNames,
       .wrap = 333.0f,
       .width = 333.0f,
       .picture = true},
      {.layout = "brim/shop",
       .name = "item_plate/Layer_1",
       .font = f32b.second,
       .oneLine = true,
       .texts = upgradeSteps,
       .wrap = 333.0f,
       .width = 333.0f,
       .picture = true},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(std::string(p.layout) + " " + p.name);
    const Layout layout(p.layout);
    const base::ImageInfo* place = layout.Find(p.name);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(layout.HasPicture(p.name), p.picture) << "a text place is a marker";
    EXPECT_GE(place->x, 0.0f);
    EXPECT_LE(place->x + place->width, 1024.0f);
    const float width = p.width > 0.0f ? p.width : place->width;
    for (const std::u16string& text : p.texts) {
      SCOPED_TRACE(base::ToNarrowString(text));
      const auto [w, h] = extent(p.font, text, p.wrap > 0.0f ? p.wrap : place->width, p.spacing);
      EXPECT_LE(w * p.scale + 2 * p.inset, width);
      EXPECT_LE(h * p.scale, p.oneLine ? std::max(place->height, p.font->GetSize()) : place->height);
      if (p.oneLine) {
        EXPECT_LE(h, p.font->GetSize()) << "wraps";
      }
    }
  }
  // The shop's stars start right of where a plate's name may reach.
  const Layout shop("brim/shop");
  const base::ImageInfo* plate = shop.Find("item_plate/Layer_1");
  const base::ImageInfo* stars = shop.Find("item_plate/stars/clear_star");
  ASSERT_TRUE(plate && stars);
  EXPECT_GE(stars->x - plate->x, 140.0f + 333.0f);
  // Each plate is a row that holds its buy button, the price on it, and the gem sign.
  for (const char* part : {"item_plate/buy_ac", "item_plate/buy_in", "item_plate/grem"}) {
    const base::ImageInfo* p = shop.Find(part);
    ASSERT_NE(p, nullptr) << part;
    EXPECT_TRUE(p->x >= plate->x && p->x + p->width <= plate->x + plate->width && p->y >= plate->y &&
                p->y + p->height <= plate->y + plate->height)
        << part << " sticks out of its plate";
  }
}

// The level select's title, every episode's in either mode (the hardcore one in the smaller
// font), centred on its place, stands clear of the gem count (its longest figure, centred on
// its place) and of the gem sign.
TEST_F(Resources, LevelSelectTitlesStandClearOfTheCounters) {
  const auto title = LoadedFont(u"main_80"), small = LoadedFont(u"main_42_3");
  ASSERT_TRUE(title.second && small.second);
  struct Box {
    float left, top, right, bottom;
  };
  auto centred = [](render::BMFont* f, const std::u16string& text, const base::ImageInfo& place) {
    render::TextStyle style;
    style.maxWidth = 1024.0f;
    style.align = 2;
    float w = 0.0f, h = 0.0f;
    f->DrawText(nullptr, nullptr, text, style, &w, &h);
    const float cx = place.x + place.width / 2, cy = place.y + place.height / 2;
    return Box{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
  };
  const Layout layout("brim/level_select");
  const base::ImageInfo* place = layout.Find("text/episode");
  const base::ImageInfo* gems = layout.Find("text/gems");
  const base::ImageInfo* sign = layout.Find("gem_icon");
  ASSERT_TRUE(place && gems && sign);
  const Box counters[] = {centred(small.second, u"9999", *gems),
                          {sign->x, sign->y, sign->x + sign->width, sign->y + sign->height}};
  constexpr float kRoom = 16.0f;
  int titles = 0;
  for (const std::string& key : TextKeys()) {
    const bool hardcore = key.rfind("episodeHardcore", 0) == 0;
    const size_t digit = hardcore ? 15 : 7;
    if (key.rfind("episode", 0) != 0 || key.size() <= digit || !std::isdigit(static_cast<unsigned char>(key[digit])))
      continue;
    ++titles;
    const Box t =
        centred(hardcore ? small.second : title.second, LocalStrings::Instance()->get(base::ToWideString(key)), *place);
    for (const Box& c : counters) {
      const bool apart =
          t.right + kRoom <= c.left || c.right + kRoom <= t.left || t.bottom <= c.top || c.bottom <= t.top;
      EXPECT_TRUE(apart) << key << " runs into a counter at x " << c.left;
    }
  }
  EXPECT_GE(titles, 6);
}

// The tab strips of the level select and the shop: the selected tab's caption (42 px,
// centred 6 px below the tab's middle) keeps its descenders inside the tab, and the tab,
// grown by a tenth about its bottom, shows below the lowest glyph of every title of its
// screen (80 px, centred on its place). Where a header is drawn over the tabs, the tab shows
// from the header's bottom edge on, and the grown caption lies wholly in that part.
TEST_F(Resources, TabStripsHoldTheirCaptionsBelowTheTitle) {
  const auto caption = LoadedFont(u"main_42_3"), title = LoadedFont(u"main_80");
  ASSERT_TRUE(caption.second && title.second);
  // The highest and the lowest glyph pixel of a one-line text, from the top of its block.
  auto span = [](render::BMFont* f, const std::string& key) {
    float top = 1e9f, bottom = 0.0f;
    for (char16_t c : LocalStrings::Instance()->get(base::ToWideString(key))) {
      auto g = f->GetGlyphs().find(c);
      if (g == f->GetGlyphs().end() || g->second.height <= 0) continue;
      top = std::min(top, g->second.yOffset);
      bottom = std::max(bottom, g->second.yOffset + g->second.height);
    }
    return std::make_pair(top, bottom);
  };
  std::vector<std::string> episodes;
  for (const std::string& line : Lines(ReadOrFail("brim/strings_en.csv")))
    if (line.rfind("episode", 0) == 0 && line.size() >= 8 && std::isdigit(static_cast<unsigned char>(line[7])))
      episodes.push_back(line.substr(0, line.find(';')));
  ASSERT_FALSE(episodes.empty());
  struct Screen {
    const char* layout;
    std::vector<std::string> tabKeys;
    const char* title;  // the marker the title is centred on
    std::vector<std::string> titleKeys;
    const char* header;  // drawn over the tabs, or none
  };
  const Screen screens[] = {
      {"brim/level_select", {"level_tab_0", "level_tab_1", "level_tab_2"}, "text/episode", episodes, nullptr},
      {"brim/shop", {"shop_tab_0", "shop_tab_1", "shop_tab_2"}, "text/caption", {"shop"}, "back_header"},
  };
  constexpr float kEdge = 4.0f;  // the tab's outline and a little air
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.layout);
    const Layout layout(screen.layout);
    const base::ImageInfo* tab = layout.Find("tabs/up_button_ac");
    const base::ImageInfo* place = layout.Find(screen.title);
    const base::ImageInfo* header = screen.header != nullptr ? layout.Find(screen.header) : nullptr;
    ASSERT_TRUE(tab && place && (screen.header == nullptr || header));
    // Where a point t below the selected tab's top lands on the screen.
    auto grown = [&](float t) { return tab->y + tab->height - 1.1f * (tab->height - t); };
    const float shown = header != nullptr ? std::max(grown(0), header->y + header->height) : grown(0);
    const float top = std::floor(tab->height / 2) + 6 - caption.second->GetSize() / 2;
    for (const std::string& key : screen.tabKeys) {
      const auto glyphs = span(caption.second, key);
      EXPECT_LE(top + glyphs.second, tab->height - kEdge) << key;
      EXPECT_GE(grown(top + glyphs.first), shown + kEdge) << key;
    }
    for (const std::string& key : screen.titleKeys) {
      const float titleTop = place->y + place->height / 2 - title.second->GetSize() / 2;
      EXPECT_LE(titleTop + span(title.second, key).second, shown) << key;
    }
  }
}

}  // namespace
}  // namespace datacheck
