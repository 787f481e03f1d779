/*
 * Runs the upgrade shop: one plate for each available upgrade of the chosen section, in a list
 * that scrolls. A plate stores its upgrade's id but no level or price; refresh() reads those
 * again, so it has to run after a change to either. Touches go down, move, up: down may start a
 * drag or change the tab, move shifts the list, and up buys only if no drag took place. The scroll
 * bar's position is the one value that bar, wheel and arrows share, and setListOffset() turns it
 * into the list's place.
 */
#include "game/screens/HUDShopWindow.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Delegate.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/model/BrimProgress.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/screens/HUD.h"
#include "game/screens/TabStrip.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/FeatureConfig.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"
#include "game/world/TextUtils.h"

HUDWindow* HUDScreenFactory::shop(int32_t returnMode) { return new HUDShopWindow(returnMode); }

namespace {

constexpr float kPlateSpacing = 99.0f;  // plates stand this far apart
constexpr float kScrollStep = 105.0f;   // while the scrolling moves by this much per plate
// Upper bound on the star layers of a plate; an upgrade with more steps can still be bought to its
// end.
constexpr int32_t kMaxStars = 10;
// A plate's layout: the icon's centre, the name's and the description's corner, their line
// width, and the price's centre with its width.
constexpr float kIconX = 53.0f;
constexpr float kIconY = 58.0f;
constexpr float kTextX = 140.0f;
constexpr float kNameY = 14.0f;
constexpr float kDescriptionY = 70.0f;
constexpr float kTextWidth = 333.0f;
constexpr float kPriceX = 775.0f;
constexpr float kPriceY = 55.0f;
constexpr float kPriceWidth = 70.0f;
// A price the gems do not cover is drawn in this red.
constexpr float kDearRed = 0.94f;
constexpr float kDearGreenBlue = 0.44f;
// The band of the list where plates take presses.
constexpr int32_t kListTop = 170;
constexpr int32_t kListBottom = 610;
// The buy button takes presses from the middle of its picture to half its width past it,
// shifted kBuyHitShift to the left.
constexpr float kBuyHitShift = 30.0f;
constexpr float kBuyHitEnd = 1.5f;
// The caption's and the gems' text widths.
constexpr float kCaptionWidth = 429.0f;
constexpr float kGemsWidth = 200.0f;
// Plates the list shows at once; the scroll bar and the arrows appear for a list of more than
// four, and the wheel scrolls a list of five or more, 1/1024 of the way a wheel step.
constexpr float kPlatesShown = 3.0f;
constexpr size_t kScrolledPlates = 5;
constexpr float kWheelSteps = 1024.0f;
// The scroll bar's column: a press there starts a drag of the list.
constexpr int32_t kColumnLeft = 865;
constexpr int32_t kColumnRight = 909;
constexpr int32_t kColumnTop = 201;
constexpr int32_t kColumnBottom = 619;

std::u16string text(const std::u16string& key) { return LocalStrings::Instance()->get(key); }
bool featureOn(const char* name) { return FeatureConfig::Instance()->isFeatureEnabled(name, "is_active"); }

BrimMap* theMap() { return Game::getMap(); }

// The level as bought; the shop sees it in every mode.
int32_t storedLevel(int32_t id) {
  // Levels count from 0, so a negative one means nothing is bought yet. A missing map or progress
  // store gives that same answer.
  BrimMap* map = theMap();
  return map != nullptr && map->services().progress() != nullptr ? map->services().progress()->getStoredUpgradeLevel(id)
                                                                 : -1;
}

// Index of the step to buy next: level -1 gives 0, level 2 gives 3. It is not clamped at the end;
// callers know a fully bought upgrade by getStep() giving null for this index.
int32_t nextIndex(int32_t level) { return level < 0 ? 0 : level + 1; }

const UpgradeDef* findUpgrade(int32_t id) {
  BrimMap* map = theMap();
  return map != nullptr && map->services().upgradeCatalogue() != nullptr
             ? map->services().upgradeCatalogue()->findById(id)
             : nullptr;
}

// Two zeros mark a picture that did not load, which is what layoutSize() looks for.
void imageSize(const layer::ImageLayer* image, float& w, float& h) {
  const render::Image* picture = image->GetImage();
  w = picture != nullptr ? static_cast<float>(picture->GetWidth()) : 0.0f;
  h = picture != nullptr ? static_cast<float>(picture->GetHeight()) : 0.0f;
}

// The layout rectangle's size when the picture did not load.
void layoutSize(file::ImageContainer* container, const std::u16string& name, float& w, float& h) {
  // One zero side is enough to replace both. Without a layout entry the values stay as they came
  // in, so they can still be zero afterwards.
  if (w > 0.0f && h > 0.0f) return;
  if (const base::ImageInfo* info = findPsdLayer(container, name)) {
    w = info->width;
    h = info->height;
  }
}

std::unique_ptr<layer::ImageLayer> layoutImage(file::ImageContainer* container, const std::u16string& name,
                                               const math::Point3& origin) {
  auto image = std::make_unique<layer::ImageLayer>();
  setImageLayerFromPsd(image.get(), container, name, origin);
  return image;
}

// One alignment serves both directions: 0 for text placed by its corner, 2 for centred text. Where
// the two must differ, as for a plate's description, the caller sets them again afterwards.
std::unique_ptr<layer::TextLayer> textLayer(GameWindow::FontSlot font, const std::u16string& value, float width,
                                            int32_t align) {
  auto t = std::make_unique<layer::TextLayer>(screenFont(font), value, width, 0.0f, align, 1);
  t->SetAlignment(align, align);
  return t;
}

// A text layer centred on a layout rectangle of the window.
void centreOn(layer::TextLayer* t, const HUDWindow& window, const std::u16string& key) {
  // A layout without this rectangle leaves the text where it is. The middle is the right point
  // only for text built with alignment 2: x 100 and width 60 put it at 130.
  auto found = window.textRects.find(key);
  if (found == window.textRects.end()) return;
  const BrimFrameEntry& r = *found->second;
  t->SetPosition(r.x + r.width / 2.0f, r.y + r.height / 2.0f);
}

}  // namespace

