/*
 * Gives the data tests one way to the packed files and turns what it reads into simple values.
 * EnterDataRoot() has to run first: it changes the working directory and mounts the pack that the
 * readers search through the file manager. Text goes from ReadData() through Lines() and Fields()
 * into sheets, while pictures go through Decode() into tightly packed pixel rows.
 * StartSampleGame() and EndSampleGame() bracket a running game, whose device and displays are
 * shared statics that outlive it.
 */
#include "DataRoot.h"

#include <tinyxml2.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/LayerFolder.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/resource/HitMask.h"
#include "corvex/resource/ImageData.h"
#include "corvex/scene/DialogEffectsManager.h"
#include "corvex/scene/FrameManager.h"
#include "game/screens/BrimTutorial.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteSet.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "support/DropBoard.h"
#include "support/Wiring.h"

namespace datacheck {

namespace {

std::u16string W(const std::string& s) { return base::ToWideString(s); }

}  // namespace

// Only builds the name and creates nothing. The process id keeps test processes running side by
// side apart: tag "shop" in process 4211 gives "hw2-shop-4211" under the temp folder. Two starts
// with the same tag in one process share the folder.
std::string SampleUserFolder(const std::string& tag) {
  return (std::filesystem::temp_directory_path() / ("hw2-" + tag + "-" + std::to_string(::getpid()))).string();
}

d3d9::RecordingDirect3D* SampleDevice() {
  // Stays until exit: the game is a singleton destroyed then.
  static auto* d3d = new d3d9::RecordingDirect3D();
  return d3d;
}

namespace {

// A display of its own for each game: on a shared one the next game of the process would
// find the last one's window and start as a second instance. The displays stay until exit
// with the games, kept where the leak check finds them.
std::vector<win32::WindowTestDouble*>& Displays() {
  static auto* displays = new std::vector<win32::WindowTestDouble*>();
  return *displays;
}

}  // namespace

// Null until the first StartSampleGame(). After that it is the newest display, even if that start
// failed further on.
win32::WindowTestDouble* SampleWindows() { return Displays().empty() ? nullptr : Displays().back(); }

// The user folder variable, the display and the device are all in place before the game object is
// made. A failed step reports a test failure and returns null without undoing the earlier ones, so
// EndSampleGame() is still due.
Game* StartSampleGame(const std::string& tag) {
  ::setenv("XDG_DATA_HOME", SampleUserFolder(tag).c_str(), 1);
  Displays().push_back(new win32::WindowTestDouble(1366, 768));
  SampleDevice()->Install();
  // The dialog effects of the configuration are read at each start: the last game's go. So
  // do the sprite sets earlier tests cached, which were made without this game's pictures.
  widget::DialogEffectsManager::Instance()->Clear();
  BrimResources::Instance()->clear();
  auto* game = worldtest::NewGame();
  if (game->InitPlatform() != CX_OK) {
    ADD_FAILURE() << "platform start failed";
    return nullptr;
  }
  // The data root travels as a command line argument, so it has to be handed over before Init().
  std::vector<std::u16string> args{u"--data_path", win32::Utf8ToUtf16(CORVEX_DATA_ROOT)};
  game->SwapArguments(args);
  if (game->Init() != CX_OK) {
    ADD_FAILURE() << "Init failed on the data root";
    return nullptr;
  }
  return game;
}

// The global game pointer is cleared last because DropBoard() still takes it.
void EndSampleGame() {
  BrimTutorial::Destroy();
  worldtest::DropBoard(gGame);
  Game::setMap(nullptr);
  gGame = nullptr;
}

void EnterDataRoot() {
  static bool entered = false;
  if (entered) return;
  // Set ahead of the checks, so only the first caller in the process sees them fail; later calls
  // return at once.
  entered = true;
  ASSERT_TRUE(std::filesystem::exists(CORVEX_DATA_ROOT "/data.dat")) << "build the sample_data target first";
  // The steps below use relative paths: both the look for a loose "brim" and the mount of
  // "data.dat" depend on this change of directory.
  std::filesystem::current_path(CORVEX_DATA_ROOT);
  // Nothing loose under brim/ may answer: the pack is the only source.
  ASSERT_FALSE(std::filesystem::exists("brim"));
  file::InstallImageContainerOpeners();
  file::FileManager::Instance()->Mount(u"brim/", u"data.dat");
}

// When the file is missing or cannot be opened, out keeps its old content. After a short read the
// result is false too, but out has already been resized and overwritten.
bool ReadData(const std::string& path, std::string& out) {
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(W(path)));
  if (!info) return false;
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) return false;
  out.assign(stream->GetSize(), '\0');
  return stream->Read(out.data(), stream->GetSize()) == out.size();
}

