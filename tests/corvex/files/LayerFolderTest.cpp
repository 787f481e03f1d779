/*
 * Checks how a folder with a layers.xml is opened as an image container: its list of layers, the
 * groups formed by slashes in their names, and the lookup of their pictures. Each test writes
 * files below a temporary data root, opens the folder by a relative path through the shared
 * FileManager and queries the result. Lists are compared in exact order, because layers and groups
 * must come back in the order of the XML. The last test repeats the opening from a mounted pack
 * and expects the same names as from loose files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/LayerFolder.h"
#include "corvex/files/PackBuilder.h"
#include "support/DataRoot.h"

using imagetest::DataRoot;

namespace {

using Names = std::vector<std::u16string>;

// The caller owns the container that the manager returns, so it is wrapped at once.
std::unique_ptr<file::ImageContainer> Open(const std::u16string& path) {
  return std::unique_ptr<file::ImageContainer>(file::FileManager::Instance()->OpenImageContainer(path));
}

// One layer outside any group, two in "buttons", of which one lies in an atlas, and one whose
// capital letter tells exact lookups from lowered ones.
const char kMenu[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Layers>
  <Layer name="bg" x="0" y="0" width="1024" height="768" opacity="255" ind="0"/>
  <Layer name="buttons/play" x="10" y="20" width="100" height="40" opacity="200" ind="1"/>
  <Layer name="buttons/quit" x="10" y="70" width="100" height="40" opacity="255" ind="2"
         atlas="atlas0.png" tu1="0.5" tv1="0.25" tu2="0.75" tv2="0.5"/>
  <Layer name="Play" x="1" y="2" width="3" height="4" opacity="255" ind="3"/>
</Layers>
)";

}  // namespace

TEST(LayerFolder, ImagesGroupsCaseAndAtlas) {
  DataRoot root;
  root.Write("ui/menu/layers.xml", kMenu);
  auto c = Open(u"ui/menu");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetRootPath(), u"ui/menu/");
  ASSERT_EQ(c->GetImageCount(), 4);

  Names list;
  // The last argument asks for names relative to the group: "play" here, "buttons/play" when it is
  // false.
  c->EnumerateImages(u"buttons", false, list, true);
  EXPECT_EQ(list, (Names{u"play", u"quit"}));
  list.clear();
  c->EnumerateImages(u"", true, list, false);
  EXPECT_EQ(list, (Names{u"bg", u"buttons/play", u"buttons/quit", u"Play"}));
  list.clear();
  c->EnumerateImages(u"buttons\\", false, list, false);  // normalised
  EXPECT_EQ(list, (Names{u"buttons/play", u"buttons/quit"}));
  list.clear();
  c->EnumerateImages(u"BUTTONS", true, list, false);  // names compare exactly
  EXPECT_TRUE(list.empty());
  c->EnumerateGroups(u"", list, false);
  EXPECT_EQ(list, (Names{u"buttons"}));

  // Case: the exact lookup finds "Play"; HasImage lowers the name first.
  ASSERT_TRUE(c->FindImageInfo(u"Play"));
  // "Play" is lowered to "play", which no layer is called, while "BG" becomes "bg", which exists.
  EXPECT_FALSE(c->HasImage(u"Play"));
  EXPECT_TRUE(c->HasImage(u"BG"));
  EXPECT_FALSE(c->FindImageInfo(u"play"));

  const base::ImageInfo* play = c->FindImageInfo(u"buttons/play");
  ASSERT_TRUE(play);
  EXPECT_EQ(play->x, 10.0f);
  EXPECT_EQ(play->y, 20.0f);
  EXPECT_EQ(play->width, 100.0f);
  EXPECT_EQ(play->height, 40.0f);
  EXPECT_EQ(play->opacity, 200);
  EXPECT_EQ(play->index, 1);
  EXPECT_EQ(play->hasImage, 1);
  EXPECT_EQ(play->raw, 0);
  EXPECT_EQ(play->inAtlas, 0);

  const base::ImageInfo* quit = c->FindImageInfo(u"buttons/quit");
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->inAtlas, 1);
  // The atlas is named in the XML relative to the folder; the container's root path is put in
  // front.
  EXPECT_EQ(quit->atlasName, u"ui/menu/atlas0.png");
  // The corners become an origin and a size: du is 0.75 - 0.5 and dv is 0.5 - 0.25, both 0.25. The
  // v origin comes from the tv2 edge, so 0.5 is expected and not tv1's 0.25.
  EXPECT_FLOAT_EQ(quit->u, 0.5f);
  EXPECT_FLOAT_EQ(quit->v, 0.5f);
  EXPECT_FLOAT_EQ(quit->du, 0.25f);
  EXPECT_FLOAT_EQ(quit->dv, 0.25f);

  // Index and name lead to the same object, not to copies. Valid indices are 0 to 3 here, and one
  // outside on either side gives null.
  EXPECT_EQ(c->GetImageInfo(2), quit);
  EXPECT_EQ(c->GetImageInfo(4), nullptr);
  EXPECT_EQ(c->GetImageInfo(-1), nullptr);
}

TEST(LayerFolder, NestedGroups) {
  DataRoot root;
  // Group "a" holds one image of its own, a/d, and two subgroups, b and f. The images of b are
  // split by a/d, so the order of the results shows whether the XML order was kept.
  root.Write("l/layers.xml",
             "<Layers><Layer name=\"a/b/c\"/><Layer name=\"a/d\"/><Layer name=\"a/b/e\"/><Layer name=\"a/f/g\"/>"
             "<Layer name=\"top\"/></Layers>");
  auto c = Open(u"l");
  ASSERT_TRUE(c);
  struct Case {
    const char16_t* group;
    bool recursive;
    bool relative;
    Names expected;
  } cases[] = {
      {u"a", false, true, {u"d"}},
      {u"a", true, true, {u"b/c", u"d", u"b/e", u"f/g"}},
      {u"a/b", false, false, {u"a/b/c", u"a/b/e"}},
      {u"", false, true, {u"top"}},
      {u"x", true, true, {}},
  };
  for (const Case& k : cases) {
    Names list;
    c->EnumerateImages(k.group, k.recursive, list, k.relative);
    // Copying unit by unit into a narrow string is enough because these group names are plain
    // ASCII.
    EXPECT_EQ(list, k.expected) << std::string(k.group, k.group + std::char_traits<char16_t>::length(k.group));
  }
  Names groups;
  c->EnumerateGroups(u"a", groups, false);
  // Subgroups come back as bare names: "b", not "a/b".
  EXPECT_EQ(groups, (Names{u"b", u"f"}));  // each once
  groups.clear();
  c->EnumerateGroups(u"a/b", groups, false);
  EXPECT_TRUE(groups.empty());
  // A group is a path with at least one subgroup below it.
  EXPECT_TRUE(c->IsGroup(u""));
  EXPECT_TRUE(c->IsGroup(u"a"));
  EXPECT_FALSE(c->IsGroup(u"A"));
  // It holds images c and e but no deeper group, so it does not count as one, although
  // EnumerateImages accepts it.
  EXPECT_FALSE(c->IsGroup(u"a/b"));
  EXPECT_FALSE(c->IsGroup(u"zzz"));
}

TEST(LayerFolder, GroupsInLayoutOrderWithTheirCase) {
  DataRoot root;
  // Goblin's layers are interrupted by bat and Ant, so a group must be gathered from separate
  // places in the list. Sorting by name would put Ant first.
  root.Write("units/layers.xml",
             "<Layers><Layer name=\"Goblin/walk/w0\"/><Layer name=\"Goblin/walk/w1\"/><Layer name=\"bat/walk/w0\"/>"
             "<Layer name=\"Goblin/Death/d0\"/><Layer name=\"Ant/idle/i0\"/><Layer name=\"Goblin/walk/w2\"/></Layers>");
  auto c = Open(u"units");
  ASSERT_TRUE(c);
  struct Case {
    const char16_t* group;
    Names groups;
  } cases[] = {
      {u"", {u"Goblin", u"bat", u"Ant"}},  // where each first stands, not by name
      {u"Goblin", {u"walk", u"Death"}},
      {u"goblin", {}},
  };
  for (const Case& k : cases) {
    Names list;
    c->EnumerateGroups(k.group, list, false);
    EXPECT_EQ(list, k.groups) << std::string(k.group, k.group + std::char_traits<char16_t>::length(k.group));
  }
  Names frames;
  c->EnumerateImages(u"Goblin/walk", false, frames, false);
  // The frames stand at positions 0, 1 and 5 of the list; animation order relies on their relative
  // order being kept.
  EXPECT_EQ(frames, (Names{u"Goblin/walk/w0", u"Goblin/walk/w1", u"Goblin/walk/w2"}));
  frames.clear();
  // The trailing slash is dropped before the comparison, so the group still matches.
  c->EnumerateImages(u"Goblin/Death/", false, frames, true);
  EXPECT_EQ(frames, (Names{u"d0"}));
  EXPECT_TRUE(c->IsGroup(u"Goblin"));
  EXPECT_FALSE(c->IsGroup(u"goblin"));
}

TEST(LayerFolder, DuplicatesKeepTheFirstEntry) {
  DataRoot root;
  root.Write(
      "d/layers.xml",
      "<Layers><Layer name=\"x\" x=\"1\" opacity=\"10\"/><Layer name=\"y\"/>"
      "<Layer name=\"x\" x=\"2\" opacity=\"20\" atlas=\"p.png\" tu1=\"0\" tv1=\"0\" tu2=\"1\" tv2=\"1\"/></Layers>");
  auto c = Open(u"d");
  ASSERT_TRUE(c);
  // Counts elements, not distinct names: x, y and x again make three. Positions 0 and 2 share one
  // entry, which is why the enumeration below lists x twice.
  EXPECT_EQ(c->GetImageCount(), 3);
  EXPECT_EQ(c->GetImageInfo(0), c->GetImageInfo(2));
  const base::ImageInfo* x = c->FindImageInfo(u"x");
  // The first element's position and opacity stay; the second's 2 and 20 are ignored.
  EXPECT_EQ(x->x, 1.0f);
  EXPECT_EQ(x->opacity, 10);
  EXPECT_EQ(x->inAtlas, 1);  // the later element's atlas goes to the kept entry
  EXPECT_EQ(x->atlasName, u"d/p.png");
  Names list;
  c->EnumerateImages(u"", true, list, false);
  EXPECT_EQ(list, (Names{u"x", u"y", u"x"}));
}

TEST(LayerFolder, UnreadableListsGiveNoLayers) {
  struct Case {
    const char* what;
    const char* xml;  // null: no layers.xml at all
    int count;
  } cases[] = {
      {"missing", nullptr, 0},
      {"not xml", "<Layers><Layer name=", 0},
      {"other root", "<Sheet><Layer name=\"a\"/></Sheet>", 0},
      {"empty", "", 0},
      {"stops at a nameless layer", "<Layers><Layer name=\"k\"/><Layer x=\"1\"/><Layer name=\"b\"/></Layers>", 1},
      {"entities", "<Layers><Layer name=\"a&amp;b\"/><Other name=\"c\"/></Layers>", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DataRoot root;
    // The folder exists in every case, so "missing" means a folder without a list. Opening still
    // gives a container, only an empty one.
    std::filesystem::create_directories(root.path() / "f");
    if (k.xml) root.Write("f/layers.xml", k.xml);
    auto c = Open(u"f");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetImageCount(), k.count);
    // Null in every case: the only plain "a" stands under another root element, and "a&amp;b" is
    // not cut at the entity.
    EXPECT_EQ(c->FindImageInfo(u"a"), nullptr);
    EXPECT_FALSE(c->IsGroup(u""));
  }
  DataRoot root;
  root.Write("f/layers.xml", "<Layers><Layer name=\"a&amp;b\"/></Layers>");
  // The entity is decoded in the stored name. The temporary container lives until the end of this
  // statement, long enough for the pointer to be tested.
  EXPECT_TRUE(Open(u"f")->FindImageInfo(u"a&b"));
}

TEST(LayerFolder, LayerPicturesAreFoundWithTheTextureExtensions) {
  DataRoot root;
  root.Write("ui/menu/layers.xml", kMenu);
  // The content need not be a real image, since the picture is only found and opened here, not
  // decoded. Its eight bytes are the stream size checked below.
  root.Write("ui/menu/buttons/play.png", "PNGBYTES");
  auto c = Open(u"ui/menu");
  ASSERT_TRUE(c);
  int index = -1;
  std::unique_ptr<file::ImageFileInfo> play(
      c->GetImageFileInfo(u"buttons/play", file::GetTextureExtensions(), file::kTextureExtensionCount, &index));
  ASSERT_TRUE(play);
  // Reports which entry of the extension list matched; .png is at index 4.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(play->GetFoundPath(), u"buttons/play.png");
  EXPECT_EQ(play->GetFileName(), u"play");
  EXPECT_EQ(play->GetContainer(), c.get());
  EXPECT_EQ(play->opacity, 200);
  std::unique_ptr<base::Stream> s(play->OpenStream());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetSize(), 8u);
  EXPECT_TRUE(c->ImageFileExists(u"buttons/play"));
  // Being listed in the XML is not enough: bg has no picture file.
  EXPECT_FALSE(c->ImageFileExists(u"bg"));

  // Missing picture: none. Atlas layer and calls without extensions: the name itself.
  EXPECT_FALSE(c->GetImageFileInfo(u"bg", file::GetTextureExtensions(), file::kTextureExtensionCount, &index));
  // Without extensions no file is looked for, but the name must still be a listed layer.
  EXPECT_FALSE(c->GetImageFileInfo(u"nope", nullptr, 0, nullptr));
  // Cleared because the lookup of play left 4 in it. The atlas layer is answered without matching
  // an extension, so it must read -1 afterwards.
  index = -1;
  std::unique_ptr<file::ImageFileInfo> quit(
      c->GetImageFileInfo(u"buttons/quit", file::GetTextureExtensions(), file::kTextureExtensionCount, &index));
  ASSERT_TRUE(quit);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(quit->GetFoundPath(), u"buttons/quit");
  std::unique_ptr<file::ImageFileInfo> bg(c->GetImageFileInfo(u"bg", nullptr, 0, nullptr));
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->GetFoundPath(), u"bg");
  // Slot 1 answers as slot 5.
  std::unique_ptr<file::FileInfo> viaFileInfo(c->GetFileInfo(u"bg"));
  EXPECT_TRUE(viaFileInfo);
}

TEST(LayerFolder, LooseAndPackedRootsGiveTheSameKeys) {
  DataRoot root;
  root.Write("loose/ui/menu/layers.xml", kMenu);
  root.Write("packsrc/menu/layers.xml", kMenu);
  root.Write("packsrc/menu/buttons/play.png", "PNGBYTES");
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"packsrc/", u"images-ui.dat"), CX_OK);
  // The pack was built from packsrc/, so its menu/layers.xml now appears as ui/menu/layers.xml. No
  // loose ui folder lies directly in the root, so this opening can only be served by the pack.
  file::FileManager::Instance()->Mount(u"ui/", u"images-ui.dat");
  auto packed = Open(u"ui/menu");
  // Unmounted before the loose folder is opened, or the pack could answer for that path too. The
  // packed container is still queried afterwards.
  file::FileManager::Instance()->Unmount(u"ui/");
  ASSERT_TRUE(packed);
  std::filesystem::current_path(root.path() / "loose");
  auto loose = Open(u"ui/menu");
  // Restored before the assertion, so a failure does not leave the process in the subfolder.
  std::filesystem::current_path(root.path());
  ASSERT_TRUE(loose);

  EXPECT_EQ(packed->GetRootPath(), u"ui/menu/");
  EXPECT_EQ(loose->GetRootPath(), packed->GetRootPath());
  ASSERT_EQ(packed->GetImageCount(), loose->GetImageCount());
  EXPECT_EQ(packed->FindImageInfo(u"buttons/quit")->atlasName, u"ui/menu/atlas0.png");
  EXPECT_EQ(loose->FindImageInfo(u"buttons/quit")->atlasName, u"ui/menu/atlas0.png");
}