// ---- one plate ----

ShopItemPlate::ShopItemPlate(file::ImageContainer* container, const UpgradeDef& upgrade) : upgradeId(upgrade.id) {
  const int32_t level = storedLevel(upgradeId);
  // With three steps and level 2 the next index is 3, which has no step, so the plate is complete.
  complete = upgrade.getStep(nextIndex(level)) == nullptr ? 1 : 0;
  stepCount = static_cast<int32_t>(upgrade.steps.size());

  plate = std::make_unique<layer::ImageLayer>();
  plate->SetImage(getPsdLayerImage(container, u"item_plate/Layer_1"), true);
  // The plate's own corner in the window's layout. The parts below take it as their origin because
  // they hang on the plate and need positions relative to it.
  math::Point3 origin(0.0f, 0.0f, 0.0f);
  if (const base::ImageInfo* info = findPsdLayer(container, u"item_plate/Layer_1"))
    origin = math::Point3(info->x, info->y, 0.0f);

  icon = std::make_unique<layer::ImageLayer>();
  icon->SetImage(getPsdLayerImage(container, u"icons/" + upgrade.icon), true);
  icon->SetAnchor(2, 2);
  icon->SetPosition(kIconX, kIconY);
  plate->AddChild(icon.get());

  name = textLayer(GameWindow::kMain42_3, text(u"upgrade_" + decimalText(upgradeId) + u"_name"), kTextWidth, 0);
  name->SetPosition(kTextX, kNameY);
  plate->AddChild(name.get());

  clearStar = layoutImage(container, u"item_plate/stars/clear_star", origin);
  plate->AddChild(clearStar.get());
  // A one-step upgrade gets six stars, which refresh() lights together. Others get one per step up
  // to the limit: 4 steps give 4 stars, 12 give 10.
  const int32_t starCount = std::min(stepCount == 1 ? 6 : stepCount, kMaxStars);
  for (int32_t k = 1; k <= starCount; ++k) {
    stars.push_back(layoutImage(container, u"item_plate/stars/star_0" + decimalText(k), origin));
    plate->AddChild(stars.back().get());
  }

  buyActive = layoutImage(container, u"item_plate/buy_ac", origin);
  buyNormal = layoutImage(container, u"item_plate/buy_in", origin);
  // Kept for the plate's lifetime, since hitBuyButton() measures presses with this size.
  imageSize(buyActive.get(), buyWidth, buyHeight);
  layoutSize(container, u"item_plate/buy_ac", buyWidth, buyHeight);
  buyButton = std::make_unique<layer::Layer>();
  // The button layer sits at the picture's middle and both pictures are then moved back by half
  // their size, so that update() scales them about the centre. The position must be read before
  // that move. A picture 80 wide at x 700 gives a button at 740 with the picture at -40.
  buyButton->SetPosition(buyActive->GetPosition().x + buyWidth / 2.0f, buyActive->GetPosition().y + buyHeight / 2.0f);
  float normalWidth = 0.0f;
  float normalHeight = 0.0f;
  imageSize(buyNormal.get(), normalWidth, normalHeight);
  layoutSize(container, u"item_plate/buy_in", normalWidth, normalHeight);
  buyActive->SetPosition(-buyWidth / 2.0f, -buyHeight / 2.0f);
  buyNormal->SetPosition(-normalWidth / 2.0f, -normalHeight / 2.0f);
  buyButton->AddChild(buyNormal.get());
  buyButton->AddChild(buyActive.get());
  buyActive->SetVisible(false);
  plate->AddChild(buyButton.get());

  description = textLayer(GameWindow::kMain32_2, u"", kTextWidth, 0);
  description->SetAlignment(0, 2);  // its line's middle on the point: it stays inside the plate
  description->SetPosition(kTextX, kDescriptionY);
  plate->AddChild(description.get());
  gem = layoutImage(container, u"item_plate/grem", origin);
  plate->AddChild(gem.get());
  price = textLayer(GameWindow::kMain42_3, u"", kPriceWidth, 2);
  price->SetPosition(kPriceX, kPriceY);
  plate->AddChild(price.get());

  // Has to come last: it writes to the stars, the button pictures, the price, the gem and the
  // description without checking that they exist.
  refresh();
}

