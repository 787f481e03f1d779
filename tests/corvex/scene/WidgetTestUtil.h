#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corvex/scene/Button.h"
#include "corvex/scene/FrameManager.h"
#include "corvex/scene/Slider.h"
#include "corvex/scene/Widget.h"

namespace scenetest {

// Writes every notification it gets as "name.event(arg)".
class LogListener : public widget::WidgetListener {
 public:
  LogListener(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}
  CXResultEnum OnOver(bool over) override { return Note("over", over); }
  CXResultEnum OnChildOver(bool over) override { return Note("childOver", over); }
  CXResultEnum OnHiddenChanged(bool hidden) override { return Note("hidden", hidden); }
  CXResultEnum OnManagerAttached() override { return Note("manager", true); }
  CXResultEnum OnManagerDetached() override { return Note("manager", false); }
  CXResultEnum Note(const char* what, bool value) {
    mLog->push_back(mName + "." + what + "(" + (value ? "1" : "0") + ")");
    return CX_OK;
  }
  std::vector<std::string>* mLog;
  std::string mName;
};

// A plain widget over a rectangle hit layer it owns, with its own hit-test part.
class RectWidget : public widget::Widget {
 public:
  RectWidget(float x, float y, float w, float h) : mHit(this) {
    auto* l = new layer::RectHitLayer();
    l->SetRect(0, 0, w, h);
    l->SetPosition(x, y, 0.0f);
    l->SetHitTestListener(&mHit);
    SetLayer(l, true, false);
  }
  ~RectWidget() override {
    if (GetLayer() != nullptr) GetLayer()->SetHitTestListener(nullptr);
  }
  widget::WidgetHitTestListener mHit;
};

// A screen-size board that counts its draws and notes its focus changes.
class Board : public widget::BaseBoard {
 public:
  explicit Board(std::vector<std::string>* log = nullptr, std::string name = "board", float w = 1024, float h = 768)
      : mLog(log), mName(std::move(name)) {
    SetHitRect(0, 0, w, h);
  }
  ~Board() override {
    ++*DeleteCount();
    Clear(true, true);
  }
  CXResultEnum OnBeforeDraw(render::Graphics*, layer::Layer*) override {
    ++mDraws;
    ++*DrawCount();
    return CX_OK;
  }
  // Draws of every board, so a deleted one still counts.
  static int* DrawCount() {
    static int count = 0;
    return &count;
  }
  CXResultEnum OnFocusGained() override { return Note("focus(1)"); }
  CXResultEnum OnFocusLost() override { return Note("focus(0)"); }
  CXResultEnum OnPress(const math::Point3&, int32_t) override { return Note("press"); }
  CXResultEnum OnManagerAttached() override {
    if (mOnAttached) mOnAttached();
    return CX_OK;
  }
  CXResultEnum Note(const std::string& what) {
    if (mLog != nullptr) mLog->push_back(mName + "." + what);
    return CX_OK;
  }
  static int* DeleteCount() {
    static int count = 0;
    return &count;
  }
  std::vector<std::string>* mLog;
  std::string mName;
  int mDraws = 0;
  std::function<void()> mOnAttached;
};

// A button mediator that records states shown, clicks, and the captured moves' points.
class TestMediator : public widget::ButtonMediator {
 public:
  CXResultEnum SetVisualState(int32_t visual) override {
    mStates.push_back(visual);
    return CX_OK;
  }
  CXResultEnum OnCapturedMouseMove(layer::HitTarget& target, const math::Point3& at) override {
    mCapturedPoints.push_back(at);
    return ButtonMediator::OnCapturedMouseMove(target, at);
  }
  std::vector<int32_t> mStates;
  std::vector<math::Point3> mCapturedPoints;
};

// A button at (x, y) of size w x h with an owned test mediator; counts its clicks.
class TestButton : public widget::Button, public widget::ButtonListener {
 public:
  TestButton(float x, float y, float w, float h) {
    auto* l = new layer::RectHitLayer();
    l->SetRect(0, 0, w, h);
    l->SetPosition(x, y, 0.0f);
    SetLayer(l, true, false);
    mTest = new TestMediator();
    mTest->Attach(this, true);
    l->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(mTest));
    SetClickListener(this);
  }
  CXResultEnum OnClick(widget::Button*) override {
    ++mClicks;
    return CX_OK;
  }
  TestMediator* mTest;
  int mClicks = 0;
};

inline input::MousePoint P(float x, float y) {
  input::MousePoint p;
  p.x = x;
  p.y = y;
  return p;
}

}  // namespace scenetest
