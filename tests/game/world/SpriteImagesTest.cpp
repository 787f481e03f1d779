// Sprite sets and layout entries load their pictures through the game's image loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/Game.h"
#include "game/world/SpriteSet.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "support/GameFiles.h"
#include "support/GameProcessFixture.h"
#include "support/TempDir.h"
#include "support/Wiring.h"

namespace {

namespace fs = std::filesystem;

using worldtest::Picture;
using worldtest::WriteFile;

class SpriteImages : public worldtest::GameProcessTest {};

// Runs the real path from a data folder to a picture: the layout and two pictures are written, the
// game is started on that folder, and a sprite set is asked for by path. A single layer's picture
// is then fetched from the set's container and drawn through a button.
TEST_F(SpriteImages, LoadedThroughTheGame) {
  worldtest::InstallDoubles(1366, 768);
  fs::path data = testutil::ProcessFolder("sprites");
  // A per-user folder of its own: other tests start games side by side.
  ::setenv("XDG_DATA_HOME", (data / "user").c_str(), 1);
  // Three layers are listed but pictures follow for f0 and f1 only, so "gone" covers a layer
  // without a file.
  WriteFile(data / "brim/fx/layers.xml",
            "<Layers>"
            "<Layer name=\"f0\" x=\"0\" y=\"0\" width=\"8\" height=\"4\" opacity=\"255\" ind=\"0\"/>"
            "<Layer name=\"f1\" x=\"2\" y=\"0\" width=\"8\" height=\"4\" opacity=\"255\" ind=\"1\"/>"
            "<Layer name=\"gone\" x=\"0\" y=\"0\" width=\"8\" height=\"4\" opacity=\"255\" ind=\"2\"/>"
            "</Layers>");
  WriteFile(data / "brim/fx/f0.dds", Picture(8, 4));
  WriteFile(data / "brim/fx/f1.dds", Picture(8, 4));

  auto* game = worldtest::NewGame();
  ASSERT_EQ(game->InitPlatform(), CX_OK);
  std::vector<std::u16string> args{u"--data_path", win32::Utf8ToUtf16(data.string())};
  // The data path is put in after InitPlatform and before Init, so that Init already runs with it.
  game->SwapArguments(args);
  ASSERT_EQ(game->Init(), CX_OK);

  SpriteSet* set = BrimResources::Instance()->getSpriteSetByPath(u"brim/fx");
  const SpriteSet::Group& frames = set->groups[""];
  // The layer without a picture still counts as a frame, which keeps the indices of the others in
  // step with the layout.
  ASSERT_EQ(frames.size(), 3u);
  ASSERT_NE(frames[0]->image, nullptr);
  EXPECT_EQ(frames[0]->image->GetWidth(), 8);
  EXPECT_EQ(frames[0]->image->GetHeight(), 4);
  EXPECT_NE(frames[1]->image, nullptr);
  EXPECT_EQ(frames[2]->image, nullptr);  // no picture file: drawn as nothing

  BrimButtonFrame button;
  button.image = getPsdLayerImage(set->container.get(), u"f1");
  // The picture was fetched for this button and not taken from a frame of the set, so the button
  // is marked as its owner.
  button.ownsImage = true;
  ASSERT_NE(button.image, nullptr);
  render::Graphics graphics(game->GetRender());
  EXPECT_EQ(button.draw(&graphics, 1.0f), CX_OK);
  BrimResources::Instance()->clear();
  fs::remove_all(data);
}

}  // namespace
