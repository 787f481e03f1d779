/*
 * Decides whether a change of screen, dialog or level state may happen and carries it out together
 * with the window it concerns. A request names a ScreenMove; admits checks its table row against
 * uiState_, and a refused move is reported and ends there. An admitted one writes its state
 * through enter, which also does the side effects tied to that move, such as stopping the level's
 * time. Windows to show are made by the caller's maker and wait in pending_ until updateWindows
 * moves them to stack_; closing moves take the top of stack_.
 */
#include "game/screens/ScreenFlow.h"

#include <array>
#include <utility>

#include "corvex/foundation/Log.h"
#include "game/screens/HUDWindow.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapFlow.h"

namespace {

using S = UiState;
using M = ScreenMove;
constexpr StateTiming kBefore = StateTiming::kBeforeWindow;
constexpr StateTiming kAfter = StateTiming::kAfterWindow;
constexpr StateTiming kNoWindow = StateTiming::kNoWindow;

// Every move of what the player sees, and the states it may be made from: the screens'
// buttons, their windows closing, and the level's own moves. The order is ScreenMove's.
// clang-format off
constexpr std::array<ScreenMoveRow, kScreenMoveCount> kTable = {{
    // move, name                                     state entered         when       pops
    //   the states shown it may be made from
    {M::kMainMenu, "main menu",                       S::kMainMenu,         kBefore,   false,
     {S::kSplash, S::kEpisodeSelect, S::kShop, S::kProfiles, S::kPauseMenu, S::kMainMenu}},
    {M::kEpisodeSelect, "episode select",             S::kEpisodeSelect,    kBefore,   false,
     {S::kMainMenu, S::kLevelSelect, S::kShop, S::kNewProfileName}},
    {M::kLevelSelect, "level select",                 S::kLevelSelect,      kBefore,   false,
     {S::kVictory, S::kDefeat, S::kEpisodeSelect, S::kLevelSelect, S::kShop, S::kPauseMenu, S::kLoading}},
    {M::kShop, "shop",                                S::kShop,             kBefore,   false,
     {S::kVictory, S::kDefeat, S::kMainMenu, S::kEpisodeSelect, S::kLevelSelect, S::kNewProfileName}},
    {M::kProfiles, "profiles",                        S::kProfiles,         kAfter,    false,
     {S::kMainMenu}},
    {M::kSplash, "splash",                            S::kSplash,           kAfter,    false,
     {S::kNone}},
    {M::kUnlockMessage, "unlock message",             S::kUnlockMessage,    kAfter,    false,
     {S::kPlaying}},
    {M::kMessage, "message",                          S::kModal,            kAfter,    false,
     {S::kLevelSelect, S::kProfiles, S::kModal}},
    {M::kDialog, "dialog",                            S::kModal,            kAfter,    false,
     {S::kPlaying, S::kShop}},
    {M::kSpellGemsDialog, "spell gems dialog",        S::kSpellGemsDialog,  kAfter,    false,
     {S::kPlaying}},
    {M::kShopGemsDialog, "shop gems dialog",          S::kShopGemsDialog,   kAfter,    false,
     {S::kShop}},
    {M::kUpgradeReset, "upgrade reset",               S::kUpgradeReset,     kAfter,    false,
     {S::kShop}},
    {M::kNewProfileName, "new profile name",          S::kNewProfileName,   kBefore,   false,
     {S::kMainMenu, S::kProfiles}},
    {M::kRenameProfile, "rename profile",             S::kRenameProfile,    kBefore,   false,
     {S::kProfiles}},
    {M::kPauseMenu, "pause menu",                     S::kPauseMenu,        kBefore,   false,
     {S::kPlaying}},
    {M::kLevelResult, "level result",                 S::kNone,             kBefore,   false,
     {S::kVictory, S::kDefeat}},
    {M::kLevelLoading, "level loading",               S::kLoading,          kNoWindow, false,
     UiStateSet::any()},
    {M::kLevelInPlay, "level in play",                S::kPlaying,          kNoWindow, false,
     {S::kLoading, S::kPlaying, S::kUnlockMessage}},
    {M::kLevelWon, "level won",                       S::kVictory,          kNoWindow, false,
     {S::kPlaying}},
    {M::kLevelLost, "level lost",                     S::kDefeat,           kNoWindow, false,
     {S::kPlaying}},
    {M::kResume, "resume",                            S::kPlaying,          kNoWindow, true,
     {S::kPauseMenu}},
    {M::kCloseUnlockMessage, "unlock message closed", S::kPlaying,          kNoWindow, true,
     {S::kUnlockMessage}},
    {M::kCloseModal, "modal closed",                  S::kNone,             kNoWindow, true,
     {S::kModal}},
    {M::kMessageGone, "message gone",                 S::kNone,             kNoWindow, false,
     {S::kModal}},
    {M::kCloseGemsDialog, "gems dialog closed",       S::kNone,             kNoWindow, true,
     {S::kSpellGemsDialog, S::kShopGemsDialog}},
    {M::kCloseUpgradeReset, "upgrade reset closed",   S::kShop,             kNoWindow, true,
     {S::kUpgradeReset}},
    {M::kLeaveNameEntry, "name entry left",           S::kNone,             kNoWindow, false,
     {S::kNewProfileName, S::kRenameProfile}},
}};
// clang-format on

constexpr bool inMoveOrder() {
  // Row i must hold the move with value i: kShop is 3, so its row is the fourth. A row left out at
  // the end would be zero-filled, read as kMainMenu and fail here too.
  for (size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<size_t>(kTable[i].move) != i) return false;
  return true;
}
static_assert(inMoveOrder(), "the table's rows are in ScreenMove's order, one for each move");

void logRefusal(ScreenMove move, UiState from) {
  CX_LOG(u"Screen flow error: \"%s\" is not a move from UI state %d\n")
      << ScreenFlow::row(move).name << stateCode(from);
}

// One handler shared by all ScreenFlow objects, made on first use with the logging one as its
// start value.
ScreenFlow::RefusalHandler& refusalHandler() {
  static ScreenFlow::RefusalHandler handler = logRefusal;
  return handler;
}

// Front to back: the first window goes, the rest move down by one.
void deleteFrontToBack(std::vector<std::unique_ptr<HUDWindow>>& windows) {
  while (!windows.empty()) {
    // Taken out of the vector before it is deleted at the end of the pass, so a window's
    // destructor runs when the list no longer holds it.
    std::unique_ptr<HUDWindow> first = std::move(windows.front());
    windows.erase(windows.begin());
  }
}

}  // namespace

