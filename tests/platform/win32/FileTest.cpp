/*
 * Runs the Win32-style file and folder calls against real files on a POSIX host and checks what
 * they return and what they leave on disk. Most tests build their own temporary folder, act
 * through the wide-string calls, then confirm the result independently through the folder helper
 * or std::filesystem. Handles are closed by hand, so a handle that opened must reach its close
 * call before the test ends. The process's current directory is the one piece of state that
 * outlives a test, and the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Folder.h"
#include "support/TempDir.h"

using namespace win32;
using testutil::TempDir;
using testutil::U16;

namespace {

// Returns names in the order the search delivers them, without sorting, so callers can check that
// order. A missing folder and a pattern without matches both give an empty list.
std::vector<std::u16string> List(const std::u16string& pattern) {
  std::vector<std::u16string> names;
  FindData fd;
  FindHandle h = FindFirstFileW(pattern, &fd);
  if (h == INVALID_FIND_HANDLE) return names;
  // The first call has already filled fd with a match, so the name is stored before the search
  // advances; a plain while loop would lose the first entry.
  do names.push_back(fd.fileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

}  // namespace

TEST(PlatformFile, OpenCodesAndFolders) {
  TempDir dir;
  dir.Write("f.bin", "abc");
  std::filesystem::create_directory(dir.path() / "sub");
  const std::u16string file = U16(dir.path() / "f.bin");
  const std::u16string sub = U16(dir.path() / "sub");
  struct Case {
    std::u16string path;
    uint32_t access, disposition;
    bool opens;
  };
  const Case cases[] = {
      {file, GENERIC_READ, OPEN_EXISTING, true},
      {file, 0, OPEN_EXISTING, false},  // no access asked
      {file, GENERIC_READ, 0, false},   // unknown disposition
      {file, GENERIC_READ, 99, false},
      {file, GENERIC_WRITE, CREATE_NEW, false},  // exists already
      {file + u".none", GENERIC_READ, OPEN_EXISTING, false},
      {sub, GENERIC_READ, OPEN_EXISTING, false},  // a folder is never a file
      {sub, GENERIC_WRITE, CREATE_ALWAYS, false},
      {u"", GENERIC_READ, OPEN_EXISTING, false},
  };
  for (const Case& c : cases) {
    FileHandle h = CreateFileW(c.path, c.access, FILE_SHARE_READ, c.disposition);
    EXPECT_EQ(h != INVALID_FILE_HANDLE, c.opens) << c.access << " " << c.disposition;
    if (h != INVALID_FILE_HANDLE) CloseHandle(h);
  }
  // The rejected rows include one that asks for write access to this file, so unchanged content
  // shows that a refused open neither truncated nor replaced it.
  EXPECT_EQ(dir.Read("f.bin"), "abc");
}

TEST(PlatformFile, PipesNeverOpen) {
  TempDir dir;
  const std::filesystem::path fifo = dir.path() / "pipe";
  // This must be an assertion: without the pipe, the open below would fail merely because the path
  // is missing and the test would pass for the wrong reason.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without a writer a blocking open would wait forever.
  EXPECT_EQ(CreateFileW(U16(fifo), GENERIC_READ, 0, OPEN_EXISTING), INVALID_FILE_HANDLE);
}

TEST(PlatformFile, ReadsAtAnOffsetLeaveThePositionAndFailOffFiles) {
  TempDir dir;
  dir.Write("f.bin", "0123456789");
  FileHandle h = OpenFileForReadAt(U16(dir.path() / "f.bin"));
  ASSERT_NE(h, INVALID_FILE_HANDLE);
  char buf[16] = {};
  uint32_t done = 0;
  // Ten bytes starting from offset 7 leave three, so a request for 16 succeeds with a count of 3.
  ASSERT_TRUE(ReadFileAt(h, 7, buf, 16, &done));
  EXPECT_EQ(std::string(buf, done), "789");  // short only at the end
  // An offset past the end is not an error: the call succeeds and the count is zero, which is how
  // callers tell the end of the file from a failure.
  ASSERT_TRUE(ReadFileAt(h, 20, buf, 16, &done));
  EXPECT_EQ(done, 0u);
  // This read advances the position itself, so it has to follow the offset reads whose lack of
  // effect it proves.
  ASSERT_TRUE(ReadFile(h, buf, 2, &done));
  EXPECT_EQ(std::string(buf, done), "01");  // the position never moved
  EXPECT_FALSE(IsFolderHandle(h));
  EXPECT_TRUE(CloseHandle(h));
  // A handle that cannot read is still no folder.
  h = CreateFileW(U16(dir.path() / "w.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_FILE_HANDLE);
  EXPECT_FALSE(IsFolderHandle(h));
  CloseHandle(h);
  EXPECT_FALSE(IsFolderHandle(INVALID_FILE_HANDLE));
  EXPECT_EQ(OpenFileForReadAt(U16(dir.path() / "none")), INVALID_FILE_HANDLE);
  EXPECT_FALSE(ReadFileAt(INVALID_FILE_HANDLE, 0, buf, 1, &done));

  // A folder or a pipe without a writer: the open returns at once, reads at an offset fail.
  const std::filesystem::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& p : {dir.path(), fifo}) {
    h = OpenFileForReadAt(U16(p));
    // Either outcome is accepted here: the open may refuse such a path, but if it yields a handle,
    // that handle must fail the read and report its kind correctly.
    if (h == INVALID_FILE_HANDLE) continue;
    EXPECT_FALSE(ReadFileAt(h, 0, buf, 1, &done)) << p;
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(IsFolderHandle(h), p == dir.path()) << p;
    CloseHandle(h);
  }
}

TEST(PlatformFile, WriteReadSeekAndSize) {
  TempDir dir;
  const std::u16string path = U16(dir.path()) + u"\\w.bin";  // backslashes reach the OS as '/'
  FileHandle h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_FILE_HANDLE);
  uint32_t done = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  uint64_t size = 0;
  ASSERT_TRUE(GetFileSize(h, &size));
  EXPECT_EQ(size, 10u);

  uint32_t pos = 0;
  ASSERT_TRUE(SetFilePointer(h, 3, FILE_BEGIN, &pos));
  EXPECT_EQ(pos, 3u);
  // Rejected: before the start. The position stays at 3.
  EXPECT_FALSE(SetFilePointer(h, -5, FILE_BEGIN, &pos));
  // Relative to position 3, moving by -4 would land on -1.
  EXPECT_FALSE(SetFilePointer(h, -4, FILE_CURRENT, &pos));
  ASSERT_TRUE(SetFilePointer(h, 0, FILE_CURRENT, &pos));
  EXPECT_EQ(pos, 3u);
  // The end is at 10, so -2 gives 8 and leaves exactly two bytes for the next read.
  ASSERT_TRUE(SetFilePointer(h, -2, FILE_END, &pos));
  EXPECT_EQ(pos, 8u);

  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, 16, &done));
  EXPECT_EQ(done, 2u);  // short only at the end
  EXPECT_EQ(std::string(buf, 2), "89");
  ASSERT_TRUE(ReadFile(h, buf, 16, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(dir.Read("w.bin"), "0123456789");

  EXPECT_FALSE(ReadFile(INVALID_FILE_HANDLE, buf, 1, &done));
  EXPECT_FALSE(WriteFile(INVALID_FILE_HANDLE, buf, 1, &done));
  EXPECT_FALSE(CloseHandle(INVALID_FILE_HANDLE));
}

TEST(PlatformFile, FullDeviceReportsShortWrite) {
  // Writes to this device fail as if the disk were full; hosts without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP();
  FileHandle h = CreateFileW(u"/dev/full", GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_FILE_HANDLE);
  // Starts at a nonzero value so that the zero expected below proves the failing call stored a
  // count.
  uint32_t done = 7;
  EXPECT_FALSE(WriteFile(h, "abc", 3, &done));
  EXPECT_EQ(done, 0u);
  CloseHandle(h);
}

TEST(PlatformFolder, ListingIsSortedByUtf16Units) {
  TempDir dir;
  // U+FF21 sorts after the surrogate pair of U+1F600 in UTF-16, before it in UTF-8.
  for (const char* n : {"b", "a", "Z", "\xEF\xBC\xA1", "\xF0\x9F\x98\x80", ".hidden"}) dir.Write(n, "x");
  std::filesystem::create_directory(dir.path() / "m");
  const std::vector<std::u16string> want = {u".hidden", u"Z", u"a", u"b", u"m", u"\U0001F600", u"\uFF21"};
  EXPECT_EQ(List(U16(dir.path()) + u"/*"), want);
  // The question mark matches one UTF-16 unit, not one character: U+FF21 is a single unit and
  // matches, while U+1F600 takes two and is left out.
  EXPECT_EQ(List(U16(dir.path()) + u"/?"), (std::vector<std::u16string>{u"Z", u"a", u"b", u"m", u"\uFF21"}));
  EXPECT_EQ(List(U16(dir.path()) + u"/b"), std::vector<std::u16string>{u"b"});
  EXPECT_TRUE(List(U16(dir.path()) + u"/nothing").empty());
  EXPECT_TRUE(List(U16(dir.path()) + u"/none/*").empty());

  FindData fd;
  // A pattern without wildcards finds just the entry of that name, so the following search step
  // must report no more.
  FindHandle h = FindFirstFileW(U16(dir.path()) + u"/m", &fd);
  ASSERT_NE(h, INVALID_FIND_HANDLE);
  EXPECT_EQ(fd.attributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(FindNextFileW(h, &fd));
  FindClose(h);
}

TEST(PlatformFolder, DanglingLinkIsListedButDoesNotOpen) {
  TempDir dir;
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "link");
  FindData fd;
  FindHandle h = FindFirstFileW(U16(dir.path()) + u"/*", &fd);
  ASSERT_NE(h, INVALID_FIND_HANDLE);
  EXPECT_EQ(fd.fileName, u"link");
  EXPECT_EQ(fd.attributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(h);
  EXPECT_EQ(CreateFileW(U16(dir.path() / "link"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_FILE_HANDLE);
}

TEST(PlatformFolder, CreateDeleteRenameAndCurrentDirectory) {
  TempDir dir;
  const std::u16string root = U16(dir.path());
  EXPECT_TRUE(CreateDirectoryW(root + u"/d"));
  EXPECT_FALSE(CreateDirectoryW(root + u"/d"));
  EXPECT_TRUE(IsFolder(root + u"/d"));
  EXPECT_FALSE(DeleteFileW(root + u"/d"));  // folders are not deleted as files
  dir.Write("a", "A");
  dir.Write("b", "B");
  // Without the replace flag an existing target blocks the move, and its content must survive.
  EXPECT_FALSE(MoveFileExW(root + u"/a", root + u"/b", 0));
  EXPECT_EQ(dir.Read("b"), "B");
  EXPECT_TRUE(MoveFileExW(root + u"/a", root + u"/b", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(dir.Read("b"), "A");
  EXPECT_FALSE(PathExists(root + u"/a"));
  EXPECT_TRUE(DeleteFileW(root + u"/b"));
  EXPECT_FALSE(DeleteFileW(root + u"/b"));
  EXPECT_TRUE(RemoveDirectoryW(root + u"/d"));

  // The current directory belongs to the whole process; left unrestored, later tests would start
  // inside this test's folder.
  const std::u16string before = GetCurrentDirectoryW();
  ASSERT_TRUE(SetCurrentDirectoryW(root));
  // The path is resolved first because the system reports the directory with symbolic links
  // expanded, and the temporary path may contain some.
  EXPECT_EQ(GetCurrentDirectoryW(), U16(std::filesystem::canonical(dir.path())));
  EXPECT_FALSE(SetCurrentDirectoryW(root + u"/missing"));
  ASSERT_TRUE(SetCurrentDirectoryW(before));
}

TEST(PlatformFile, PathConversion) {
  EXPECT_EQ(ToOsPath(u"a\\b/c"), "a/b/c");
  EXPECT_EQ(ToOsPath(u"\u00e9"), "\xC3\xA9");
  // A lone surrogate outside the range used for preserved bytes has no byte to return to, so it
  // becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(ToOsPath(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(FromOsName("\xF0\x9F\x98\x80"), u"\U0001F600");
  // Bytes that are not UTF-8 are kept as lone surrogates and come back unchanged.
  struct Case {
    std::string os;
    std::u16string wide;
  };
  // Each undecodable byte becomes 0xDC00 plus its value, so FF turns into DCFF and C3 into DCC3.
  // The first row splits its literals because a hex escape would otherwise take the following b as
  // another digit.
  const Case cases[] = {
      {"a\xFF"
       "b",
       u"a\xDCFF"
       "b"},
      {"\xC3", u"\xDCC3"},
      {"\xC0\x80", u"\xDCC0\xDC80"},                                  // overlong
      {"/home/J\xF6rg/\xE9t\xE9", u"/home/J\xDCF6rg/\xDCE9t\xDCE9"},  // Latin-1 names
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                        // an encoded surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromOsName(c.os), c.wide) << c.os;
    EXPECT_EQ(ToOsPath(FromOsName(c.os)), c.os) << c.os;
  }
}

TEST(PlatformFile, FoldersWhoseNamesAreNotUtf8AreReachedNotReplaced) {
  TempDir dir;
  const std::string odd = dir.path().string() + "/J\xF6rg";
  // Created through std::filesystem with the raw byte F6, so the wide calls below must find a name
  // they did not produce themselves.
  ASSERT_TRUE(std::filesystem::create_directory(odd));
  const std::u16string wide = FromOsName(odd);
  EXPECT_TRUE(IsFolder(wide));
  ASSERT_TRUE(CreateDirectoryW(wide + u"/inner"));
  EXPECT_TRUE(std::filesystem::is_directory(odd + "/inner"));
  FindData fd;
  FindHandle h = FindFirstFileW(U16(dir.path()) + u"/*", &fd);
  ASSERT_NE(h, INVALID_FIND_HANDLE);
  // A listed name must equal the converted one unit for unit, so that it can be joined to its
  // folder and passed back to the other calls.
  EXPECT_EQ(U16(dir.path()) + u"/" + fd.fileName, wide);
  FindClose(h);
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().string(), odd) << "no second folder";
}