// Children first, the plate they hang on last.
ShopItemPlate::~ShopItemPlate() {
  price.reset();
  gem.reset();
  description.reset();
  buyActive.reset();
  buyNormal.reset();
  buyButton.reset();
  for (std::unique_ptr<layer::ImageLayer>& star : stars) star.reset();
  stars.clear();
  clearStar.reset();
  name.reset();
  icon.reset();
  plate.reset();
}

void ShopItemPlate::refresh() {
  const int32_t level = storedLevel(upgradeId);
  for (size_t i = 0; i < stars.size(); ++i) {
    const int32_t k = static_cast<int32_t>(i) + 1;
    // With several steps, star k needs level k - 1: level 1 lights stars 1 and 2, level -1 none.
    // With a single step, level 0 lights all of them.
    stars[i]->SetVisible(stepCount == 1 ? level >= 0 : k - 1 <= level);
  }
  const int32_t next = nextIndex(level);
  const UpgradeDef* upgrade = findUpgrade(upgradeId);
  const UpgradeStep* step = upgrade != nullptr ? upgrade->getStep(next) : nullptr;
  // Start of the text keys: upgrade 7 at level 1 shows upgrade_7_step2 and, once complete,
  // upgrade_7_complete.
  const std::u16string key = u"upgrade_" + decimalText(upgradeId);
  // A plate can pass from either branch to the other, so price, gem and buy picture are shown
  // again here after a completed state hid them. The highlighted picture is not, as hovering
  // decides about it.
  if (step != nullptr) {
    complete = 0;
    buyNormal->SetVisible(true);
    price->SetVisible(true);
    gem->SetVisible(true);
    price->SetText(decimalText(step->costR));
    BrimMap* map = theMap();
    const int32_t gems =
        map != nullptr && map->services().progress() != nullptr ? map->services().progress()->getGems() : 0;
    affordable = gems >= step->costR ? 1 : 0;
    if (affordable) {
      // White has to be set explicitly, or the text would keep the red of an earlier, lower
      // balance.
      price->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
      buyActive->SetVisible(false);
      price->SetColor(kDearRed, kDearGreenBlue, kDearGreenBlue, 1.0f);
    }
    description->SetText(text(key + u"_step" + decimalText(next)));
  } else {
    complete = 1;
    buyActive->SetVisible(false);
    buyNormal->SetVisible(false);
    price->SetVisible(false);
    gem->SetVisible(false);
    description->SetText(text(key + u"_complete"));
  }
}

