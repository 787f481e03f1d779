/*
 * Covers path splitting, trimming, conversion between narrow and UTF-16 text, and folder creation.
 * Path functions are run from tables through one helper that tests the wide and narrow overloads
 * on the same cases. The conversion tests go from plain byte copying through well-formed and
 * malformed UTF-8 to the Win32-style layer with its length queries and buffer limits. Folder tests
 * work on the real file system inside a temporary directory that is made and removed around each
 * test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "corvex/foundation/StringUtils.h"
#include "platform/win32/CodePage.h"

namespace {

struct PathCase {
  const char16_t* path;
  const char16_t* expected;
};

// The two parameter types pick the matching overloads when a caller passes the same function name
// twice. Cases are written once as UTF-16 and converted for the narrow run, so a broken
// ToNarrowString would upset these tests too.
void CheckAll(std::u16string (*fn)(const std::u16string&), std::string (*narrow)(const std::string&),
              std::initializer_list<PathCase> cases) {
  for (const PathCase& c : cases) {
    EXPECT_EQ(fn(c.path), c.expected) << base::ToNarrowString(c.path);
    const std::string n = base::ToNarrowString(c.path);
    EXPECT_EQ(narrow(n), base::ToNarrowString(c.expected)) << n;
  }
}

TEST(Paths, NormalizeFolderPath) {
  // A path made only of separators becomes empty instead of "/"; otherwise the result ends in
  // exactly one forward slash.
  CheckAll(base::NormalizeFolderPath, base::NormalizeFolderPath,
           {{u"", u""},
            {u"\\", u""},
            {u"//\\", u""},
            {u"a//", u"a/"},
            {u"a\\b\\", u"a/b/"},
            {u"a", u"a/"},
            {u"/abs/dir", u"/abs/dir/"}});
}

TEST(Paths, RemoveTrailingSeparators) {
  // Only the tail is touched: the backslash inside a\b stays as it is.
  CheckAll(base::RemoveTrailingSeparators, base::RemoveTrailingSeparators,
           {{u"", u""}, {u"/\\/", u""}, {u"a/b\\/", u"a/b"}, {u"a\\b", u"a\\b"}});
}

TEST(Paths, ToForwardSlashes) {
  CheckAll(base::ToForwardSlashes, base::ToForwardSlashes, {{u"a\\b\\c", u"a/b/c"}, {u"", u""}});
}

TEST(Paths, GetFolder) {
  // The cut falls just after the last separator of either kind, and separators keep their original
  // form.
  CheckAll(base::GetFolder, base::GetFolder,
           {{u"file", u""}, {u"dir/file", u"dir/"}, {u"a\\b/c", u"a\\b/"}, {u"a/b\\c", u"a/b\\"}, {u"dir/", u"dir/"}});
}

TEST(Paths, GetFolderWithoutDrive) {
  // With a colon present, the text after it counts only if it starts with a separator:
  // C:/games/x.txt gives /games/, while C:x/y and a/b:c give nothing.
  CheckAll(base::GetFolderWithoutDrive, base::GetFolderWithoutDrive,
           {{u"file.txt", u""},
            {u"C:/games/x.txt", u"/games/"},
            {u"games/x.txt", u"games/"},
            {u"C:x/y", u""},
            {u"C:\\a\\b", u"\\a\\"},
            {u"a/b:", u""},
            {u"a/b:c", u""}});
}

TEST(Paths, GetFileName) {
  CheckAll(base::GetFileName, base::GetFileName,
           {{u"file", u"file"}, {u"dir/", u""}, {u"a/b\\c.txt", u"c.txt"}, {u"", u""}});
}

TEST(Paths, GetFileTitle) {
  // Only the last dot of the file name cuts, so a.b.c gives a.b. A dot in a folder name is
  // ignored, and a leading dot does not cut, which leaves .txt whole.
  CheckAll(base::GetFileTitle, base::GetFileTitle,
           {{u"file", u"file"},
            {u"dir/file.txt", u"file"},
            {u"a.b.c", u"a.b"},
            {u"dir/.txt", u".txt"},
            {u"dir.old/file", u"file"},
            {u"button/play", u"play"},
            {u"a/b.c.png", u"b.c"}});
}

TEST(Paths, GetExtension) {
  // A leading dot does count here, unlike in GetFileTitle, so .hidden is all extension.
  CheckAll(base::GetExtension, base::GetExtension,
           {{u"file", u""},
            {u"a/b.tar.gz", u".gz"},
            {u"dir.old/file", u""},
            {u".hidden", u".hidden"},
            {u"dir\\x.png", u".png"}});
}

TEST(Trim, BlanksAndTabs) {
  // A line feed is not trimmed and also shields the blank before it, hence "x \n" in the last
  // case.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {" \t ", ""}, {"  a b\t", "a b"}, {"x", "x"}, {"\t\tx \n", "x \n"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    base::Trim(s);
    EXPECT_EQ(s, c.out);
  }
  std::u16string w = u" \u00e9 ";
  base::Trim(w);
  EXPECT_EQ(w, u"\u00e9");
}

TEST(CodePages, ByteCopy) {
  // The byte must widen as unsigned: 0xE9 becomes U+00E9 even where char is signed.
  EXPECT_EQ(base::ToWideString("\xE9", base::CODEPAGE_BYTES), u"\u00e9");
  EXPECT_EQ(base::ToNarrowString(u"\u00e9", base::CODEPAGE_BYTES), "\xE9");
  // Only the low byte survives, so U+20AC is cut to 0xAC without an error.
  EXPECT_EQ(base::ToNarrowString(u"\u20ac", base::CODEPAGE_BYTES), "\xAC");
  EXPECT_EQ(base::ToWideString(std::string("a\0b", 3), 0), std::u16string(u"a\0b", 3));
}

TEST(CodePages, UnknownCodePageAndEmptySourceGiveEmpty) {
  EXPECT_EQ(base::ToWideString("abc", 7), u"");
  EXPECT_EQ(base::ToNarrowString(u"abc", 7), "");
  EXPECT_EQ(base::ToWideString("abc", -1), u"");
  for (int cp = 0; cp < 4; ++cp) {
    EXPECT_EQ(base::ToWideString("", cp), u"");
    EXPECT_EQ(base::ToNarrowString(u"", cp), "");
  }
}

TEST(CodePages, Utf8WellFormed) {
  // U+1F600 takes four bytes in UTF-8 and two UTF-16 units, D83D and DE00. The byte order mark is
  // ordinary text here and survives both directions.
  const struct {
    const char* narrow;
    const char16_t* wide;
  } cases[] = {
      {"plain", u"plain"},           {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"\xE2\x82\xAC", u"\u20ac"},   {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
      {"\xEF\xBB\xBFx", u"\uFEFFx"},
  };
  for (int cp : {1, 2, 3}) {
    for (const auto& c : cases) {
      EXPECT_EQ(base::ToWideString(c.narrow, cp), c.wide) << cp << " " << c.narrow;
      EXPECT_EQ(base::ToNarrowString(c.wide, cp), c.narrow) << cp << " " << c.narrow;
    }
  }
  EXPECT_EQ(std::u16string(u"\U0001F600").size(), 2u);
}

TEST(CodePages, MalformedInputBecomesReplacementCharacter) {
  // One broken sequence yields one U+FFFD, however many bytes it spans, but two stray continuation
  // bytes yield two. The literals are split before "b" because a hex escape would otherwise
  // swallow that letter as another digit.
  const struct {
    std::string narrow;
    std::u16string wide;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"a\xC3", u"a\uFFFD"},  // truncated at the end
      {"\xE2\x82"
       "b",
       u"\uFFFDb"},                   // truncated in the middle
      {"\xC0\xAF", u"\uFFFD"},        // overlong
      {"\xED\xA0\x80z", u"\uFFFDz"},  // encoded surrogate
      {"\x80\x80", u"\uFFFD\uFFFD"},  // stray continuation bytes
  };
  for (const auto& c : cases) EXPECT_EQ(base::ToWideString(c.narrow, 1), c.wide);
  // Unpaired surrogates on the wide side.
  EXPECT_EQ(base::ToNarrowString(std::u16string(1, char16_t(0xD83D)) + u"x", 1), "\xEF\xBF\xBDx");
  EXPECT_EQ(base::ToNarrowString(std::u16string(1, char16_t(0xDE00)), 1), "\xEF\xBF\xBD");
  // A pair in the wrong order does not combine; each half is replaced separately.
  EXPECT_EQ(base::ToNarrowString(std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, 1), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodePages, Utf8KeepsZeroCharactersButSystemPagesEndAtThem) {
  // The explicit length is needed, as construction from the bare literal would stop at the zero.
  const std::string narrow("a\0b", 3);
  const std::u16string wide(u"a\0b", 3);
  EXPECT_EQ(base::ToWideString(narrow, 1), wide);
  EXPECT_EQ(base::ToNarrowString(wide, 1), narrow);
  EXPECT_EQ(base::ToWideString(narrow, 2), u"a");
  EXPECT_EQ(base::ToNarrowString(wide, 2), "a");
  EXPECT_EQ(base::ToWideString(narrow, 3), u"a");
  EXPECT_EQ(base::ToNarrowString(wide, 3), "a");
}

TEST(CodePages, OemOfLongMultiByteText) {
  // Three bytes per character: the narrow side is longer than the wide one.
  const std::u16string wide(100, u'\u20ac');
  // A buffer sized by the 100 wide characters would hold only 33 of them at three bytes each.
  const std::string narrow = base::ToNarrowString(wide, 3);
  EXPECT_EQ(narrow.size(), 300u);
  EXPECT_EQ(base::ToWideString(narrow, 3), wide);
}

TEST(CodePageLayer, LengthQueryAndSmallBuffer) {
  char16_t buffer[4];
  // A null buffer of size 0 asks for the needed length: the three bytes decode to two characters.
  // The calls below return 0 for a buffer that is too small or an unknown code page.
  EXPECT_EQ(win32::MultiByteToWideChar(win32::CP_UTF8, 0, "\xC3\xA9x", 3, nullptr, 0), 2);
  EXPECT_EQ(win32::MultiByteToWideChar(win32::CP_UTF8, 0, "abcde", 5, buffer, 4), 0);
  EXPECT_EQ(win32::MultiByteToWideChar(1234, 0, "ab", 2, buffer, 4), 0);
  char bytes[2];
  EXPECT_EQ(win32::WideCharToMultiByte(win32::CP_ACP, 0, u"\u20ac", 1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(win32::WideCharToMultiByte(win32::CP_ACP, 0, u"\u20ac", 1, bytes, 2, nullptr, nullptr), 0);
}

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/cxfoldersXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
  // A failing stat also gives false, so a missing path and a plain file look the same to the
  // caller.
  static bool IsDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::string root_;
};

TEST_F(Folders, CreatesMissingParents) {
  // Mixes both separators and ends in one, so the splitting is tested along with the creation.
  const std::u16string path = base::ToWideString(root_) + u"\\a/b\\c\\";
  EXPECT_EQ(base::CreateFolderPath(path), CX_OK);
  EXPECT_TRUE(IsDir(root_ + "/a/b/c"));
  EXPECT_EQ(base::CreateFolderPath(path), CX_OK);  // existing
}

TEST_F(Folders, StopsAtFirstFailure) {
  const std::string file = root_ + "/file";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A regular file stands where a parent folder is needed, so x cannot be created below it
  // whatever rights the user has.
  EXPECT_EQ(base::CreateFolderRecursive(base::ToWideString(file + "/x/y")), CX_FAIL);
  EXPECT_FALSE(IsDir(file + "/x"));
}

}  // namespace
