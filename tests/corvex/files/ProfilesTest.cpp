/*
 * Drives ProfileStore against real files in a temporary per-user folder and checks both the
 * profiles in memory and what is left on disk. UserFolder supplies that folder; a test then
 * typically loads or selects, saves, and reads profiles.xml back, in places through a second store
 * that stands for the next run. The failure tests hold the store to one rule: a failed save leaves
 * the previous file whole, and damaged input is kept aside before a save may take its place. The
 * flags gProfilesCorrupt and gProfilesNotSaved are process-wide and must be reset before a test
 * relies on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corvex/app/Application.h"
#include "corvex/files/Profiles.h"
#include "corvex/files/UserDataFileContainer.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/Display.h"
#include "platform/win32/Message.h"
#include "support/TempDir.h"

using file::ProfileStore;
using testutil::TempDir;

namespace {

// Expected wherever a file gives no usable profile and wherever the last profile has been deleted.
const std::u16string kDefault = file::kDefaultProfileName;

// Members are constructed before the constructor body runs, so dir exists when its path is passed
// on, and it is destroyed after folder. Only gProfilesCorrupt is reset here; tests that look at
// gProfilesNotSaved reset it themselves.
struct UserFolder {
  UserFolder() {
    folder.SetRootPath(testutil::U16(dir.path() / "user"));
    file::gProfilesCorrupt = false;
  }
  TempDir dir;
  file::UserDataFileContainerWin32 folder;
  std::string Read(const std::string& name) const { return dir.Read("user/" + name); }
  void Write(const std::string& name, const std::string& bytes) const { dir.Write("user/" + name, bytes); }
  bool Exists(const std::string& name) const { return dir.Exists("user/" + name); }
  // Sorted because directory iteration has no fixed order. Comparing the full list is how the
  // tests find leftover temporary files and kept copies. The folder must exist, or the iterator
  // throws.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "user"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST(Profiles, FirstStartAndItsSave) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.Load();
  // A missing file is not damage: the store starts with the default profile and leaves the corrupt
  // flag clear.
  EXPECT_EQ(store.GetProfileNames(), std::vector<std::u16string>{kDefault});
  EXPECT_EQ(store.GetCurrentProfileName(), kDefault);
  EXPECT_FALSE(u.Exists("profiles.xml"));  // loading writes nothing
  EXPECT_FALSE(file::gProfilesCorrupt);
  ASSERT_EQ(store.Save(), 0);
  EXPECT_EQ(u.Read("profiles.xml"),
            "<Profiles currentProfile=\"Player01234567890123456789\">\n"
            "    <Profile name=\"Player01234567890123456789\"/>\n"
            "</Profiles>\n");
  EXPECT_EQ(u.Names(), std::vector<std::string>{"profiles.xml"});
}

// One store goes through all the steps, so each row starts from the state the row before it left.
// Moving or removing a row changes what the later ones must expect.
TEST(Profiles, ScenarioTable) {
  UserFolder u;
  ProfileStore store(&u.folder);
  enum Op { kSelect, kRename, kDelete };
  struct Step {
    Op op;
    // The profile to select or delete, or the new name for the current one.
    std::u16string name;
    std::vector<std::u16string> names;
    std::u16string current;
  };
  // Selecting an unknown name appends it; selecting a known one only changes which is current and
  // keeps the order. Deleting a profile that is not current, or one that does not exist, leaves
  // the current one alone.
  const Step steps[] = {
      {kSelect, u"Ann", {kDefault, u"Ann"}, u"Ann"},  // loads on demand
      {kSelect, u"Bob", {kDefault, u"Ann", u"Bob"}, u"Bob"},
      {kSelect, u"Ann", {kDefault, u"Ann", u"Bob"}, u"Ann"},
      {kSelect, u"Bob", {kDefault, u"Ann", u"Bob"}, u"Bob"},
      {kDelete, kDefault, {u"Ann", u"Bob"}, u"Bob"},
      {kDelete, u"nobody", {u"Ann", u"Bob"}, u"Bob"},
      {kRename, u"Carl", {u"Ann", u"Carl"}, u"Carl"},
      {kDelete, u"Carl", {u"Ann"}, u"Ann"},     // the first remaining becomes current
      {kDelete, u"Ann", {kDefault}, kDefault},  // none left: the default again
      {kSelect, u"Zo\u00eb \U0001F600", {kDefault, u"Zo\u00eb \U0001F600"}, u"Zo\u00eb \U0001F600"},
  };
  for (const Step& s : steps) {
    if (s.op == kSelect) store.Select(s.name);
    if (s.op == kRename) store.RenameCurrentProfile(s.name);
    if (s.op == kDelete) store.DeleteProfile(s.name);
    EXPECT_EQ(store.GetProfileNames(), s.names);
    EXPECT_EQ(store.GetCurrentProfileName(), s.current);
    // The current name is held twice in the document's terms, as the root's attribute and as the
    // name of the current element. They must agree after each step, because the attribute is what
    // a saved file says about the current profile.
    EXPECT_STREQ(store.GetRoot()->Attribute("currentProfile"), store.GetCurrentProfile()->Attribute("name"));
  }
  ASSERT_EQ(store.Save(), 0);
  // A second store on the same folder can know only what reached the disk.
  ProfileStore again(&u.folder);
  again.Load();
  EXPECT_EQ(again.GetProfileNames(), steps[std::size(steps) - 1].names);
  EXPECT_EQ(again.GetCurrentProfileName(), u"Zo\u00eb \U0001F600");
}

TEST(Profiles, WellFormedFilesTable) {
  struct Case {
    std::string xml;
    std::vector<std::u16string> names;
    std::u16string current;
    bool corrupt;
  };
  // A current name without a profile creates one (C joins A), a file with no current name settles
  // on A and not on the nameless first profile, and an empty root gives the default. A wrong root
  // element counts as damage even though the XML parses, as do a cut-off file and an empty one.
  const Case cases[] = {
      {"<Profiles currentProfile=\"B\"><Profile name=\"A\"><x/></Profile><Profile name=\"B\"/></Profiles>",
       {u"A", u"B"},
       u"B",
       false},
      {"<Profiles currentProfile=\"C\"><Profile name=\"A\"/></Profiles>", {u"A", u"C"}, u"C", false},
      {"<Profiles><Profile/><Profile name=\"A\"/></Profiles>", {u"", u"A"}, u"A", false},
      {"<Profiles/>", {kDefault}, kDefault, false},
      {"<Other currentProfile=\"A\"/>", {kDefault}, kDefault, true},
      {"<Profiles currentProfile=\"A\"><Profile name=\"A\">", {kDefault}, kDefault, true},
      {"", {kDefault}, kDefault, true},
  };
  for (const Case& c : cases) {
    // A new folder for each case also clears gProfilesCorrupt, so a flag set by one case cannot
    // carry over into the next.
    UserFolder u;
    u.Write("profiles.xml", c.xml);
    ProfileStore store(&u.folder);
    store.Load();
    EXPECT_EQ(store.GetProfileNames(), c.names) << c.xml;
    EXPECT_EQ(store.GetCurrentProfileName(), c.current) << c.xml;
    EXPECT_EQ(file::gProfilesCorrupt, c.corrupt) << c.xml;
    // A copy is kept exactly when the flag is set; a good file must not leave one.
    EXPECT_EQ(u.Exists("profiles.xml.bad"), c.corrupt) << c.xml;
  }
}

TEST(Profiles, DamagedFileIsKeptAsideAndNothingIsLost) {
  UserFolder u;
  // Ends inside an open element, so it cannot parse. The gems attribute is the kind of data that
  // would be lost if the store simply saved its default over the file.
  const std::string damaged = "<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\" gems=\"12\">";
  u.Write("profiles.xml", damaged);
  ProfileStore store(&u.folder);
  store.Load();
  EXPECT_TRUE(file::gProfilesCorrupt);
  EXPECT_EQ(store.GetProfileNames(), std::vector<std::u16string>{kDefault});
  EXPECT_EQ(u.Read("profiles.xml.bad"), damaged);
  ASSERT_EQ(store.Save(), 0);
  // Checked again after the save, which has to write a new profiles.xml and leave the kept copy
  // alone.
  EXPECT_EQ(u.Read("profiles.xml.bad"), damaged);
  EXPECT_NE(u.Read("profiles.xml").find(std::string("Player01234567890123456789")), std::string::npos);
}

TEST(Profiles, FilesBeyondTheBoundAreKeptAsideUnread) {
  // Sparse: a 5 GiB file used to be read as its low 32 bits (1 GiB), 2 GiB took seconds.
  for (uint64_t size : {(8ull << 20) + 1, 2ull << 30, 5ull << 30}) {
    UserFolder u;
    u.Write("profiles.xml", "<Profiles currentProfile=\"Ann\">");
    // Extends the short text with zero bytes to the size under test. The smallest is 8388609, one
    // byte over 8 MiB.
    std::filesystem::resize_file(u.dir.path() / "user" / "profiles.xml", size);
    ProfileStore store(&u.folder);
    store.Load();
    EXPECT_TRUE(file::gProfilesCorrupt) << size;
    EXPECT_EQ(store.GetProfileNames(), std::vector<std::u16string>{kDefault}) << size;
    // The full size shows that the file was moved as it was, not shortened or rewritten.
    EXPECT_EQ(std::filesystem::file_size(u.dir.path() / "user" / "profiles.xml.bad"), size);
  }
  UserFolder u;  // a large but real file of many players still loads
  std::string xml = "<Profiles currentProfile=\"P0\">";
  // At about 51 bytes each the profiles come to roughly 1 MB, well below the sizes refused above.
  // P0 to P19999 are distinct, so all 20000 must be present afterwards.
  for (int i = 0; i < 20000; ++i) xml += "<Profile name=\"P" + std::to_string(i) + "\"><gems amount=\"5\"/></Profile>";
  u.Write("profiles.xml", xml + "</Profiles>");
  ProfileStore store(&u.folder);
  store.Load();
  EXPECT_FALSE(file::gProfilesCorrupt);
  EXPECT_EQ(store.GetProfileNames().size(), 20000u);
}

TEST(Profiles, DamagedFileThatCannotBeMovedIsNeverOverwritten) {
  UserFolder u;
  const std::string damaged = "<Profiles";
  u.Write("profiles.xml", damaged);
  // Folders in the way of every kept copy.
  for (const char* kept : {".bad", ".bad.1", ".bad.2", ".bad.3", ".bad.4"})
    u.Write(std::string("profiles.xml") + kept + "/occupied", "");
  // A file cannot be renamed over a folder, and all five names for kept copies are taken by
  // folders, so Load finds nowhere to put the damaged file.
  ProfileStore store(&u.folder);
  store.Load();
  EXPECT_TRUE(file::gProfilesCorrupt);
  // Refusing is what keeps the player's data here: profiles.xml is still the only copy, and a save
  // would replace it.
  EXPECT_NE(store.Save(), 0);
  EXPECT_EQ(u.Read("profiles.xml"), damaged);
}

// A save of the very bytes the store wrote last, over the file it wrote, writes nothing; any
// change of the file or of the document since makes it write again, and a file made
// read-only meanwhile is still refused.
TEST(Profiles, SavingWhatTheFileHoldsWritesNothing) {
  // The row with the same bytes written by another hand expects a write: equal content is not
  // enough to skip the save, the file must also still be the one the store wrote.
  const struct {
    const char* what;
    // Runs between the first save and the second.
    std::function<void(UserFolder&, ProfileStore&)> meanwhile;
    int result;
    uint64_t writes;
  } cases[] = {
      {"nothing changed", [](UserFolder&, ProfileStore&) {}, 0, 0},
      {"the document changed", [](UserFolder&, ProfileStore& s) { s.Select(u"Bob"); }, 0, 1},
      {"the file removed",
       [](UserFolder& u, ProfileStore&) { std::filesystem::remove(u.dir.path() / "user/profiles.xml"); }, 0, 1},
      {"the same bytes written over it by another",
       [](UserFolder& u, ProfileStore&) { u.Write("profiles.xml", u.Read("profiles.xml")); }, 0, 1},
      {"the file made read-only",
       [](UserFolder& u, ProfileStore&) {
         std::filesystem::permissions(u.dir.path() / "user/profiles.xml", std::filesystem::perms::owner_read);
       },
       tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UserFolder u;
    ProfileStore store(&u.folder);
    store.Select(u"Ann");
    ASSERT_EQ(store.Save(), 0);
    const std::string written = u.Read("profiles.xml");
    c.meanwhile(u, store);
    // Taken after the change in between, so the difference counts the second save alone.
    const uint64_t before = store.FilesWritten();
    EXPECT_EQ(store.Save(), c.result);
    EXPECT_EQ(store.FilesWritten() - before, c.writes);
    EXPECT_NE(u.Read("profiles.xml").find("name=\"Ann\""), std::string::npos);
    // Covers both the skipped save and the refused one: neither may change a byte.
    if (c.writes == 0) {
      EXPECT_EQ(u.Read("profiles.xml"), written);
    }
  }
}

// Saves asked for while held are one save when the last hold ends; none asked for, none made.
TEST(Profiles, HeldSavesAreOneSave) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.Load();
  {
    // The hold lasts as long as this object, so the braces decide when the file is written. Save
    // returns 0 while held because the write is only put off, not refused.
    const ProfileStore::HeldSaves outer(store);
    store.Select(u"Ann");
    EXPECT_EQ(store.Save(), 0);
    {
      const ProfileStore::HeldSaves inner(store);
      store.Select(u"Bob");
      EXPECT_EQ(store.Save(), 0);
    }
    // The inner hold has ended, but the outer one still stands, so the end of a nested hold must
    // not write.
    EXPECT_FALSE(u.Exists("profiles.xml"));
    store.Select(u"Cy");
    EXPECT_EQ(store.Save(), 0);
    EXPECT_EQ(store.FilesWritten(), 0u);
  }
  // Three requests became one write when the outer hold ended. It has the state of that moment, so
  // Cy is current and not Ann or Bob.
  EXPECT_EQ(store.FilesWritten(), 1u);
  EXPECT_NE(u.Read("profiles.xml").find("currentProfile=\"Cy\""), std::string::npos);
  { const ProfileStore::HeldSaves idle(store); }
  // The hold just ended had no save asked for, so the count stays where it was.
  EXPECT_EQ(store.FilesWritten(), 1u);
}

TEST(Profiles, InterruptedSaveLeavesThePreviousFileWhole) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.Select(u"Ann");
  ASSERT_EQ(store.Save(), 0);
  const std::string before = u.Read("profiles.xml");
  // Makes the document differ from the file, so each save below has something to write and cannot
  // be skipped as unchanged.
  store.Select(u"Bob");
  using Step = ProfileStore::SaveStep;
  for (Step step : {Step::kOpen, Step::kWrite, Step::kSync, Step::kRename}) {
    // The fault is used up by one save, so it is armed again for each step.
    store.FailNextSaveAt(step);
    EXPECT_EQ(store.Save(), tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED) << static_cast<int>(step);
    EXPECT_EQ(u.Read("profiles.xml"), before) << static_cast<int>(step);
    // A temporary file made before the failing step must be gone again.
    EXPECT_EQ(u.Names(), std::vector<std::string>{"profiles.xml"}) << static_cast<int>(step);
  }
  // The failed saves must not have marked the change as written: this one still has to bring Bob
  // to the disk.
  ASSERT_EQ(store.Save(), 0);
  const std::string after = u.Read("profiles.xml");
  EXPECT_NE(after.find("name=\"Bob\""), std::string::npos);
  EXPECT_EQ(u.Names(), std::vector<std::string>{"profiles.xml"});

  // A process killed between writing and renaming leaves a temporary file: the next run
  // reads the old whole file and its first save clears the leftover away.
  u.Write("profiles.xml.tmpAb3dE9", "<Profiles currentProfile=\"half");
  // Nothing is changed in this store after loading, so its save must give the same bytes as before
  // and only the leftover disappears.
  ProfileStore next(&u.folder);
  next.Load();
  EXPECT_EQ(next.GetProfileNames(), (std::vector<std::u16string>{kDefault, u"Ann", u"Bob"}));
  EXPECT_FALSE(file::gProfilesCorrupt);
  ASSERT_EQ(next.Save(), 0);
  EXPECT_EQ(u.Read("profiles.xml"), after);
  EXPECT_EQ(u.Names(), std::vector<std::string>{"profiles.xml"});
}

TEST(Profiles, SaveNeverWritesThroughPlantedLinks) {
  // A link at the old temporary name, dangling or not, and "profiles.xml" itself a link:
  // nothing outside the per-user folder is written; the saved file replaces the link.
  struct Case {
    const char* name;
    bool dangling;
  };
  const Case cases[] = {
      {"profiles.xml.tmp", false}, {"profiles.xml.tmp", true}, {"profiles.xml", false}, {"profiles.xml", true}};
  for (const Case& c : cases) {
    UserFolder u;
    const std::filesystem::path outside = u.dir.path() / "outside.txt";
    // Without this file the link dangles, and writing through it would create outside.txt; with
    // it, writing through would change its text. The checks after the save tell both apart.
    if (!c.dangling) u.dir.Write("outside.txt", "<Profiles currentProfile=\"Eve\"/>");
    std::filesystem::create_symlink(outside, u.dir.path() / "user" / c.name);
    ProfileStore store(&u.folder);
    store.Load();
    store.Select(u"Ann");
    ASSERT_EQ(store.Save(), 0) << c.name;
    EXPECT_EQ(u.dir.Exists("outside.txt"), !c.dangling) << c.name << ": a dangling link made its target";
    if (!c.dangling) {
      EXPECT_EQ(u.dir.Read("outside.txt"), "<Profiles currentProfile=\"Eve\"/>") << c.name;
    }
    // symlink_status looks at the entry itself. Asking by path alone would follow a link and
    // report its target as a regular file.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(u.dir.path() / "user" / "profiles.xml")))
        << c.name;
    EXPECT_NE(u.Read("profiles.xml").find("name=\"Ann\""), std::string::npos) << c.name;
  }
}

TEST(Profiles, ReadOnlyFileIsNotReplacedAndThePlayerIsToldOnce) {
  UserFolder u;
  const std::filesystem::path path = u.dir.path() / "user" / "profiles.xml";
  const std::string before = "<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\"/></Profiles>";
  u.Write("profiles.xml", before);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // UserFolder does not reset this flag, so one left over from an earlier test would make the
  // check below pass by itself.
  file::gProfilesNotSaved = false;
  ProfileStore store(&u.folder);
  store.Load();
  EXPECT_EQ(store.GetCurrentProfileName(), u"Ann");
  store.Select(u"Bob");
  // On POSIX a rename over a file needs write permission on the folder, not on the file. The
  // refusal therefore depends on the store looking at the file's own permissions.
  EXPECT_EQ(store.Save(), tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED);
  EXPECT_TRUE(file::gProfilesNotSaved);
  file::gProfilesNotSaved = false;  // the game told the player
  EXPECT_NE(store.Save(), 0);
  EXPECT_FALSE(file::gProfilesNotSaved) << "told once a run";
  EXPECT_EQ(u.Read("profiles.xml"), before);
  // The mode must be as it was set: the save may not open up or restrict the file while trying.
  EXPECT_EQ(
      std::filesystem::status(path).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  EXPECT_EQ(u.Names(), std::vector<std::string>{"profiles.xml"});
}

TEST(Profiles, EveryDamagedStartKeepsItsOwnCopy) {
  UserFolder u;
  // Each round is a new start with a newly damaged file; the good file saved at its end is
  // overwritten by the next round. Rounds 1 to 4 fill .bad to .bad.3, and rounds 5, 6 and 7 each
  // go to .bad.4, so 7 is what remains there.
  for (int start = 1; start <= 7; ++start) {
    u.Write("profiles.xml", "<Profiles damaged=\"" + std::to_string(start) + "\"");
    ProfileStore store(&u.folder);
    store.Load();
    EXPECT_TRUE(file::gProfilesCorrupt);
    ASSERT_EQ(store.Save(), 0);
  }
  // The four oldest copies survive; the last place holds the newest.
  EXPECT_EQ(u.Read("profiles.xml.bad"), "<Profiles damaged=\"1\"");
  EXPECT_EQ(u.Read("profiles.xml.bad.1"), "<Profiles damaged=\"2\"");
  EXPECT_EQ(u.Read("profiles.xml.bad.2"), "<Profiles damaged=\"3\"");
  EXPECT_EQ(u.Read("profiles.xml.bad.3"), "<Profiles damaged=\"4\"");
  EXPECT_EQ(u.Read("profiles.xml.bad.4"), "<Profiles damaged=\"7\"");
  // The five kept copies and profiles.xml itself.
  EXPECT_EQ(u.Names().size(), 6u);
}

TEST(Profiles, FileClosedToThePlayerIsNeitherMovedNorReplaced) {
  // Permissions bind only an unprivileged user: a privileged run tries it as "nobody".
  UserFolder u;
  const std::string before = "<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\"/></Profiles>";
  u.Write("profiles.xml", before);
  const std::filesystem::path user = u.dir.path() / "user";
  std::filesystem::permissions(user / "profiles.xml", std::filesystem::perms::none);
  // The callback folds its findings into one bool, and status 0 stands for true. A file that
  // cannot be read is not known to be damaged, so the corrupt flag stays clear, and the save is
  // refused because it would replace content the store never saw.
  const int status = testutil::RunUnprivileged({u.dir.path(), user}, [&] {
    file::gProfilesNotSaved = false;
    ProfileStore store(&u.folder);
    store.Load();
    store.Select(u"Bob");
    const bool saved = store.Save() == 0;
    return !file::gProfilesCorrupt && file::gProfilesNotSaved && !saved;
  });
  ASSERT_NE(status, testutil::kCannotDropPrivileges) << "no unprivileged user to try it as";
  EXPECT_EQ(status, 0) << "loaded as damaged, or saved over";
  // Gives the owner read access back so that the comparison can open the file.
  std::filesystem::permissions(user / "profiles.xml", std::filesystem::perms::owner_read);
  EXPECT_EQ(u.Read("profiles.xml"), before);
  EXPECT_EQ(u.Names(), std::vector<std::string>{"profiles.xml"});
}

TEST(Profiles, FailedSaveChangesNothingOnDisk) {
  // A per-user folder that may not be written: the first failure tells the player, play
  // goes on, and the old file stays as it was.
  UserFolder u;
  ProfileStore store(&u.folder);
  store.Select(u"Ann");
  ASSERT_EQ(store.Save(), 0);
  const std::string before = u.Read("profiles.xml");
  const std::filesystem::path user = u.dir.path() / "user";
  // Without write permission on the folder nothing in it can be created, renamed or removed, so a
  // save cannot make its temporary file. The mode of profiles.xml is left alone, which makes the
  // folder the only obstacle.
  std::filesystem::permissions(user, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                         std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  const int status = testutil::RunUnprivileged({u.dir.path()}, [&] {
    file::gProfilesNotSaved = false;
    store.Select(u"Bob");
    const bool failed = store.Save() == tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
    const bool told = file::gProfilesNotSaved;
    // Cleared as if the player had been told; the second failure must then leave it clear.
    file::gProfilesNotSaved = false;
    store.Select(u"Carl");
    const bool toldOnce = store.Save() != 0 && !file::gProfilesNotSaved;
    // The failed saves must not undo the selection: Carl stays current in memory.
    return failed && told && toldOnce && store.GetCurrentProfileName() == u"Carl";
  });
  // Restored before the first ASSERT, so the temporary folder can be cleared away even if the test
  // stops there.
  std::filesystem::permissions(user, std::filesystem::perms::owner_all);
  ASSERT_NE(status, testutil::kCannotDropPrivileges) << "no unprivileged user to try it as";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(u.Read("profiles.xml"), before);
  EXPECT_EQ(u.Names(), std::vector<std::string>{"profiles.xml"});

  // This store has neither loaded nor selected anything, so it has no document to write. It must
  // report that with its own error and not write an empty file over the good one.
  ProfileStore empty(&u.folder);
  EXPECT_EQ(empty.Save(), tinyxml2::XML_ERROR_EMPTY_DOCUMENT);
}

TEST(Profiles, SecondInstanceNeverSavesAtExit) {
  UserFolder u;
  ProfileStore store(&u.folder);
  store.SaveAtExit();  // nothing loaded: nothing written
  EXPECT_FALSE(u.Exists("profiles.xml"));
  store.Load();
  // The store is loaded by now, so only this flag can hold the save back. It is process-wide and
  // is cleared right after the call; the last SaveAtExit then writes, which shows that nothing
  // else was in the way.
  app::SetSecondInstance(true);
  store.SaveAtExit();
  app::SetSecondInstance(false);
  EXPECT_FALSE(u.Exists("profiles.xml"));
  store.SaveAtExit();
  EXPECT_TRUE(u.Exists("profiles.xml"));
}

// A display that went while nothing touched it (the run was saving, say) is found by the
// next save before it writes: the run ends through the loss, and only the teardown's own save
// reaches the disk. What the player had before the loss is the file until then.
namespace {

// Globals, because an exit handler takes no arguments. The objects are made on the heap in the
// child process and not deleted there, so they are still usable when the handler runs.
ProfileStore* gLostStore = nullptr;
UserFolder* gLostFolder = nullptr;

// Runs as an exit handler in the child process and prints which profile the file names as current
// before and after the teardown's save. Bob in the first half would mean that an earlier save had
// reached the disk.
void SaveAtTheLossTeardown() {
  const std::string before = gLostFolder->Read("profiles.xml");
  // This save has to go through although the display is still gone. If it ended the run again, the
  // line below would not be printed and the match would fail.
  gLostStore->SaveAtExit();
  const std::string after = gLostFolder->Read("profiles.xml");
  std::fprintf(stderr, "before the teardown: %s; after it: %s\n",
               before.find("currentProfile=\"Bob\"") != std::string::npos ? "Bob" : "Ann",
               after.find("currentProfile=\"Bob\"") != std::string::npos ? "Bob" : "Ann");
}

}  // namespace

// Ann is saved while the display is up, Bob is selected and the connection is dropped. The next
// save must then exit with code 1, which runs the handler above. A save that went on instead would
// lead to an extra line and exit code 0, failing on both counts.
TEST(Profiles, SaveAfterTheDisplayWentEndsTheRunWhoseTeardownSavesOnce) {
  // The block runs in a child process, so its handlers, globals and exit do not touch this one.
  // The pattern is matched against what the child wrote to stderr, and its anchor at the start
  // admits nothing before the loss message.
  EXPECT_EXIT(
      {
        win32::WindowTestDouble fake;
        win32::SetWindowSystemLostHandler(
            [](const std::string& display) { std::fprintf(stderr, "lost %s; ", display.c_str()); });
        gLostFolder = new UserFolder();
        gLostStore = new ProfileStore(&gLostFolder->folder);
        gLostStore->Select(u"Ann");
        if (gLostStore->Save() != 0) std::abort();
        win32::MSG msg;
        win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE);  // the window system is up
        std::atexit(&SaveAtTheLossTeardown);
        gLostStore->Select(u"Bob");
        fake.LoseConnection(":7");
        gLostStore->Save();
        gLostStore->Save();
        std::fputs("the saves went on\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "^lost :7; before the teardown: Ann; after it: Bob\n");
}

TEST(Profiles, NonAsciiUserFolder) {
  TempDir dir;
  file::UserDataFileContainerWin32 folder;
  // Neither of the two folder levels exists at the start, so a successful save depends on both
  // being made.
  folder.SetRootPath(testutil::U16(dir.path()) + u"/T\u00e4llmoor/\u6e2f");
  ProfileStore store(&folder);
  store.Select(u"Ann");
  ASSERT_EQ(store.Save(), 0);
  // The names on disk are UTF-8: U+00E4 becomes C3 A4 and U+6E2F becomes E6 B8 AF. Spelling out
  // the bytes keeps the check independent of the conversion the store uses.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "T\xC3\xA4llmoor" / "\xE6\xB8\xAF" / "profiles.xml"));
  ProfileStore again(&folder);
  again.Load();
  EXPECT_EQ(again.GetCurrentProfileName(), u"Ann");
}