// The failure is recorded without stopping the test, so callers go on with an empty text and must
// cope with it.
std::string ReadOrFail(const std::string& path) {
  std::string out;
  if (!ReadData(path, out)) {
    ADD_FAILURE() << "missing: " << path;
    return "";
  }
  return out;
}

// The lookup wants somewhere to put the index of the matching extension; only its yes or no
// matters here.
bool PictureExists(const std::string& path) {
  int index = -1;
  return file::FileManager::Instance()->FileExists(W(path), file::GetTextureExtensions(), file::kTextureExtensionCount,
                                                   &index);
}

// A newline ends a line rather than separating two, so "a\n\nb\n" gives "a", "" and "b" with no
// empty line after them. An empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; at then passes the size and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::vector<std::string> Fields(const std::string& line, char sep) {
  // Starting with one empty field makes the count one more than the separators: "7;;" gives "7",
  // "" and "", and an empty line gives a single empty field.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string Strip(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// The row must be below rows.size(), as nothing checks it. An unknown column and an empty field
// both read as "".
std::string Sheet::Get(size_t row, const std::string& column) const {
  auto it = rows[row].find(column);
  return it == rows[row].end() ? "" : it->second;
}

// Missing or non-numeric text reads as 0, so a caller that must tell this from a real 0 has to
// look at Get().
int Sheet::Int(size_t row, const std::string& column) const { return std::atoi(Get(row, column).c_str()); }

Sheet ReadSheet(const std::string& path) {
  Sheet sheet;
  const std::vector<std::string> lines = Lines(ReadOrFail(path));
  if (lines.empty()) return sheet;
  for (const std::string& c : Fields(lines[0], ';')) sheet.columns.push_back(Trim(c));
  for (size_t i = 1; i < lines.size(); ++i) {
    // Blank lines make no row, so a row's index can differ from its line in the file.
    if (Trim(lines[i]).empty()) continue;
    const std::vector<std::string> f = Fields(lines[i], ';');
    std::map<std::string, std::string> row;
    // Stops at the shorter of line and header. With the header "id;name;cost" the line "7;Oak"
    // stores no cost, so Get() gives "" and Int() gives 0; fields beyond the header are dropped.
    for (size_t k = 0; k < f.size() && k < sheet.columns.size(); ++k) row[sheet.columns[k]] = Trim(f[k]);
    sheet.rows.push_back(std::move(row));
  }
  return sheet;
}

const Records& GetRecords() {
  // Read once, on the first call, and kept for the process; the pack must be mounted by then.
  static Records r = [] {
    Records out;
    out.towers = ReadSheet("brim/towers_sheet.csv");
    out.units = ReadSheet("brim/units_sheet.csv");
    out.ammo = ReadSheet("brim/ammo_sheet.csv");
    for (const Sheet* s : {&out.towers, &out.units, &out.ammo})
      for (size_t i = 0; i < s->rows.size(); ++i) out.ids.insert(s->Int(i, "id"));
    return out;
  }();
  return r;
}

