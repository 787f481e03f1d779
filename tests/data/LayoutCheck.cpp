// Layouts, sprite sets and probe colours: every layer folder the code opens holds the layers it
// asks for, pictures decode, text places are markers, captioned buttons sort as intended.
#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DataRoot.h"

namespace datacheck {
namespace {

// "P name": a layer with a picture; "M name": a marker (no picture); "L name": a layer of
// either kind.
struct LayoutCase {
  // Folder below the data root. It is also the source of the test's name, so no two rows may share
  // it.
  const char* path;
  // An entry is one kind letter, one space and the layer name: the check reads the letter at index
  // 0 and the name from index 2.
  std::vector<std::string> layers;
};

// GoogleTest finds this by argument-dependent lookup and prints the folder for a failing
// parameter, where it would otherwise dump the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.path; }

// The prefix carries the kind letter as well as the shared path: "P button/" with "pause_btn"
// gives "P button/pause_btn".
std::vector<std::string> Expand(const std::string& prefix, std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back(prefix + n);
  return out;
}

// Appends the parts in the order given and keeps duplicates, which merely check the same layer
// twice.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Buttons of one style share two pictures, and each button adds just a marker for its place. "b3"
// with "resume" gives "P button/b3_normal", "P button/b3_over" and "M button/b3_resume/pos".
std::vector<std::string> Captioned(const std::string& style, std::initializer_list<const char*> names) {
  std::vector<std::string> out{"P button/" + style + "_normal", "P button/" + style + "_over"};
  for (const char* n : names) out.push_back("M button/" + style + "_" + n + "/pos");
  return out;
}

// Takes the icons from the upgrade data itself, so an upgrade added there is checked without
// touching the table below. It reads a data file and therefore has to run after EnterDataRoot,
// which is why the shop row holds a "U" placeholder that the test body expands.
std::vector<std::string> UpgradeIcons() {
  std::vector<std::string> out;
  const std::string text = ReadOrFail("brim/upgrades.xml");
  size_t at = 0;
  while ((at = text.find("icon=\"", at)) != std::string::npos) {
    // Steps over the 6 characters of icon=" to the value's first character, which also moves the
    // next search past this match. A match at 10 with its closing quote at 19 takes 3 characters
    // from 16.
    at += 6;
    out.push_back("P icons/" + text.substr(at, text.find('"', at) - at));
  }
  return out;
}

std::vector<std::string> MessageIcons() {
  std::vector<std::string> out{"P icons/id36", "P icons/id37", "P icons/id38"};
  return out;
}

// One row for each folder, and each row runs through both LayoutCheck tests. GoogleTest builds
// this list while it registers the tests, before a SetUp has run, so nothing in it may read the
// data folder.
std::vector<LayoutCase> Layouts() {
  return {
      {"brim/ui", Join({Expand("P button/", {"pause_btn", "play_btn", "speed_btn", "options_btn", "pause_btn_ac",
                                             "play_btn_ac", "speed_btn_ac", "options_btn_ac"}),
                        Expand("M ", {"text/coins", "text/crystals", "text/mana", "text/waves", "spell/s0"})})},
      {"brim/data/mm",
       Join({Expand("P ", {"back", "input", "button/b1_normal", "button/b1_over", "button/b1_ok/label"}),
             Expand("M ", {"text/caption", "text/message", "button/b1_cancel/pos", "button/b1_cancel/label",
                           "button/b1_ok/pos"})})},
      {"brim/options",
       Join({Expand("P ", {"title",
                           "buttons/menu/menu_in",
                           "buttons/menu/menu_ac",
                           "buttons/menu/menu_sh",
                           "buttons/close/ok_in",
                           "buttons/close/ok_ac",
                           "buttons/cheat/cheat_in",
                           "buttons/cheat/cheat_ac",
                           "main_options/sound/sound_bar",
                           "main_options/sound/sound_begunok",
                           "main_options/sound/sound_back",
                           "main_options/music/music_bar",
                           "main_options/music/music_begunok",
                           "main_options/music/music_back",
                           "buttons/music_dec/b_in",
                           "buttons/music_dec/b_ac",
                           "buttons/music_inc/b_in",
                           "buttons/music_inc/b_ac",
                           "buttons/sound_dec/b_in",
                           "buttons/sound_dec/b_ac",
                           "buttons/sound_inc/b_in",
                           "buttons/sound_inc/b_ac",
                           "main_options/window/window_nonselected",
                           "main_options/window/window_ac",
                           "main_options/window/window_in",
                           "main_options/window/window_sh",
                           "main_options/fullscreen/fullscreen_nonselected",
                           "main_options/fullscreen/fullscreen_ac",
                           "main_options/fullscreen/main_menu_in",
                           "main_options/fullscreen/main_menu_sh"}),
             Expand("M ", {"main_options/options_title", "main_options/sounds_and_music", "main_options/game_type",
                           "main_options/window_type", "buttons/close/close_caption"})})},
      {"brim/main_menu",
       Join({Expand("P ", {"ru", "en", "button/b2_normal", "button/b2_over"}),
             Expand("M ", {"text/greet", "button/b2_play/pos"}), Captioned("b1", {"shop", "options", "cloze"})})},
      {"brim/data/profiles", Join({Expand("M ", {"text/caption", "text/select", "text/profile1", "text/profile2",
                                                 "text/profile3", "text/profile4", "text/profile5"}),
                                   Captioned("b5", {"p1", "p2", "p3", "p4", "p5"}),
                                   Captioned("b1", {"create", "rename", "delete", "confirm", "back"})})},
      {"brim/data/ingame", Join({Expand("P ", {"main_menu_ico"}), Expand("M ", {"text/caption"}),
                                 Captioned("b3", {"resume", "close", "restart", "mmenu", "levels", "options"})})},
      {"brim/shop",
       Join({Expand("P ",
                    {"back_header", "back_footer", "button/back_ac", "button/return_ac", "button/down_in",
                     "button/up_in", "button/reset_premium_points", "item_plate/Layer_1", "item_plate/stars/clear_star",
                     "item_plate/stars/star_01", "item_plate/stars/star_06", "item_plate/buy_ac", "item_plate/buy_in",
                     "item_plate/grem", "tabs/up_button_ac", "tabs/up_button_in", "scroll/bar", "scroll/slider_in"}),
             Expand("M ", {"text/caption", "text/gems"}),
             {"U icons of brim/upgrades.xml"}})},
      {"brim/level_select",
       Join({Expand("P ", {"skulls", "button/back", "button/upgrade", "button/locked_d", "button/unlocked_d",
                           "plate/super", "plate/complete", "plate/incomplete", "plate/locked", "plate/new",
                           "stars_plate/plate", "stars_plate/star", "tabs/up_button_ac", "tabs/up_button_in"}),
             Expand("M ", {"text/episode", "text/gems"})})},
      {"brim/episode_select",
       Join({Expand("P ", {"button/play", "button/arrow_left", "button/arrow_right", "button/back", "button/shop",
                           "plates/chapter_01", "plates/chapter_02", "plates/lock", "plates/new"}),
             Expand("M ", {"text/levelName", "text/caption", "text/stars"})})},
      {"brim/ui_levelresult",
       Join({Expand("P ",
                    {"star0", "star1", "star2", "back_win", "back_lose", "diffictly", "diffictly_lose", "defeat_label",
                     "victory_label", "button/restart", "button/menu", "button/done", "button/close"}),
             Expand("M ", {"text/levelResult", "text/levelName", "text/gameName", "text/killScore", "text/goldBonus",
                           "text/lifeBonus", "text/totalScore", "text/gems", "text/bestScore"})})},
      {"brim/data/message", Join({Expand("P ", {"button/ok"}),
                                  Expand("M ", {"text/caption", "text/button", "text/message"}), MessageIcons()})},
      {"brim/data/tutorial/skip", Expand("P ", {"button/b4_over", "button/b4_normal"})},
      {"brim/data/sides", Expand("P ", {"l", "r"})},
      {"brim/data/ui_parts",
       Join({Expand("P ui/",
                    {"brush",       "bar",           "radius",      "power_buff", "l1",        "l2",       "l3",
                     "tower_01",    "tower_02",      "tower_03",    "tower_04",   "tower_05",  "tower_06", "tower_07",
                     "tower_08",    "tower_09",      "tower_10",    "tower_11",   "tower_12",  "sell",     "buy",
                     "context_gem", "context_money", "lvl2",        "lvl3",       "acid_01",   "beam_01",  "aoe_01",
                     "burn_01",     "dazed_01",      "hammer_01",   "money_01",   "portal_01", "wing_01",  "might_01",
                     "might_02",    "radius_boost",  "power_boost", "wave_hint",  "immune",    "money"}),
             Expand("P spots/", {"s", "g", "p"}), Expand("P shadows/", {"wywern_shadow", "dragon_shadow"})})},
  };
}

// Fixture of the table-driven tests. The plain TEST cases further down have no fixture and call
// EnterDataRoot themselves as their first step.
class LayoutCheck : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override { EnterDataRoot(); }
};

// Works from the table to the folder. Apart from the first assertion the checks are EXPECTs, so a
// single run lists all the missing or wrong layers of a folder.
TEST_P(LayoutCheck, HoldTheLayersTheCodeAsksFor) {
  const LayoutCase& c = GetParam();
  Layout layout(c.path);
  // Stops here for an empty or unreadable folder; otherwise each entry of the row would add its
  // own "missing layer" message and bury the cause.
  ASSERT_GT(layout.folder->GetImageCount(), 0) << c.path << ": no layers.xml or no layers";
  std::vector<std::string> layers;
  for (const std::string& entry : c.layers) {
    // Placeholders are resolved first, so the loop below sees nothing but real entries. Just the
    // letter U counts; the words after it in the table are for the reader.
    if (entry[0] != 'U') {
      layers.push_back(entry);
    } else {
      for (const std::string& icon : UpgradeIcons()) layers.push_back(icon);
    }
  }
  for (const std::string& entry : layers) {
    const char kind = entry[0];
    // "M text/coins" splits into kind 'M' and name "text/coins".
    const std::string name = entry.substr(2);
    const base::ImageInfo* info = layout.Find(name);
    EXPECT_NE(info, nullptr) << c.path << ": missing layer " << name;
    // With no layer there is nothing to judge as picture or marker, so the entry is reported once
    // and the loop goes on. An "L" entry gets no check beyond this one, since neither branch below
    // matches it.
    if (!info) continue;
    if (kind == 'P') {
      EXPECT_TRUE(layout.HasPicture(name)) << c.path << ": " << name << " has no picture";
    } else if (kind == 'M') {
      EXPECT_FALSE(layout.HasPicture(name)) << c.path << ": " << name << " is a text place but has a picture";
    }
  }
}

// Works the other way round, from the folder to the checks: it walks the layers that are really
// there, so a broken picture is found even if the table does not name it.
TEST_P(LayoutCheck, EveryPictureDecodesAndNoNameRepeats) {
  const LayoutCase& c = GetParam();
  Layout layout(c.path);
  std::set<std::string> seen;
  for (const std::string& name : layout.Names()) {
    // insert() returns false in its second member when the name is already in the set, which makes
    // the repeat visible.
    EXPECT_TRUE(seen.insert(name).second) << c.path << ": " << name << " listed twice";
    if (!layout.HasPicture(name)) continue;
    // A picture that fails to decode is recognised by a width or height of 0.
    const Picture p = DecodeLayerPicture(layout, name);
    EXPECT_GT(p.width, 0) << c.path << "/" << name;
    EXPECT_GT(p.height, 0) << c.path << "/" << name;
  }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "brim/data/mm"
// becomes "brim_data_mm". Names must stay unique after this, so two paths that differ only in
// punctuation would clash. The cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(All, LayoutCheck, ::testing::ValuesIn(Layouts()), [](const auto& caseInfo) {
  std::string n = caseInfo.param.path;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(LayoutRules, ButtonGroupsAndTextPlacesSortAsTheCodeCounts) {
  EnterDataRoot();
  // The message family's refuse button is index 0, accept index 1.
  EXPECT_EQ(Layout("brim/data/mm").Groups("button"), (std::vector<std::string>{"b1_cancel", "b1_ok"}));
  // Exactly two text keys sort before "profile1" in the profiles layout.
  Layout profiles("brim/data/profiles");
  int before = 0;
  // rfind with position 0 is a prefix test, and a further slash after "text/" marks a nested
  // layer, which is not counted. "caption" sorts before "profile1" and counts; "select" sorts
  // after it and does not. Adding or renaming a text place in that folder can therefore change the
  // result.
  for (const std::string& name : profiles.Names())
    if (name.rfind("text/", 0) == 0 && name.find('/', 5) == std::string::npos && name.substr(5) < "profile1") ++before;
  EXPECT_EQ(before, 2);
  // No show folder named "skip" in the tutorial layout.
  for (const std::string& g : Layout("brim/data/tutorial").Groups("")) {
    EXPECT_NE(g, "skip");
  }
  // The range circle is scaled by range / 336.
  Layout parts("brim/data/ui_parts");
  const base::ImageInfo* radius = parts.Find("ui/radius");
  ASSERT_NE(radius, nullptr);
  // With this width the drawn circle is as wide as the range number: a range of 168 gives a scale
  // of 0.5 and a circle 168 px wide.
  EXPECT_EQ(radius->width, 336.0f);
  // The main menu answers "profile" below y 721: no button reaches there.
  Layout menu("brim/main_menu");
  for (const std::string& name : menu.Names())
    if (name.rfind("button/", 0) == 0) {
      const base::ImageInfo* b = menu.Find(name);
      // Compares the bottom edge, so a button that starts above 721 but hangs over it fails too.
      EXPECT_LE(b->y + b->height, 721.0f) << name;
    }
}

// The back is the only picture the dialog draws under a slider's bar and thumb: it lies under
// the whole bar, or a low volume shows a short stub with nothing to tell its range.
TEST(LayoutRules, OptionSliderBarsAreWiderThanTheirThumbsShareTheirCentreAndLieOnTheirBack) {
  EnterDataRoot();
  Layout options("brim/options");
  // Both sliders follow one naming pattern: "sound" leads to "main_options/sound/sound_bar" and
  // its two companions.
  for (const std::string s : {"sound", "music"}) {
    const base::ImageInfo* bar = options.Find("main_options/" + s + "/" + s + "_bar");
    const base::ImageInfo* thumb = options.Find("main_options/" + s + "/" + s + "_begunok");
    const base::ImageInfo* back = options.Find("main_options/" + s + "/" + s + "_back");
    ASSERT_TRUE(bar && thumb && back) << s;
    // The bar must be more than 2 px wider than the thumb, so that the thumb has room to move
    // along it.
    EXPECT_GT(bar->width, thumb->width + 2) << s;
    // Compares centres, not tops, because the heights may differ: a bar at y 100 of height 10 and
    // a thumb at y 95 of height 20 both centre on 105.
    EXPECT_EQ(bar->y + bar->height / 2, thumb->y + thumb->height / 2) << s;
    // These four checks together say that the bar's rectangle lies inside the back's; shared edges
    // are allowed.
    EXPECT_LE(back->x, bar->x) << s;
    EXPECT_GE(back->x + back->width, bar->x + bar->width) << s;
    EXPECT_LE(back->y, bar->y) << s;
    EXPECT_GE(back->y + back->height, bar->y + bar->height) << s;
  }
}

// The hover picture, the accept button's place and its label must all coincide with the normal
// picture, or the button would seem to jump or its caption sit off centre. The refuse button is
// held by its centre alone, at the end.
TEST(LayoutRules, MessageBoxButtonsShareOneRectangle) {
  EnterDataRoot();
  Layout mm("brim/data/mm");
  const base::ImageInfo* normal = mm.Find("button/b1_normal");
  ASSERT_NE(normal, nullptr);
  for (const char* n : {"button/b1_over", "button/b1_ok/pos", "button/b1_ok/label"}) {
    const base::ImageInfo* o = mm.Find(n);
    ASSERT_NE(o, nullptr) << n;
    EXPECT_EQ(o->x, normal->x) << n;
    EXPECT_EQ(o->y, normal->y) << n;
    EXPECT_EQ(o->width, normal->width) << n;
    EXPECT_EQ(o->height, normal->height) << n;
  }
  // One-button notices move b1_ok 120 px right of its place: centred at 392 and 632.
  EXPECT_EQ(mm.Find("button/b1_ok/pos")->x + mm.Find("button/b1_ok/pos")->width / 2, 392.0f);
  // The two centres lie 240 px apart, so the shift of 120 px puts a lone button at 512, midway
  // between them.
  EXPECT_EQ(mm.Find("button/b1_cancel/pos")->x + mm.Find("button/b1_cancel/pos")->width / 2, 632.0f);
}

// Gathers the paths from three sources (a fixed list, the record sheets and the spell sheet), then
// puts all of them through the same two checks.
TEST(LayoutRules, PicturesLookedUpByPathExist) {
  EnterDataRoot();
  std::vector<std::string> paths{"brim/data/loading", "brim/data/context/small_icons/income",
                                 "brim/data/ui_parts/shadows/wywern_shadow",
                                 "brim/data/ui_parts/shadows/dragon_shadow"};
  const Records& r = GetRecords();
  // The img column is written relative to "brim/", so the prefix is added here. A row with an
  // empty img names no picture and is skipped.
  for (const Sheet* s : {&r.towers, &r.units, &r.ammo})
    for (size_t i = 0; i < s->rows.size(); ++i)
      if (!s->Get(i, "img").empty()) paths.push_back("brim/" + s->Get(i, "img"));
  for (const std::string& line : Lines(ReadOrFail("brim/spells_sheet.csv"))) {
    const std::vector<std::string> f = Fields(line, ';');
    // Passes over blank or short lines, which lack the two columns read below, and rows whose
    // first field is exactly "#". The third and fourth fields are used as they stand, without the
    // "brim/" prefix the sheets above need.
    if (f.size() < 4 || Trim(f[0]) == "#") continue;
    paths.push_back(Trim(f[2]));
    paths.push_back(Trim(f[3]));
  }
  for (const std::string& p : paths) {
    const Picture pic = DecodePicture(p);
    EXPECT_GT(pic.width, 0) << p;
    // A loose file named exactly like the lookup would be taken before the picture.
    std::string bytes;
    EXPECT_FALSE(ReadData(p, bytes)) << p << " exists without an extension";
  }
}

// The gems have one picture wherever a window counts them or asks for them: the HUD's, the
// level select's, the shop's and its plates' signs, and the price sign of the spell buttons,
// which is the same picture made pale for its tint. Each is cut to its opaque part and read on
// a coarse grid, so that the sizes may differ while the shape (and, but for the pale sign, the
// colour) must not.
TEST(LayoutRules, TheGemsHaveOnePictureInEveryWindow) {
  EnterDataRoot();
  // Gives 100 samples a picture whatever its size, which is what makes a large and a small version
  // comparable point by point.
  constexpr int kGrid = 10;
  struct Shape {
    std::string what;
    // Row by row, true where the sample is opaque. It stays empty when the picture has no opaque
    // pixel, and the size checks below rely on that.
    std::vector<bool> solid;
    std::vector<int> rgb;  // the mean colour of the opaque pixels, a channel at a time
  };
  // Works in two passes: the first finds the box round the opaque pixels, the second samples that
  // box on the grid and averages the colour of the opaque samples. Transparent margins thus have
  // no effect on the result.
  auto shapeOf = [&](const std::string& folder, const std::string& name) {
    Shape out{folder + "/" + name, {}, {0, 0, 0}};
    const Picture p = DecodeLayerPicture(Layout(folder), name);
    // The box starts inside out, so the first opaque pixel sets all four sides. If there is none,
    // or the picture did not decode, right stays at -1 and the test after the loop returns the
    // empty shape.
    int left = p.width, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if ((p.Argb(x, y) >> 24) >= 128)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    if (right < left) return out;
    long sums[3] = {0, 0, 0}, n = 0;
    for (int gy = 0; gy < kGrid; ++gy)
      for (int gx = 0; gx < kGrid; ++gx) {
        // Samples the middle of each grid cell. For a box 50 px wide the first column falls at
        // left + 50 / 20 = left + 2 and the last at left + 950 / 20 = left + 47, so a sample
        // cannot leave the box.
        const uint32_t c = p.Argb(left + (2 * gx + 1) * (right - left + 1) / (2 * kGrid),
                                  top + (2 * gy + 1) * (bottom - top + 1) / (2 * kGrid));
        const bool solid = (c >> 24) >= 128;
        out.solid.push_back(solid);
        if (!solid) continue;
        ++n;
        // Shifts of 16, 8 and 0 pick red, green and blue out of the ARGB value.
        for (int k = 0; k < 3; ++k) sums[k] += (c >> (16 - 8 * k)) & 0xFF;
      }
    // n can be 0 even though the box exists, when the opaque pixels all fall between the samples;
    // the guard avoids a division by zero.
    for (int k = 0; k < 3; ++k) out.rgb[k] = n > 0 ? static_cast<int>(sums[k] / n) : 0;
    return out;
  };
  const Shape hud = shapeOf("brim/ui", "gem_icon");
  ASSERT_EQ(hud.solid.size(), static_cast<size_t>(kGrid * kGrid)) << "the HUD's gem sign has no picture";
  struct Other {
    Shape shape;
    // Set for the sign that is compared by shape alone, its colour being different on purpose.
    bool pale;
  };
  const Other others[] = {{shapeOf("brim/level_select", "gem_icon"), false},
                          {shapeOf("brim/shop", "gem_icon"), false},
                          {shapeOf("brim/shop", "item_plate/grem"), false},
                          {shapeOf("brim/data/ui_parts", "ui/context_gem"), true}};
  for (const Other& o : others) {
    SCOPED_TRACE(o.shape.what);
    // Has to come before the loop, which indexes both grids by the HUD's size.
    ASSERT_EQ(o.shape.solid.size(), hud.solid.size()) << "no picture";
    int differ = 0;
    for (size_t i = 0; i < hud.solid.size(); ++i) differ += hud.solid[i] != o.shape.solid[i];
    // A tenth of the grid for the edges that a smaller picture rounds otherwise.
    EXPECT_LE(differ, kGrid * kGrid / 10) << "its shape is not the HUD's gem";
    if (o.pale) continue;
    // The channels run from 0 to 255 and the tolerance is inclusive: a mean of 200 against 224
    // passes, against 225 fails.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(o.shape.rgb[k], hud.rgb[k], 24) << "channel " << k;
  }
}

// The probe table of the generator against the decoded pictures.
TEST(Probes, ColoursMatchTheGeneratedPictures) {
  EnterDataRoot();
  std::ifstream in(CORVEX_PROBES);
  ASSERT_TRUE(in) << CORVEX_PROBES;
  std::string line;
  int count = 0;
  std::set<std::string> keys;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' carry no probe.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key, colour, picture;
    int x, y, px, py;
    // A malformed line ends the test instead of being skipped. x and y are read just to reach the
    // later fields; the pixel looked at is px, py of the named picture.
    ASSERT_TRUE(s >> key >> x >> y >> colour >> picture >> px >> py) << line;
    keys.insert(key);
    const Picture p = DecodePicture(picture);
    ASSERT_GT(p.width, 0) << picture;
    // The colour is hexadecimal ARGB and has to match exactly, alpha included: "ff804020" means
    // opaque with red 80, green 40 and blue 20 in hex.
    EXPECT_EQ(p.Argb(px, py), static_cast<uint32_t>(std::stoul(colour, nullptr, 16))) << line;
    ++count;
  }
  // Without these names a table that lost rows would still pass, since the loop above checks no
  // more than the rows it finds.
  for (const char* k : {"main_menu", "hud", "shop", "level_select", "episode_select", "tower_10000", "unit_1",
                        "level_art_level_01_01", "menu_item_10000", "loading", "logo_studio_logo"})
    EXPECT_TRUE(keys.count(k)) << k;
  EXPECT_GT(count, 10);
}

// The first tower kind's and the first unit kind's colours appear nowhere else on the screen
// of the first level: its art, the HUD, the map's pictures, the spell buttons, the side bars.
TEST(Probes, TowerAndUnitColoursAreUniqueOnTheFirstMap) {
  EnterDataRoot();
  std::map<std::string, uint32_t> colours;
  std::ifstream in(CORVEX_PROBES);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key, colour;
    int x, y;
    // Reads the first four fields and leaves the rest of the line. A line that does not fit this
    // form is passed over here, because the test above already fails on it unless it is blank or
    // starts with '#'. If a key repeats, its last row counts.
    if (s >> key >> x >> y >> colour) colours[key] = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
  }
  // Makes sure both keys exist before operator[] is used on them: for an absent key it would
  // insert 0, and the pixel checks below would then compare against fully transparent black.
  ASSERT_TRUE(colours.count("tower_10000") && colours.count("unit_1"));
  ASSERT_NE(colours["tower_10000"], colours["unit_1"]);
  int pictures = 0;
  for (const char* path : {"brim/data/levels/level_01_01", "brim/ui", "brim/data/ui_parts", "brim/data/sides",
                           "brim/data/tutorial", "brim/data/tutorial/skip"}) {
    Layout layout(path);
    for (const std::string& name : layout.Names()) {
      if (!layout.HasPicture(name)) continue;
      const Picture p = DecodeLayerPicture(layout, name);
      ++pictures;
      for (int yy = 0; yy < p.height; ++yy)
        for (int xx = 0; xx < p.width; ++xx) {
          // The comparison is exact, so a pixel that is merely close in colour passes. The ASSERTs
          // end the test at the first hit, as one message is enough and a filled area would give
          // thousands.
          const uint32_t c = p.Argb(xx, yy);
          ASSERT_NE(c, colours["tower_10000"]) << path << "/" << name;
          ASSERT_NE(c, colours["unit_1"]) << path << "/" << name;
        }
    }
  }
  // Keeps the test from passing on empty layouts, where the loops above would have compared
  // nothing.
  EXPECT_GT(pictures, 40);
}

