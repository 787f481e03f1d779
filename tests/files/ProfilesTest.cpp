/*
 * Runs the profile store against real files in a temporary folder, from a first start to damaged
 * files and failed saves. A test drives a ProfileStore through loading, selecting and saving, then
 * compares the names in memory and the files on disk. Saving has two steps, writing
 * profiles.xml.tmp and renaming it to profiles.xml, while a file that cannot be used is moved to
 * profiles.xml.bad. Several tests open another store on the same folder to see what the next start
 * of the program would find.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/App/Application.h"
#include "TempDir.h"
#include "files/Profiles.h"
#include "files/UserDataFileContainer.h"

using file::ProfileStore;
using testutil::TempDir;

namespace {

const std::u16string kDefault = file::kDefaultProfileName;

// Keeps the store's root in a subfolder, user, of a temporary folder; the helpers add that prefix,
// so tests name files as the store does.
struct UserFolder {
  UserFolder() {
    folder.SetRootPath(testutil::U16(dir.path() / "user"));
    // The flag is global, so a damaged file in one test would otherwise still show in the next.
    file::gProfilesCorrupt = false;
  }
  TempDir dir;
  file::UserDataFileContainerWin32 folder;
  std::string Read(const std::string& name) const { return dir.Read("user/" + name); }
  void Write(const std::string& name, const std::string& bytes) const { dir.Write("user/" + name, bytes); }
  bool Exists(const std::string& name) const { return dir.Exists("user/" + name); }
};

}  // namespace

TEST(Profiles, FirstStartAndItsSave) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.Load();
  EXPECT_EQ(store.GetProfileNames(), std::vector<std::u16string>{kDefault});
  EXPECT_EQ(store.GetCurrentProfileName(), kDefault);
  EXPECT_FALSE(u.Exists("profiles.xml"));  // loading writes nothing
  EXPECT_FALSE(file::gProfilesCorrupt);
  ASSERT_EQ(store.Save(), 0);
  // Pins the file byte for byte, including the indent of four spaces and the final line break.
  EXPECT_EQ(u.Read("profiles.xml"),
            "<Profiles currentProfile=\"Player01234567890123456789\">\n"
            "    <Profile name=\"Player01234567890123456789\"/>\n"
            "</Profiles>\n");
  EXPECT_FALSE(u.Exists("profiles.xml.tmp"));
}

TEST(Profiles, ScenarioTable) {
  UserFolder u;
  ProfileStore store(&u.folder);
  enum Op { kSelect, kRename, kDelete };
  // names and current are the state expected after the step, and the steps build on each other in
  // one store. Selecting an unknown name appends it and makes it current; selecting a known one
  // only moves the current mark, so Ann, chosen twice, is listed once.
  struct Step { Op op; std::u16string name; std::vector<std::u16string> names; std::u16string current; };
  const Step steps[] = {
      {kSelect, u"Ann", {kDefault, u"Ann"}, u"Ann"},  // loads on demand
      {kSelect, u"Bob", {kDefault, u"Ann", u"Bob"}, u"Bob"},
      {kSelect, u"Ann", {kDefault, u"Ann", u"Bob"}, u"Ann"},
      {kSelect, u"Bob", {kDefault, u"Ann", u"Bob"}, u"Bob"},
      {kDelete, kDefault, {u"Ann", u"Bob"}, u"Bob"},
      {kDelete, u"nobody", {u"Ann", u"Bob"}, u"Bob"},
      {kRename, u"Carl", {u"Ann", u"Carl"}, u"Carl"},
      {kDelete, u"Carl", {u"Ann"}, u"Ann"},      // the first remaining becomes current
      {kDelete, u"Ann", {kDefault}, kDefault},   // none left: the default again
      {kSelect, u"Zo\u00eb \U0001F600", {kDefault, u"Zo\u00eb \U0001F600"}, u"Zo\u00eb \U0001F600"},
  };
  for (const Step& s : steps) {
    if (s.op == kSelect) store.Select(s.name);
    if (s.op == kRename) store.RenameCurrentProfile(s.name);
    if (s.op == kDelete) store.DeleteProfile(s.name);
    EXPECT_EQ(store.GetProfileNames(), s.names);
    EXPECT_EQ(store.GetCurrentProfileName(), s.current);
    // The root attribute and the current element hold the same name in two places, and a step that
    // updates one must update the other.
    EXPECT_STREQ(store.GetRoot()->Attribute("currentProfile"),
                 store.GetCurrentProfile()->Attribute("name"));
  }
  ASSERT_EQ(store.Save(), 0);
  // A fresh store shows that the names survive the file, including a character outside the 16-bit
  // range.
  ProfileStore again(&u.folder);
  again.Load();
  EXPECT_EQ(again.GetProfileNames(), steps[std::size(steps) - 1].names);
  EXPECT_EQ(again.GetCurrentProfileName(), u"Zo\u00eb \U0001F600");
}

TEST(Profiles, WellFormedFilesTable) {
  struct Case { std::string xml; std::vector<std::u16string> names; std::u16string current; bool corrupt; };
  // A current name missing from the list is added, as C is. With no current name, A is taken over
  // the nameless profile before it. An empty but valid root gives the default without counting as
  // damage, whereas a wrong root, an unclosed element or an empty file does count.
  const Case cases[] = {
      {"<Profiles currentProfile=\"B\"><Profile name=\"A\"><x/></Profile><Profile name=\"B\"/></Profiles>",
       {u"A", u"B"}, u"B", false},
      {"<Profiles currentProfile=\"C\"><Profile name=\"A\"/></Profiles>", {u"A", u"C"}, u"C", false},
      {"<Profiles><Profile/><Profile name=\"A\"/></Profiles>", {u"", u"A"}, u"A", false},
      {"<Profiles/>", {kDefault}, kDefault, false},
      {"<Other currentProfile=\"A\"/>", {kDefault}, kDefault, true},
      {"<Profiles currentProfile=\"A\"><Profile name=\"A\">", {kDefault}, kDefault, true},
      {"", {kDefault}, kDefault, true},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that a .bad file from one is not found by the next.
    UserFolder u;
    u.Write("profiles.xml", c.xml);
    ProfileStore store(&u.folder);
    store.Load();
    EXPECT_EQ(store.GetProfileNames(), c.names) << c.xml;
    EXPECT_EQ(store.GetCurrentProfileName(), c.current) << c.xml;
    EXPECT_EQ(file::gProfilesCorrupt, c.corrupt) << c.xml;
    EXPECT_EQ(u.Exists("profiles.xml.bad"), c.corrupt) << c.xml;
  }
}

TEST(Profiles, DamagedFileIsKeptAsideAndNothingIsLost) {
  UserFolder u;
  // Neither element is closed, so parsing fails, yet the gems value is still readable in the text
  // and worth keeping.
  const std::string damaged = "<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\" gems=\"12\">";
  u.Write("profiles.xml", damaged);
  ProfileStore store(&u.folder);
  store.Load();
  EXPECT_TRUE(file::gProfilesCorrupt);
  EXPECT_EQ(store.GetProfileNames(), std::vector<std::u16string>{kDefault});
  EXPECT_EQ(u.Read("profiles.xml.bad"), damaged);
  ASSERT_EQ(store.Save(), 0);
  // The save writes a new default file and must leave the backup as it was.
  EXPECT_EQ(u.Read("profiles.xml.bad"), damaged);
  EXPECT_NE(u.Read("profiles.xml").find(std::string("Player01234567890123456789")), std::string::npos);
}

TEST(Profiles, DamagedFileThatCannotBeMovedIsNeverOverwritten) {
  UserFolder u;
  const std::string damaged = "<Profiles";
  u.Write("profiles.xml", damaged);
  // The folder has something in it, so a rename cannot replace it.
  u.Write("profiles.xml.bad/occupied", "");  // a folder in the way of the backup
  ProfileStore store(&u.folder);
  store.Load();
  EXPECT_TRUE(file::gProfilesCorrupt);
  // While the damaged file is still in place, saving has to fail, or it would destroy the sole
  // copy.
  EXPECT_NE(store.Save(), 0);
  EXPECT_EQ(u.Read("profiles.xml"), damaged);
}

TEST(Profiles, InterruptedSaveLeavesThePreviousFileWhole) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.Select(u"Ann");
  ASSERT_EQ(store.Save(), 0);
  const std::string before = u.Read("profiles.xml");
  store.Select(u"Bob");
  ASSERT_EQ(store.WriteTemporary(), 0);  // the process ends here, before the rename
  EXPECT_EQ(u.Read("profiles.xml"), before);

  // Bob reached only the temporary file, which Load ignores, so the next start sees the last
  // completed save.
  ProfileStore next(&u.folder);
  next.Load();
  EXPECT_EQ(next.GetProfileNames(), (std::vector<std::u16string>{kDefault, u"Ann"}));
  EXPECT_FALSE(file::gProfilesCorrupt);
  ASSERT_EQ(next.Save(), 0);  // a stale temporary file is simply replaced
  EXPECT_EQ(u.Read("profiles.xml"), before);
  EXPECT_FALSE(u.Exists("profiles.xml.tmp"));
}

TEST(Profiles, FailedSaveChangesNothingOnDisk) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.Select(u"Ann");
  ASSERT_EQ(store.Save(), 0);
  const std::string before = u.Read("profiles.xml");
  // A folder under the temporary name makes opening that file for writing fail, before
  // profiles.xml is touched.
  std::filesystem::create_directory(u.dir.path() / "user" / "profiles.xml.tmp");
  store.Select(u"Bob");
  EXPECT_EQ(store.Save(), tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED);
  EXPECT_EQ(u.Read("profiles.xml"), before);

  // A store that was never loaded has an empty document, and Save reports that as an error.
  ProfileStore empty(&u.folder);
  EXPECT_EQ(empty.Save(), tinyxml2::XML_ERROR_EMPTY_DOCUMENT);
}

TEST(Profiles, SecondInstanceNeverSavesAtExit) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.SaveAtExit();  // nothing loaded: nothing written
  EXPECT_FALSE(u.Exists("profiles.xml"));
  store.Load();
  app::SetSecondInstance(true);
  store.SaveAtExit();
  // The flag belongs to the process, so it is put back at once. The same store then saves, which
  // shows that the flag alone held it back.
  app::SetSecondInstance(false);
  EXPECT_FALSE(u.Exists("profiles.xml"));
  store.SaveAtExit();
  EXPECT_TRUE(u.Exists("profiles.xml"));
}

TEST(Profiles, NonAsciiUserFolder) {
  TempDir dir;
  file::UserDataFileContainerWin32 folder;
  folder.SetRootPath(testutil::U16(dir.path()) + u"/T\u00e4llmoor/\u6e2f");
  ProfileStore store(&folder);
  store.Select(u"Ann");
  ASSERT_EQ(store.Save(), 0);
  // The path is spelled in UTF-8 bytes: U+00E4 is C3 A4 and U+6E2F is E6 B8 AF. The save had to
  // create both folders.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "T\xC3\xA4llmoor" / "\xE6\xB8\xAF" / "profiles.xml"));
  ProfileStore again(&folder);
  again.Load();
  EXPECT_EQ(again.GetCurrentProfileName(), u"Ann");
}
