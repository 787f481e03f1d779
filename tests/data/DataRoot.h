#pragma once
// The built data root (the program's folder with data.dat mounted on "brim/") and the small
// readers the checks share. Every file under brim/ is read through the file manager, so it
// comes from the pack or not at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvex/files/ImageContainer.h"

class Game;
namespace d3d9 {
class RecordingDirect3D;
}
namespace win32 {
class WindowTestDouble;
}

namespace datacheck {

// Enters the data root once per process and mounts the pack.
void EnterDataRoot();

// The real game started on the built data root over the window and device doubles, with a
// per-user folder of its own named by the tag; null (and a test failure) when Init fails.
Game* StartSampleGame(const std::string& tag);
// The tutorial and the last started game's root board and map go, while the singletons they use at their end
// still exist; the game itself stays until exit with the singletons. A board that never
// joined the frame stack is deleted too: nothing else would.
void EndSampleGame();
// Tests that start the sample game end it after the test.
class SampleGameTest : public ::testing::Test {
 protected:
  void TearDown() override { EndSampleGame(); }
};
// That per-user folder, for the test to remove at its end.
std::string SampleUserFolder(const std::string& tag);
// The recording device that game draws on.
d3d9::RecordingDirect3D* SampleDevice();
// The display the last started game's window lives on: its keys and pointer.
win32::WindowTestDouble* SampleWindows();

// The whole file through the file manager; false when it is missing.
bool ReadData(const std::string& path, std::string& out);
// The bytes, or a test failure naming the path and "".
std::string ReadOrFail(const std::string& path);
// Whether a picture answers to the path (tried with the texture extensions, as lookups do).
bool PictureExists(const std::string& path);

// Lines of a text with the '\n' taken off (a file must have no '\r').
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> Fields(const std::string& line, char sep);
std::string Trim(const std::string& s);
std::string Strip(const std::string& s);  // every blank and tab removed

// A ';' sheet with a header line: rows as column name -> field.
struct Sheet {
  std::vector<std::string> columns;
  std::vector<std::map<std::string, std::string>> rows;
  std::string Get(size_t row, const std::string& column) const;
  int Int(size_t row, const std::string& column) const;
};
Sheet ReadSheet(const std::string& path);

// Record ids of the three record sheets, by sheet.
struct Records {
  Sheet towers, units, ammo;
  std::set<int> ids;  // every id of the three
  bool Has(int id) const { return ids.count(id) != 0; }
};
const Records& GetRecords();

// The emitter names of brim/fx/fx2.ptc (own parsing: the names, wherever they sit).
std::set<std::string> EmitterNames();

// Text keys of brim/strings_en.csv.
std::set<std::string> TextKeys();

// A layer folder opened through the file manager, with the layers.xml's names. A missing
// folder gives an empty one, so checks fail on their names instead of crashing.
struct Layout {
  explicit Layout(const std::string& path);
  std::string path;
  std::unique_ptr<file::ImageContainer> folder;  // opened as the game opens it (routed to the pack)
  const base::ImageInfo* Find(const std::string& name) const;
  bool HasPicture(const std::string& name) const;
  std::vector<std::string> Names() const;  // in file order
  std::vector<std::string> Groups(const std::string& group) const;
};

// A picture decoded by the engine's image loader; empty size when it does not decode.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // rows top down
  uint32_t Argb(int x, int y) const;
};
Picture DecodePicture(const std::string& path);  // a path of the data root, extension searched
Picture DecodeLayerPicture(const Layout& layout, const std::string& name);

}  // namespace datacheck
