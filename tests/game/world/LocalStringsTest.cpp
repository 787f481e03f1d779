/*
 * Checks the table of translated texts against real sheet files in a temporary data root: how
 * lines are parsed, what a missing key returns, and when the sheet is written to. The table is a
 * single shared instance, so each test calls load() first to replace what an earlier test left in
 * it. A lookup can change the disk, since a missing key is appended to a loose sheet, but not to a
 * packed or absent one.
 */
#include <gtest/gtest.h>

#include "corvex/files/FileManager.h"
#include "corvex/files/PackBuilder.h"
#include "corvex/foundation/StringUtils.h"
#include "game/world/LocalStrings.h"
#include "support/DataRoot.h"

namespace {

// Binary mode keeps CR LF as two bytes, which the comparison of the appended line depends on.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LocalStrings* LoadSheet(imagetest::DataRoot& root, const std::string& sheet) {
  root.Write("brim/strings_en.csv", sheet);
  LocalStrings* strings = LocalStrings::Instance();
  strings->load();
  return strings;
}

// The sheet starts with a UTF-8 byte order mark, which must not become part of the first key.
// Spaces and tabs around a key or text are dropped, and a backslash followed by n turns into a
// line break.
TEST(LocalStrings, SheetLines) {
  imagetest::DataRoot root;
  LocalStrings* strings = LoadSheet(root,
                                    "\xEF\xBB\xBF"
                                    "two;Hello\\nWorld\n"
                                    "k;a;b\n"
                                    "only\n"
                                    " pad \t; v \n"
                                    "\n   \n"
                                    "twice;first\n"
                                    "twice;second\n"
                                    "slash;\\\n"
                                    "tail;end\\\n"
                                    "crlf;text\r\n"
                                    "bare\r\n"
                                    "utf;\xC3\xA9t\xC3\xA9\n");
  struct Case {
    std::u16string key;
    std::u16string text;
  };
  const Case cases[] = {
      {u"two", u"Hello\nWorld"},
      {u"k", u"a"},  // fields after the second are ignored
      {u"only", u""},
      {u"pad", u"v"},
      {u"twice", u"second"},
      {u"slash", u"\\"},  // one backslash stays
      {u"tail", u"end\\"},
      {u"crlf", u"text"},
      {u"bare", u""},  // a CR LF line end is no part of a key either
      {u"utf", u"\u00e9t\u00e9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strings->get(c.key), c.text) << base::ToNarrowString(c.key);
  }
  // Ten distinct keys: the repeated one counts once, and the empty and blank lines add none.
  EXPECT_EQ(strings->table.size(), 10u);
}

TEST(LocalStrings, MissingKeyIsAppendedOnce) {
  imagetest::DataRoot root;
  LocalStrings* strings = LoadSheet(root, "a;b\n");
  EXPECT_EQ(strings->get(u"new_key"), u"new_key");
  // The second lookup still returns the key, but must not add a second line to the file.
  EXPECT_EQ(strings->get(u"new_key"), u"new_key");
  // Not a sheet line: a ';' would make it another key, a line break two lines.
  EXPECT_EQ(strings->get(u"x;y"), u"x;y");
  EXPECT_EQ(strings->get(u"x\ny"), u"x\ny");
  EXPECT_EQ(strings->get(u"x\ry"), u"x\ry");
  // The appended line ends in CR LF even though the sheet's own line ends in LF, and the three
  // keys that cannot be sheet lines left no trace.
  EXPECT_EQ(ReadAll(root.path() / "brim/strings_en.csv"), "a;b\nnew_key;???\r\n");
  // The appended line reads back as the key's placeholder text.
  strings->load();
  EXPECT_EQ(strings->get(u"new_key"), u"???");
}

TEST(LocalStrings, NoSheetGivesKeysAndWritesNothing) {
  imagetest::DataRoot root;
  LocalStrings* strings = LocalStrings::Instance();
  strings->load();
  EXPECT_TRUE(strings->table.empty());
  EXPECT_EQ(strings->get(u"game_caption"), u"game_caption");
  // The lookup must not create the folder either.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "brim"));
}

}  // namespace

namespace {

TEST(LocalStrings, PackedSheetIsReadButNeverWritten) {
  imagetest::DataRoot root;
  root.Write("packsrc/strings_en.csv", "game_caption;Harbor\n");
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"packsrc/", u"data.dat"), CX_OK);
  // With the loose source gone, the text exists only inside the pack.
  std::filesystem::remove_all(root.path() / "packsrc");
  file::FileManager::Instance()->Mount(u"brim/", u"data.dat");
  LocalStrings* strings = LocalStrings::Instance();
  strings->load();
  EXPECT_EQ(strings->get(u"game_caption"), u"Harbor");
  const std::string pack = ReadAll(root.path() / "data.dat");
  EXPECT_EQ(strings->get(u"missing"), u"missing");
  // The pack is compared byte for byte around the failed lookup.
  EXPECT_EQ(ReadAll(root.path() / "data.dat"), pack);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "brim"));
  // The file manager is shared by all tests, so a mount left behind would redirect later reads of
  // this folder.
  file::FileManager::Instance()->Unmount(u"brim/");
}

}  // namespace