void ShopItemPlate::buy() {
  if (complete) return;
  BrimMap* map = theMap();
  if (map == nullptr) return;
  // Worked out afresh and not taken from what the plate shows, so that the level written and the
  // cost paid belong to the same step.
  const int32_t next = nextIndex(storedLevel(upgradeId));
  const UpgradeDef* upgrade = findUpgrade(upgradeId);
  const UpgradeStep* step = upgrade != nullptr ? upgrade->getStep(next) : nullptr;
  if (step != nullptr && map->economy().score() != nullptr && map->services().progress() != nullptr) {
    // The exact amount is enough: 50 crystals buy a step that costs 50. Below the cost, level and
    // balance stay untouched.
    if (map->economy().score()->crystals < step->costR) {
      if (featureOn("low_premium_points_dialog") && hudOf(*map) != nullptr) {
        hudOf(*map)->showShopGemsDialog(text(u"gemShopDialogTitle"), text(u"gemShopDialogText"));
      }
    } else {
      // The new level must be set before refresh(), which reads it back to show the following
      // step. Saving comes after both the level and the crystals have changed.
      map->services().progress()->setUpgradeLevel(upgradeId, next);
      map->economy().score()->spendCrystals(step->costR);
      refresh();
      map->services().progress()->save();
    }
  }
  // Reached whether or not a step was bought; only a complete plate or a missing map leaves
  // earlier.
  if (hudOf(*map) != nullptr) hudOf(*map)->refreshTop();
}

bool ShopItemPlate::hitBuyButton(int32_t x, int32_t y) const {
  // Plates scrolled out of the band keep their layers and positions, so without this test their
  // buttons would still take presses there.
  if (y < kListTop || y > kListBottom) return false;
  // Button and picture positions add up to the picture's left edge within the plate: 740 and -40
  // give 700. Together with the stored size this leaves out the hover scale, so the area does not
  // grow with the button.
  const float bx = static_cast<float>(static_cast<int32_t>(buyButton->GetPosition().x) +
                                      static_cast<int32_t>(buyActive->GetPosition().x));
  const float by = static_cast<float>(static_cast<int32_t>(buyButton->GetPosition().y) +
                                      static_cast<int32_t>(buyActive->GetPosition().y));
  const int32_t w = static_cast<int32_t>(buyWidth);
  const float h = buyHeight;
  // The list's offset moves the area along with the scrolling: a list at -210 and a plate at 380
  // put the plate's top at 170.
  const float listY = plate->GetParent() != nullptr ? plate->GetParent()->GetPosition().y : 0.0f;
  const float oy = listY + plate->GetPosition().y;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // A picture 80 wide at 700 takes presses between 700 - 30 + 40 = 710 and 700 - 30 + 120 = 790.
  // The edges themselves do not count.
  return bx - kBuyHitShift + static_cast<float>(w / 2) < fx &&
         fx < bx - kBuyHitShift + kBuyHitEnd * static_cast<float>(w) && by + oy < fy && fy < by + h + oy;
}