// Walks the tree with its own stack, going down only into "folder" elements, so an emitter nested
// in another kind of element is not found. Repeated names merge, and a text that does not parse
// gives an empty set.
std::set<std::string> EmitterNames() {
  std::set<std::string> names;
  const std::string text = ReadOrFail("brim/fx/fx2.ptc");
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return names;
  // The root may be null for a document without elements; the check inside the loop catches that.
  std::vector<const tinyxml2::XMLElement*> stack{doc.RootElement()};
  while (!stack.empty()) {
    const tinyxml2::XMLElement* e = stack.back();
    stack.pop_back();
    if (!e) continue;
    for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (std::strcmp(c->Name(), "emitter") == 0 && c->Attribute("name")) names.insert(c->Attribute("name"));
      if (std::strcmp(c->Name(), "folder") == 0) stack.push_back(c);
    }
  }
  return names;
}

std::set<std::string> TextKeys() {
  std::set<std::string> keys;
  for (const std::string& line : Lines(ReadOrFail("brim/strings_en.csv"))) {
    // Only the first ';' ends the key, so the text after it may hold more of them. Lines without
    // one are skipped.
    const size_t semi = line.find(';');
    if (semi != std::string::npos) keys.insert(Trim(line.substr(0, semi)));
  }
  return keys;
}

// The fallback keeps folder non-null, which the other methods rely on when they use it unchecked.
Layout::Layout(const std::string& p) : path(p) {
  folder.reset(file::FileManager::Instance()->OpenImageContainer(W(p)));
  if (!folder) folder = std::make_unique<file::PsdFolder>(W(p), nullptr);
}

const base::ImageInfo* Layout::Find(const std::string& name) const { return folder->FindImageInfo(W(name)); }

bool Layout::HasPicture(const std::string& name) const { return folder->ImageFileExists(W(name)); }

std::vector<std::string> Layout::Names() const {
  std::vector<std::string> out;
  for (int i = 0; i < folder->GetImageCount(); ++i) out.push_back(base::ToNarrowString(folder->GetImageInfo(i)->name));
  return out;
}

std::vector<std::string> Layout::Groups(const std::string& group) const {
  std::vector<std::u16string> list;
  folder->EnumerateGroups(W(group), list, false);
  std::vector<std::string> out;
  for (const auto& g : list) out.push_back(base::ToNarrowString(g));
  return out;
}

// Points outside the picture read as 0, fully transparent. At width 10 the pixel (3, 2) starts at
// byte (2 * 10 + 3) * 4 = 92; bytes 10 20 30 FF in hex come out as 0xFF302010.
uint32_t Picture::Argb(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

namespace {

// Borrows info; the callers own it. Pixels are gathered in a second picture, so a failure at the
// last step still returns one of empty size.
Picture Decode(file::FileInfo* info) {
  Picture out;
  if (!info) return out;
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) return out;
  const std::u16string found = info->GetFoundPath();
  // The extension comes from the path actually found, since callers search without knowing it, and
  // it keeps its dot.
  const size_t dot = found.rfind(u'.');
  const std::u16string ext = dot == std::u16string::npos ? u"" : found.substr(dot);
  std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(stream.get(), ext.c_str(), nullptr));
  // Other formats are refused because Argb() counts on four bytes a pixel.
  if (!data || data->GetFormat() != render::IMAGE_ARGB32) return out;
  Picture p;
  p.width = data->GetWidth();
  p.height = data->GetHeight();
  p.bgra.assign(static_cast<size_t>(p.width) * p.height * 4, 0);
  render::HitMask mask;
  mask.Resize(static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height), false);
  // The row pitch is exactly the width times four, the packing Argb() computes with. The mask is
  // filled for the call and then dropped.
  if (data->ReadPixels(p.width * 4, p.bgra.data(), &mask) != CX_OK) return out;
  return p;
}

}  // namespace

Picture DecodePicture(const std::string& path) {
  int index = -1;
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(
      W(path), file::GetTextureExtensions(), file::kTextureExtensionCount, &index));
  return Decode(info.get());
}

Picture DecodeLayerPicture(const Layout& layout, const std::string& name) {
  int index = -1;
  std::unique_ptr<file::ImageFileInfo> info(
      layout.folder->GetImageFileInfo(W(name), file::GetTextureExtensions(), file::kTextureExtensionCount, &index));
  return Decode(info.get());
}

}  // namespace datacheck