// Done by hand to fix the order: left to the members, pending_ would be destroyed before stack_.
ScreenFlow::~ScreenFlow() { clearWindows(); }

// ---- the table ----

std::span<const ScreenMoveRow> ScreenFlow::table() { return kTable; }

// Indexes without a search or a range check; the static_assert on the table's order is what makes
// the row the right one.
const ScreenMoveRow& ScreenFlow::row(ScreenMove move) { return kTable[static_cast<size_t>(move)]; }

bool ScreenFlow::allows(ScreenMove move) const { return row(move).from.contains(uiState_); }

ScreenFlow::RefusalHandler ScreenFlow::setRefusalHandler(RefusalHandler handler) {
  // Moved out before the new one is stored, so the caller can hand it back later to restore it.
  RefusalHandler before = std::move(refusalHandler());
  refusalHandler() = handler ? std::move(handler) : RefusalHandler(logRefusal);
  return before;
}

// The moves ask through this one, so a refusal is reported; allows puts the same question
// silently.
bool ScreenFlow::admits(ScreenMove move) const {
  if (allows(move)) return true;
  refusalHandler()(move, uiState_);
  return false;
}

// The state is written before the map is touched, so the speed changes run with the new state in
// place. Without a map only the flow's own values change.
void ScreenFlow::enter(ScreenMove move, UiState state) {
  uiState_ = state;
  BrimMap* map = Game::getMap();
  switch (move) {
    case ScreenMove::kProfiles:
      nameInputReturn_.clear();
      break;
    case ScreenMove::kUnlockMessage:
      if (map != nullptr) map->chooseSpeed(0.0f);
      break;
    case ScreenMove::kSpellGemsDialog:
      // The level stands under the question until it is answered; the lit pause button says so.
      modalReturnState_ = UiState::kNone;
      if (map != nullptr) {
        map->chooseSpeed(0.0f);
        map->updateSpeedButtons();
      }
      break;
    case ScreenMove::kShopGemsDialog:
    case ScreenMove::kUpgradeReset:
      // Closing these dialogs takes the state from the row or from the dialog that was open, not
      // from modalReturnState_, so no earlier modal's value is left in it.
      modalReturnState_ = UiState::kNone;
      break;
    default:
      break;
  }
}