void ShopItemPlate::onTouchMove(int32_t x, int32_t y) {
  // A complete plate has no button to light: refresh() has hidden both pictures, and showing one
  // here would bring it back.
  if (complete) return;
  const bool over = hitBuyButton(x, y);
  buyActive->SetVisible(over);
  hovered = over ? 1 : 0;
}

void ShopItemPlate::onTouchUp(int32_t x, int32_t y) {
  if (!hitBuyButton(x, y)) return;
  playSoundTag(u"simple");
  buy();
}

void ShopItemPlate::update(float dt) {
  // Growing uses its own rate and stops at kHoverScale; shrinking takes off 1 per second and stops
  // at 1, so 1.05 with a dt of 0.1 ends at 1 and not at 0.95.
  if (hovered) {
    buttonScale = std::min(kHoverScale, buttonScale + dt * kHoverGrowthRate);
  } else {
    buttonScale = std::max(1.0f, buttonScale - dt);
  }
  buyButton->SetScale(buttonScale, buttonScale);
}

// ---- the window ----

HUDShopWindow::HUDShopWindow(int32_t mode) : returnMode(mode) {
  // Comes first, because the button lookups, the text rectangles and the container used below
  // depend on the loaded layout.
  loadLayout(u"brim/shop");
  if (BrimButtonFrame* b = findButton(returnMode == 0 ? u"return_ac" : u"back_ac")) b->visible = false;
  BrimMap* map = theMap();
  setFont(screenFont(GameWindow::kMain80));
  setText(u"caption", text(u"shop"));

  list = std::make_unique<layer::Layer>();
  // Bit n is set when section n has at least one available upgrade: sections 0 and 2 give 1 + 4 =
  // 5. The bits follow the order of the tab names passed with them.
  uint32_t enabled = 0;
  if (map != nullptr && map->services().upgradeCatalogue() != nullptr) {
    for (uint32_t section = 0; section < 3; ++section) {
      std::vector<UpgradeDef*> found;
      map->services().upgradeCatalogue()->findBySection(static_cast<int32_t>(section), found);
      for (const UpgradeDef* def : found)
        if (def->isAvailable(true)) enabled |= 1u << section;
    }
  }
  tabs = std::make_unique<TabStrip>(container.get(),
                                    std::vector<std::u16string>{u"shop_tab_0", u"shop_tab_1", u"shop_tab_2"}, enabled);
  scrollBar = std::make_unique<ShopScrollBar>(container.get());

  const math::Point3 origin(0.0f, 0.0f, 0.0f);
  header = layoutImage(container.get(), u"back_header", origin);
  footer = layoutImage(container.get(), u"back_footer", origin);
  captionText = textLayer(GameWindow::kMain80, text(u"shop"), kCaptionWidth, 2);
  centreOn(captionText.get(), *this, u"caption");
  const int32_t crystals = map != nullptr && map->economy().score() != nullptr ? map->economy().score()->crystals : 0;
  gemsText = textLayer(GameWindow::kMain80, decimalText(crystals), kGemsWidth, 2);
  centreOn(gemsText.get(), *this, u"gems");
  gemIcon = layoutImage(container.get(), u"gem_icon", origin);
  for (layer::Layer* l : {static_cast<layer::Layer*>(header.get()), static_cast<layer::Layer*>(footer.get()),
                          static_cast<layer::Layer*>(captionText.get()), static_cast<layer::Layer*>(gemsText.get()),
                          static_cast<layer::Layer*>(gemIcon.get())})
    attachToBoard(l);
  // The hook calls back into this window through a plain pointer, so it must not outlive the
  // window; the destructor clears it.
  footer->SetAfterDraw(layer::DrawDelegateHandle(
      new base::MemberDelegate2<HUDShopWindow, render::Graphics*, layer::Layer*, CXResultEnum>(
          this, &HUDShopWindow::drawButtonsOver)));

  // Fills the list made above and uses it and the scroll bar unchecked, so both must exist by now.
  showSection(0);
  if (BrimButtonFrame* reset = findButton(u"reset_premium_points")) reset->visible = featureOn("reset_premium_points");
}

