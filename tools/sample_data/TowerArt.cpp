// Towers from the art package. Each kind has its own stone and its own soldiers: the arrow
// tower is a grey turret of the package's human castle with bowmen, the dart tower an ivory
// elven turret with a knife thrower, the cannon a brown dwarven bastion with a thunderer, the
// gold mine a dwarven hall with its coins (the package's old mine is where the enemies come
// from). A higher rank stands taller and wider, flies
// more banners and gains a second soldier; a specialisation shows what it does (a marksman on
// a watchtower, a poacher's poison, a mage's portal, frost, fire, a heavy gun, a war camp, a
// treasure) and flies a banner of its colour. The soldiers play their attack frames in the
// blast group, with the package's flashes and glows.
#include "TowerArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Art.h"
#include "Package.h"

namespace gen {

namespace {

// Our side's colour: the soldiers' team-colour parts and the banners of the kinds and ranks.
constexpr uint32_t kOurs = 0xFF2850D8u;

// A soldier: two idle frames and four frames of its attack, pictures of 72 x 72 with the feet
// at (kFeetX, kFeetY).
struct Soldier {
  const char* name;
  const char* idle[2];
  const char* blast[4];
};
constexpr double kFeetX = 36, kFeetY = 59;

#define HUMAN "units/human-loyalists/"
#define OUTLAW "units/human-outlaws/"
#define DWARF "units/dwarves/"
const Soldier kSoldiers[] = {
    {"bowman",
     {HUMAN "bowman.png", HUMAN "bowman-bow.png"},
     {HUMAN "bowman-bow-attack-1.png", HUMAN "bowman-bow-attack-2.png", HUMAN "bowman-bow-attack-3.png",
      HUMAN "bowman-bow-attack-4.png"}},
    {"longbowman",
     {HUMAN "longbowman.png", HUMAN "longbowman-idle-2.png"},
     {HUMAN "longbowman-bow-attack-1.png", HUMAN "longbowman-bow-attack-2.png", HUMAN "longbowman-bow-attack-3.png",
      HUMAN "longbowman-bow-attack-4.png"}},
    {"masterbowman",
     {HUMAN "masterbowman.png", HUMAN "masterbowman-idle-2.png"},
     {HUMAN "masterbowman-bow-attack-1.png", HUMAN "masterbowman-bow-attack-2.png",
      HUMAN "masterbowman-bow-attack-3.png", HUMAN "masterbowman-bow-attack-4.png"}},
    {"sharpshooter",
     {"units/elves-wood/sharpshooter.png", "units/elves-wood/sharpshooter-bow.png"},
     {"units/elves-wood/sharpshooter-bow-attack1.png", "units/elves-wood/sharpshooter-bow-attack2.png",
      "units/elves-wood/sharpshooter-bow-attack3.png", "units/elves-wood/sharpshooter-bow-attack4.png"}},
    {"poacher",
     {OUTLAW "poacher.png", OUTLAW "poacher-bow-defend.png"},
     {OUTLAW "poacher-bow-attack1.png", OUTLAW "poacher-bow-attack3.png", OUTLAW "poacher-bow-attack5.png",
      OUTLAW "poacher-bow-attack7.png"}},
    {"assassin",
     {OUTLAW "assassin.png", OUTLAW "assassin-defend-1.png"},
     {OUTLAW "assassin.png", OUTLAW "assassin-throwknife1.png", OUTLAW "assassin-throwknife2.png",
      OUTLAW "assassin-throwknife2.png"}},
    {"javelineer",
     {HUMAN "javelineer.png", HUMAN "javelineer-defend-ranged.png"},
     {HUMAN "javelineer-attack-ranged-1.png", HUMAN "javelineer-attack-ranged-2.png",
      HUMAN "javelineer-attack-ranged-3.png", HUMAN "javelineer-attack-ranged-4.png"}},
    {"silver_mage",
     {"units/human-magi/silver-mage.png", "units/human-magi/silver-mage-defend.png"},
     {"units/human-magi/silver-mage-attack-magic1.png", "units/human-magi/silver-mage-attack-magic2.png",
      "units/human-magi/silver-mage-attack-magic2.png", "units/human-magi/silver-mage-attack-magic1.png"}},
    {"thunderer",
     {DWARF "thunderer/thunderer-idle-1.png", DWARF "thunderer/thunderer-idle-3.png"},
     {DWARF "thunderer/thunderer-se-ranged1.png", DWARF "thunderer/thunderer-se-ranged2.png",
      DWARF "thunderer/thunderer-se-ranged3.png", DWARF "thunderer/thunderer-se-ranged4.png"}},
    {"thunderguard",
     {DWARF "thunderguard/thunderguard.png", DWARF "thunderguard/thunderguard-se-ranged1.png"},
     {DWARF "thunderguard/thunderguard-se-ranged2.png", DWARF "thunderguard/thunderguard-se-ranged3.png",
      DWARF "thunderguard/thunderguard-se-ranged4.png", DWARF "thunderguard/thunderguard-se-ranged4.png"}},
    {"dragonguard",
     {DWARF "dragonguard/dragonguard.png", DWARF "dragonguard/dragonguard-se-ranged1.png"},
     {DWARF "dragonguard/dragonguard-se-ranged3.png", DWARF "dragonguard/dragonguard-se-ranged5.png",
      DWARF "dragonguard/dragonguard-se-ranged7.png", DWARF "dragonguard/dragonguard-se-ranged8.png"}},
    {"lieutenant",
     {HUMAN "lieutenant.png", HUMAN "lieutenant-idle-2.png"},
     {HUMAN "lieutenant-lead-1.png", HUMAN "lieutenant-lead-2.png", HUMAN "lieutenant-lead-2.png",
      HUMAN "lieutenant-lead-1.png"}},
    {"miner",
     {DWARF "fighter.png", DWARF "fighter.png"},
     {DWARF "fighter-se-hammer1.png", DWARF "fighter-se-hammer3.png", DWARF "fighter-se-hammer5.png",
      DWARF "fighter-se-hammer7.png"}},
};
#undef HUMAN
#undef OUTLAW
#undef DWARF

// Pictures drawn in the blast frames (a flash, one picture a frame) or in every frame (a glow:
// the idle frames take the first two, the blast frames go round all four).
struct Series {
  const char* name;
  const char* frames[4];
};

const Series kSeries[] = {
    {"muzzle",
     {"projectiles/muzzle-flash-se-1.png", "projectiles/muzzle-flash-se-2.png", "projectiles/muzzle-flash-se-3.png",
      "projectiles/muzzle-flash-4.png"}},
    {"dragon_fire",
     {"halo/dragonguard/dg-muzzle-flash-se-2.png", "halo/dragonguard/dg-muzzle-flash-se-4.png",
      "halo/dragonguard/dg-muzzle-flash-se-6.png", "halo/dragonguard/dg-muzzle-flash-se-8.png"}},
    {"coins", {"halo/holy/halo1.png", "halo/holy/halo2.png", "halo/holy/halo4.png", "halo/holy/halo6.png"}},
    {"poison",
     {"halo/elven/nature-halo1.png", "halo/elven/nature-halo3.png", "halo/elven/nature-halo5.png",
      "halo/elven/nature-halo7.png"}},
    {"teleport", {"halo/teleport-2.png", "halo/teleport-4.png", "halo/teleport-6.png", "halo/teleport-8.png"}},
    {"mage", {"halo/mage-halo1.png", "halo/mage-halo2.png", "halo/mage-halo3.png", "halo/mage-halo4.png"}},
    {"frost",
     {"halo/elven/ice-halo1.png", "halo/elven/ice-halo3.png", "halo/elven/ice-halo5.png", "halo/elven/ice-halo7.png"}},
    {"brazier",
     {"items/brazier-lit1.png", "items/brazier-lit3.png", "items/brazier-lit5.png", "items/brazier-lit7.png"}},
    {"lead",
     {"halo/misc/leadership-flare-1.png", "halo/misc/leadership-flare-4.png", "halo/misc/leadership-flare-7.png",
      "halo/misc/leadership-flare-10.png"}},
};

enum class Kind {
  kPiece,    // a building piece: src (its crop) with its bottom centre at (x, y), without the
             // shadow the package casts beside it (the tower gets one of its own, under it)
  kDecor,    // a picture drawn as it is (a glowing circle, coins): its bottom centre at (x, y)
  kSoldier,  // src names a soldier; its feet at (x, y)
  kFlag,     // src is a flag series of flags/ (SRC-1.png .. SRC-4.png): the cloth and the top of
             // its pole, the pole's cut at (x, y), in the design's banner colour
  kFlash,    // src names a series drawn in the blast frames only, centred at (x, y)
  kGlow,     // src names a series drawn in every frame, centred at (x, y)
};

struct Part {
  Kind kind;
  const char* src;
  double x = 0, y = 0;  // from the base point; y < 0 is up
  double scale = 1;
  bool mirror = false;
  Box crop = {};  // empty: the picture's opaque bounds
  Box clip = {};  // only this part of the crop (the near side of a battlement, over a soldier)
  double alpha = 1;
};

struct Design {
  const char* look;
  const char* rank;
  uint32_t banner;          // the flags' colour
  std::vector<Part> parts;  // in drawing order
};

// The building pieces, cut from the package's castle, keep and scenery pictures: each box is
// the piece's frame, its bottom on the ground; a *Top box is the near side of its battlements,
// drawn again over the soldier who stands behind them.
constexpr const char* kTurret = "terrain/castle/castle-convex-bl.png";
constexpr Box kTurretBox = {61, 81, 22, 40};
constexpr Box kTurretWallBox = {61, 81, 30, 40};
constexpr Box kTurretTop = {61, 91, 22, 7};
constexpr const char* kKeep = "terrain/castle/keep-convex-bl.png";
constexpr Box kKeepBox = {61, 57, 22, 64};
constexpr const char* kElvenTurret = "terrain/castle/elven/castle-convex-bl.png";
constexpr const char* kSnowTurret = "terrain/castle/winter-elven/castle-convex-bl.png";
constexpr Box kElvenTurretBox = {60, 82, 22, 38};
constexpr Box kElvenTurretWallBox = {60, 82, 32, 38};
constexpr Box kElvenTurretTop = {60, 82, 22, 14};
constexpr const char* kElvenKeep = "terrain/castle/elven/keep-convex-bl.png";
constexpr const char* kSnowKeep = "terrain/castle/winter-elven/keep-convex-bl.png";
constexpr Box kElvenKeepBox = {57, 53, 27, 68};
constexpr const char* kDwarfTower = "terrain/castle/dwarven-castle-convex-bl.png";
constexpr const char* kGreyDwarfTower = "terrain/castle/outside-dwarven/dwarven-castle-convex-bl.png";
constexpr Box kDwarfTowerBox = {49, 80, 42, 48};
constexpr Box kDwarfTowerTop = {49, 87, 42, 7};
// Our gold mine: a dwarven hall with its forge alight, not the old mine the first episode's
// enemies come out of.
constexpr const char* kMine = "terrain/village/dwarven3.png";
constexpr const char* kTent = "scenery/tent-fancy-red.png";
// The menu icons' tile, and the one of large icons.
constexpr const char* kIconTile = "buttons/button_square/button_square_30-active.png";
constexpr const char* kLargeIconTile = "buttons/button_square/button_square_60-active.png";
constexpr uint32_t kIconStrip = 0xFF0E3444u;

// How far above a piece's foot its soldier stands, in the piece's own pixels.
constexpr double kTurretFloor = 29, kElvenFloor = 25, kDwarfFloor = 37;

// The specialisations' banners.
constexpr uint32_t kBlueBanner = 0xFF3070F0u, kPoisonBanner = 0xFF40A020u, kPortalBanner = 0xFF8040D0u,
                   kFrostBanner = 0xFF80C8F0u, kFireBanner = 0xFFE04010u, kThunderBanner = 0xFFE0C020u,
                   kWarBanner = 0xFFC02020u, kGoldBanner = 0xFFE8B020u;

const std::vector<Design>& Designs() {
  using K = Kind;
  static const std::vector<Design> designs = {
      // Arrow: a turret with a bowman; walls and a taller archer; two turrets and two archers.
      {"arrow",
       "0",
       kOurs,
       {{K::kFlag, "flags/flag", 12, -65, 1.5},
        {K::kPiece, kTurret, 0, 0, 1.6, false, kTurretBox},
        {K::kSoldier, "bowman", 0, -kTurretFloor * 1.6 + 2},
        {K::kPiece, kTurret, 0, 0, 1.6, false, kTurretBox, kTurretTop}}},
      {"arrow",
       "1",
       kOurs,
       {{K::kFlag, "flags/flag", 18, -71, 1.5},
        {K::kPiece, kTurret, -8, 0, 1.7, true, kTurretWallBox},
        {K::kPiece, kTurret, 8, 0, 1.7, false, kTurretWallBox},
        {K::kSoldier, "longbowman", 0, -kTurretFloor * 1.7 + 2},
        {K::kPiece, kTurret, 8, 0, 1.7, false, kTurretWallBox, kTurretTop}}},
      {"arrow",
       "2",
       kOurs,
       {{K::kFlag, "flags/flag", -32, -67, 1.5},
        {K::kFlag, "flags/flag", 34, -73, 1.5},
        {K::kPiece, kTurret, -20, -6, 1.5, true, kTurretWallBox},
        {K::kSoldier, "bowman", -16, -6 - kTurretFloor * 1.5 + 2},
        {K::kPiece, kTurret, -20, -6, 1.5, true, kTurretWallBox, kTurretTop},
        {K::kPiece, kTurret, 16, 0, 1.7, false, kTurretWallBox},
        {K::kSoldier, "masterbowman", 10, -kTurretFloor * 1.7 + 2},
        {K::kPiece, kTurret, 16, 0, 1.7, false, kTurretWallBox, kTurretTop}}},
      // Aimed shots that find the hidden: a marksman before a high watchtower.
      {"arrow",
       "a",
       kBlueBanner,
       {{K::kPiece, kKeep, -16, -4, 1.5, false, kKeepBox},
        {K::kFlag, "flags/long-flag", 32, -60, 1.3},
        {K::kPiece, kTurret, 14, 0, 1.6, false, kTurretWallBox},
        {K::kSoldier, "sharpshooter", 8, -kTurretFloor * 1.6 + 2},
        {K::kPiece, kTurret, 14, 0, 1.6, false, kTurretWallBox, kTurretTop}}},
      // Poisoned arrows: a poacher in a green haze.
      {"arrow",
       "b",
       kPoisonBanner,
       {{K::kFlag, "flags/flag", 18, -71, 1.5},
        {K::kPiece, kTurret, -8, 0, 1.7, true, kTurretWallBox},
        {K::kPiece, kTurret, 8, 0, 1.7, false, kTurretWallBox},
        {K::kGlow, "poison", 0, -72, 0.9},
        {K::kSoldier, "poacher", 0, -kTurretFloor * 1.7 + 2},
        {K::kPiece, kTurret, 8, 0, 1.7, false, kTurretWallBox, kTurretTop},
        {K::kFlash, "poison", 16, -80, 0.6}}},

      // Dart: an elven turret with a knife thrower; walls; a keep and a javelin thrower.
      {"dart",
       "0",
       kOurs,
       {{K::kFlag, "flags/wood-elvish-flag", 13, -58, 1.4},
        {K::kPiece, kElvenTurret, 0, 0, 1.6, false, kElvenTurretBox},
        {K::kSoldier, "assassin", 0, -kElvenFloor * 1.6 + 2},
        {K::kPiece, kElvenTurret, 0, 0, 1.6, false, kElvenTurretBox, kElvenTurretTop}}},
      {"dart",
       "1",
       kOurs,
       {{K::kFlag, "flags/wood-elvish-flag", 20, -62, 1.4},
        {K::kPiece, kElvenTurret, -8, 0, 1.7, true, kElvenTurretWallBox},
        {K::kPiece, kElvenTurret, 8, 0, 1.7, false, kElvenTurretWallBox},
        {K::kSoldier, "assassin", 0, -kElvenFloor * 1.7 + 2},
        {K::kPiece, kElvenTurret, 8, 0, 1.7, false, kElvenTurretWallBox, kElvenTurretTop}}},
      {"dart",
       "2",
       kOurs,
       {{K::kPiece, kElvenKeep, -16, -4, 1.5, false, kElvenKeepBox},
        {K::kFlag, "flags/wood-elvish-flag", 32, -62, 1.4},
        {K::kPiece, kElvenTurret, 14, 0, 1.7, false, kElvenTurretWallBox},
        {K::kSoldier, "assassin", 8, -kElvenFloor * 1.7 + 2},
        {K::kPiece, kElvenTurret, 14, 0, 1.7, false, kElvenTurretWallBox, kElvenTurretTop},
        {K::kSoldier, "javelineer", -26, 4, 0.9}}},
      // Sends units back along their way: a mage over a glowing circle.
      {"dart",
       "a",
       kPortalBanner,
       {{K::kDecor, "scenery/summoning-center.png", 0, 10, 0.9},
        {K::kPiece, kElvenKeep, -16, -4, 1.5, false, kElvenKeepBox},
        {K::kFlag, "flags/wood-elvish-flag", 32, -62, 1.4},
        {K::kPiece, kElvenTurret, 14, 0, 1.7, false, kElvenTurretWallBox},
        {K::kGlow, "mage", 8, -66, 0.7, false, {}, {}, 0.8},
        {K::kSoldier, "silver_mage", 8, -kElvenFloor * 1.7 + 2},
        {K::kPiece, kElvenTurret, 14, 0, 1.7, false, kElvenTurretWallBox, kElvenTurretTop},
        {K::kFlash, "teleport", 8, -70, 0.8}}},
      // Frost darts that stop units: a winter keep under an icy glow.
      {"dart",
       "b",
       kFrostBanner,
       {{K::kPiece, kSnowKeep, -16, -4, 1.5, false, kElvenKeepBox},
        {K::kFlag, "flags/wood-elvish-flag", 32, -62, 1.4},
        {K::kPiece, kSnowTurret, 14, 0, 1.7, false, kElvenTurretWallBox},
        {K::kGlow, "frost", 8, -70, 0.6, false, {}, {}, 0.7},
        {K::kSoldier, "javelineer", 8, -kElvenFloor * 1.7 + 2},
        {K::kPiece, kSnowTurret, 14, 0, 1.7, false, kElvenTurretWallBox, kElvenTurretTop},
        {K::kFlash, "frost", 22, -78, 0.7}}},

      // Cannon: a dwarven bastion with a thunderer; taller with a banner; two bastions.
      {"cannon",
       "0",
       kOurs,
       {{K::kPiece, kDwarfTower, 0, 0, 1.3, false, kDwarfTowerBox},
        {K::kSoldier, "thunderer", -4, -kDwarfFloor * 1.3 + 2, 1.15},
        {K::kPiece, kDwarfTower, 0, 0, 1.3, false, kDwarfTowerBox, kDwarfTowerTop},
        {K::kFlash, "muzzle", 14, -58, 0.8}}},
      {"cannon",
       "1",
       kOurs,
       {{K::kFlag, "flags/knalgan-flag", 22, -64, 1.4},
        {K::kPiece, kDwarfTower, 0, 0, 1.45, false, kDwarfTowerBox},
        {K::kSoldier, "thunderer", -4, -kDwarfFloor * 1.45 + 2, 1.15},
        {K::kPiece, kDwarfTower, 0, 0, 1.45, false, kDwarfTowerBox, kDwarfTowerTop},
        {K::kFlash, "muzzle", 14, -64, 0.8}}},
      {"cannon",
       "2",
       kOurs,
       {{K::kFlag, "flags/knalgan-flag", -38, -60, 1.4},
        {K::kPiece, kDwarfTower, -18, -6, 1.3, false, kDwarfTowerBox},
        {K::kSoldier, "thunderer", -22, -6 - kDwarfFloor * 1.3 + 2, 1.15},
        {K::kPiece, kDwarfTower, -18, -6, 1.3, false, kDwarfTowerBox, kDwarfTowerTop},
        {K::kPiece, kDwarfTower, 12, 0, 1.45, false, kDwarfTowerBox},
        {K::kSoldier, "thunderer", 8, -kDwarfFloor * 1.45 + 2, 1.15},
        {K::kPiece, kDwarfTower, 12, 0, 1.45, false, kDwarfTowerBox, kDwarfTowerTop},
        {K::kFlash, "muzzle", 26, -64, 0.8}}},
      // Fire over an area: a dragonguard's flame gun between braziers.
      {"cannon",
       "a",
       kFireBanner,
       {{K::kFlag, "flags/knalgan-flag", -22, -68, 1.4},
        {K::kPiece, kDwarfTower, 0, 0, 1.5, false, kDwarfTowerBox},
        {K::kSoldier, "dragonguard", -4, -kDwarfFloor * 1.5 + 2, 1.15},
        {K::kPiece, kDwarfTower, 0, 0, 1.5, false, kDwarfTowerBox, kDwarfTowerTop},
        {K::kGlow, "brazier", -34, -8, 0.7},
        {K::kGlow, "brazier", 34, -8, 0.7},
        {K::kFlash, "dragon_fire", 20, -78, 0.8}}},
      // Shells that stun: a grey iron bastion with a heavy gun.
      {"cannon",
       "b",
       kThunderBanner,
       {{K::kFlag, "flags/knalgan-flag", -22, -68, 1.4},
        {K::kPiece, kGreyDwarfTower, 0, 0, 1.5, false, kDwarfTowerBox},
        {K::kSoldier, "thunderguard", -4, -kDwarfFloor * 1.5 + 2, 1.15},
        {K::kPiece, kGreyDwarfTower, 0, 0, 1.5, false, kDwarfTowerBox, kDwarfTowerTop},
        {K::kFlash, "muzzle", 18, -70, 1.0}}},

      // Gold: our mine and its coins; a larger one with more coins; a miner at the largest.
      {"gold",
       "0",
       kOurs,
       {{K::kFlag, "flags/flag", -16, -50, 1.4},
        {K::kPiece, kMine, 0, 0, 1.0},
        {K::kDecor, "items/gold-coins-small.png", 20, 2, 0.6},
        {K::kFlash, "coins", 20, -8, 0.5}}},
      {"gold",
       "1",
       kOurs,
       {{K::kFlag, "flags/flag", -18, -57, 1.4},
        {K::kFlag, "flags/flag", 22, -57, 1.4},
        {K::kPiece, kMine, 0, 0, 1.15},
        {K::kDecor, "items/gold-coins-medium.png", 22, 2, 0.6},
        {K::kFlash, "coins", 22, -8, 0.6}}},
      {"gold",
       "2",
       kOurs,
       {{K::kFlag, "flags/flag", -20, -65, 1.4},
        {K::kFlag, "flags/flag", 24, -65, 1.4},
        {K::kPiece, kMine, 0, 0, 1.3},
        {K::kDecor, "items/gold-coins-large.png", 24, 2, 0.5},
        {K::kSoldier, "miner", -22, 4, 0.9},
        {K::kFlash, "coins", 24, -10, 0.7}}},
      // Makes the towers round it fight harder: a war camp whose captain leads.
      {"gold",
       "a",
       kWarBanner,
       {{K::kPiece, kTent, 0, 0, 1.1},
        {K::kFlag, "flags/loyalist-flag", -32, -22, 1.4},
        {K::kFlag, "flags/loyalist-flag", 34, -22, 1.4},
        {K::kGlow, "lead", 10, -30, 0.8, false, {}, {}, 0.7},
        {K::kSoldier, "lieutenant", 10, 4}}},
      // More gold and a bounty on every kill: a treasure before the mine.
      {"gold",
       "b",
       kGoldBanner,
       {{K::kFlag, "flags/flag", -20, -65, 1.4},
        {K::kPiece, kMine, 0, 0, 1.3},
        {K::kPiece, "items/chest-open.png", -20, 4, 0.6},
        {K::kDecor, "items/gold-coins-large.png", 20, 4, 0.6},
        {K::kSoldier, "miner", 2, 6, 0.9},
        {K::kFlash, "coins", 20, -10, 0.8}}},
  };
  return designs;
}

const Design* FindDesign(const std::string& look, const std::string& rank) {
  for (const Design& d : Designs())
    if (look == d.look && rank == d.rank) return &d;
  return nullptr;
}

const Soldier& FindSoldier(const std::string& name) {
  for (const Soldier& s : kSoldiers)
    if (name == s.name) return s;
  Fail("TowerArt.cpp", 0, "no soldier named " + name);
}

const Series& FindSeries(const std::string& name) {
  for (const Series& s : kSeries)
    if (name == s.name) return s;
  Fail("TowerArt.cpp", 0, "no picture series named " + name);
}

// The box b of the surface drawn with its bottom centre at (x, y), scaled (and only the clip
// part of it, when one is given).
void PaintBox(cairo_t* cr, cairo_surface_t* s, const Box& b, double x, double y, double scale, bool mirror,
              double alpha, const Box& clip = {}) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  if (mirror) cairo_scale(cr, -1, 1);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -(b.x + b.w / 2.0), -(b.y + b.h));
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  cairo_clip(cr);
  if (clip.w > 0) {
    cairo_rectangle(cr, clip.x, clip.y, clip.w, clip.h);
    cairo_clip(cr);
  }
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// Without the package's shadow: the pixels of little cover go.
cairo_surface_t* Solid(cairo_surface_t* s) {
  return Recoloured(s, [](uint32_t p) { return (p >> 24) < 160 ? 0u : p; });
}

// The package draws its flags in pure greens: they take the banner's colour the same way,
// shade for shade.
cairo_surface_t* FlagColoured(cairo_surface_t* s, uint32_t colour) {
  return Recoloured(s, [colour](uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r != 0 || b != 0 || g == 0) return p;
    const double k = g / 156.0;  // the flags' middle green
    auto ch = [&](int shift) {
      const double c = (colour >> shift) & 0xFF;
      const double v = k <= 1 ? c * k : c + (255 - c) * std::min(1.0, (k - 1) * 1.2);
      return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return (p & 0xFF000000u) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  });
}

// The cloth of a flag series and the top of its pole (its crop), and a patch inside the cloth
// in every frame (for the screenshot checks' mark), from the pictures themselves.
struct FlagGeometry {
  Box crop, mark;
};

FlagGeometry FlagOf(const std::string& series) {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;              // all frames' pixels
  int cx0 = -1, cy0 = -1, cx1 = 1 << 20, cy1 = 1 << 20, cy = 0;  // the cloth in every frame
  for (int n = 1; n <= 4; ++n) {
    cairo_surface_t* s = PackagePicture(series + "-" + std::to_string(n) + ".png");
    const Box all = OpaqueBounds(s);
    x0 = std::min(x0, all.x), y0 = std::min(y0, all.y);
    x1 = std::max(x1, all.x + all.w), y1 = std::max(y1, all.y + all.h);
    int gx0 = 1 << 20, gy0 = 1 << 20, gx1 = -1, gy1 = -1;
    for (int y = all.y; y < all.y + all.h; ++y)
      for (int x = all.x; x < all.x + all.w; ++x) {
        const uint32_t p = PixelAt(s, x, y);
        if ((p & 0xFF00FFu) == 0 && (p & 0xFF00u) != 0)
          gx0 = std::min(gx0, x), gy0 = std::min(gy0, y), gx1 = std::max(gx1, x + 1), gy1 = std::max(gy1, y + 1);
      }
    cx0 = std::max(cx0, gx0), cy0 = std::max(cy0, gy0), cx1 = std::min(cx1, gx1), cy1 = std::min(cy1, gy1);
    cy = std::max(cy, gy1);
  }
  FlagGeometry g;
  g.crop = {x0, y0, x1 - x0, std::min(y1, cy + 8) - y0};
  const int mw = std::min(6, cx1 - cx0 - 2), mh = std::min(4, cy1 - cy0 - 2);
  g.mark = {(cx0 + cx1 - mw) / 2, (cy0 + cy1 - mh) / 2, mw, mh};
  return g;
}

void DrawPart(cairo_t* cr, const Design& d, const Part& p, double bx, double by, int frame, bool blast,
              uint32_t& mark) {
  const double x = bx + p.x, y = by + p.y;
  switch (p.kind) {
    case Kind::kPiece:
    case Kind::kDecor: {
      cairo_surface_t* s = p.kind == Kind::kPiece ? Solid(PackagePicture(p.src)) : nullptr;
      cairo_surface_t* from = s ? s : PackagePicture(p.src);
      PaintBox(cr, from, p.crop.w > 0 ? p.crop : OpaqueBounds(from), x, y, p.scale, p.mirror, p.alpha, p.clip);
      if (s) cairo_surface_destroy(s);
      break;
    }
    case Kind::kSoldier: {
      const Soldier& soldier = FindSoldier(p.src);
      // Without the package's shadow under the feet: a soldier on the ground would stand on the
      // dark ellipse every enemy unit walks on; the tower casts its own.
      cairo_surface_t* coloured =
          TeamColoured(PackagePicture(blast ? soldier.blast[frame] : soldier.idle[frame]), kOurs);
      cairo_surface_t* s = Solid(coloured);
      cairo_surface_destroy(coloured);
      cairo_save(cr);
      cairo_translate(cr, x, y);
      if (p.mirror) cairo_scale(cr, -1, 1);
      cairo_scale(cr, p.scale, p.scale);
      cairo_set_source_surface(cr, s, -kFeetX, -kFeetY);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint_with_alpha(cr, p.alpha);
      cairo_restore(cr);
      cairo_surface_destroy(s);
      break;
    }
    case Kind::kFlag: {
      const int n = blast ? frame + 1 : 1 + 2 * frame;
      const FlagGeometry g = FlagOf(p.src);
      cairo_surface_t* s =
          FlagColoured(PackagePicture(std::string(p.src) + "-" + std::to_string(n) + ".png"), d.banner);
      if (mark) {
        // Painted into the flag's own picture, so that it waves and scales with the cloth.
        cairo_t* m = cairo_create(s);
        cairo_rectangle(m, g.mark.x, g.mark.y, g.mark.w, g.mark.h);
        SetColour(m, mark);
        cairo_fill(m);
        cairo_destroy(m);
        mark = 0;
      }
      PaintBox(cr, s, g.crop, x, y, p.scale, p.mirror, p.alpha);
      cairo_surface_destroy(s);
      break;
    }
    case Kind::kFlash:
    case Kind::kGlow: {
      if (p.kind == Kind::kFlash && !blast) break;
      cairo_surface_t* s = PackagePicture(FindSeries(p.src).frames[frame]);
      const Box b = OpaqueBounds(s);
      PaintBox(cr, s, b, x, y + b.h * p.scale / 2, p.scale, p.mirror, p.alpha);
      break;
    }
  }
}

}  // namespace

