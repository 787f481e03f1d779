// What a player sees over the first map, with the sample pictures and fonts: the tower
// menus' icons and prices read apart at the menu's radius, and the pictures drawn over the
// map, the result window included, leave the spell bar clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "DataRoot.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/BMFont.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/FrameManager.h"
#include "game/model/GameMode.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDLevelName.h"
#include "game/screens/HUDModalMessage.h"
#include "game/screens/HUDSpellButton.h"
#include "game/screens/HUDWindow.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapImages.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpellSheet.h"
#include "support/ActorAccess.h"
#include "support/FlowStates.h"

namespace datacheck {
namespace {

struct Box {
  float left, top, right, bottom;
  std::string what;
  bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << b.what << " (" << b.left << ", " << b.top << " to " << b.right << ", " << b.bottom << ")";
}

Box around(float cx, float cy, const render::Image* image, const std::string& what) {
  const float w = image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
  const float h = image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
  return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, what};
}

// A centred text block about (x, y), or one starting or ending at x, as they are drawn.
Box textBlock(render::Font* f, const std::u16string& text, float x, float y, int align, const std::string& what) {
  float w = 0.0f, h = 0.0f;
  f->DrawText(nullptr, nullptr, text, render::TextStyle(), &w, &h);
  const float left = align == 2 ? x - std::floor(w / 2) : align == 1 ? x - w : x;
  const float top = y - std::floor(h / 2);
  return Box{left, top, left + w, top + h, what};
}

class PlayScreen : public SampleGameTest {
 protected:
  void SetUp() override {
    game = StartSampleGame("play-screen");
    ASSERT_NE(game, nullptr);
    map = Game::getMap();
    widget::FrameManager* frames = game->GetFrameManager();
    ASSERT_EQ(frames->OnUpdate(0.0f), CX_OK);
    map->selection().setMode(kModeNormal);
    map->selection().setEpisode(0);
    map->selection().setLevel(0);
    map->loadLevel();
    ASSERT_NE(map->content().mapLayer(), nullptr);
    font = dynamic_cast<render::BMFont*>(screenFont(GameWindow::kMain42_3).Get<render::Font>());
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    SampleGameTest::TearDown();
    std::filesystem::remove_all(SampleUserFolder("play-screen"));
  }

  // The painted part of a price as the menu draws it about (x, y): the coin, then the digits'
  // glyphs, the whole line centred.
  Box priceBox(BrimContextMenuItem* item, int32_t amount, float x, float y) const {
    return lineBox(item, u"$" + base::ToWideString(std::to_string(amount)), x, y);
  }
  // The painted part of any line of the item's text about (x, y): its icons centred on the
  // line, its glyphs as the font places them.
  Box lineBox(BrimContextMenuItem* item, const std::u16string& text, float x, float y) const {
    item->priceText.text = text;
    item->priceText.build();
    float total = 0.0f;
    for (const AttributedChunk* c : item->priceText.chunks) total += c->width;
    Box box{x - total / 2, y, x + total / 2, y, ""};
    float lineHeight = 0.0f;
    font->DrawText(nullptr, nullptr, u"0", render::TextStyle(), nullptr, &lineHeight);
    const float lineTop = y - std::floor(lineHeight / 2);
    for (char16_t c : text) {
      if (auto icon = item->priceText.icons.find(c); icon != item->priceText.icons.end()) {
        box.top = std::min(box.top, y - icon->second->GetHeight() / 2.0f);
        box.bottom = std::max(box.bottom, y + icon->second->GetHeight() / 2.0f);
        continue;
      }
      const render::BMFontGlyph& g = font->GetGlyphs().at(c);
      if (g.height == 0) continue;
      box.top = std::min(box.top, lineTop + g.yOffset);
      box.bottom = std::max(box.bottom, lineTop + g.yOffset + g.height);
    }
    return box;
  }

  // The picture the menu draws for an item: a rank's badge, a tower's icon, selling or buying.
  const render::Image* iconOf(const BrimContextMenu& menu, const BrimContextMenuItem& item) const {
    const UnitProto* record = item.record;
    if (record == nullptr)
      return menu.kind == BrimContextMenu::kLockedSpot ? map->images().buyImage() : map->images().sellImage();
    return record->stars == 1   ? map->images().levelImage(0)
           : record->stars == 2 ? map->images().levelImage(1)
                                : map->images().towerIcons().at(record->id);
  }
  // What an item shows of what it buys: its picture and its addons' pictures.
  std::vector<const render::Image*> picturesOf(const BrimContextMenu& menu, const BrimContextMenuItem& item) const {
    std::vector<const render::Image*> out{iconOf(menu, item)};
    if (item.record != nullptr)
      for (const std::string& addon : item.record->addons)
        if (auto it = map->images().abilityIcons().find(addon); it != map->images().abilityIcons().end())
          out.push_back(it->second);
    return out;
  }