HUDShopWindow::~HUDShopWindow() {
  // The layers leave the board before they are deleted, so that it is not left with pointers to
  // freed ones.
  for (layer::Layer* l : {static_cast<layer::Layer*>(header.get()), static_cast<layer::Layer*>(footer.get()),
                          static_cast<layer::Layer*>(captionText.get()), static_cast<layer::Layer*>(gemsText.get()),
                          static_cast<layer::Layer*>(gemIcon.get())})
    detachLayer(l);
  footer->SetAfterDraw(layer::DrawDelegateHandle());
  // The plates' layers are children of the list, so they go before it.
  for (std::unique_ptr<ShopItemPlate>& p : plates) p.reset();
  plates.clear();
  captionText.reset();
  gemsText.reset();
  gemIcon.reset();
  list.reset();
  container.reset();
  tabs.reset();
  scrollBar.reset();
  header.reset();
  footer.reset();
}

CXResultEnum HUDShopWindow::drawButtonsOver(render::Graphics* graphics, layer::Layer* /*layer*/) {
  drawButtons(graphics);
  return CX_OK;
}

void HUDShopWindow::showSection(int32_t tab) {
  // The old plates must be gone before the loop, which uses the number of plates as the row of the
  // next one.
  for (std::unique_ptr<ShopItemPlate>& p : plates) p.reset();
  plates.clear();
  // Bar and list return to the start together, as the list's place has to match the bar's
  // position.
  scrollBar->reset();
  list->SetPosition(0.0f, 0.0f);
  BrimMap* map = theMap();
  std::vector<UpgradeDef*> found;
  if (map != nullptr && map->services().upgradeCatalogue() != nullptr)
    map->services().upgradeCatalogue()->findBySection(tab, found);
  math::Point3 first(0.0f, 0.0f, 0.0f);
  if (const base::ImageInfo* info = findPsdLayer(container.get(), u"item_plate/Layer_1"))
    first = math::Point3(info->x, info->y, 0.0f);
  for (const UpgradeDef* def : found) {
    // Skipped before a row is taken, so an unavailable upgrade leaves no gap.
    if (!def->isAvailable(true)) continue;
    auto p = std::make_unique<ShopItemPlate>(container.get(), *def);
    p->returnMode = returnMode;
    // With a first y of 170 the third plate stands at 170 + 2 * 99 = 368. The plate joins the
    // vector only afterwards, so the size still counts the plates above it.
    p->plate->SetPosition(first.x, first.y + kPlateSpacing * static_cast<float>(plates.size()));
    list->AddChild(p->plate.get());
    plates.push_back(std::move(p));
  }
  const bool scrolls = plates.size() > 4;
  scrollBar->root->SetVisible(scrolls);
  for (const char16_t* arrow : {u"down_in", u"up_in"})
    if (BrimButtonFrame* b = findButton(arrow)) b->visible = scrolls;
}

void HUDShopWindow::setListOffset(float position) {
  const float n = static_cast<float>(plates.size());
  // With 7 plates, position 1 puts the list at -(7 - 3) * 105 = -420 and position 0.5 at -210. The
  // list moves upwards only with more than three plates; the wheel and the drag check the count
  // before they call.
  list->SetPosition(0.0f, -(n - kPlatesShown) * position * kScrollStep);
}

void HUDShopWindow::refresh() {
  for (const std::unique_ptr<ShopItemPlate>& p : plates) p->refresh();
}

void HUDShopWindow::update(float dt) {
  for (BrimButtonFrame* b : buttons) b->update(dt);
  tabs->update(dt);
  for (const std::unique_ptr<ShopItemPlate>& p : plates) p->update(dt);
  // Read every frame, so spent crystals show at once; refresh() does not touch this text.
  BrimMap* map = theMap();
  if (map != nullptr && map->economy().score() != nullptr)
    gemsText->SetText(decimalText(map->economy().score()->crystals));
}

