// Dialogs opened over another window, with the sample pictures: one clean layer at a time. The
// box that opens dims every window width under it; its panel cuts no button of the window below
// in two (and holds the whole pause menu); the parts of a screen that the scene draws above
// every stacked window stand clear of the panel, the tutorial's steps that may be up under a
// box leave its buttons clear; and the pause menu leaves the HUD in sight.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "DataRoot.h"

namespace datacheck {
namespace {

// What a wide window shows of the design screen.
constexpr float kLeft = -171.0f, kRight = 1195.0f, kBottom = 768.0f;
// A picture counts as the box's panel where it is this opaque, and dims enough from half on.
constexpr uint32_t kPanel = 250, kDimmed = 128;

struct Rect {
  float left, top, right, bottom;
  std::string what;
  // Grown by a tenth about its centre, as a hovered button is.
  Rect Hovered() const {
    const float dx = (right - left) * 0.05f, dy = (bottom - top) * 0.05f;
    return {left - dx, top - dy, right + dx, bottom + dy, what};
  }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << r.what << " (" << r.left << ", " << r.top << " to " << r.right << ", " << r.bottom << ")";
}

Rect RectOf(const Layout& layout, const std::string& name) {
  const base::ImageInfo* i = layout.Find(name);
  EXPECT_NE(i, nullptr) << layout.path << " " << name;
  if (i == nullptr) return {0, 0, 0, 0, name};
  return {i->x, i->y, i->x + i->width, i->y + i->height, layout.path + " " + name};
}

// Every point of a rectangle, 4 px apart, its far edges included.
template <typename Visit>
void EachPoint(const Rect& r, Visit visit) {
  for (float y = r.top;; y = std::min(y + 4.0f, r.bottom)) {
    for (float x = r.left;; x = std::min(x + 4.0f, r.right)) {
      visit(x, y);
      if (x >= r.right) break;
    }
    if (y >= r.bottom) break;
  }
}

// A box that opens over other windows, as the screen shows it: the most opaque of its pictures
// at each point.
class Box {
 public:
  explicit Box(const std::string& path) : layout_(path) {
    for (const std::string& name : layout_.Names())
      if (layout_.HasPicture(name)) pictures_.push_back({layout_.Find(name), DecodeLayerPicture(layout_, name)});
  }
  const std::string& path() const { return layout_.path; }
  uint32_t Alpha(float x, float y) const {
    uint32_t a = 0;
    for (const auto& [info, picture] : pictures_) {
      const int px = static_cast<int>(std::floor(x - info->x)), py = static_cast<int>(std::floor(y - info->y));
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      a = std::max(a, picture.Argb(px, py) >> 24);
    }
    return a;
  }
  // How many points of the rectangle lie under the panel and how many beside it.
  std::pair<int, int> Split(const Rect& r) const {
    std::pair<int, int> n{0, 0};
    EachPoint(r, [&](float x, float y) { ++(Alpha(x, y) >= kPanel ? n.first : n.second); });
    return n;
  }

