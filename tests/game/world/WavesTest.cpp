/*
 * Checks how wave data is read from XML, logged, reset for a restart and turned into lanes for the
 * routes. Most of the tests need no map: they load a short text into a bare manager and look at
 * the waves and entries it built. The route test is the exception, as it needs a network and the
 * loaded waves in place before the routes are built. The reading table loads twice into the same
 * manager, so each row also proves that a load replaces the one before.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <string>
#include <vector>

#include "PathFixture.h"
#include "corvex/foundation/Log.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapContent.h"
#include "support/TempDir.h"
#include "support/Wiring.h"

namespace {

// The log owns its outputs until exit and writes to them then: the text lives in the output.
class CaptureOutput : public base::LogOutput {
 public:
  void Write(const std::u16string& text) override { text_ += text; }
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

void loadWavesText(BrimWaveManager& manager, const std::string& xml) {
  tinyxml2::XMLDocument doc;
  doc.Parse(xml.c_str());
  manager.loadWaves(doc.RootElement());
}

std::vector<int32_t> linkedValues(const BrimWaveManager& m) {
  std::vector<int32_t> out;
  for (const BrimWaveProto* w : m.waves) out.push_back(w->linked);
  return out;
}

TEST(Waves, ReadingTheWavesElement) {
  using Ints = std::vector<int32_t>;
  struct Case {
    const char* what;
    std::string xml;
    std::function<void(const BrimWaveManager&)> check;
  };
  const Case cases[] = {
      {"no waves", "<waves/>",
       [](const BrimWaveManager& m) {
         EXPECT_TRUE(m.waves.empty());
         EXPECT_EQ(m.getWaveCount(), 0);
       }},
      {"A, B linked to A, C: a total of 2",
       "<waves><wave><unit/></wave><wave linked=\"0\"><unit/></wave><wave><unit/></wave></waves>",
       [](const BrimWaveManager& m) {
         // An unlinked wave holds -1. The total counts those alone, so the linked B adds nothing
         // to A and C.
         EXPECT_EQ(linkedValues(m), (Ints{-1, 0, -1}));
         EXPECT_EQ(m.getWaveCount(), 2);
       }},
      {"a delay of 2.7 adds 2 seconds",
       "<waves timeout=\"2.7\"><wave timeout=\"5\"><unit/></wave><wave><unit/></wave></waves>",
       [](const BrimWaveManager& m) {
         // The delay itself keeps its fraction, but the whole-number timeouts gain just 2: 5 + 2 =
         // 7, and 0 + 2 = 2 for the wave without a timeout.
         EXPECT_EQ(m.wavesTimeout, 2.7f);
         EXPECT_EQ(m.waves[0]->timeout, 7);
         EXPECT_EQ(m.waves[1]->timeout, 2);
       }},
      {"linked as a word reads 0", "<waves><wave><unit/></wave><wave linked=\"soon\"><unit/></wave></waves>",
       [](const BrimWaveManager& m) {
         EXPECT_EQ(linkedValues(m), (Ints{-1, 0}));
       }},
      {"scale absent, zero and given",
       "<waves><wave><unit/></wave><wave scale=\"0\"><unit/></wave>"
       "<wave scale=\"0.5\"><unit/></wave></waves>",
       [](const BrimWaveManager& m) {
         EXPECT_EQ(m.waves[0]->scale, 1.0f);
         // A scale of 0 is read as 1, the same as an absent one.
         EXPECT_EQ(m.waves[1]->scale, 1.0f);
         EXPECT_EQ(m.waves[2]->scale, 0.5f);
       }},
      {"empty waves are dropped; the first wave element starts the list",
       "<waves><note><unit/></note><wave spawn=\"4\"/><wave spawn=\"5\" wipeAward=\"20\">"
       "<unit id=\"3\" upgrade=\"2\" x=\"45\" y=\"-70\"/><x/></wave><other><unit/></other></waves>",
       [](const BrimWaveManager& m) {
         // The note before the first wave element is skipped and the childless wave of spawn 4 is
         // dropped. Once the list has begun, the tag no longer matters: the element named other is
         // kept as the second wave, just as the child named x becomes an entry.
         ASSERT_EQ(m.waves.size(), 2u);
         const BrimWaveProto* w = m.waves[0];
         EXPECT_EQ(w->spawn, 5);
         EXPECT_EQ(w->wipeAward, 20);
         ASSERT_EQ(w->entries.size(), 2u);
         const BrimWaveUnitEntry* e = w->entries[0];
         EXPECT_EQ(e->id, 3);
         EXPECT_EQ(e->upgrade, 2);
         EXPECT_EQ(e->x, 45.0f);
         EXPECT_EQ(e->y, -70.0f);
         EXPECT_EQ(e->state(), -1);
         EXPECT_FALSE(e->released());
         EXPECT_EQ(e->wave, w);
         EXPECT_EQ(w->state(), 0);
         EXPECT_EQ(w->spawned, 0);
         EXPECT_FALSE(w->isFinished());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimWaveManager manager;
    loadWavesText(manager, "<waves><wave><unit/></wave></waves>");  // replaced by the next load
    // A leftover from play, so that the check for 0 after the second load means something.
    manager.counter = 3;
    loadWavesText(manager, c.xml);
    EXPECT_EQ(manager.counter, 0);
    c.check(manager);
  }
}

TEST(Waves, OneLogLinePerWave) {
  // The log takes ownership, so the output is not deleted here, and the reference to its text
  // stays valid as long as the log keeps it.
  auto* capture = new CaptureOutput();
  base::MainLog::Instance()->AddTextOutput(capture);
  const std::u16string& text = capture->text();
  BrimWaveManager manager;
  loadWavesText(manager,
                "<waves timeout=\"3\"><wave timeout=\"5\" spawn=\"2\"><unit/></wave>"
                "<wave spawn=\"-1\"/></waves>");
  // The line shows the timeout as written, 5, and not the 8 that the delay of 3 would make of it.
  EXPECT_NE(text.find(u"LOADED ENEMY WAVE=(timeout=5, spawner=2)"), std::u16string::npos);
  // This wave has no units, yet it is logged all the same, with 0 for the timeout left out.
  EXPECT_NE(text.find(u"LOADED ENEMY WAVE=(timeout=0, spawner=-1)"), std::u16string::npos);
}

TEST(Waves, RestartDropsEntriesMadeInPlay) {
  BrimWaveManager manager;
  loadWavesText(manager, "<waves><wave><unit x=\"0\"/><unit x=\"90\"/></wave></waves>");
  BrimWaveProto* wave = manager.waves[0];
  wave->start();
  wave->elapsed = 4.0f;
  wave->spawned = 2;
  wave->entries[0]->markReleased();
  wave->entries[0]->markGone(BrimWaveUnitEntry::Gone::kKilled);
  wave->entries[1]->markGone(BrimWaveUnitEntry::Gone::kReachedGoal);
  // Reaching the goal finishes an entry just as a kill does. The second entry was not marked
  // released, so being gone is enough.
  EXPECT_TRUE(wave->isFinished());
  auto* raised = new BrimWaveUnitEntry();
  raised->x = -1.0f;
  raised->markGone(BrimWaveUnitEntry::Gone::kKilled);
  // Placed between the two loaded entries, so restart has to remove it from the middle and keep
  // the others in order; the entry at x 90 must be second again.
  wave->entries.insert(wave->entries.begin() + 1, raised);
  manager.started.push_back(wave);
  manager.finishedGroups = 1;

  manager.restart();
  EXPECT_TRUE(manager.started.empty());
  EXPECT_EQ(manager.finishedGroups, 0);
  EXPECT_EQ(wave->state(), 0);
  EXPECT_EQ(wave->elapsed, 0.0f);
  EXPECT_EQ(wave->spawned, 0);
  ASSERT_EQ(wave->entries.size(), 2u);
  EXPECT_EQ(wave->entries[1]->x, 90.0f);
  for (const BrimWaveUnitEntry* e : wave->entries) {
    EXPECT_EQ(e->state(), -1);
    EXPECT_FALSE(e->released());
  }
}

TEST(Waves, RoutesCoverTheLanesOfTheLoadedWaves) {
  testutil::TempDir dir;
  dir.Enter();  // no cache file here
  BrimMap map{worldtest::Listener()};
  loadNetwork(map, network(point(1, 0, 0, kSpawn) + point(2, 100, 0) + point(3, 200, 0, kGoal),
                           link(1, 2, 50, 0) + link(2, 3, 150, 0)));
  map.content().setWaves(std::make_unique<BrimWaveManager>());
  loadWavesText(*map.content().waves(),
                "<waves><wave spawn=\"1\"><unit y=\"-65\"/><unit y=\"-70\"/></wave>"
                "<wave spawn=\"2\"><unit y=\"-130\"/></wave></waves>");
  BrimRoutes routes;
  // Comes after the loading because the lanes are taken from the waves' entries.
  routes.build(map);
  ASSERT_EQ(routes.records().size(), 2u);
  // There is one record for each link. The wave from point 1 crosses both links and brings its two
  // lanes to each, while the wave from point 2 crosses only the second, which makes 2 and 2 + 1 =
  // 3.
  EXPECT_EQ(routes.records()[0]->lanes.size(), 2u);  // keys 0 and 1 from point 1
  EXPECT_EQ(routes.records()[1]->lanes.size(), 3u);  // and key 20 from point 2
  EXPECT_EQ(routes.records()[1]->lanes.count(20), 1u);
}

}  // namespace