void HUDShopWindow::draw(render::Graphics* graphics) {
  // The list is not attached to the board and has to be drawn here, after the base window so that
  // it lies above it.
  HUDWindow::draw(graphics);
  if (graphics != nullptr) list->Draw(graphics);
}

namespace {

// Without a map or a HUD nothing is blocked.
bool shopBlocked() {
  BrimMap* map = theMap();
  return map != nullptr && hudOf(*map) != nullptr && hudOf(*map)->shopBlock != 0;
}

}  // namespace

void HUDShopWindow::onTouchDown(int32_t x, int32_t y) {
  // Not yet a drag: the first move makes it one, so a press and release without movement still
  // reaches the plates.
  if (x >= kColumnLeft && x <= kColumnRight && y >= kColumnTop && y <= kColumnBottom) dragState = kPressedInColumn;
  if (!shopBlocked()) {
    scrollBar->press(x, y);
    // -1 means there is no tab to switch to; other values are the section to show.
    const int32_t tab = tabs->click(x, y);
    if (tab != -1) {
      state = tab;
      playSoundTag(u"simple");
      showSection(tab);
    }
  }
  // Comes after a possible tab change, so it works on the plates now shown and not on deleted
  // ones.
  for (const std::unique_ptr<ShopItemPlate>& p : plates) p->refresh();
}

void HUDShopWindow::onTouchMove(int32_t x, int32_t y) {
  for (const std::unique_ptr<ShopItemPlate>& p : plates) p->onTouchMove(x, y);
  HUDWindow::onTouchMove(x, y);
  if (plates.size() >= 4) {
    if (dragState == kPressedInColumn) {
      dragState = kDragging;
      dragY = y;
    }
    // The bar's own state tells whether it was grabbed, and only then does the list follow. The
    // window's dragState serves another purpose: it decides whether the release may buy.
    scrollBar->drag(y);
    if (scrollBar->dragState == ShopScrollBar::kGrabbed) setListOffset(scrollBar->position);
  }
  tabs->hover(x, y);
}

void HUDShopWindow::onTouchUp(int32_t x, int32_t y) {
  // A scroll that happens to end over a buy button must not buy.
  if (dragState != kDragging) {
    // By index: a purchase refreshes the plates, never replaces them.
    for (size_t i = 0; i < plates.size(); ++i) plates[i]->onTouchUp(x, y);
  }
  // Bar and window both go back to rest whatever the release hit, so the next press starts afresh.
  scrollBar->release();
  dragState = kNotDragging;
}

void HUDShopWindow::onWheel(int32_t delta) {
  if (plates.size() < kScrolledPlates) return;
  // A positive delta goes towards the top: from 0.5, a delta of 128 gives 0.5 - 0.125 = 0.375.
  // Changing the position moves nothing by itself; list and bar each have to be told.
  scrollBar->position = std::clamp(scrollBar->position - static_cast<float>(delta) / kWheelSteps, 0.0f, 1.0f);
  setListOffset(scrollBar->position);
  scrollBar->showPosition();
}

std::u16string HUDShopWindow::click(int32_t x, int32_t y) {
  if (shopBlocked()) return {};
  const std::u16string name = HUDWindow::click(x, y);
  if (name == u"down_in" || name == u"up_in") {
    // A quarter of the way per press, so four presses lead from one end to the other however long
    // the list is.
    const float step = name == u"down_in" ? 0.25f : -0.25f;
    scrollBar->position = std::clamp(scrollBar->position + step, 0.0f, 1.0f);
    setListOffset(scrollBar->position);
    scrollBar->showPosition();
    return {};
  }
  // Unlike the arrows, this name is still returned to the caller after the dialog was asked for.
  if (name == u"reset_premium_points") {
    BrimMap* map = theMap();
    if (map != nullptr && hudOf(*map) != nullptr) {
      hudOf(*map)->showUpgradeReset(text(u"reset_shop_title"), text(u"reset_shop_message"));
    }
  }
  return name;
}