 private:
  Layout layout_;
  std::vector<std::pair<const base::ImageInfo*, Picture>> pictures_;
};

const char* const kBoxes[] = {"brim/options", "brim/data/mm"};

// The options dialog (its whole layout) and the message family with the name entry and the
// engine's message box ("back" and the buttons of "brim/data/mm") open over the pause menu,
// the main menu, the profiles, the level select, the shop, the options dialog and play.
TEST(DialogStack, EveryBoxDimsEveryWindowWidthUnderIt) {
  EnterDataRoot();
  for (const char* path : kBoxes) {
    const Box box(path);
    int bright = 0;
    EachPoint({kLeft, 0.0f, kRight - 1.0f, kBottom - 1.0f, ""}, [&](float x, float y) {
      if (box.Alpha(x, y) < kDimmed) ++bright;
    });
    EXPECT_EQ(bright, 0) << path << " leaves " << bright << " points of the screen under it undimmed";
  }
}

// The buttons of a window: the places of its captioned buttons and its own button pictures,
// without the pictures that every captioned button of a style shares.
std::vector<Rect> ButtonsOf(const Layout& layout) {
  std::vector<Rect> out;
  for (const std::string& name : layout.Names()) {
    if (name.rfind("button/", 0) != 0) continue;
    const std::string rest = name.substr(7);
    const size_t slash = rest.find('/');
    const bool place = slash != std::string::npos && rest.substr(slash + 1) == "pos";
    const bool own = slash == std::string::npos && layout.HasPicture(name) &&
                     rest.find("_normal") == std::string::npos && rest.find("_over") == std::string::npos;
    if (place || own) out.push_back(RectOf(layout, name).Hovered());
  }
  return out;
}

// The engine's options dialog: every control and caption but its ground, the switches grown as
// under the pointer (its buttons shrink when pressed).
std::vector<Rect> OptionsParts(const Layout& layout) {
  std::vector<Rect> out;
  for (const std::string& name : layout.Names()) {
    if (name == "title") continue;
    const bool grows = name.rfind("main_options/window/", 0) == 0 || name.rfind("main_options/fullscreen/", 0) == 0;
    out.push_back(grows ? RectOf(layout, name).Hovered() : RectOf(layout, name));
  }
  return out;
}

struct Stacking {
  const char* below;
  const char* box;
  const char* when;
};

void PrintTo(const Stacking& s, std::ostream* os) { *os << s.box << " over " << s.below << " (" << s.when << ")"; }

class CutNothing : public ::testing::TestWithParam<Stacking> {
 protected:
  void SetUp() override { EnterDataRoot(); }
};

// A button cut in two by the edge of a box reads as one still to press: each lies wholly under
// the box's panel or wholly beside it (and dimmed). The level select and the shop are left out:
// the level select's hardcore switch stands where its screen places it, and the shop's list is
// laid out by the shop; both are dimmed whole under the box.
TEST_P(CutNothing, NoButtonBelowIsCutByThePanelsEdge) {
  const Stacking& s = GetParam();
  const Box box(s.box);
  const Layout below(s.below);
  const std::vector<Rect> parts = std::string(s.below) == "brim/options" ? OptionsParts(below) : ButtonsOf(below);
  ASSERT_FALSE(parts.empty());
  for (const Rect& r : parts) {
    const auto [under, beside] = box.Split(r);
    EXPECT_TRUE(under == 0 || beside == 0)
        << r << " is cut by the panel of " << s.box << ": " << under << " points under it, " << beside << " beside it";
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, CutNothing,
                         ::testing::Values(Stacking{"brim/data/ingame", "brim/options", "options from the pause menu"},
                                           Stacking{"brim/data/ingame", "brim/data/mm", "leaving the level"},
                                           Stacking{"brim/main_menu", "brim/options", "options from the main menu"},
                                           Stacking{"brim/main_menu", "brim/data/mm", "the first name"},
                                           Stacking{"brim/data/profiles", "brim/data/mm", "deleting, naming"},
                                           Stacking{"brim/options", "brim/data/mm", "a refused window mode"}),
                         [](const auto& caseInfo) {
                           std::string n = std::string(caseInfo.param.box) + "_over_" + caseInfo.param.below;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The pause menu is itself a box over the level: the options dialog and the leave-the-level
// question hide the whole of it, so that nothing of it shows beside theirs.
TEST(DialogStack, ThePauseMenuLiesWhollyUnderTheBoxesOpenedOverIt) {
  EnterDataRoot();
  const Layout menu("brim/data/ingame");
  for (const char* path : kBoxes) {
    const Box box(path);
    for (const std::string& name : menu.Names()) {
      const base::ImageInfo* i = menu.Find(name);
      ASSERT_NE(i, nullptr);
      Rect r = RectOf(menu, name);
      if (name.rfind("button/", 0) == 0) r = r.Hovered();
      EXPECT_EQ(box.Split(r).second, 0) << r << " shows beside the panel of " << path;
    }
  }
}

// The scene draws the level select's and the shop's tabs, the level select's title and its
// new-hardcore mark, and the shop's scroll column, header, footer and counters above every
// stacked window: a message box there would lie under them, so its panel stands clear of them.
TEST(DialogStack, ThePartsTheSceneDrawsAboveTheBoxStandClearOfItsPanel) {
  EnterDataRoot();
  std::vector<Rect> above;
  // Three tabs 200 px apart from x 300, their anchors at the bottom of the tab picture, the
  // selected one grown by a tenth about that anchor.
  for (const char* path : {"brim/level_select", "brim/shop"}) {
    const Layout layout(path);
    const Rect tab = RectOf(layout, "tabs/up_button_ac");
    const float w = (tab.right - tab.left) * 1.1f, h = (tab.bottom - tab.top) * 1.1f;
    for (int i = 0; i < 3; ++i) {
      const float cx = 300.0f + 200.0f * i;
      above.push_back({cx - w / 2, tab.bottom - h, cx + w / 2, tab.bottom, layout.path + " tab " + std::to_string(i)});
    }
  }
  const Layout levels("brim/level_select");
  above.push_back(RectOf(levels, "text/episode"));
  const Rect mark = RectOf(levels, "plate/new");
  // The hardcore switch's mark hangs 50 px right of and 20 px above the switch at (857, 448).
  above.push_back({907.0f, 428.0f, 907.0f + (mark.right - mark.left), 428.0f + (mark.bottom - mark.top),
                   "the hardcore switch's new mark"});
  const Layout shop("brim/shop");
  for (const char* name : {"back_header", "back_footer", "gem_icon", "text/caption", "text/gems", "scroll/bar"})
    above.push_back(RectOf(shop, name));
  // The slider travels down the bar from y 221 to 464.
  Rect slider = RectOf(shop, "scroll/slider_in");
  slider.bottom += 464.0f - 221.0f;
  above.push_back(slider);
  const Box box("brim/data/mm");
  for (const Rect& r : above) EXPECT_EQ(box.Split(r).first, 0) << r << " lies over the panel of the message box";
}

// The scene draws a tutorial step's pictures above the stacked windows too. A step that leaves
// the spells free and does not make them ready may be up while one recharges, and a click on it
// with too few gems opens its box over play: the step's pictures leave the box's buttons, and
// the one button of a notice, uncovered, hovered as they grow.
TEST(DialogStack, TutorialStepsUpWhileASpellRechargesLeaveTheBoxButtonsClear) {
  EnterDataRoot();
  const Layout box("brim/data/mm");
  std::vector<Rect> buttons;
  for (const char* name : {"button/b1_ok/pos", "button/b1_cancel/pos"}) buttons.push_back(RectOf(box, name).Hovered());
  Rect notice = RectOf(box, "button/b1_ok/pos");
  notice.left += 120.0f;  // the notice shows its one button 120 px right of its place
  notice.right += 120.0f;
  notice.what += " of a notice";
  buttons.push_back(notice.Hovered());
  const std::string script = ReadOrFail("brim/tutorial.xml");
  tinyxml2::XMLDocument tutorial;
  ASSERT_EQ(tutorial.Parse(script.c_str(), script.size()), tinyxml2::XML_SUCCESS);
  const Layout layout("brim/data/tutorial");
  int checked = 0;
  for (const auto* s = tutorial.RootElement()->FirstChildElement("step"); s; s = s->NextSiblingElement("step")) {
    const tinyxml2::XMLElement* show = s->FirstChildElement("show");
    if (show == nullptr || show->Attribute("folder") == nullptr) continue;
    bool spellsHeld = false;
    if (const tinyxml2::XMLElement* cmds = s->FirstChildElement("cmds"))
      for (const auto* c = cmds->FirstChildElement("cmd"); c; c = c->NextSiblingElement("cmd")) {
        const std::string param = c->Attribute("param") ? c->Attribute("param") : "";
        if ((param == "blockUI" && c->IntAttribute("value") != 0) || param == "resetSpell") spellsHeld = true;
      }
    if (spellsHeld) continue;
    ++checked;
    const std::string folder = std::string(show->Attribute("folder")) + "/";
    for (const std::string& name : layout.Names()) {
      if (name.rfind(folder, 0) != 0 || !layout.HasPicture(name)) continue;
      const Rect r = RectOf(layout, name);
      for (const Rect& b : buttons)
        EXPECT_FALSE(r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom)
            << r << " covers " << b;
    }
  }
  EXPECT_GE(checked, 2);  // the last stand's call and the recharge's hint at least
}

// Over play the pause menu is the one window that keeps the HUD in sight, which shows that the
// level stands still: its pictures leave the top bar and the spell buttons (70 px wide,
// centred on their slots) uncovered.
TEST(DialogStack, ThePauseMenuLeavesTheHudInSight) {
  EnterDataRoot();
  const Layout hud("brim/ui");
  std::vector<Rect> keep{RectOf(hud, "top_bar")};
  for (const std::string& name : hud.Names())
    if (name.rfind("spell/", 0) == 0) {
      const Rect s = RectOf(hud, name);
      const float cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
      keep.push_back({cx - 35.0f, cy - 35.0f, cx + 35.0f, cy + 35.0f, "spell button " + name});
    }
  ASSERT_EQ(keep.size(), 6u);
  const Layout menu("brim/data/ingame");
  for (const std::string& name : menu.Names()) {
    const bool place = name.size() > 4 && name.substr(name.size() - 4) == "/pos";
    if (!menu.HasPicture(name) && !place) continue;
    Rect r = RectOf(menu, name);
    if (name.rfind("button/", 0) == 0) r = r.Hovered();
    for (const Rect& k : keep)
      EXPECT_FALSE(r.left < k.right && k.left < r.right && r.top < k.bottom && k.top < r.bottom)
          << r << " covers " << k;
  }
}

}  // namespace
}  // namespace datacheck
