/*
 * Checks that a profile's volumes start at full, are written to disk by the setter and come back
 * in a second store.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "files/Profiles.h"
#include "files/ProgressVolumes.h"
#include "files/UserDataFileContainer.h"

TEST(ProgressVolumes, DefaultsCreateTheElementAndSetsSave) {
  testutil::TempDir dir;
  file::UserDataFileContainerWin32 folder;
  folder.SetRootPath(testutil::U16(dir.path()));
  file::ProfileStore store(&folder);
  store.Select(u"Ann");
  file::ProfileVolumes volumes(&store, store.GetCurrentProfile());
  EXPECT_EQ(volumes.getMusicVolume(), 1.0f);
  ASSERT_NE(store.GetCurrentProfile()->FirstChildElement("music"), nullptr);
  EXPECT_FALSE(dir.Exists("profiles.xml"));  // reading never saves

  // The setter saves by itself, with no Save call here; 0.25 is exact in binary, so equality
  // holds.
  EXPECT_EQ(volumes.setSoundVolume(0.25f), CX_OK);
  EXPECT_EQ(volumes.getSoundVolume(), 0.25f);
  EXPECT_NE(dir.Read("profiles.xml").find("<sound v=\"0.25\"/>"), std::string::npos);

  file::ProfileStore again(&folder);
  again.Load();
  file::ProfileVolumes back(&again, again.GetCurrentProfile());
  EXPECT_EQ(back.getSoundVolume(), 0.25f);
  EXPECT_EQ(back.getMusicVolume(), 1.0f);

  // The default of 1 is for a missing element; one that lacks its value reads as 0.
  again.GetCurrentProfile()->FirstChildElement("sound")->DeleteAttribute("v");
  EXPECT_EQ(back.getSoundVolume(), 0.0f);

  file::SetProgressVolumes(&back);
  EXPECT_EQ(file::GetProgressVolumes(), &back);
  // The global keeps a plain pointer, and back is about to go out of scope.
  file::SetProgressVolumes(nullptr);
}