  // Every picture and price of the open menu, as drawn at full size away from the edges.
  std::vector<std::vector<Box>> itemBoxes(BrimContextMenu& menu) const {
    menu.centreX = 512.0f;
    menu.centreY = 400.0f;
    return itemBoxesInPlace(menu);
  }
  // The same where the menu stands, edge layout included.
  std::vector<std::vector<Box>> itemBoxesInPlace(BrimContextMenu& menu) const {
    menu.phase = BrimContextMenu::kOpen;
    menu.arrange();
    std::vector<std::vector<Box>> out;
    for (BrimContextMenuItem* item : menu.items) {
      std::vector<Box> boxes;
      const math::Point3 p = menu.pointAt(item->angle, menu.radius * menu.edgeFactor());
      const UnitProto* record = item->record;
      const std::string name = record != nullptr ? std::to_string(record->id) : "sell";
      if (record == nullptr) {
        const bool buy = menu.kind == BrimContextMenu::kLockedSpot;
        boxes.push_back(around(p.x, p.y, iconOf(menu, *item), buy ? "buy icon" : "sell icon"));
        if (!item->label.empty()) {
          const math::Point3 t = menu.pointAt(item->angle, menu.radius);
          Box label = lineBox(item, base::ToWideString(item->label), t.x, t.y - 30.0f);
          label.what = "spot price";
          boxes.push_back(label);
        }
        out.push_back(boxes);
        continue;
      }
      boxes.push_back(around(p.x, p.y, iconOf(menu, *item), name + " icon"));
      const float spacing = 180.0f / static_cast<float>(record->addons.size() + 1);
      for (size_t j = 0; j < record->addons.size(); ++j) {
        auto it = map->images().abilityIcons().find(record->addons[j]);
        if (it == map->images().abilityIcons().end()) continue;
        const float a = (270.0f + spacing + static_cast<float>(j) * spacing) * 3.14f / 180.0f;
        boxes.push_back(around(p.x + std::sin(a) * 35.0f, p.y + std::cos(a) * 35.0f, it->second,
                               name + " addon " + record->addons[j]));
      }
      const math::Point3 t = menu.pointAt(item->angle, menu.radius);
      const float amount = menu.kind == BrimContextMenu::kTierStep ? record->tierCost : item->price;
      Box price = priceBox(item, static_cast<int32_t>(amount), t.x, t.y - 30.0f);
      price.what = name + " price";
      boxes.push_back(price);
      out.push_back(boxes);
    }
    return out;
  }

  // The loaded level's wave call buttons and countdowns: each group of waves shows a call
  // button and a countdown per spawn point, the longest countdown being two digits.
  std::vector<Box> waveCallBoxes() const {
    LocalStrings* strings = LocalStrings::Instance();
    std::vector<Box> out;
    const auto& waves = map->content().waves()->waves;
    for (size_t lead = 0; lead < waves.size(); ++lead) {
      if (waves[lead]->linked != -1) continue;
      std::vector<const BrimPoint*> points{waves[lead]->spawnPoint(*map)};
      for (const BrimWaveProto* w : waves)
        if (w->linked == static_cast<int32_t>(lead)) points.push_back(w->spawnPoint(*map));
      map->content().waveHints()->clear();
      std::vector<const BrimPoint*> hinted;
      for (const BrimPoint* p : points) {
        if (p == nullptr || std::find(hinted.begin(), hinted.end(), p) != hinted.end()) continue;
        hinted.push_back(p);
        map->content().waveHints()->addHint(p->x, p->y);
      }
      for (const BrimFrameEntry* icon : map->content().waveHints()->icons)
        out.push_back({icon->x, icon->y, icon->x + icon->width, icon->y + icon->height, "wave call button"});
      map->content().waveHints()->deadline = map->content().waves()->elapsed + 99.5f;
      for (const BrimMap::WaveHintText& hint : map->waveHintTexts())
        for (const std::u16string& text : {hint.text, strings->get(u"game_incoming")})
          out.push_back(textBlock(font, text, hint.x, hint.y, hint.align, "wave countdown"));
    }
    map->content().waveHints()->clear();
    return out;
  }

