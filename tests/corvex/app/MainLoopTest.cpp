#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corvex/app/Application.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/Clock.h"

namespace {

using Journal = std::vector<std::string>;

// Stands in for the window task: records every update and finishes in the update after
// it was stopped (as the real window destroys itself then).
class FakeWindowTask : public base::Task {
 public:
  FakeWindowTask(Journal* journal, std::vector<float>* dts)
      : base::Task(false, false, true, true), mJournal(journal), mDts(dts) {}
  CXResultEnum OnUpdate(float dt) override {
    mJournal->push_back("window");
    if (mDts != nullptr) mDts->push_back(dt);
    if (IsStopped()) {
      mJournal->push_back("destroyed");
      SetFinished(true);
      return CX_OK;
    }
    ++mPasses;
    if (mOnPass) mOnPass(mPasses);
    return CX_OK;
  }
  void OnStop() override { mJournal->push_back("window.stop"); }  // not finished yet

  Journal* mJournal;
  std::vector<float>* mDts;
  int mPasses = 0;
  std::function<void(int)> mOnPass;
};

// An application whose Init is scripted and whose message pump only records.
class ScriptedApp : public app::Application {
 public:
  CXResultEnum Init() override { return mInit ? mInit(*this) : CX_OK; }
  CXResultEnum PumpMessage(float) override {
    journal.push_back("pump");
    if (++pumps > 1000) Stop();  // a runaway loop ends the test instead of hanging it
    return CX_OK;
  }
  std::function<CXResultEnum(ScriptedApp&)> mInit;
  Journal journal;
  int pumps = 0;
};

// Applications stay registered as singletons and are deleted at process exit.
ScriptedApp* MakeApp() { return new ScriptedApp(); }

TEST(MainLoop, FirstPassDrawsNothingThenWindowThenPumpEachPass) {
  ScriptedApp* app = MakeApp();
  FakeWindowTask window(&app->journal, nullptr);
  window.mOnPass = [&](int pass) {
    if (pass == 2) window.Stop();  // the user closes the window in the second frame
  };
  app->mInit = [&](ScriptedApp& a) {
    a.AddChild(&window);
    return CX_OK;
  };
  EXPECT_EQ(app->Execute(), CX_OK);
  EXPECT_EQ(app->journal, (Journal{"pump",                            // pass 1: window joins
                                   "window", "pump",                  // pass 2
                                   "window", "window.stop", "pump",   // pass 3: closed
                                   "window", "destroyed", "pump"}));  // pass 4: removed, stop
  EXPECT_TRUE(app->IsFinished());
  EXPECT_TRUE(app->HasNoChildren());
  EXPECT_EQ(app->GetExitCode(), 0);
}

TEST(MainLoop, StoppingTheApplicationEndsTheRunTheSameWay) {
  ScriptedApp* app = MakeApp();
  FakeWindowTask window(&app->journal, nullptr);
  window.mOnPass = [&](int pass) {
    if (pass == 3) app->Stop();  // the quit action
  };
  app->mInit = [&](ScriptedApp& a) {
    a.AddChild(&window);
    return CX_OK;
  };
  app->Execute();
  ASSERT_GE(app->journal.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(app->journal.end() - 3, app->journal.end()),
            (Journal{"window", "destroyed", "pump"}));
  EXPECT_EQ(window.mPasses, 3);
  EXPECT_EQ(app->GetExitCode(), 0);
}

TEST(MainLoop, EndConditionsBeforeTheWindowRuns) {
  struct Case {
    const char* name;
    std::function<CXResultEnum(ScriptedApp&)> init;
    Journal journal;
    int exitCode;
  };
  const Case cases[] = {
      {"second instance stops before the loop",
       [](ScriptedApp& a) {
         app::SetSecondInstance(true);
         a.Stop();
         return CX_FAIL;
       },
       {},
       0},
      {"device failure stops before the loop",
       [](ScriptedApp& a) {
         a.SetDeviceFailure(true);
         a.Stop();
         return CX_FAIL;
       },
       {},
       1},
      {"init fails before the window joined: one pass", [](ScriptedApp&) { return CX_FAIL; }, {"pump"}, 1},
      {"init succeeds without a window: one pass", [](ScriptedApp&) { return CX_OK; }, {"pump"}, 0},
  };
  for (const Case& c : cases) {
    app::SetSecondInstance(false);
    ScriptedApp* app = MakeApp();
    app->mInit = c.init;
    app->Execute();
    EXPECT_EQ(app->journal, c.journal) << c.name;
    EXPECT_EQ(app->GetExitCode(), c.exitCode) << c.name;
    app->SetDeviceFailure(false);  // no message at exit
  }
  app::SetSecondInstance(false);
}

TEST(MainLoop, InitFailureAfterWindowJoinedEndsWithOne) {
  win32::WindowTestDouble display(800, 600);  // the box the failure shows waits for no one
  ScriptedApp* app = MakeApp();
  FakeWindowTask window(&app->journal, nullptr);
  window.mOnPass = [&](int pass) {
    if (pass == 2) window.Stop();
  };
  app->mInit = [&](ScriptedApp& a) {
    a.AddChild(&window);
    return CX_FAIL;  // e.g. a broken start-up section: no black window that runs on
  };
  app->Execute();
  EXPECT_EQ(window.mPasses, 0);
  EXPECT_TRUE(app->IsStopped());
  EXPECT_EQ(app->GetExitCode(), 1);
  EXPECT_TRUE(app->GetStartupFailureReported());
  ASSERT_EQ(display.Boxes().size(), 1u);
  EXPECT_EQ(display.Boxes()[0].kind, win32::MessageBoxKind::Error);
  EXPECT_NE(display.Boxes()[0].text.find("The game could not start"), std::string::npos);
}

TEST(MainLoop, RawDtPassedUnchanged) {
  win32::ManualClock clock(1000);
  win32::ScopedClock installed(&clock);
  ScriptedApp* app = MakeApp();
  std::vector<float> dts;
  FakeWindowTask window(&app->journal, &dts);
  // Irregular frame times, a long stall included: none may be smoothed or clamped.
  const int64_t steps[] = {16, 3, 2500, 0, 7};
  window.mOnPass = [&](int pass) {
    if (pass <= 5) clock.Advance(steps[pass - 1]);
    if (pass == 5) window.Stop();
  };
  app->mInit = [&](ScriptedApp& a) {
    clock.Advance(40);  // before the loop's timer starts: not measured
    a.AddChild(&window);
    return CX_OK;
  };
  app->Execute();
  ASSERT_GE(dts.size(), 5u);
  // The first window update is in pass 2, which measures pass 1 (nothing advanced: 0).
  EXPECT_EQ(dts[0], 0.0f);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(dts[static_cast<size_t>(i)], static_cast<float>(steps[i - 1] / 1000.0)) << i;
}

}  // namespace
