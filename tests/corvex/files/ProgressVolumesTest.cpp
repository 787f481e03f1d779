/*
 * Checks that volumes written through one ProfileVolumes survive the save to profiles.xml and a
 * fresh load by a second ProfileStore on the same folder. Reading a value whose element is absent
 * creates that element in memory with 1.0, while a set writes the file at once. The last part
 * edits the loaded XML directly, so that missing and malformed values reach the getter without
 * passing through a setter.
 */
#include <gtest/gtest.h>

#include <string>

#include "corvex/files/Profiles.h"
#include "corvex/files/ProgressVolumes.h"
#include "corvex/files/UserDataFileContainer.h"
#include "support/TempDir.h"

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

  EXPECT_EQ(volumes.setSoundVolume(0.25f), CX_OK);
  EXPECT_EQ(volumes.getSoundVolume(), 0.25f);
  // Floats are written fixed with six decimals, the new default as much as a set value.
  EXPECT_NE(dir.Read("profiles.xml").find("<sound v=\"0.250000\"/>"), std::string::npos);
  EXPECT_NE(dir.Read("profiles.xml").find("<music v=\"1.000000\"/>"), std::string::npos);
  EXPECT_EQ(volumes.setMusicVolume(0.0f), CX_OK);
  EXPECT_NE(dir.Read("profiles.xml").find("<music v=\"0.000000\"/>"), std::string::npos);
  EXPECT_EQ(volumes.setMusicVolume(1.0f), CX_OK);

  file::ProfileStore again(&folder);
  again.Load();
  file::ProfileVolumes back(&again, again.GetCurrentProfile());
  EXPECT_EQ(back.getSoundVolume(), 0.25f);
  EXPECT_EQ(back.getMusicVolume(), 1.0f);

  // The element stays and just its attribute goes, which reads as 0.0. The 1.0 seen at the start
  // came from a missing element, so the two cases differ.
  again.GetCurrentProfile()->FirstChildElement("sound")->DeleteAttribute("v");
  EXPECT_EQ(back.getSoundVolume(), 0.0f);

  // Hand-edited values: a NaN reads as silence, everything else is clamped to 0..1.
  const struct {
    const char* text;
    float expected;
  } edited[] = {{"nan", 0.0f},  {"-nan", 0.0f}, {"inf", 1.0f}, {"-inf", 0.0f}, {"1e30", 1.0f},
                {"-0.5", 0.0f}, {"1.5", 1.0f},  {"0.5", 0.5f}, {"x", 0.0f}};
  for (const auto& c : edited) {
    again.GetCurrentProfile()->FirstChildElement("sound")->SetAttribute("v", c.text);
    EXPECT_EQ(back.getSoundVolume(), c.expected) << c.text;
  }

  file::SetProgressVolumes(&back);
  EXPECT_EQ(file::GetProgressVolumes(), &back);
  // back is a local, so the global pointer has to be cleared before the test returns or it would
  // dangle.
  file::SetProgressVolumes(nullptr);
}