  // The HUD's frames, buttons and counters as drawn (its texts too, where asked), the spell
  // buttons being 70 px wide pictures centred on their slots.
  static std::vector<Box> hudBoxes(bool withTexts) {
    const Layout hud("brim/ui");
    std::vector<Box> fixed;
    for (const std::string& name : hud.Names()) {
      const base::ImageInfo* l = hud.Find(name);
      if (name.rfind("spell/", 0) == 0) {
        const float cx = l->x + l->width / 2, cy = l->y + l->height / 2;
        fixed.push_back({cx - 35.0f, cy - 35.0f, cx + 35.0f, cy + 35.0f, "spell button " + name});
      } else if (withTexts || name.rfind("text/", 0) != 0) {
        fixed.push_back({l->x, l->y, l->x + l->width, l->y + l->height, "HUD " + name});
      }
    }
    return fixed;
  }

  // Reads a level of the given mode as a level start does.
  void loadLevel(int32_t mode, int32_t episode, int32_t level) const {
    map->selection().setMode(mode);
    map->selection().setEpisode(episode);
    map->selection().setLevel(level);
    map->loadLevel();
  }

  // Calls back on every level of both modes, loaded, with its name.
  template <class F>
  void forEachLevel(F&& visit) const {
    for (int32_t mode : {1, 3}) {
      for (const auto& [episode, row] : map->services().setupSheet()) {
        const int32_t count = map->getEpisodeLevelCount(episode, mode);
        for (int32_t level = 0; level < count; ++level) {
          const std::string which = (mode == 3 ? "hardcore level " : "level ") + std::to_string(episode + 1) + "-" +
                                    std::to_string(level + 1);
          SCOPED_TRACE(which);
          loadLevel(mode, episode, level);
          ASSERT_NE(map->content().waves(), nullptr);
          ASSERT_NE(map->content().mapLayer(), nullptr);
          visit(which);
        }
      }
    }
  }

  static std::string spotName(const BrimFrameEntry* spot) {
    return "spot " + base::ToNarrowString(spot->name) + " at (" +
           std::to_string(static_cast<int>(spot->x + spot->width / 2)) + ", " +
           std::to_string(static_cast<int>(spot->y + spot->height / 2)) + ")";
  }

  // Calls back with every menu a player can open on a spot of the loaded level: the locked
  // spot's, the free spot's, and every tower's (the kinds offered there and one that stood
  // there from the start) at every rank the unlock table allows, before and after its steps.
  template <class F>
  void forEachMenu(BrimFrameEntry* spot, F&& visit) const {
    const std::string at = spotName(spot);
    const auto* def = static_cast<const SpotDef*>(spot->record);
    ASSERT_NE(def, nullptr) << at;
    if (def->cost_gold != 0 || def->cost_real != 0) {
      BrimContextMenu menu{*map};
      menu.openForLockedSpot(spot);
      visit(menu, at + ", locked");
    }
    std::vector<int32_t> kinds;
    {
      BrimContextMenu menu{*map};
      menu.openForSpot(spot);
      for (const BrimContextMenuItem* item : menu.items) kinds.push_back(item->value);
      visit(menu, at + ", free");
    }
    for (const BrimTower* t : map->actors().towers())
      if (t->spot() == spot && t->baseRecord() != nullptr &&
          std::find(kinds.begin(), kinds.end(), t->baseRecord()->id) == kinds.end())
        kinds.push_back(t->baseRecord()->id);
    for (int32_t kind : kinds) {
      UnitProto* base = map->services().protoDatabase()->findProto(kind);
      ASSERT_NE(base, nullptr) << kind;
      BrimTower* tower = map->buildTower(base, spot);
      ASSERT_NE(tower, nullptr) << at << " " << kind;
      std::vector<int32_t> tiers{0};
      for (const UnitProto* tier : base->tiers)
        if (map->services().unlockTable()->isTowerAllowed(tier->id)) tiers.push_back(tier->levelid);
      for (int32_t steps : {0, base->tierUpdates}) {
        ActorAccess::tierSteps(*tower) = steps;
        for (int32_t tier : tiers) {
          ActorAccess::chosenTier(*tower) = tier;
          BrimContextMenu menu{*map};
          menu.openForTower(tower);
          visit(menu, at + ", tower " + std::to_string(kind) + " at tier " + std::to_string(tier));
        }
        if (base->tierUpdates == 0) break;
      }
      map->sellTower(tower);
    }
  }

