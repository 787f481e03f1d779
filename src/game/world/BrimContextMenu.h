#pragma once

// The tower menu open on the map. The map advances it every frame and deletes it once the
// level is no longer being played; the menu's own items and drawing build on this.
class BrimContextMenu {
 public:
  BrimContextMenu() = default;
  virtual ~BrimContextMenu() = default;
  BrimContextMenu(const BrimContextMenu&) = delete;
  BrimContextMenu& operator=(const BrimContextMenu&) = delete;

  // The open and close animation, with the unscaled frame time.
  virtual void update(float /*dt*/) {}
};