// The tutorial's panels hide nothing a player of their level needs: each step's panel stands
// below the HUD's top bar, clear of the tower menu round its level's first spot (80 px round
// it) and of every other build spot's pad (88 x 52 about the spot).
TEST(LayoutRules, TutorialPanelsLeaveTheTopBarTheFirstMenuAndTheSpotsOfTheirLevelClear) {
  EnterDataRoot();
  struct Box {
    float x0, y0, x1, y1;
  };
  // Builds the rectangles a level's panels must avoid, in the order of its spots. Episode and
  // level count from 0 while the file names count from 1, so episode 0, level 2 reads
  // level_01_03.xml. The checks inside are EXPECTs because GoogleTest's ASSERT macros return void
  // and cannot be used in a function that returns a value.
  const auto keepClearOf = [](int episode, int level) {
    char path[64];
    std::snprintf(path, sizeof path, "brim/levels_normal/level_%02d_%02d.xml", episode + 1, level + 1);
    const std::string text = ReadOrFail(path);
    tinyxml2::XMLDocument doc;
    std::vector<Box> keepClear;
    EXPECT_EQ(doc.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS) << path;
    const tinyxml2::XMLElement* spots = doc.RootElement() ? doc.RootElement()->FirstChildElement("spots") : nullptr;
    EXPECT_NE(spots, nullptr) << path;
    if (spots == nullptr) return keepClear;
    for (const auto* spot = spots->FirstChildElement("spot"); spot; spot = spot->NextSiblingElement("spot")) {
      const float x = spot->FloatAttribute("x"), y = spot->FloatAttribute("y");
      // keepClear is empty just for the first spot, which gets room for the tower menu; later ones
      // get half the pad's size each way. At (300, 400) the first spot keeps 220..380 by 320..480
      // clear, a later one 256..344 by 374..426.
      const float rx = keepClear.empty() ? 80.0f : 44.0f, ry = keepClear.empty() ? 80.0f : 26.0f;
      keepClear.push_back({x - rx, y - ry, x + rx, y + ry});
    }
    EXPECT_GE(keepClear.size(), 2u) << path;
    return keepClear;
  };
  const std::string script = ReadOrFail("brim/tutorial.xml");
  tinyxml2::XMLDocument tutorial;
  ASSERT_EQ(tutorial.Parse(script.c_str(), script.size()), tinyxml2::XML_SUCCESS);
  const Layout layout("brim/data/tutorial");
  int steps = 0, panels = 0;
  for (const auto* s = tutorial.RootElement()->FirstChildElement("step"); s; s = s->NextSiblingElement("step")) {
    const tinyxml2::XMLElement* condition = s->FirstChildElement("condition");
    const tinyxml2::XMLElement* show = s->FirstChildElement("show");
    // A step that lacks a condition, a show element or a folder puts up no panel bound to a level,
    // so it stays out of both counts.
    if (condition == nullptr || show == nullptr || show->Attribute("folder") == nullptr) continue;
    ++steps;
    const std::string folder = show->Attribute("folder");
    // tinyxml2 returns 0 for an absent integer attribute, so a condition without episode or level
    // is measured against the first one.
    const std::vector<Box> keepClear =
        keepClearOf(condition->IntAttribute("episode"), condition->IntAttribute("level"));
    for (const std::string& name : layout.Names()) {
      // A folder without a panel layer matches nothing here and leaves panels behind steps, which
      // the last check reports.
      if (name != folder + "/panel") continue;
      ++panels;
      const base::ImageInfo* p = layout.Find(name);
      ASSERT_NE(p, nullptr);
      EXPECT_GE(p->y, 48.0f) << name << " under the top bar";
      // Two rectangles are apart as soon as one lies wholly left, right, above or below the other,
      // so one true comparison is enough. Touching edges count as clear: a panel starting at x 380
      // passes beside a box that ends at 380.
      for (const Box& b : keepClear)
        EXPECT_TRUE(p->x + p->width <= b.x0 || p->x >= b.x1 || p->y + p->height <= b.y0 || p->y >= b.y1)
            << name << " covers the spot round (" << (b.x0 + b.x1) / 2 << ", " << (b.y0 + b.y1) / 2 << ")";
    }
  }
  // Guards against a script whose steps were all skipped above, for which the panel checks and the
  // equal counts below would hold without testing anything.
  EXPECT_GE(steps, 4);
  EXPECT_EQ(panels, steps) << "a panel for every step that shows";
}

}  // namespace
}  // namespace datacheck