  // Where a tower of any buildable kind, at any of its ranks, stands when built on the spot:
  // the frames it shows, placed on the spot as drawn.
  Box towerBox(BrimFrameEntry* spot) const {
    Box box{1e9f, 1e9f, -1e9f, -1e9f, "the tower on " + spotName(spot)};
    const int32_t gold = map->economy().score()->gold;
    for (UnitProto* base : map->services().protoDatabase()->records()) {
      if (base->type != UnitProtoFields::kBuildableTower) continue;
      map->economy().score()->gold = 100000;
      BrimTower* tower = map->buildTower(base, spot);
      if (tower == nullptr) continue;
      std::vector<int32_t> tiers{0};
      for (const UnitProto* tier : base->tiers) tiers.push_back(tier->levelid);
      for (int32_t tier : tiers) {
        ActorAccess::chosenTier(*tower) = tier;
        const BrimFrameEntry* frame = tower->currentFrame();
        if (frame == nullptr) continue;
        const math::Transform2D t = tower->placement(*frame);
        box.left = std::min(box.left, t.positionX - frame->width / 2);
        box.top = std::min(box.top, t.positionY - frame->height / 2);
        box.right = std::max(box.right, t.positionX + frame->width / 2);
        box.bottom = std::max(box.bottom, t.positionY + frame->height / 2);
      }
      map->sellTower(tower);
    }
    map->economy().score()->gold = gold;
    return box;
  }

  // The spell buttons as drawn while recharging: each picture, and above it the crystal sign
  // and the instant recharge's price (two digits at most).
  std::vector<Box> spellBarBoxes() const {
    std::vector<Box> out;
    const render::Image* gem = map->images().contextGemImage();
    for (const auto& button : hudOf(*map)->spellButtons) {
      const render::Image* ready = button->row() != nullptr ? button->row()->image1.get() : nullptr;
      if (ready == nullptr || gem == nullptr) continue;
      const float left = std::trunc(button->centreX) - static_cast<float>(ready->GetWidth() / 2);
      const float top = std::trunc(button->centreY) - static_cast<float>(ready->GetHeight() / 2);
      const std::string what = "spell button " + std::to_string(button->spellId);
      out.push_back({left, top, left + ready->GetWidth(), top + ready->GetHeight(), what});
      const float midX = left + static_cast<float>(ready->GetWidth() / 2);
      const float gy = top - static_cast<float>(gem->GetHeight() / 2);
      const Box sign = around(midX - static_cast<float>(gem->GetWidth() / 2), gy, gem, what + "'s crystal sign");
      out.push_back(sign);
      out.push_back(textBlock(font, u"99", midX, gy, 0, what + "'s price"));
    }
    return out;
  }

  void expectApart(BrimContextMenu& menu, const std::string& which) const {
    SCOPED_TRACE(which);
    expectApart(itemBoxes(menu));
  }
  static void expectApart(const std::vector<std::vector<Box>>& items) {
    EXPECT_FALSE(items.empty());
    for (size_t i = 0; i < items.size(); ++i) {
      // Within an item the price stands clear of the icon it names.
      const Box& icon = items[i].front();
      for (size_t k = 1; k < items[i].size(); ++k)
        EXPECT_FALSE(icon.overlaps(items[i][k])) << icon << " / " << items[i][k];
      for (size_t j = i + 1; j < items.size(); ++j)
        for (const Box& a : items[i])
          for (const Box& b : items[j]) EXPECT_FALSE(a.overlaps(b)) << a << " / " << b;
    }
  }

