#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/world/UiState.h"

class HUDWindow;
enum class LevelState : int32_t;  // game/world/MapFlow.h

// A set of UI states: the states a move may be made from.
class UiStateSet {
 public:
  constexpr UiStateSet() = default;
  constexpr UiStateSet(std::initializer_list<UiState> states) {
    for (UiState state : states) bits_ |= bit(state);
  }
  static constexpr UiStateSet any() {
    UiStateSet all;
    all.bits_ = ~0u;
    return all;
  }
  constexpr bool contains(UiState state) const { return (bits_ & bit(state)) != 0; }

 private:
  // The codes run from -1 to 26.
  static constexpr uint32_t bit(UiState state) { return 1u << static_cast<uint32_t>(stateCode(state) + 1); }
  uint32_t bits_ = 0;
};

// The moves of what the player sees, each a row of ScreenFlow's table.
enum class ScreenMove : int32_t {
  // A screen or dialog shown, by the HUD's show operations and the world's events.
  kMainMenu,
  kEpisodeSelect,
  kLevelSelect,
  kShop,
  kProfiles,
  kSplash,
  kUnlockMessage,
  kMessage,
  kDialog,
  kSpellGemsDialog,
  kShopGemsDialog,
  kUpgradeReset,
  kNewProfileName,
  kRenameProfile,
  kPauseMenu,
  kLevelResult,
  // The level's own state, as the world tells it.
  kLevelLoading,
  kLevelInPlay,
  kLevelWon,
  kLevelLost,
  // The top window goes, and what it leaves for.
  kResume,
  kCloseUnlockMessage,
  kCloseModal,
  kMessageGone,
  kCloseGemsDialog,
  kCloseUpgradeReset,
  kLeaveNameEntry,
};
constexpr size_t kScreenMoveCount = static_cast<size_t>(ScreenMove::kLeaveNameEntry) + 1;

// When a move sets its state: before the window it shows is made (the window's constructor
// reads it), after, or with no window made.
enum class StateTiming : int32_t {
  kBeforeWindow,
  kAfterWindow,
  kNoWindow,
};

// One move the table allows.
struct ScreenMoveRow {
  ScreenMove move;
  const char* name;
  // The state it enters; kNone where the move finds it itself (a modal's return state, where
  // a name entry goes back to, which gems dialog closes) or keeps the state (the result
  // window, shown in the state the level's end entered).
  UiState to;
  StateTiming timing;
  // The top window of the stack goes first.
  bool popsTop;
  // The states shown that it may be made from.
  UiStateSet from;
};

// What the player sees, kept as one: the HUD's window stack and the UI state (UiState.h),
// with where a modal, the shop and a name entry return to and the name typed. Every change of
// the state is a move of the table (ScreenFlow.cpp), made in one call with the window it
// shows or closes; a move the table does not allow from the state shown is refused: nothing
// changes, and the refusal goes to the refusal handler (the program logs it as an error, the
// tests fail on it).
class ScreenFlow {
 public:
  using WindowMaker = std::function<HUDWindow*()>;
  using RefusalHandler = std::function<void(ScreenMove move, UiState from)>;

  ScreenFlow() = default;
  // The windows go, front to back; nothing they would give back is taken.
  ~ScreenFlow();
  ScreenFlow(const ScreenFlow&) = delete;
  ScreenFlow& operator=(const ScreenFlow&) = delete;

  // ---- what is shown ----
  UiState uiState() const { return uiState_; }
  // The state "ok" of a modal message returns to.
  UiState modalReturnState() const { return modalReturnState_; }
  // Where the shop's "back_ac" goes: game, mmenu, levels, episodes.
  const std::u16string& shopReturn() const { return shopReturn_; }
  // Where a cancelled name entry returns: "mmenu", "levels", "shop" or empty.
  const std::u16string& nameInputReturn() const { return nameInputReturn_; }
  // The profile name being typed in the name entry.
  const std::u16string& enteredName() const { return enteredName_; }

  // ---- the table ----
  static std::span<const ScreenMoveRow> table();
  static const ScreenMoveRow& row(ScreenMove move);
  // The move may be made from the state shown.
  bool allows(ScreenMove move) const;
  // Where refusals go; an empty handler puts the program's back (an error in the log). The
  // handler replaced.
  static RefusalHandler setRefusalHandler(RefusalHandler handler);

  // ---- the moves ----
  // A screen or dialog shown: its state set before or after the window is made, as its row
  // says, with what else the move does (the profiles clear the name entry's return, the unlock
  // message and the spell's gems dialog stop time, the gems and reset dialogs take no modal
  // return). The window made, null when refused or none was made.
  HUDWindow* show(ScreenMove move, const WindowMaker& make);
  // The shop; its "back_ac" returns to returnTo, or where it returned before (null).
  HUDWindow* showShop(const WindowMaker& make, const std::u16string* returnTo);
  // A modal message or dialog, and the state its "ok" returns to.
  HUDWindow* showModal(ScreenMove move, const WindowMaker& make, UiState returnTo);
  // The name entry for a new profile (kNewProfileName) or a rename; a new one from the title
  // screen names the screen it returns to (null: where it returned before).
  HUDWindow* showNameEntry(ScreenMove move, const WindowMaker& make, const std::u16string* returnTo);
  // The level's own state, as the world tells it: loading, in play, won or lost.
  bool showLevel(LevelState state);
  // The top window goes with the move that closes it: the pause menu's resume, the unlock
  // message's "ok" (the level plays at normal speed), a modal's "ok" (its return state), a
  // gems dialog's answer (play or the shop), the reset question's answer (the shop).
  bool close(ScreenMove move);
  // The name entry left, popped first when popEntry: to the title screen when it came from
  // there, else to the profiles.
  bool leaveNameEntry(bool popEntry);

  // The screen shown is where a cancelled name entry returns ("mmenu", "levels", "shop").
  void offerNameEntryFrom(const std::u16string& screen) { nameInputReturn_ = screen; }
  // The entry's text as it is typed.
  void typeName(const std::u16string& name) { enteredName_ = name; }

  // ---- the window stack ----
  // A pushed window waits and joins the stack at the end of the next update.
  void pushWindow(HUDWindow* window);
  // Deletes the top window of the stack at once (pending ones are not on the stack); a
  // message gives back the state it was made with.
  void popWindow();
  // Deletes every stacked window, front to back, then the pushed ones still waiting (level
  // start); nothing is given back.
  void clearWindows();
  HUDWindow* top() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  const std::vector<std::unique_ptr<HUDWindow>>& stack() const { return stack_; }
  const std::vector<std::unique_ptr<HUDWindow>>& pending() const { return pending_; }
  // The windows' update, bottom to top; the closed ones' onClose, then they go (giving back
  // what they hold); then the pushed ones join.
  void updateWindows(float dt);

 private:
  friend class ScreenFlowProbe;  // the tests' way into a state (tests/support/FlowStates.h)

  // False, with the refusal reported, when the table does not allow the move here.
  bool admits(ScreenMove move) const;
  // The state and what else the move writes with it.
  void enter(ScreenMove move, UiState state);
  // A window left the stack: a message gives back its state.
  void gone(UiState givesBack);

  UiState uiState_ = UiState::kNone;
  UiState modalReturnState_ = UiState::kPlaying;
  std::u16string shopReturn_;
  std::u16string nameInputReturn_;
  std::u16string enteredName_;
  std::vector<std::unique_ptr<HUDWindow>> stack_;    // bottom first
  std::vector<std::unique_ptr<HUDWindow>> pending_;  // pushed and not on the stack yet
  bool clearing_ = false;
};
