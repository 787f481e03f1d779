/*
 * Checks two text helpers against tables of input and expected result: one removes a character
 * wherever it occurs, the other returns a file's bytes as a string.
 */
#include <gtest/gtest.h>

#include <string>

#include "corvex/files/FileManager.h"
#include "game/world/TextUtils.h"
#include "support/TempDir.h"

namespace {

TEST(StripChar, DropsEveryOccurrence) {
  const struct {
    std::string in;
    char c;
    std::string out;
  } cases[] = {
      {" a ; b c ;", ' ', "a;bc;"}, {"", ' ', ""}, {"   ", ' ', ""},
      {"a\tb", ' ', "a\tb"},  // only the given character goes
      {"x;y;;z", ';', "xyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(stripChar(c.in, c.c), c.out) << c.in;
}

TEST(ReadFileToString, BytesAsTheyAreUpToTheFirstZero) {
  testutil::TempDir dir;
  // The paths in the table are relative, so the test has to work from inside the folder.
  dir.Enter();
  dir.Write("plain.txt", "a\r\nb");
  dir.Write("bom.txt", "\xEF\xBB\xBFxml");
  // The length is passed because a string built from the bare literal would end at the zero byte,
  // and the file would never contain one.
  dir.Write("zero.bin", std::string("ab\0cd", 5));
  dir.Write("empty.txt", "");
  const struct {
    std::u16string path;
    std::string bytes;
  } cases[] = {
      {u"plain.txt", "a\r\nb"}, {u"bom.txt", "\xEF\xBB\xBFxml"},  // the byte-order mark stays
      {u"zero.bin", "ab"},      {u"empty.txt", ""},
      {u"missing.txt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(readFileToString(c.path), c.bytes);
}

}  // namespace