bool IsTowerLook(const std::string& look, const std::string& rank) { return FindDesign(look, rank) != nullptr; }

// The width the designs' parts are placed in.
constexpr double kDesignWidth = 96;

void DrawTower(cairo_t* cr, const TowerLook& t, double w, double h, int frame, bool blast) {
  const Design* d = FindDesign(t.look, t.rank);
  if (!d) return;
  const double bx = w / 2, by = h - kTowerFoot;
  cairo_save(cr);
  cairo_translate(cr, bx, by);
  cairo_scale(cr, w * 0.4, 7);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  SetColour(cr, 0x50000000u);
  cairo_fill(cr);
  // The designs' parts are placed for a box kDesignWidth wide; a narrower box draws them
  // smaller about the base point, which stays where the layout's marker puts it.
  const double k = w / kDesignWidth;
  cairo_save(cr);
  cairo_translate(cr, bx, by);
  cairo_scale(cr, k, k);
  uint32_t mark = t.mark;
  for (const Part& p : d->parts) DrawPart(cr, *d, p, 0, 0, frame, blast, mark);
  cairo_restore(cr);
}

void DrawTowerIcon(cairo_t* cr, const TowerLook& t, double w, double h) {
  // The tower's idle picture with its top (the soldier on the battlements) cut square: a whole
  // tower would be too small to tell at the menu's size.
  const int sw = 96, sh = 116;
  cairo_surface_t* s = NewSurface(sw, sh);
  cairo_t* tc = cairo_create(s);
  TowerLook plain = t;
  plain.mark = 0;
  DrawTower(tc, plain, sw, sh, 0, false);
  cairo_destroy(tc);
  const Box b = OpaqueBounds(s, 200);
  const int side = std::max(b.w, std::min(b.h, b.w * 5 / 4));
  const Box square = {b.x + b.w / 2 - side / 2, b.y, side, side};
  // On the package's square button, standing on a flat strip along its lower edge: the menu's
  // screenshot checks read its colour, which is the same wherever the icon lands between
  // pixels. A menu icon keeps its strip and margins thin, so that the tower fills it.
  const bool large = w >= 60;
  const int rim = large ? 6 : 2, strip = large ? static_cast<int>(std::lround(h * 0.19)) : 4;
  const double inset = large ? std::max(3.0, std::round(w / 10)) : 3.0;
  PaintSliced(cr, PackagePicture(large ? kLargeIconTile : kIconTile), 0, 0, w, h, large ? 8 : 4);
  cairo_save(cr);
  cairo_rectangle(cr, inset, inset, w - 2 * inset, h - rim - strip - inset);
  cairo_clip(cr);
  const double k = (w - 2 * inset) / square.w;
  cairo_translate(cr, inset, inset);
  cairo_scale(cr, k, k);
  cairo_set_source_surface(cr, s, -square.x, -square.y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_rectangle(cr, rim, h - rim - strip, w - 2 * rim, strip);
  SetColour(cr, kIconStrip);
  cairo_fill(cr);
  cairo_surface_destroy(s);
}

}  // namespace gen