  Game* game = nullptr;
  BrimMap* map = nullptr;
  render::BMFont* font = nullptr;
};

TEST_F(PlayScreen, TowerMenuItemsReadApart) {
  // In hardcore every record is allowed: the fullest menus there are.
  map->selection().setMode(kModeHardcore);
  map->economy().score()->gold = 100000;
  BrimFrameEntry* spot = nullptr;
  for (BrimFrameEntry* s : map->content().mapLayer()->spots)
    if (s->name == u"#0") spot = s;
  ASSERT_NE(spot, nullptr);
  {
    BrimContextMenu menu{*map};
    menu.openForSpot(spot);
    EXPECT_EQ(menu.items.size(), 4u);
    expectApart(menu, "free spot");
  }
  BrimTower* tower = map->buildTower(map->services().protoDatabase()->findProto(10000), spot);
  ASSERT_NE(tower, nullptr);
  for (int32_t kind : {10000, 20000, 30000, 40000}) {
    UnitProto* base = map->services().protoDatabase()->findProto(kind);
    ASSERT_NE(base, nullptr);
    tower->setRecord(base);
    for (int32_t tier : {0, 1, 2}) {
      ActorAccess::chosenTier(*tower) = tier;
      BrimContextMenu menu{*map};
      menu.openForTower(tower);
      expectApart(menu, "tower " + std::to_string(kind) + " at tier " + std::to_string(tier));
    }
  }
  map->sellTower(tower);
}

// The first wave's countdown shows while the level's title fades in and out over the map
// centre: on every level of either mode it stands clear of both title lines.
TEST_F(PlayScreen, TheFirstCountdownStandsClearOfTheLevelTitle) {
  render::Font* title = screenFont(GameWindow::kMain80).Get<render::Font>();
  ASSERT_NE(title, nullptr);
  const auto block = textBlock;
  size_t levels = 0;
  for (int32_t mode : {1, 3}) {
    for (const auto& [episode, row] : map->services().setupSheet()) {
      const int32_t count = map->getEpisodeLevelCount(episode, mode);
      for (int32_t level = 0; level < count; ++level) {
        const std::string which =
            "mode " + std::to_string(mode) + " level " + std::to_string(episode + 1) + "-" + std::to_string(level + 1);
        SCOPED_TRACE(which);
        loadLevel(mode, episode, level);
        ASSERT_NE(map->content().waves(), nullptr);
        map->content().waves()->update(*map, 0.0f);  // the first group starts: its hints show
        const HUDLevelName banner;
        const std::vector<Box> lines = {block(title, banner.episodeLine, 512.0f, 359.0f, 2, "the episode line"),
                                        block(font, banner.levelLine, 512.0f, 409.0f, 2, "the level line")};
        const std::vector<BrimMap::WaveHintText> hints = map->waveHintTexts();
        EXPECT_FALSE(hints.empty());
        for (const BrimMap::WaveHintText& hint : hints) {
          // The widest the countdown gets: two digits.
          const Box text = block(font, LocalStrings::Instance()->get(u"game_nextwave") + u"99", hint.x, hint.y,
                                 hint.align, "the countdown");
          for (const Box& line : lines) EXPECT_FALSE(text.overlaps(line)) << text << " / " << line;
        }
        ++levels;
      }
    }
  }
  EXPECT_GE(levels, 8u);
}

// A recharging spell with too few crystals asks nothing it can do: its dialog pauses the level,
// and after either answer, clicked as a player does, the level stays paused, as after the pause
// menu, with the HUD's pause button lit, until the player resumes it.
TEST_F(PlayScreen, TheLowCrystalDialogLeavesTheLevelPaused) {
  widget::FrameManager* frames = game->GetFrameManager();
  ASSERT_FALSE(hudOf(*map)->spellButtons.empty());
  HUDSpellButton* spell = hudOf(*map)->spellButtons[0].get();
  auto click = [&](float x, float y) {
    const input::MousePoint p{x, y};
    frames->OnMouseDown(p, 1);
    frames->OnMouseUp(p, 1);
  };
  auto hudFrameShown = [&](const std::u16string& name) {
    for (const BrimButtonFrame* b : hudOf(*map)->buttons)
      if (b->name == name) return b->visible;
    return false;
  };
  struct Case {
    float speed;
    size_t answer;  // 1 "ok", 0 "cancel"
  } cases[] = {{2.0f, 1}, {1.0f, 0}, {0.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    hudOf(*map)->clearWindows();
    worldtest::EnterState(*map, UiState::kPlaying);
    map->chooseSpeed(c.speed);
    map->updateSpeedButtons();
    map->economy().score()->crystals = 0;
    spell->startRecharge();
    click(spell->centreX, spell->centreY);
    ASSERT_EQ(map->uiState(), UiState::kSpellGemsDialog);
    EXPECT_EQ(map->flow().speed(), 0.0f);
    hudOf(*map)->update(0.0f);  // the dialog joins the stack
    auto* dialog = dynamic_cast<HUDCaptionedWindow*>(hudOf(*map)->top());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->captioned.size(), 2u);
    HUDButtonOver* answer = dialog->captioned[c.answer];
    const BrimFrameEntry* f = answer->frame();
    click(f->x + answer->xOffset + f->width / 2, f->y + f->height / 2);
    EXPECT_EQ(map->uiState(), UiState::kPlaying);
    EXPECT_EQ(hudOf(*map)->top(), nullptr);
    EXPECT_EQ(map->flow().speed(), 0.0f);
    EXPECT_TRUE(hudFrameShown(u"pause_btn_ac"));
    EXPECT_FALSE(hudFrameShown(u"play_btn_ac"));
    EXPECT_EQ(spell->state, 1);  // nothing was bought
  }
}

// Every menu a player can open on every spot of every level, laid out where it stands, reads
// apart, stays on the design screen and leaves the HUD alone: its frames, buttons and counters,
// the spell buttons, and the wave countdowns and call buttons of every group of waves.
TEST_F(PlayScreen, EveryMenuOfEverySpotLeavesTheHudClear) {
  const std::vector<Box> fixed = hudBoxes(true);
  ASSERT_GT(fixed.size(), 10u);
  size_t levels = 0, menus = 0;
  forEachLevel([&](const std::string&) {
    map->economy().score()->gold = 100000;
    ++levels;
    std::vector<Box> keepClear = fixed;
    for (const Box& b : waveCallBoxes()) keepClear.push_back(b);
    for (BrimFrameEntry* spot : map->content().mapLayer()->spots)
      forEachMenu(spot, [&](BrimContextMenu& menu, const std::string& what) {
        SCOPED_TRACE(what);
        ++menus;
        const std::vector<std::vector<Box>> items = itemBoxesInPlace(menu);
        expectApart(items);
        for (const std::vector<Box>& item : items)
          for (const Box& b : item) {
            EXPECT_TRUE(b.left >= 0.0f && b.top >= 0.0f && b.right <= 1024.0f && b.bottom <= 768.0f)
                << b << " leaves the screen";
            for (const Box& k : keepClear) EXPECT_FALSE(b.overlaps(k)) << b << " covers " << k;
          }
      });
  });
  EXPECT_GE(levels, 8u);
  EXPECT_GT(menus, levels * 10);
}

// A menu can be read and leaves the next towers in sight: on every spot of every level, in
// both modes, every item of every menu shows an icon at least 44 px wide and 44 px high, or as
// high as the item's price leaves it when that is less (the price is drawn 30 px above the
// item's middle; the sample font's digits reach down to 18 px above it, leaving 36 px); no two
// items of a menu look the same; and nothing of any item (icon, addon, price) lies over a
// tower built on another spot.
TEST_F(PlayScreen, EveryMenuItemIsLargeAndLeavesTheNeighbouringTowersInSight) {
  float tallest = 0.0f;
  {
    BrimContextMenu menu{*map};
    BrimContextMenuItem* item = menu.addItem(1);
    const Box price = priceBox(item, 1234567890, 0.0f, -30.0f);
    tallest = std::min(44.0f, std::round(-2.0f * price.bottom));
  }
  EXPECT_GE(tallest, 36.0f) << "the price's line leaves the icons less height than it did";
  size_t levels = 0, items = 0;
  forEachLevel([&](const std::string&) {
    ++levels;
    std::vector<std::pair<const BrimFrameEntry*, Box>> towers;
    for (BrimFrameEntry* spot : map->content().mapLayer()->spots) towers.emplace_back(spot, towerBox(spot));
    map->economy().score()->gold = 100000;
    for (BrimFrameEntry* spot : map->content().mapLayer()->spots)
      forEachMenu(spot, [&](BrimContextMenu& menu, const std::string& what) {
        SCOPED_TRACE(what);
        std::vector<std::vector<const render::Image*>> looks;
        for (const BrimContextMenuItem* item : menu.items) {
          const std::vector<const render::Image*> look = picturesOf(menu, *item);
          EXPECT_EQ(std::count(looks.begin(), looks.end(), look), 0) << "item " << item->value << " looks like another";
          looks.push_back(look);
        }
        for (const std::vector<Box>& item : itemBoxesInPlace(menu)) {
          ++items;
          const Box& icon = item.front();
          EXPECT_GE(std::round(icon.right - icon.left), 44.0f) << icon;
          EXPECT_GE(std::round(icon.bottom - icon.top), tallest) << icon;
          for (const auto& [other, tower] : towers) {
            if (other == spot) continue;
            for (const Box& b : item) EXPECT_FALSE(b.overlaps(tower)) << b << " covers " << tower;
          }
        }
      });
  });
  EXPECT_GE(levels, 8u);
  EXPECT_GT(items, levels * 30);
}

// Where the waves come in: on every level of either mode, every road's entry and the goal,
// and the call button and countdown of every group of waves, stand clear of the HUD's bars and
// buttons and of the spell buttons with their recharge prices; and no countdown stands in the
// spell bar's columns within a line of its prices, where it would read as one of them.
TEST_F(PlayScreen, EveryEntryItsCallAndTheGoalLeaveTheHudClear) {
  float lineHeight = 0.0f;
  font->DrawText(nullptr, nullptr, u"0", render::TextStyle(), nullptr, &lineHeight);
  size_t levels = 0;
  forEachLevel([&](const std::string&) {
    ++levels;
    std::vector<Box> hud = hudBoxes(false);
    const std::vector<Box> spells = spellBarBoxes();
    ASSERT_FALSE(spells.empty());
    Box band{1e9f, 1e9f, -1e9f, 768.0f, "the spell bar and the line above its prices"};
    for (const Box& b : spells) {
      hud.push_back(b);
      band.left = std::min(band.left, b.left);
      band.right = std::max(band.right, b.right);
      band.top = std::min(band.top, b.top - lineHeight);
    }
    std::vector<const BrimPoint*> ends{map->findGoal()};
    for (const BrimWaveProto* w : map->content().waves()->waves) ends.push_back(w->spawnPoint(*map));
    for (const BrimPoint* p : ends) {
      ASSERT_NE(p, nullptr);
      // A road is 46 px wide; its end as wide each way.
      const Box end{p->x - 23.0f, p->y - 23.0f, p->x + 23.0f, p->y + 23.0f,
                    p == ends.front() ? "the goal" : "the entry " + std::to_string(p->id)};
      for (const Box& k : hud) EXPECT_FALSE(end.overlaps(k)) << end << " under " << k;
    }
    for (const Box& b : waveCallBoxes()) {
      for (const Box& k : hud) EXPECT_FALSE(b.overlaps(k)) << b << " covers " << k;
      EXPECT_FALSE(b.overlaps(band)) << b << " stands in " << band;
    }
  });
  EXPECT_GE(levels, 8u);
}

// The note of what an upgrade changed rises from beside the tower for its whole life: bought
// on any spot of any level, from any rank the menus offer to any rank they offer from there,
// it stays on the widest screen and out from under the HUD's frames, buttons and spell bar.
TEST_F(PlayScreen, EveryUpgradeNoteRisesClearOfTheHud) {
  const std::vector<Box> fixed = hudBoxes(false);
  ASSERT_GT(fixed.size(), 10u);
  FloatingIcons* notes = map->services().floatingIcons();
  ASSERT_NE(notes, nullptr);
  size_t levels = 0, checked = 0;
  for (int32_t mode : {1, 3}) {
    for (const auto& [episode, row] : map->services().setupSheet()) {
      const int32_t count = map->getEpisodeLevelCount(episode, mode);
      for (int32_t level = 0; level < count; ++level) {
        SCOPED_TRACE((mode == 3 ? "hardcore level " : "level ") + std::to_string(episode + 1) + "-" +
                     std::to_string(level + 1));
        loadLevel(mode, episode, level);
        ASSERT_NE(map->content().mapLayer(), nullptr);
        ++levels;
        for (BrimFrameEntry* spot : map->content().mapLayer()->spots) {
          std::vector<int32_t> kinds;
          {
            BrimContextMenu menu{*map};
            menu.openForSpot(spot);
            for (const BrimContextMenuItem* item : menu.items) kinds.push_back(item->value);
          }
          for (int32_t kind : kinds) {
            UnitProto* base = map->services().protoDatabase()->findProto(kind);
            ASSERT_NE(base, nullptr) << kind;
            BrimTower* tower = map->buildTower(base, spot);
            ASSERT_NE(tower, nullptr) << kind;
            std::vector<int32_t> from{0};
            for (const UnitProto* tier : base->tiers)
              if (map->services().unlockTable()->isTowerAllowed(tier->id)) from.push_back(tier->levelid);
            for (int32_t tier : from) {
              ActorAccess::chosenTier(*tower) = tier;
              std::vector<std::pair<int32_t, float>> offers;
              {
                BrimContextMenu menu{*map};
                menu.openForTower(tower);
                if (menu.kind == BrimContextMenu::kTower)
                  for (const BrimContextMenuItem* item : menu.items)
                    if (item->record != nullptr) offers.emplace_back(item->value, item->price);
              }
              for (const auto& [to, price] : offers) {
                ActorAccess::chosenTier(*tower) = tier;
                map->economy().score()->gold = 100000;
                notes->clear();
                tower->upgrade(to, price);
                ASSERT_EQ(notes->icons.size(), 1u);
                const FloatingIcons::Icon* note = notes->icons[0];
                if (note->text.empty()) continue;
                const std::string what = "the note of " + std::to_string(kind) + " from " + std::to_string(tier) +
                                         " to " + std::to_string(to) + " on spot " + base::ToNarrowString(spot->name);
                float w = 0.0f, h = 0.0f;
                font->DrawText(nullptr, nullptr, note->text, render::TextStyle(), &w, &h);
                // Drawn at three quarters, its left edge 14 px right of where it rises from.
                const float rise = -note->velocityY * 15.0f * note->life;
                const Box b{note->x + 14.0f, note->y - rise - h * 0.375f, note->x + 14.0f + w * 0.75f,
                            note->y + h * 0.375f, what};
                EXPECT_TRUE(b.left >= -171.0f && b.top >= 0.0f && b.right <= 1195.0f && b.bottom <= 768.0f)
                    << b << " leaves the screen";
                for (const Box& k : fixed) EXPECT_FALSE(b.overlaps(k)) << b << " runs under " << k;
                ++checked;
              }
            }
            map->sellTower(tower);
          }
        }
      }
    }
  }
  notes->clear();
  EXPECT_GE(levels, 8u);
  EXPECT_GT(checked, levels * 10);
}

// A tutorial step shows over the level its condition names, in either mode: its pictures and
// text places leave every wave call button and countdown of that level uncovered.
TEST_F(PlayScreen, TutorialPanelsLeaveTheWaveCallsClear) {
  const std::string script = ReadOrFail("brim/tutorial.xml");
  const Layout pictures("brim/data/tutorial");
  // An attribute's value in the element that starts at `at`.
  const auto attribute = [&script](size_t at, const std::string& name) {
    const size_t end = script.find('>', at);
    const size_t key = script.find(" " + name + "=\"", at);
    if (key == std::string::npos || key > end) return std::string();
    const size_t from = key + name.size() + 3;
    return script.substr(from, script.find('"', from) - from);
  };
  size_t checked = 0;
  for (size_t at = script.find("<condition "); at != std::string::npos; at = script.find("<condition ", at + 1)) {
    const int32_t episode = std::stoi(attribute(at, "episode")), level = std::stoi(attribute(at, "level"));
    const std::string folder = attribute(script.find("<show ", at), "folder");
    std::vector<Box> shown;
    for (const std::string& name : pictures.Names())
      if (name.rfind(folder + "/", 0) == 0) {
        const base::ImageInfo* l = pictures.Find(name);
        shown.push_back({l->x, l->y, l->x + l->width, l->y + l->height, name});
      }
    ASSERT_FALSE(shown.empty()) << folder;
    for (int32_t mode : {1, 3}) {
      const int32_t count = map->getEpisodeLevelCount(episode, mode);
      if (level >= count) continue;
      SCOPED_TRACE("mode " + std::to_string(mode) + ", " + folder);
      loadLevel(mode, episode, level);
      ASSERT_NE(map->content().waves(), nullptr);
      for (const Box& call : waveCallBoxes())
        for (const Box& b : shown) EXPECT_FALSE(b.overlaps(call)) << b << " covers " << call;
      ++checked;
    }
  }
  EXPECT_GE(checked, 6u);
}

TEST(PlayScreenArt, NothingDrawnOverTheMapStandsInTheSpellBar) {
  EnterDataRoot();
  const Layout hud("brim/ui");
  std::vector<Box> slots;
  for (const std::string& name : hud.Names()) {
    if (name.rfind("spell/", 0) != 0) continue;
    const base::ImageInfo* slot = hud.Find(name);
    slots.push_back({slot->x, slot->y, slot->x + slot->width, slot->y + slot->height, name});
  }
  ASSERT_FALSE(slots.empty());
  // The spell buttons are 70 px wide pictures centred on their slots.
  std::vector<Box> buttons;
  for (const Box& s : slots) {
    const float cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
    buttons.push_back({cx - 35.0f, cy - 35.0f, cx + 35.0f, cy + 35.0f, s.what});
  }
  auto clear = [&](const std::string& layout, const std::string& name) {
    const Layout folder(layout);
    const base::ImageInfo* layer = folder.Find(name);
    ASSERT_NE(layer, nullptr) << layout << " " << name;
    const Box box{layer->x, layer->y, layer->x + layer->width, layer->y + layer->height, layout + " " + name};
    for (const Box& b : buttons) EXPECT_FALSE(box.overlaps(b)) << box << " / " << b;
  };
  // The art drawn above towers and units, on every level of both episodes (a folder that is
  // not there has no names).
  size_t levels = 0;
  for (int episode = 1; episode <= 2; ++episode)
    for (int level = 1; level <= 9; ++level) {
      const std::string art = "brim/data/levels/level_0" + std::to_string(episode) + "_0" + std::to_string(level);
      const std::vector<std::string> names = Layout(art).Names();
      if (!names.empty()) ++levels;
      for (const std::string& name : names)
        if (!name.empty() && (name[0] == '^' || name[0] == '$')) clear(art, name);
    }
  EXPECT_GE(levels, 6u);
  // The result window, drawn above the spell buttons once open.
  for (const char* back : {"back_win", "back_lose"}) clear("brim/ui_levelresult", back);
}

}  // namespace
}  // namespace datacheck