// ---- the moves ----

HUDWindow* ScreenFlow::show(ScreenMove move, const WindowMaker& make) {
  if (!admits(move)) return nullptr;
  const ScreenMoveRow& r = row(move);
  // kNone keeps the state: the level result is shown over kVictory or kDefeat and leaves it as it
  // was.
  const UiState to = r.to == UiState::kNone ? uiState_ : r.to;
  if (r.timing == StateTiming::kBeforeWindow) enter(move, to);
  HUDWindow* window = make ? make() : nullptr;
  pushWindow(window);
  // Here the maker has run under the old state: the unlock message is built while the state is
  // still kPlaying, and only then does enter stop the time.
  if (r.timing == StateTiming::kAfterWindow) enter(move, to);
  return window;
}

HUDWindow* ScreenFlow::showShop(const WindowMaker& make, const std::u16string* returnTo) {
  if (!admits(ScreenMove::kShop)) return nullptr;
  enter(ScreenMove::kShop, UiState::kShop);
  // Set before the maker runs, so the shop's constructor can already read where it returns to.
  // Null keeps the earlier value.
  if (returnTo != nullptr) shopReturn_ = *returnTo;
  HUDWindow* window = make ? make() : nullptr;
  pushWindow(window);
  return window;
}

HUDWindow* ScreenFlow::showModal(ScreenMove move, const WindowMaker& make, UiState returnTo) {
  if (!admits(move)) return nullptr;
  HUDWindow* window = make ? make() : nullptr;
  pushWindow(window);
  enter(move, UiState::kModal);
  // A message may be shown while another modal is open; the newer return state then replaces the
  // older one.
  modalReturnState_ = returnTo;
  return window;
}

HUDWindow* ScreenFlow::showNameEntry(ScreenMove move, const WindowMaker& make, const std::u16string* returnTo) {
  if (!admits(move)) return nullptr;
  // Stored before the window is made. From the profiles a null pointer finds the value that
  // entering kProfiles cleared, so leaving the entry leads back there.
  if (returnTo != nullptr) nameInputReturn_ = *returnTo;
  enter(move, row(move).to);
  HUDWindow* window = make ? make() : nullptr;
  pushWindow(window);
  return window;
}

bool ScreenFlow::showLevel(LevelState state) {
  ScreenMove move = ScreenMove::kLevelLoading;
  switch (state) {
    case LevelState::kLoading:
      move = ScreenMove::kLevelLoading;
      break;
    case LevelState::kPlaying:
      move = ScreenMove::kLevelInPlay;
      break;
    case LevelState::kWon:
      move = ScreenMove::kLevelWon;
      break;
    case LevelState::kLost:
      move = ScreenMove::kLevelLost;
      break;
    case LevelState::kNone:
      return false;  // no level is ever unloaded
  }
  if (!admits(move)) return false;
  enter(move, row(move).to);
  return true;
}

