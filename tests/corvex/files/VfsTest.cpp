/*
 * Tests file lookup through a data root, where a name is served either by a loose file on disk or
 * by a pack mounted on a path prefix. GetFileInfo picks the file, trying extensions in order, and
 * the FileInfo it returns then opens streams on whichever container answered. Mounts live in the
 * FileManager singleton although lookups go through a local FileManagerWin32, so a mount has to be
 * undone after each test. Paths are relative, so the tests enter a temporary directory before they
 * look names up. Listings, image containers and text reading are covered on the same footing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/Archiver.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/PackBuilder.h"
#include "corvex/files/ReadTextFile.h"
#include "support/TempDir.h"

using testutil::TempDir;

namespace {

// A data root with a pack "data.dat" mounted on "brim/" and a fresh back end, so that no
// archiver cached by an earlier test answers.
// The singleton caches archivers by pack path for its lifetime, so tests that read through
// it use a pack name of their own.
struct MountedRoot {
  // The directory is entered before the mount because brim/, packsrc/ and the pack are named
  // relative to it.
  explicit MountedRoot(const std::u16string& pack = u"data.dat") : packPath(pack) {
    dir.Enter();
    file::FileManager::Instance()->Mount(u"brim/", packPath);
  }
  // The mount belongs to the singleton and outlives this object. Left in place, it would still
  // cover brim/ in later tests that expect loose files there.
  ~MountedRoot() { file::FileManager::Instance()->Unmount(u"brim/"); }
  // Entries are named relative to packsrc/, so "data/x" here is found as brim/data/x through the
  // mount. ASSERT_EQ returns from this function alone: a failed build marks the test as failed,
  // but the caller carries on.
  void BuildPack(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, bytes] : files) dir.Write("packsrc/" + name, bytes);
    file::PackBuilder b;
    ASSERT_EQ(b.BuildPack(u"packsrc/", packPath), CX_OK);
  }
  std::u16string packPath;
  TempDir dir;
  file::FileManagerWin32 root;
};

std::string Read(file::FileInfo* info) {
  std::unique_ptr<base::Stream> s(info->OpenStream());
  if (!s) return "<none>";
  std::string out(s->GetSize(), '\0');
  out.resize(s->Read(out.data(), s->GetSize()));
  return out;
}

}  // namespace

TEST(Mount, PackHidesLooseFiles) {
  MountedRoot r;
  r.BuildPack({{"data/x", "packed x"}, {"data/y.png", "packed y"}});
  r.dir.Write("brim/data/x.png", "loose");
  r.dir.Write("brim/data/z.png", "loose z");
  const std::u16string exts[] = {u"", u".png"};
  int index = -1;
  std::unique_ptr<file::FileInfo> info(r.root.GetFileInfo(u"brim/data/x", exts, 2, &index));
  ASSERT_TRUE(info);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(info->GetFileName(), u"x");
  // The found path is relative to the container that answered. The pack drops the brim/ prefix,
  // while a loose file found by the root keeps it.
  EXPECT_EQ(info->GetFoundPath(), u"data/x");
  EXPECT_NE(info->GetContainer(), &r.root);
  EXPECT_EQ(Read(info.get()), "packed x");
  EXPECT_EQ(info->GetContainer()->GetRootPath(), u"brim/");

  // Not in the pack means missing, even with the loose file on disk.
  index = -1;
  EXPECT_EQ(r.root.GetFileInfo(u"brim/data/z", exts, 2, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(r.root.FileExists(u"brim/data/z.png"));
  EXPECT_TRUE(r.root.FileExists(u"brim/data/y.png"));
  EXPECT_TRUE(r.root.IsDirectory(u"brim/data"));
  EXPECT_FALSE(r.root.IsDirectory(u"brim/ui"));

  std::vector<std::u16string> list;
  // Just the two pack entries are listed, not the loose x.png and z.png. The backslash is accepted
  // as a separator and comes back as a slash. The final false asks for full paths; true gives
  // names relative to the listed folder.
  r.root.EnumerateFiles(u"brim\\data", false, list, false);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"brim/data/x", u"brim/data/y.png"}));
  list.clear();
  r.root.EnumerateFolders(u"brim", list, true);
  EXPECT_EQ(list, std::vector<std::u16string>{u"data"});
}

TEST(Mount, AbsentPackServesLooseFiles) {
  MountedRoot r;
  r.dir.Write("brim/data/x.png", "loose");
  const std::u16string exts[] = {u"", u".png"};
  int index = -1;
  std::unique_ptr<file::FileInfo> info(r.root.GetFileInfo(u"brim/data/x", exts, 2, &index));
  ASSERT_TRUE(info);
  // There is no bare x on disk, so the second extension matches. GetFileName still leaves the
  // extension off, and GetFoundPath shows which file was taken.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(info->GetFileName(), u"x");
  EXPECT_EQ(info->GetFoundPath(), u"brim/data/x.png");
  EXPECT_EQ(info->GetContainer(), &r.root);
  EXPECT_EQ(Read(info.get()), "loose");
}

// After the first lookup a pack entry's lookup opens the pack for its stream instead of
// checking it first; the rule stays the same: a pack that is gone (or a folder by its name)
// serves the loose files again.
TEST(Mount, LaterLookupsStillFollowThePack) {
  MountedRoot r;
  r.BuildPack({{"data/x", "packed x"}, {"data/y.png", "packed y"}});
  r.dir.Write("brim/data/x", "loose x");
  const std::u16string exts[] = {u".dds", u".png"};
  // The second round repeats the checks on a pack that is already known, so both ways of looking
  // up must give the same answers.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<file::FileInfo> info(r.root.GetFileInfo(u"brim/data/x"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetFileName(), u"x");
    EXPECT_EQ(info->GetFoundPath(), u"data/x");
    EXPECT_EQ(Read(info.get()), "packed x");
    EXPECT_EQ(Read(info.get()), "packed x");  // a second stream on the same find
    int index = -1;
    std::unique_ptr<file::FileInfo> png(r.root.GetFileInfo(u"brim/data/y", exts, 2, &index));
    ASSERT_TRUE(png);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(png->GetFoundPath(), u"data/y.png");
    EXPECT_EQ(png->GetFileName(), u"y");
    EXPECT_EQ(png->GetFileName(), u"y");  // made once, the same on every ask
    EXPECT_EQ(r.root.GetFileInfo(u"brim/data/z"), nullptr);
  }
  // Found but never opened: the handle it held goes with it.
  delete r.root.GetFileInfo(u"brim/data/x");

  std::filesystem::remove(r.dir.path() / "data.dat");
  // A folder under the pack's name passes a plain existence check, so this step holds only if the
  // lookup tells files from folders.
  std::filesystem::create_directory(r.dir.path() / "data.dat");
  std::unique_ptr<file::FileInfo> folder(r.root.GetFileInfo(u"brim/data/x"));
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->GetContainer(), &r.root);
  EXPECT_EQ(Read(folder.get()), "loose x");

  std::filesystem::remove(r.dir.path() / "data.dat");
  std::unique_ptr<file::FileInfo> gone(r.root.GetFileInfo(u"brim/data/x"));
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->GetContainer(), &r.root);
  EXPECT_EQ(Read(gone.get()), "loose x");
}

TEST(Mount, PrefixIsCaseSensitive) {
  MountedRoot r;
  r.BuildPack({{"data/x", "packed"}});
  r.dir.Write("Brim/data/x", "loose, other case");
  // The prefix Brim does not match the mount on brim/, so the name goes to disk although the pack
  // is present.
  std::unique_ptr<file::FileInfo> info(r.root.GetFileInfo(u"Brim/data/x"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetContainer(), &r.root);
  EXPECT_EQ(Read(info.get()), "loose, other case");
  EXPECT_EQ(r.root.GetFileInfo(u"brim/Data/x"), nullptr);  // names inside are exact too
}

TEST(Lookup, NamesThatClimbOutOfTheDataRootAreRefused) {
  TempDir dir;
  dir.Write("root/logo/shown.png", "in");
  dir.Write("root/brim/levels/art/bg.png", "in");
  dir.Write("secret.png", "outside");
  dir.Write("root2/x.png", "beside");
  testutil::KeepCurrentDirectory keep;
  // The data root is the inner folder, so secret.png and root2/x.png are real files just outside
  // it. Without the refusal, the climbing names would find them.
  std::filesystem::current_path(dir.path() / "root");
  file::FileManagerWin32 root;
  const std::u16string exts[] = {u"", u".png"};
  struct Case {
    const char16_t* name;
    bool found;
  };
  // What counts is where a path ends, not whether it contains dots. brim/levels/../../../secret
  // goes down two folders and up three, so it is refused, while logo/../brim/levels/art/bg stays
  // inside and is found. root2 begins with the same letters as root, so a bare prefix comparison
  // of full paths would wrongly accept it.
  const Case cases[] = {
      {u"logo/../../secret", false},
      {u"../secret.png", false},
      {u"brim/levels/../../../secret", false},
      {u"logo/./../../root2/x", false},
      {u"logo\\..\\..\\secret", false},
      {u"logo/../brim/levels/art/bg", true},
      {u"logo/shown", true},
      {u"./logo/shown", true},
  };
  int row = 0;
  for (const Case& c : cases) {
    int index = -1;
    std::unique_ptr<file::FileInfo> info(root.GetFileInfo(c.name, exts, 2, &index));
    EXPECT_EQ(info != nullptr, c.found) << "row " << row++;
  }
  // Both paths are directories that exist on disk, so false shows that the refusal applies to
  // folder queries too.
  EXPECT_FALSE(root.IsDirectory(u"logo/../.."));
  EXPECT_FALSE(root.IsDirectory(u".."));
  EXPECT_TRUE(root.IsDirectory(u"logo/../brim"));
}

TEST(Lookup, ExtensionPrecedence) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    int index;
  };
  // The index is the place in exts of the first extension that names a plain file. In the first
  // row x.dds at 1 beats x.png at 2; in the third the folder x.dds is passed over and x.png is
  // taken at 2. With folders alone the index stays -1 and no FileInfo is returned.
  const Case cases[] = {
      {{"x.dds", "x.png"}, {}, 1},
      {{"x", "x.dds", "x.png"}, {}, 0},
      {{"x.png"}, {"x.dds"}, 2},  // a folder is not a file
      {{}, {"x", "x.dds", "x.png"}, -1},
  };
  const std::u16string exts[] = {u"", u".dds", u".png"};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Enter();
    for (const auto& f : c.files) dir.Write(f, "1");
    // These names are relative and depend on the Enter call above.
    for (const auto& f : c.folders) std::filesystem::create_directory(f);
    file::FileManagerWin32 root;
    int index = -1;
    std::unique_ptr<file::FileInfo> info(root.GetFileInfo(u"x", exts, 3, &index));
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(info != nullptr, c.index >= 0);
    if (info) {
      EXPECT_EQ(info->GetFoundPath(), u"x" + exts[c.index]);
    }
  }
}

TEST(Listing, LooseFoldersInNameOrder) {
  TempDir dir;
  dir.Enter();
  // b.png is written before a.png, so the sorted result cannot come from the order of creation.
  dir.Write("brim/data/b.png", "");
  dir.Write("brim/data/a.png", "");
  dir.Write("brim/data/sub/c.png", "");
  dir.Write("brim/data/sub/deeper/d.png", "");
  dir.Write("top.txt", "");
  file::FileManagerWin32 root;
  std::vector<std::u16string> list;
  root.EnumerateFiles(u"brim/data/", true, list, true);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"a.png", u"b.png", u"sub/c.png", u"sub/deeper/d.png"}));
  list.clear();
  root.EnumerateFiles(u"brim\\data", false, list, false);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"brim/data/a.png", u"brim/data/b.png"}));
  // Results are appended, so an entry already in the list stays in front. Folders are listed one
  // level deep, which leaves out sub/deeper.
  list = {u"kept"};
  root.EnumerateFolders(u"brim/data", list, false);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"kept", u"brim/data/sub"}));
  list.clear();
  // An empty name stands for the root itself. Without recursion the files below brim are left out.
  root.EnumerateFiles(u"", false, list, true);
  EXPECT_EQ(list, std::vector<std::u16string>{u"top.txt"});
  list.clear();
  // A missing folder counts as an empty one, so a caller cannot tell the two apart by the result.
  EXPECT_EQ(root.EnumerateFiles(u"missing", true, list, true), CX_OK);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(root.IsDirectory(u"brim"));
  // A trailing slash is refused here, although EnumerateFiles accepts one.
  EXPECT_FALSE(root.IsDirectory(u"brim/"));
  EXPECT_FALSE(root.IsDirectory(u"top.txt"));
}

namespace {
// Records which opener ran and with what path. The openers can return null because the test looks
// at this string alone, and it is cleared before each case, so an empty string means that neither
// was called.
std::u16string gOpened;
file::ImageContainer* OpenFolder(file::FileContainer*, const std::u16string& path) {
  gOpened = u"folder:" + path;
  return nullptr;
}
file::ImageContainer* OpenDocument(file::FileContainer*, const std::u16string& path) {
  gOpened = u"document:" + path;
  return nullptr;
}
}  // namespace

TEST(Lookup, ImageContainerChoice) {
  file::SetImageContainerOpeners({OpenFolder, OpenDocument});
  struct Case {
    std::vector<std::string> files;
    bool folder;
    std::u16string opened;
  };
  // A folder holding layers.xml wins over the .psd file beside it, and the .psd wins over a file
  // with the bare name. The last row has no candidate at all.
  const Case cases[] = {
      {{"ui/menu/layers.xml", "ui/menu.psd", "ui/menu"}, true, u"folder:ui/menu"},
      {{"ui/menu.psd", "ui/menu"}, false, u"document:ui/menu.psd"},
      {{"ui/menu"}, false, u"document:ui/menu"},
      {{"ui/other"}, false, u""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Enter();
    for (const auto& f : c.files) dir.Write(f, "1");
    file::FileManagerWin32 root;
    gOpened.clear();
    root.OpenImageContainer(u"ui/menu");
    EXPECT_EQ(gOpened, c.opened);
  }
  // The openers are set for the whole process, so they are cleared for the tests that follow.
  file::SetImageContainerOpeners({});
}

TEST(ReadTextFile, Table) {
  TempDir dir;
  dir.Enter();
  struct Case {
    std::string bytes;
    std::string text;
  };
  // A UTF-8 byte order mark is dropped and the text ends at the first zero byte, so the five bytes
  // ab\0cd give "ab". The explicit length 5 keeps the bytes after the zero in the test data. "abc"
  // is as long as a mark without being one, so nothing may be removed from it.
  const Case cases[] = {
      {"\xEF\xBB\xBF", ""},
      {"ab", "ab"},
      {"\xEF\xBB\xBFhello", "hello"},
      {"abc", "abc"},
      {std::string("ab\0cd", 5), "ab"},
      {"", ""},
  };
  for (const Case& c : cases) {
    dir.Write("t.txt", c.bytes);
    EXPECT_EQ(base::ReadTextFile(u"t.txt"), c.text);
  }
  // A missing file reads like an empty one, so callers that need the difference must check for the
  // file themselves.
  EXPECT_EQ(base::ReadTextFile(u"missing.txt"), "");
}

TEST(ReadTextFile, ThroughAPackWithADamagedSize) {
  MountedRoot r(u"damaged.dat");
  r.BuildPack({{"a.txt", "packed text"}, {"b.txt", "0123456789"}});
  // Claim 2 GiB for b.txt: the read comes back short and the text is empty.
  std::string bytes = r.dir.Read("damaged.dat");
  file::PackDirectory d;
  base::MemoryStream m(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(file::Archiver::ReadDirectory(d, &m), CX_OK);
  d[u"b.txt"].size = 0x7FFFFFF0u;
  base::MemoryStream head;
  ASSERT_EQ(file::Archiver::WriteDirectory(d, &head), CX_OK);
  // The new directory replaces the same number of bytes at the front, so the packed data behind it
  // does not move and a.txt still reads correctly.
  bytes.replace(0, head.GetSize(), reinterpret_cast<const char*>(head.GetData()), head.GetSize());
  // The damaged pack has to be in place before the first lookup, because the directory is read
  // once and then kept.
  r.dir.Write("damaged.dat", bytes);
  EXPECT_EQ(base::ReadTextFile(u"brim/a.txt"), "packed text");
  EXPECT_EQ(base::ReadTextFile(u"brim/b.txt"), "");
}

namespace {
// Counts the open descriptors of this process through /proc, which Linux provides. The iterator's
// own descriptor is part of each count and cancels out when two counts are compared.
size_t OpenFileCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}
}  // namespace

// Streams on the entries of a pack read through one handle on it, however many are open.
TEST(Mount, EntriesShareOneOpenOfThePack) {
  MountedRoot r;
  r.BuildPack({{"data/a", "aaa"}, {"data/b", "bb"}, {"data/c", "c"}});
  std::unique_ptr<file::FileInfo> first(r.root.GetFileInfo(u"brim/data/a"));
  ASSERT_TRUE(first);
  std::unique_ptr<base::Stream> held(first->OpenStream());
  ASSERT_TRUE(held);
  // held already has the pack open, so this count includes the shared handle. The five streams
  // opened after it must add nothing.
  const size_t before = OpenFileCount();
  std::vector<std::unique_ptr<base::Stream>> streams;
  for (const char16_t* name : {u"brim/data/b", u"brim/data/c", u"brim/data/a", u"brim/data/b"}) {
    std::unique_ptr<file::FileInfo> info(r.root.GetFileInfo(name));
    ASSERT_TRUE(info);
    streams.emplace_back(info->OpenStream());
    ASSERT_TRUE(streams.back());
  }
  streams.emplace_back(first->OpenStream());  // a second stream of one find
  EXPECT_EQ(OpenFileCount(), before);
  // Each keeps its own place in its own entry.
  char buf[4] = {};
  // streams[0] and streams[3] are both on data/b. The first has taken one byte when the other
  // reads the whole entry, and it must then still return its own second byte, so no position may
  // be taken from the shared handle. Asking for 4 bytes of the one-byte entry gives 1, which shows
  // that reads stop at the entry's end.
  ASSERT_EQ(streams[0]->Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 'b');
  ASSERT_EQ(streams[1]->Read(buf, 4), 1u);
  EXPECT_EQ(buf[0], 'c');
  ASSERT_EQ(streams[3]->Read(buf, 4), 2u);
  EXPECT_EQ(std::string(buf, 2), "bb");
  ASSERT_EQ(streams[0]->Read(buf, 4), 1u);
  EXPECT_EQ(buf[0], 'b');
  ASSERT_EQ(held->Read(buf, 4), 3u);
  EXPECT_EQ(std::string(buf, 3), "aaa");
}

// A pack changed on disk is read as it now is: streams opened after the change read the new
// file, streams opened before it keep reading the file they were opened on.
TEST(Mount, APackChangedOnDiskIsOpenedAgain) {
  struct Case {
    const char* what;
    bool replaceByRename;
  };
  for (const Case& c : {Case{"rewritten in place", false}, Case{"replaced by a rename", true}}) {
    SCOPED_TRACE(c.what);
    MountedRoot r;
    r.BuildPack({{"data/x", "old x"}});
    std::unique_ptr<file::FileInfo> oldInfo(r.root.GetFileInfo(u"brim/data/x"));
    ASSERT_TRUE(oldInfo);
    std::unique_ptr<base::Stream> oldStream(oldInfo->OpenStream());
    ASSERT_TRUE(oldStream);

    const std::filesystem::path pack = r.dir.path() / "data.dat";
    std::filesystem::remove_all(r.dir.path() / "packsrc");
    // Six bytes against the old five: a directory kept from the old pack cuts this to "new x". The
    // result thus tells new data under the old directory from both the old file and a directory
    // read again.
    r.dir.Write("packsrc/data/x", "new x!");
    file::PackBuilder b;
    ASSERT_EQ(b.BuildPack(u"packsrc/", u"other.dat"), CX_OK);
    if (c.replaceByRename) {
      // The rename puts another file under the pack's name, while the copy below overwrites the
      // contents of the existing one.
      std::filesystem::rename(r.dir.path() / "other.dat", pack);
    } else {
      std::filesystem::copy_file(r.dir.path() / "other.dat", pack, std::filesystem::copy_options::overwrite_existing);
    }
    std::unique_ptr<file::FileInfo> newInfo(r.root.GetFileInfo(u"brim/data/x"));
    ASSERT_TRUE(newInfo);
    // The directory was read once: the entry keeps its old size and place, over the new file.
    EXPECT_EQ(Read(newInfo.get()), "new x");
    // After a rename the old stream's handle still refers to the replaced file, so the old bytes
    // remain readable. Rewriting in place changes the very file that stream has open, so its
    // contents are not checked in that case.
    if (c.replaceByRename) {
      std::string old(5, '\0');
      ASSERT_EQ(oldStream->Read(old.data(), 5), 5u);
      EXPECT_EQ(old, "old x");
    }
  }
}
