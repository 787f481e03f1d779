/*
 * Checks the pack format from both sides: hand-assembled bytes go into the reader, and the
 * builder's output is compared with such bytes or read back through the reader. U32, Utf16Le and
 * Entry spell out every field, so the expected bytes do not depend on the code under test. Tests
 * that build packs enter their temporary folder first, because they name folders and packs by
 * relative paths. Several failure tests start from an old pack and check that its bytes survive
 * and no temporary file stays. Mounts are shared by the whole process, so tests that add them
 * remove them before checking results.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/Archiver.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/FileStream.h"
#include "corvex/files/PackBuilder.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "platform/win32/EndSignals.h"
#include "support/TempDir.h"

using file::Archiver;
using file::PackDirectory;
using testutil::TempDir;

namespace {

// Lays v out low byte first by shifting, so the bytes are the same on a host of either byte order:
// U32(72) is 48 00 00 00 in hex. The result has four bytes even when some are zero.
std::string U32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Writes each UTF-16 code unit low byte first, so the letter a becomes 61 00. A character that
// needs a surrogate pair is two units in s and therefore four bytes here.
std::string Utf16Le(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// One directory record: name length, name, size, offset, a flag byte and four zero bytes. That is
// 17 + 2n bytes for a name of n units, so a/c.txt takes 31 and b.txt 27. The length counts UTF-16
// units, not bytes, and no terminator follows the name.
std::string Entry(const std::u16string& name, uint32_t size, uint32_t offset) {
  // The flag needs the counted constructor: a literal holding one zero byte would be taken as an
  // empty C string and add nothing, moving the fields after it up by one byte.
  return U32(static_cast<uint32_t>(name.size())) + Utf16Le(name) + U32(size) + U32(offset) + std::string(1, '\0') +
         U32(0);
}

// The length-prefixed magic, 10 bytes; with the four-byte count an empty pack is 14. It must stay
// above kGolden, which is built from it: the two are initialised in the order of their
// definitions.
const std::string kHead = U32(6) + "cxpack";

// b.txt = "xyz", a/c.txt = "hi": 72-byte header, 77-byte file.
const std::string kGolden = kHead + U32(2) + Entry(u"a/c.txt", 2, 72) + Entry(u"b.txt", 3, 74) + "hi" + "xyz";

// Whether a build left a temporary pack ("<pack>.tmp" and any suffix) in the folder.
bool TemporaryLeft(const TempDir& dir, const std::string& pack) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test.
    if (entry.path().filename().string().rfind(pack + ".tmp", 0) == 0) return true;
  }
  return false;
}

// Keeps the directory's own iteration order, so comparing two lists checks order as well as
// content.
std::vector<std::u16string> Names(const PackDirectory& d) {
  std::vector<std::u16string> v;
  for (const auto& [n, e] : d) v.push_back(n);
  return v;
}

}  // namespace

// The files are created b.txt first, yet a/c.txt leads in the expected pack: the order has to come
// from the builder and not from the order of creation.
TEST(Pack, GoldenBuildByteForByte) {
  TempDir dir;
  dir.Enter();
  dir.Write("src/b.txt", "xyz");
  dir.Write("src/a/c.txt", "hi");
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"src/", u"p.dat"), CX_OK)
      << std::string(builder.GetError().begin(), builder.GetError().end());
  // Guards the fixture itself: 72 header bytes and 5 body bytes. A slip in the helpers stops the
  // test here, before the byte comparison.
  ASSERT_EQ(kGolden.size(), 77u);
  EXPECT_EQ(dir.Read("p.dat"), kGolden);
  EXPECT_FALSE(TemporaryLeft(dir, "p.dat"));

  // A second build of the same folder gives the same bytes.
  ASSERT_EQ(builder.BuildPack(u"src", u"p.dat"), CX_OK);
  EXPECT_EQ(dir.Read("p.dat"), kGolden);

  PackDirectory d;
  // Indexing alone inserts the entries, which is enough: the header size depends on the names and
  // their number, not on sizes or offsets. 14 + 31 + 27 is 72, and without entries the bare 14
  // remains.
  d[u"a/c.txt"];
  d[u"b.txt"];
  EXPECT_EQ(Archiver::GetHeaderSize(d), 72u);
  EXPECT_EQ(Archiver::GetHeaderSize(PackDirectory()), 14u);
}

TEST(Pack, ArchiverAnswersFromTheDirectory) {
  TempDir dir;
  dir.Enter();
  // Written from the fixture and not built, so a fault in the builder cannot hide one in the
  // reader.
  dir.Write("p.dat", kGolden);
  file::FileManagerWin32 parent;
  Archiver a(u"brim/", u"p.dat", &parent);
  EXPECT_EQ(Names(a.GetDirectory()), (std::vector<std::u16string>{u"a/c.txt", u"b.txt"}));
  EXPECT_EQ(a.GetRootPath(), u"brim/");

  std::unique_ptr<base::Stream> s(a.OpenStream(u"b.txt"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetSize(), 3u);
  char buf[8];
  // Asks for more than the entry holds. b.txt is the last body, so the end of the file would stop
  // this read too; the a/c.txt read below is the one that shows the bound, since xyz follows hi
  // directly in the file.
  ASSERT_EQ(s->Read(buf, 8), 3u);
  EXPECT_EQ(std::string(buf, 3), "xyz");
  // Names match in full: c.txt exists only as a/c.txt, so its last part finds nothing.
  EXPECT_EQ(a.OpenStream(u"c.txt"), nullptr);
  EXPECT_EQ(a.CreateStreamCreator(u"c.txt"), nullptr);

  // The creator must reach the same body as OpenStream. Create hands the new stream out as a raw
  // pointer, which c takes over at once so that a failing ASSERT below still frees it.
  std::unique_ptr<base::StreamCreator> creator(a.CreateStreamCreator(u"a/c.txt"));
  base::Stream* raw = nullptr;
  ASSERT_EQ(creator->Create(&raw), CX_OK);
  std::unique_ptr<base::Stream> c(raw);
  ASSERT_EQ(c->Read(buf, 8), 2u);
  EXPECT_EQ(std::string(buf, 2), "hi");

  // Folders have no entries of their own: a counts as one because a/c.txt lies under it. The form
  // with a trailing slash, the empty root and the name of a file are refused.
  EXPECT_TRUE(a.DoIsDirectory(u"a"));
  EXPECT_FALSE(a.DoIsDirectory(u"a/"));
  EXPECT_FALSE(a.DoIsDirectory(u""));
  EXPECT_FALSE(a.DoIsDirectory(u"b.txt"));

  std::vector<std::u16string> list;
  // Only direct children are expected here: a is derived from a/c.txt, and the file listing below,
  // with its fourth argument false, leaves a/c.txt out.
  a.DoEnumerateFolders(u"", u"", u"", list, true);
  EXPECT_EQ(list, std::vector<std::u16string>{u"a"});
  list.clear();
  a.DoEnumerateFiles(u"", u"", u"", false, list, true);
  EXPECT_EQ(list, std::vector<std::u16string>{u"b.txt"});
  list.clear();
  // With the fourth argument true the nested file is listed too, and the first argument is put
  // before each name.
  a.DoEnumerateFiles(u"brim/", u"", u"", true, list, false);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"brim/a/c.txt", u"brim/b.txt"}));

  // The pack went away after the directory was read: no stream, not a dead one.
  std::filesystem::remove("p.dat");
  EXPECT_EQ(a.OpenStream(u"b.txt"), nullptr);
}

// Lookups go through a hashed index of the directory: every name is found with its own
// entry, and nothing else is, in a pack of many names, an empty pack and a missing one.
TEST(Pack, EveryNameAndOnlyTheNamesAreFound) {
  TempDir dir;
  dir.Enter();
  // The count covers the empty name and the 100 names added below. Sizes and offsets need not fit
  // any body, because only the directory is looked at.
  std::string many = kHead + U32(101) + Entry(u"", 7, 9);  // an empty name is a name too
  // Names run from n/a0 to n/z0, then n/a1 and so on; i = 99 gives n/v3, as 99 % 26 is 21 and 99 /
  // 26 is 3. Every offset differs, so a lookup that lands on another name's entry shows in the
  // comparison below.
  for (uint32_t i = 0; i < 100; ++i)
    many += Entry(u"n/" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'0' + i / 26), i, 1000 + i);
  dir.Write("many.dat", many);
  dir.Write("empty.dat", kHead + U32(0));
  file::FileManagerWin32 parent;
  Archiver a(u"brim/", u"many.dat", &parent);
  // A smaller number would mean that names had fallen together or were lost, and the loop would
  // then check less than it seems to.
  ASSERT_EQ(a.GetDirectory().size(), 101u);
  for (const auto& [name, entry] : a.GetDirectory()) {
    const file::PackEntry* found = a.FindEntry(name);
    ASSERT_NE(found, nullptr) << std::string(name.begin(), name.end());
    EXPECT_EQ(found->offset, entry.offset);
    EXPECT_EQ(found->size, entry.size);
  }
  // Near misses: shorter and longer forms of real names, a name without its folder, a digit past
  // the last one used (n/z4), and a blank set against the empty name.
  for (std::u16string_view absent : {u"n", u"n/", u"n/a", u"n/a00", u"n/z4", u"a0", u" "})
    EXPECT_EQ(a.FindEntry(absent), nullptr) << std::string(absent.begin(), absent.end());
  // The first pack states a count of zero and the second is not on disk. Both must answer null,
  // even for the empty name, which many.dat does hold.
  for (const char16_t* pack : {u"empty.dat", u"none.dat"}) {
    Archiver none(u"brim/", pack, &parent);
    EXPECT_EQ(none.FindEntry(u""), nullptr);
    EXPECT_EQ(none.FindEntry(u"n/a0"), nullptr);
  }
}

// The character - sorts before /, so a-b/c precedes a/x in plain name order although folder a
// belongs before a-b. Taking folders in the order of their files would list a-b first. The two
// files under a/y must also yield y only once.
TEST(Pack, FoldersAreListedInNameOrderOnce) {
  PackDirectory d;
  for (const char16_t* n : {u"a-b/c", u"a/x", u"a/y/z", u"a/y/w", u"top"}) d[n];
  base::MemoryStream m;
  ASSERT_EQ(Archiver::WriteDirectory(d, &m), CX_OK);
  TempDir dir;
  // The result is a header without bodies, which is enough for listing. The size is passed on
  // explicitly because the bytes contain zeros.
  dir.Write("p.dat", std::string(reinterpret_cast<const char*>(m.GetData()), m.GetSize()));
  file::FileManagerWin32 parent;
  Archiver a(u"", testutil::U16(dir.path() / "p.dat"), &parent);
  std::vector<std::u16string> list;
  a.DoEnumerateFolders(u"", u"", u"", list, true);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"a-b"}));
  list.clear();
  // Looks below a/ and puts x/ before the result: both files under a/y give x/y, while a/x is a
  // file and gives nothing.
  a.DoEnumerateFolders(u"x/", u"a/", u"", list, false);
  EXPECT_EQ(list, std::vector<std::u16string>{u"x/y"});
}

TEST(Pack, DirectoryRoundTrip) {
  PackDirectory d;
  d[u"data/sides/l.png"] = {10, 300, 0, 0};
  // The name has 10 UTF-16 units, because the character before .txt takes two. A length counted in
  // characters would cut the name short and misplace the fields after it.
  d[u"\u00e9t\u00e9/\U0001F600.txt"] = {0, 310, 0, 0};
  // The largest value of an unsigned 32-bit size and the largest offset that is still positive as
  // a signed 32-bit number must both survive.
  d[u"z"] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0, 0};
  base::MemoryStream m;
  ASSERT_EQ(Archiver::WriteDirectory(d, &m), CX_OK);
  EXPECT_EQ(m.GetSize(), Archiver::GetHeaderSize(d));
  // Writing left the position after the last byte; reading has to start from the first.
  m.Seek(0, 0);
  PackDirectory back;
  ASSERT_EQ(Archiver::ReadDirectory(back, &m), CX_OK);
  // An ASSERT, because back[n] below would quietly insert an entry for a name that was not read.
  ASSERT_EQ(Names(back), Names(d));
  for (const auto& [n, e] : d) {
    EXPECT_EQ(back[n].size, e.size);
    EXPECT_EQ(back[n].offset, e.offset);
  }
}

// Entries read in full before the damage are kept even though the call fails, so each case states
// a result and the names that remain. A count or length larger than the data ends the read where
// the data ends: a count of 0xFFFFFFFF over two records keeps those two and fails.
TEST(Pack, DamagedDirectories) {
  const std::string one = Entry(u"one", 1, 40);
  // 23 bytes long. Cut to 7 it keeps the length field and half of the name; cut to 22 it lacks the
  // last byte of the fixed fields.
  const std::string two = Entry(u"two", 2, 41);
  struct Case {
    const char* what;
    std::string bytes;
    CXResultEnum result;
    std::vector<std::u16string> kept;
  };
  const Case cases[] = {
      {"empty file", "", CX_FAIL, {}},
      {"other magic", U32(6) + "cxpakk" + U32(1) + one, CX_FAIL, {}},
      {"magic of another length", U32(5) + "cxpac" + U32(1) + one, CX_FAIL, {}},
      {"magic length past the end", U32(0x7FFFFFFF) + "cxpack", CX_FAIL, {}},
      {"no count", kHead + "\x01\x00", CX_FAIL, {}},
      {"no entries", kHead + U32(0), CX_OK, {}},
      {"count larger than the entries", kHead + U32(0xFFFFFFFF) + one + two, CX_FAIL, {u"one", u"two"}},
      {"name length past the end", kHead + U32(2) + one + U32(0x40000000) + "ab", CX_FAIL, {u"one"}},
      {"name cut short", kHead + U32(2) + one + two.substr(0, 7), CX_FAIL, {u"one"}},
      {"fixed fields cut short", kHead + U32(2) + one + two.substr(0, two.size() - 1), CX_FAIL, {u"one"}},
      {"first of two equal names wins", kHead + U32(2) + one + Entry(u"one", 9, 99), CX_OK, {u"one"}},
  };
  for (const Case& c : cases) {
    base::MemoryStream m(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    PackDirectory d;
    EXPECT_EQ(Archiver::ReadDirectory(d, &m), c.result) << c.what;
    EXPECT_EQ(Names(d), c.kept) << c.what;
    // Asking count first matters, because indexing would insert an entry that was never read. Size
    // 1 belongs to the first record of that name; the repeated one has 9.
    if (d.count(u"one")) {
      EXPECT_EQ(d[u"one"].size, 1u) << c.what;
    }
  }
}

// The format has no checksum; the layout of the bodies is what it fixes, and a damaged size,
// offset or name breaks it. The problem names the entry at fault.
TEST(Pack, WholePackCheckFollowsTheBodiesFromTheDirectoryToTheEnd) {
  const std::string entries = Entry(u"a/c.txt", 2, 72) + Entry(u"b.txt", 3, 74);
  std::string flagged = kGolden;
  // Index 40, past the magic's length (4), magic (6), count (4), name length (4), name (14), and
  // size with offset (8).
  flagged[4 + 6 + 4 + 4 + 14 + 8] = '\x01';  // a/c.txt's flag, which nothing reads
  std::string body = kGolden;
  // hi lies at 72 and 73 and xyz at 74 to 76, so this changes the y.
  body[75] = 'Y';  // inside b.txt: no checksum tells
  // Three entries, the last two of one name: 99-byte header.
  const std::string twice =
      kHead + U32(3) + Entry(u"a/c.txt", 2, 99) + Entry(u"b.txt", 3, 101) + Entry(u"b.txt", 3, 104) + "hixyzxyz";
  const struct {
    const char* what;
    std::string bytes;
    bool whole;
    // Text the problem must contain. Left empty it asks nothing of the wording, because a search
    // for an empty string succeeds at position 0.
    std::u16string names = u"";
  } cases[] = {
      {"as built", kGolden, true},
      {"a flag set", flagged, true},
      {"a body byte changed", body, true},
      {"a size one larger", kHead + U32(2) + Entry(u"a/c.txt", 3, 72) + Entry(u"b.txt", 3, 74) + "hixyz", false,
       u"b.txt does not lie"},
      {"a size one smaller", kHead + U32(2) + Entry(u"a/c.txt", 2, 72) + Entry(u"b.txt", 2, 74) + "hixyz", false},
      {"an offset moved", kHead + U32(2) + Entry(u"a/c.txt", 2, 72) + Entry(u"b.txt", 3, 75) + "hixy", false, u"b.txt"},
      {"names out of order", kHead + U32(2) + Entry(u"b.txt", 3, 74) + Entry(u"a/c.txt", 2, 72) + "hixyz", true},
      {"a name repeated", kHead + U32(2) + Entry(u"b.txt", 2, 72) + Entry(u"b.txt", 3, 74) + "hixyz", false,
       u"b.txt is listed twice"},
      {"a later name repeated", twice, false, u"b.txt is listed twice"},
      {"a name changed out of order", kHead + U32(2) + Entry(u"c/c.txt", 2, 72) + Entry(u"b.txt", 3, 74) + "hixyz",
       false},
      {"a byte more at the end", kGolden + "!", false},
      {"the last byte gone", kGolden.substr(0, kGolden.size() - 1), false},
      {"bodies missing", kHead + U32(2) + entries, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("p.dat", c.bytes);
    std::u16string problem;
    const std::u16string path = testutil::U16(dir.path() / "p.dat");
    EXPECT_EQ(Archiver::CheckPackFile(path, &problem) == CX_OK, c.whole) << c.what;
    // The problem text and the result have to agree: a text is given exactly when the check fails.
    EXPECT_EQ(problem.empty(), c.whole) << c.what;
    EXPECT_NE(problem.find(c.names), std::u16string::npos) << c.what << ": " << base::ToNarrowString(problem);
  }
}

TEST(PackBuilder, MissingFolderKeepsTheOldPack) {
  TempDir dir;
  dir.Enter();
  dir.Write("data.dat", kGolden);
  file::PackBuilder builder;
  EXPECT_EQ(builder.BuildPack(u"brim/", u"data.dat"), CX_FAIL);
  EXPECT_FALSE(builder.GetError().empty());
  EXPECT_EQ(dir.Read("data.dat"), kGolden);
  EXPECT_FALSE(TemporaryLeft(dir, "data.dat"));
}

// Sizes only are looked at before the refusal, so sparse files stand in for large ones.
TEST(PackBuilder, PackPastWhatTheReaderAddressesIsRefused) {
  TempDir dir;
  dir.Enter();
  dir.Write("data.dat", kGolden);
  dir.Write("brim/a.bin", "");
  dir.Write("brim/b.bin", "tail");
  // The header is 14 + 2 * 27 = 68 bytes, so b.bin would start at 0x7FFFFFFF + 4. The two bodies
  // alone come to 0x7FFFFFFF - 60, which shows that the header has to be counted in the limit.
  std::filesystem::resize_file("brim/a.bin", 0x7FFFFFFFull - 64);
  file::PackBuilder builder;
  EXPECT_EQ(builder.BuildPack(u"brim/", u"data.dat"), CX_FAIL);
  EXPECT_NE(builder.GetError().find(u"2 GiB"), std::u16string::npos);
  EXPECT_EQ(dir.Read("data.dat"), kGolden);
  EXPECT_FALSE(TemporaryLeft(dir, "data.dat"));
}

TEST(PackBuilder, EmptyFolderGivesTheBareHeader) {
  TempDir dir;
  dir.Enter();
  // An existing but empty folder is a valid source, unlike a missing one: the pack is the magic
  // and a zero count, 14 bytes.
  std::filesystem::create_directory("brim");
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"brim/", u"data.dat"), CX_OK);
  EXPECT_EQ(dir.Read("data.dat"), kHead + U32(0));
}

TEST(PackBuilder, UnreadableFileKeepsTheOldPack) {
  TempDir dir;
  dir.Enter();
  dir.Write("data.dat", kGolden);
  dir.Write("brim/data/a.png", "png");
  // The dangling link is a name that can be listed but not opened. a.png beside it is readable, so
  // the build has to fail as a whole and not pack what it could get.
  std::filesystem::create_symlink("nowhere", "brim/data/broken.png");
  file::PackBuilder builder;
  EXPECT_EQ(builder.BuildPack(u"brim/", u"data.dat"), CX_FAIL);
  EXPECT_EQ(dir.Read("data.dat"), kGolden);
  EXPECT_FALSE(TemporaryLeft(dir, "data.dat"));
}

TEST(PackBuilder, LinksNeverLeadOutOfTheFolderOrRoundInIt) {
  TempDir dir;
  dir.Enter();
  dir.Write("brim/a.txt", "a");
  dir.Write("brim/sub/b.txt", "b");
  dir.Write("outside/secret.txt", "secret");
  namespace fs = std::filesystem;
  // Relative targets are resolved from the folder that holds the link, so .. inside brim/sub means
  // brim.
  fs::create_directory_symlink(".", "brim/self");                // the whole folder again
  fs::create_directory_symlink("..", "brim/sub/up");             // a loop with the one above
  fs::create_directory_symlink("../outside", "brim/out");        // a folder outside
  fs::create_symlink("../outside/secret.txt", "brim/leak.txt");  // a file outside
  fs::create_symlink("sub/b.txt", "brim/inside.txt");            // a file inside: packed
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"brim/", u"data.dat"), CX_OK);
  PackDirectory d;
  base::FileStream s;
  ASSERT_EQ(s.GetHandle().Open(u"data.dat", 0, 2), CX_OK);
  ASSERT_EQ(Archiver::ReadDirectory(d, &s), CX_OK);
  // Links to folders are not entered, even when they stay inside; a link to a file inside is
  // packed under the link's own name.
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"a.txt", u"inside.txt", u"sub/b.txt"}));
  // This search covers the bodies. Names are stored as UTF-16, where the zero byte after each
  // letter keeps the text from matching, and they are checked above.
  EXPECT_EQ(dir.Read("data.dat").find("secret"), std::string::npos);
}

TEST(PackBuilder, ASignalToEndStopsTheBuild) {
  TempDir dir;
  dir.Enter();
  dir.Write("data.dat", kGolden);
  dir.Write("brim/a.txt", "a");
  // The handlers must be in place before the raise, since SIGTERM would otherwise end the test
  // process. The signal arrives before the build begins, so the build has to notice one already
  // received.
  win32::InstallEndSignals();
  ::raise(SIGTERM);
  file::PackBuilder builder;
  const CXResultEnum r = builder.BuildPack(u"brim/", u"data.dat");
  // Reset before the checks, and so before later tests build packs in the same process.
  win32::ResetEndSignals();
  EXPECT_EQ(r, CX_FAIL);
  EXPECT_NE(builder.GetError().find(u"signal"), std::u16string::npos);
  EXPECT_EQ(dir.Read("data.dat"), kGolden);
  EXPECT_FALSE(TemporaryLeft(dir, "data.dat"));
}

TEST(PackBuilder, UnwritablePackLeavesNothingBehind) {
  TempDir dir;
  dir.Enter();
  dir.Write("brim/a", "a");
  file::PackBuilder builder;
  // The temporary file cannot be made in a folder that is not there.
  EXPECT_EQ(builder.BuildPack(u"brim/", u"gone/out.dat"), CX_FAIL);
  // The failed attempt must not create the missing folder as a side effect.
  EXPECT_FALSE(dir.Exists("gone"));
}

TEST(PackBuilder, AnEntryPlantedAtTheTemporaryNameIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a link to nowhere" : "a link to a file");
    TempDir dir;
    dir.Enter();
    dir.Write("brim/a.txt", "a");
    dir.Write("data.dat", kGolden);
    if (!dangling) dir.Write("outside.txt", "keep");
    // Opening the temporary name for writing would follow this link and overwrite outside.txt, or
    // create it when the link dangles. The checks below look for both.
    fs::create_symlink(dir.path() / "outside.txt", "data.dat.tmp");
    file::PackBuilder builder;
    ASSERT_EQ(builder.BuildPack(u"brim/", u"data.dat"), CX_OK);
    // The finished pack must be a file of its own, not the planted link moved into place.
    EXPECT_FALSE(fs::is_symlink("data.dat"));
    EXPECT_EQ(dir.Read("data.dat").substr(0, kHead.size()), kHead);
    EXPECT_TRUE(fs::is_symlink("data.dat.tmp"));  // not ours: left as it is
    if (dangling) {
      EXPECT_FALSE(fs::exists("outside.txt"));
    } else {
      EXPECT_EQ(dir.Read("outside.txt"), "keep");
    }
  }
}

TEST(PackBuilder, BuildAllPacksEveryMountFromTheLooseFolder) {
  TempDir dir;
  dir.Enter();
  dir.Write("brim/data/a.png", "A");
  dir.Write("brim/ui/menu/layers.xml", "<x/>");
  dir.Write("data.dat", kGolden);  // an old pack that the mount would serve
  auto* fm = file::FileManager::Instance();
  fm->Mount(u"brim/", u"data.dat");
  file::PackBuilder builder;
  const CXResultEnum r = builder.BuildAll();
  // Unmounting comes before the first ASSERT, which would leave the test early and keep the mount
  // for later tests.
  fm->Unmount(u"brim/");
  ASSERT_EQ(r, CX_OK);
  PackDirectory d;
  base::FileStream s;
  ASSERT_EQ(s.GetHandle().Open(u"data.dat", 0, 2), CX_OK);
  ASSERT_EQ(Archiver::ReadDirectory(d, &s), CX_OK);
  // Neither name is in the old pack, so the files came from the loose folder although the mount
  // covers the same path.
  EXPECT_EQ(Names(d), (std::vector<std::u16string>{u"data/a.png", u"ui/menu/layers.xml"}));
  // The header is 14 + 37 + 53 = 104 bytes: the first body starts at 104 and the second at 105,
  // after the single byte A.
  EXPECT_EQ(d[u"data/a.png"].offset, Archiver::GetHeaderSize(d));
  EXPECT_EQ(d[u"ui/menu/layers.xml"].offset, Archiver::GetHeaderSize(d) + 1);
}

namespace {
// Gathers log text in a static string, so the test can read it without keeping a pointer to the
// instance it hands to the log.
struct Capture : base::LogOutput {
  void Write(const std::u16string& text) override { captured += text; }
  static inline std::u16string captured;
};
}  // namespace

TEST(Pack, DamagedPackKeepsWhatWasReadAndSaysSo) {
  base::MainLog::Instance()->AddTextOutput(new Capture);
  Capture::captured.clear();
  TempDir dir;
  dir.Enter();
  // The head and first entry take 14 + 31 = 45 bytes; the other 5 are the second entry's length
  // field and one byte of its name.
  dir.Write("cut.dat", kGolden.substr(0, 50));  // the second entry is cut short
  file::FileManagerWin32 parent;
  Archiver a(u"brim/", u"cut.dat", &parent);
  EXPECT_EQ(Names(a.GetDirectory()), std::vector<std::u16string>{u"a/c.txt"});
  EXPECT_NE(Capture::captured.find(u"Pack 'cut.dat' is damaged or of another format; 1 entries kept"),
            std::u16string::npos);
  std::unique_ptr<base::Stream> body(a.OpenStream(u"a/c.txt"));
  // The entry itself is whole, so a stream is still made although its offset, 72, is past the 50
  // bytes on disk. The loss shows only as a read of 0 bytes.
  ASSERT_TRUE(body);
  char buf[4];
  EXPECT_EQ(body->Read(buf, 4), 0u);  // the body lies beyond the end of the file
}

TEST(PackBuilder, FirstFailingMountStopsTheRest) {
  TempDir dir;
  dir.Enter();
  dir.Write("zz/x", "x");
  auto* fm = file::FileManager::Instance();
  fm->Mount(u"aa/", u"aa.dat");  // no folder aa/
  // This folder exists and could be packed, so only the failure of the mount before it keeps
  // zz.dat from being made.
  fm->Mount(u"zz/", u"zz.dat");
  file::PackBuilder builder;
  const CXResultEnum r = builder.BuildAll();
  fm->Unmount(u"aa/");
  fm->Unmount(u"zz/");
  EXPECT_EQ(r, CX_FAIL);
  EXPECT_FALSE(dir.Exists("aa.dat"));
  EXPECT_FALSE(dir.Exists("zz.dat"));
}