bool ScreenFlow::close(ScreenMove move) {
  if (!admits(move)) return false;
  // Kept because enter overwrites uiState_, and the gems dialog case still needs the old state
  // after that.
  const UiState from = uiState_;
  BrimMap* map = Game::getMap();
  // The window goes before the new state is entered. If it gives back a state, that is set first
  // and then replaced by the one chosen below, so a modal closed here ends in modalReturnState_.
  popWindow();
  switch (move) {
    case ScreenMove::kResume:
    case ScreenMove::kCloseUpgradeReset:
      enter(move, row(move).to);
      break;
    case ScreenMove::kCloseUnlockMessage:
      // The level plays again at normal speed; the level tells its state itself.
      if (map != nullptr) {
        // The state is still kUnlockMessage at this point, which is why the row of kLevelInPlay
        // lists it as a starting state.
        map->enterPlay();
      } else {
        enter(move, UiState::kPlaying);
      }
      break;
    case ScreenMove::kCloseModal:
      enter(move, modalReturnState_);
      break;
    case ScreenMove::kCloseGemsDialog:
      // The spell's dialog paused the level, and it stays paused until the player resumes it,
      // as after the pause menu; the HUD's lit pause button says so.
      enter(move, from == UiState::kSpellGemsDialog ? UiState::kPlaying : UiState::kShop);
      if (from == UiState::kSpellGemsDialog && map != nullptr) map->updateSpeedButtons();
      break;
    default:
      break;
  }
  return true;
}

bool ScreenFlow::leaveNameEntry(bool popEntry) {
  if (!admits(ScreenMove::kLeaveNameEntry)) return false;
  if (popEntry) popWindow();
  // "mmenu" and "shop" both lead to the main menu; "levels" and an empty value lead to the
  // profiles.
  const bool toTitle = nameInputReturn_ == u"mmenu" || nameInputReturn_ == u"shop";
  enter(ScreenMove::kLeaveNameEntry, toTitle ? UiState::kMainMenu : UiState::kProfiles);
  return true;
}

void ScreenFlow::gone(UiState givesBack) {
  // kNone is tested first, so an ordinary window leaving the stack does not report a refused move.
  // A state is taken back only while the flow shows kModal.
  if (givesBack == UiState::kNone || !admits(ScreenMove::kMessageGone)) return;
  enter(ScreenMove::kMessageGone, givesBack);
}

// ---- the window stack ----

void ScreenFlow::pushWindow(HUDWindow* window) {
  // Ownership passes to the flow here. Null is ignored, so a maker may decline to make a window.
  if (window != nullptr) pending_.emplace_back(window);
}

void ScreenFlow::popWindow() {
  if (stack_.empty()) return;
  std::unique_ptr<HUDWindow> window = std::move(stack_.back());
  stack_.pop_back();
  // Read while the window still exists; the state itself changes only after the window is deleted.
  const UiState givesBack = window->givesBack();
  window.reset();
  gone(givesBack);
}

void ScreenFlow::clearWindows() {
  // The windows are deleted without a call to gone, so uiState_ stays as it is.
  deleteFrontToBack(stack_);
  // Windows pushed but not joined yet would join the new level's empty stack.
  deleteFrontToBack(pending_);
}

void ScreenFlow::updateWindows(float dt) {
  // By index: a window may push others while it updates or closes.
  for (size_t i = 0; i < stack_.size(); ++i) stack_[i]->update(dt);
  // A pass of its own, so each onClose runs before this update deletes the closed windows.
  for (size_t i = 0; i < stack_.size(); ++i)
    if (!stack_[i]->alive) stack_[i]->onClose();
  size_t kept = 0;
  for (size_t i = 0; i < stack_.size(); ++i) {
    if (!stack_[i]->alive) {
      const UiState givesBack = stack_[i]->givesBack();
      stack_[i].reset();
      // Called after the slot is emptied, as in popWindow, so the state changes once the window is
      // gone.
      gone(givesBack);
    } else if (kept++ != i) {
      // Closes the gaps and keeps the order: with the second of three windows closed, the third
      // moves from slot 2 to slot 1 and kept ends at 2.
      stack_[kept - 1] = std::move(stack_[i]);
    }
  }
  // The slots past kept are empty by now, so this deletes no window.
  stack_.resize(kept);
  if (!pending_.empty()) {
    // Joined after the passes above, so a new window gets its first update with the next call.
    for (std::unique_ptr<HUDWindow>& window : pending_) stack_.push_back(std::move(window));
    pending_.clear();
  }
}
