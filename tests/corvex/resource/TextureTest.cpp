/*
 * Follows a texture from its name to its picture: from loose files, layout folders, packs and PSD
 * layers, into pixels in memory, a shared atlas or a device texture. Each test writes its files
 * under a DataRoot, opens an image container where layers are involved, then loads through handles
 * from the resource manager. Mounts, the largest picture size and the device hooks are shared by
 * the whole process, so the tests that change them put them back. Handles are declared after the
 * container they read from, so they go first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/Archiver.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/PackBuilder.h"
#include "corvex/files/PsdFile.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/psd/Psd.h"
#include "corvex/resource/ImageData.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/resource/TextureResource.h"
#include "ddswriter/DdsWriter.h"
#include "imagewriter/ImageWriters.h"
#include "support/DataRoot.h"
#include "tools/psdwriter/PsdWriter.h"

using imagetest::DataRoot;
using resource::ResourceHandle;
using resource::ResourceManager;
using resource::ResourceTexture;

namespace {

// Get returns the registered texture when the name is known, so the source is set on an object
// other handles may share. The container is passed as a plain pointer and stays owned by the
// caller, who keeps it alive for the loads.
ResourceHandle Texture(const std::u16string& name, file::ImageContainer* source = nullptr,
                       const std::u16string& layer = u"") {
  ResourceHandle h = ResourceManager::Instance()->Get<ResourceTexture>(name);
  if (source) h.Get<ResourceTexture>()->SetSource(source, layer);
  return h;
}

// Every pixel has alpha 255, so a hit test on any of them succeeds.
std::string SmallDds(uint32_t w, uint32_t h) {
  ddswriter::Options o;
  o.width = w;
  o.height = h;
  return ddswriter::Write(o, ddswriter::Pixels(std::vector<uint32_t>(w * h, 0xFF102030)));
}

std::string SmallPng(uint32_t w, uint32_t h, uint32_t argb = 0xFF405060) {
  return imagetest::WritePng(w, h, std::vector<uint32_t>(w * h, argb));
}

// Takes ownership of the container, which the file manager returns as a plain pointer.
std::unique_ptr<file::ImageContainer> Open(const std::u16string& path) {
  return std::unique_ptr<file::ImageContainer>(file::FileManager::Instance()->OpenImageContainer(path));
}

}  // namespace

TEST(TextureResource, PictureFilesByNameAndExtensionOrder) {
  DataRoot root;
  // Both pictures answer to the same name and differ in size, so the width shows which was read: 2
  // for the DDS, 3 for the PNG.
  root.Write("brim/data/loading.dds", SmallDds(2, 2));
  root.Write("brim/data/loading.png", SmallPng(3, 3));
  root.Write("brim/data/other.png", SmallPng(5, 4));
  root.Write("x.png", SmallPng(1, 2));
  root.Write("pic.jpeg", imagetest::WriteJpeg(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF)));
  root.Write("PIC.PNG", SmallPng(2, 2));
  struct Case {
    const char16_t* name;
    bool loads;
    float width;
    float height;
  } cases[] = {
      {u"brim/data/loading", true, 2, 2},  // ".dds" comes before ".png"
      {u"brim/data/other", true, 5, 4},    // DevIL
      {u"x.png", true, 1, 2},              // found as given, decoded by the name's extension
      {u"pic.jpeg", false, 0, 0},          // "jpe" is no known decoder
      {u"PIC.PNG", false, 0, 0},           // nor is an upper-case extension
      {u"missing", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Narrows the name one character at a time, which is enough for the ASCII names used here.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    ResourceHandle h = Texture(c.name);
    ASSERT_TRUE(h);
    auto* t = h.Get<ResourceTexture>();
    EXPECT_EQ(t->Load() == CX_OK, c.loads);
    EXPECT_EQ(t->IsLoaded(), c.loads);
    if (!c.loads) {
      EXPECT_EQ(t->GetPixels(), nullptr);
      continue;
    }
    ASSERT_TRUE(t->GetPixels());
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    EXPECT_EQ(t->GetPixels()->GetWidth(), static_cast<uint32_t>(c.width));
    EXPECT_TRUE(t->GetPixels()->HitTest(0, 0));
    EXPECT_EQ(t->UnLoad(), CX_OK);
    EXPECT_EQ(t->GetPixels(), nullptr);
  }
  // Each handle goes at the end of its round, so textures that failed to load must leave the table
  // as well as those that loaded.
  EXPECT_TRUE(ResourceManager::Instance()->GetMap<ResourceTexture>().empty());
}

TEST(TextureResource, LayoutLayersAndAtlasPages) {
  DataRoot root;
  // Five kinds of layer: one with its own picture, two on the same atlas, one whose atlas file is
  // absent, and one with neither a picture nor an atlas.
  root.Write("ui/menu/layers.xml",
             "<Layers><Layer name=\"buttons/play\" x=\"5\" y=\"6\" width=\"3\" height=\"2\" opacity=\"255\" ind=\"0\"/>"
             "<Layer name=\"a\" atlas=\"atlas0.png\" tu1=\"0\" tv1=\"0.5\" tu2=\"0.5\" tv2=\"1\"/>"
             "<Layer name=\"b\" atlas=\"atlas0.png\" tu1=\"0.5\" tv1=\"0.5\" tu2=\"1\" tv2=\"1\"/>"
             "<Layer name=\"c\" atlas=\"missing.png\"/><Layer name=\"nopicture\"/></Layers>");
  // The alphas are 0 at (0,0), 49 at (2,1) and 255 elsewhere. The hit tests below expect 49 to
  // miss, while a raw PSD layer already hits from alpha 10.
  root.Write("ui/menu/buttons/play.png",
             imagetest::WritePng(3, 2, {0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x31FFFFFF}));
  root.Write("ui/menu/atlas0.png", SmallPng(8, 8));
  auto menu = Open(u"ui/menu");
  ASSERT_TRUE(menu);
  const std::u16string rootPath = menu->GetRootPath();
  {
    // The resource is registered under the container's root path plus the layer name, while the
    // container itself looks the layer up by its bare name.
    ResourceHandle play = Texture(rootPath + u"buttons/play", menu.get(), u"buttons/play");
    auto* t = play.Get<ResourceTexture>();
    ASSERT_EQ(t->Load(), CX_OK);
    ASSERT_TRUE(t->GetPixels());
    EXPECT_EQ(t->x, 5.0f);  // the layer's rectangle, not the picture's size
    EXPECT_EQ(t->width, 3.0f);
    EXPECT_FALSE(t->GetPixels()->HitTest(0, 0));
    EXPECT_TRUE(t->GetPixels()->HitTest(1, 0));
    EXPECT_FALSE(t->GetPixels()->HitTest(2, 1));

    ResourceHandle a = Texture(rootPath + u"a", menu.get(), u"a");
    ResourceHandle b = Texture(rootPath + u"b", menu.get(), u"b");
    ASSERT_EQ(a->Load(), CX_OK);
    ASSERT_EQ(b->Load(), CX_OK);
    auto* ta = a.Get<ResourceTexture>();
    auto* tb = b.Get<ResourceTexture>();
    EXPECT_EQ(ta->GetPixels(), nullptr);  // drawn from the atlas, nothing of its own
    ASSERT_TRUE(ta->GetAtlas());
    // The first load registers the atlas under its own path and the second finds it there. The use
    // count of 2 below is one reference from each layer.
    EXPECT_EQ(ta->GetAtlas().Get(), tb->GetAtlas().Get());
    auto* atlas = ta->GetAtlas().Get<ResourceTexture>();
    EXPECT_EQ(atlas->GetName(), u"ui/menu/atlas0.png");
    EXPECT_TRUE(atlas->IsLoaded());
    ASSERT_TRUE(atlas->GetPixels());
    EXPECT_EQ(atlas->GetPixels()->GetWidth(), 8u);
    EXPECT_EQ(ta->GetAtlas().UseCount(), 2);
    EXPECT_FLOAT_EQ(tb->u, 0.5f);
    // The layout gives this layer tv1 0.5 and tv2 1, yet v is 0. That fits 1 - tv2, with v
    // measured from the opposite edge.
    EXPECT_FLOAT_EQ(tb->v, 0.0f);

    ResourceHandle c = Texture(rootPath + u"c", menu.get(), u"c");
    // Three different failures follow: an atlas that cannot be loaded, a layer listed without any
    // picture file, and a name the layout does not list.
    EXPECT_EQ(c->Load(), CX_FAIL);
    ResourceHandle none = Texture(rootPath + u"nopicture", menu.get(), u"nopicture");
    EXPECT_EQ(none->Load(), CX_FAIL);
    ResourceHandle unknown = Texture(rootPath + u"zzz", menu.get(), u"zzz");
    EXPECT_EQ(unknown->Load(), CX_FAIL);
  }
  // Releasing the images releases the atlas they held.
  EXPECT_TRUE(ResourceManager::Instance()->GetMap<ResourceTexture>().empty());
}

TEST(TextureResource, AtlasThatNamesItselfFails) {
  DataRoot root;
  // The atlas name resolves to the very resource being loaded.
  root.Write("l/layers.xml", "<Layers><Layer name=\"self\" atlas=\"self\"/></Layers>");
  auto l = Open(u"l");
  ResourceHandle h = Texture(l->GetRootPath() + u"self", l.get(), u"self");
  EXPECT_EQ(h->Load(), CX_FAIL);
  EXPECT_FALSE(h->IsLoaded());
  EXPECT_FALSE(h.Get<ResourceTexture>()->GetAtlas());
  // A texture that kept a handle to itself would show 2 here, and releasing the outer handle would
  // never bring the count to zero.
  EXPECT_EQ(h.UseCount(), 1);
}

TEST(TextureResource, PackedLayoutLoadsLikeLooseOne) {
  DataRoot root;
  root.Write("packsrc/menu/layers.xml", "<Layers><Layer name=\"icon\" width=\"2\" height=\"2\"/></Layers>");
  root.Write("packsrc/menu/icon.png", SmallPng(2, 2, 0xFF00FF00));
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"packsrc/", u"images-tex.dat"), CX_OK);
  // The pack was built from packsrc/, so its entry menu/icon.png now answers to ui/menu/icon.png.
  // No loose ui folder exists, so the picture can only come from the pack.
  file::FileManager::Instance()->Mount(u"ui/", u"images-tex.dat");
  {
    auto menu = Open(u"ui/menu");
    ASSERT_TRUE(menu);
    ResourceHandle h = Texture(menu->GetRootPath() + u"icon", menu.get(), u"icon");
    EXPECT_EQ(h->GetName(), u"ui/menu/icon");
    ASSERT_EQ(h->Load(), CX_OK);
    EXPECT_EQ(h.Get<ResourceTexture>()->GetPixels()->GetPixel(1, 1), 0xFF00FF00u);
  }
  // The container and the texture are gone by this point, so nothing still refers to the pack when
  // its mount is removed.
  file::FileManager::Instance()->Unmount(u"ui/");
}

// Damaged pack entries that claim almost 4 GiB: the reads come back short and fail,
// without the claim being allocated first.
TEST(TextureResource, PackEntriesClaimingMoreThanThePackHolds) {
  DataRoot root;
  root.Write("packsrc/menu/layers.xml", "<Layers><Layer name=\"icon\" width=\"2\" height=\"2\"/></Layers>");
  root.Write("packsrc/menu/icon.png", SmallPng(2, 2));
  root.Write("packsrc/big.png", SmallPng(2, 2));
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"packsrc/", u"images-claim.dat"), CX_OK);
  std::string bytes;
  {
    // The inner block closes the file before it is written again under the same name further down.
    std::ifstream in(root.path() / "images-claim.dat", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  base::MemoryStream m(bytes.data(), static_cast<uint32_t>(bytes.size()));
  file::PackDirectory d;
  ASSERT_EQ(file::Archiver::ReadDirectory(d, &m), CX_OK);
  // The claim is 16 bytes short of 4 GiB. Only the sizes of these two entries change, while their
  // names and the number of entries stay as they were.
  d[u"menu/layers.xml"].size = 0xFFFFFFF0u;
  d[u"big.png"].size = 0xFFFFFFF0u;
  base::MemoryStream head;
  ASSERT_EQ(file::Archiver::WriteDirectory(d, &head), CX_OK);
  // Overwrites the start of the pack in place. This relies on the new directory being as long as
  // the old one, since a different length would shift the entries' data or leave old directory
  // bytes behind.
  bytes.replace(0, head.GetSize(), reinterpret_cast<const char*>(head.GetData()), head.GetSize());
  root.Write("images-claim.dat", bytes);

  file::FileManager::Instance()->Mount(u"ui/", u"images-claim.dat");
  {
    auto menu = Open(u"ui/menu");
    ASSERT_TRUE(menu);
    // The container still opens, but without a readable layers.xml it has no layers.
    EXPECT_EQ(menu->GetImageCount(), 0);
    ResourceHandle big = Texture(u"ui/big");
    EXPECT_EQ(big->Load(), CX_FAIL);
    // Loaded by its path and without the container, because the container has no layer of that
    // name to offer.
    ResourceHandle icon = Texture(u"ui/menu/icon");
    EXPECT_EQ(icon->Load(), CX_OK);  // the undamaged entry still reads
  }
  file::FileManager::Instance()->Unmount(u"ui/");
}

// A layer larger than the largest texture could never be shown: the document is refused
// before its pixels are decoded, with a line naming it; one a texture can hold still reads.
namespace {
// Two tests each add an instance, and all of them append to the same static text. The tests
// therefore ask whether a message is present, not how often.
struct Capture : base::LogOutput {
  void Write(const std::u16string& text) override { captured += text; }
  static inline std::u16string captured;
};
}  // namespace

// A picture larger than the largest texture is refused from its header, with a line that
// names it: the device's own largest texture when it holds less than the stated bound.
TEST(TextureResource, APictureLargerThanTheLargestTextureIsRefusedByName) {
  base::MainLog::Instance()->AddTextOutput(new Capture);
  DataRoot root;
  // One pixel wider than 4096, so the same bytes load under the default bound and are refused once
  // the bound is 4096.
  const std::string wide = SmallPng(4097, 1);
  root.Write("pics/wide.png", wide);
  root.Write("pics/ui/layers.xml",
             "<Layers><Layer name=\"wide\" x=\"0\" y=\"0\" width=\"4097\" height=\"1\" opacity=\"255\" "
             "ind=\"0\"/></Layers>");
  // The same picture as a layout layer, so that the refusal is checked for layers as well as for
  // files found by name.
  root.Write("pics/ui/wide.png", wide);
  auto layout = Open(u"pics/ui");
  ASSERT_TRUE(layout);
  // The default bound comes first and has to accept both pictures. The second round then shows
  // that the lower bound alone causes the refusal.
  for (const int32_t largest : {file::kLargestPictureSide, 4096}) {
    SCOPED_TRACE(largest);
    file::SetLargestPicture(largest, largest);
    Capture::captured.clear();
    ResourceHandle file = Texture(u"pics/wide");
    ResourceHandle layer = Texture(u"pics/ui/wide", layout.get(), u"wide");
    EXPECT_EQ(file->Load(), largest == 4096 ? CX_FAIL : CX_OK);
    EXPECT_EQ(layer->Load(), largest == 4096 ? CX_FAIL : CX_OK);
    // This text is searched for in both rounds: it has to appear with the bound at 4096 and be
    // absent with the default one.
    const std::u16string why = u" refused: a PNG of 4097 x 1 pixels, larger than the largest texture (4096 x 4096)";
    EXPECT_EQ(Capture::captured.find(u"Picture 'pics/wide.png'" + why) != std::u16string::npos, largest == 4096)
        << base::ToNarrowString(Capture::captured);
    EXPECT_EQ(Capture::captured.find(u"Picture 'pics/ui/wide.png'" + why) != std::u16string::npos, largest == 4096);
    // Both names are used again in the next round. Unloading here and dropping the handles at the
    // end of the round makes that round decode the pictures anew under its own bound.
    if (file->IsLoaded()) file->UnLoad();
    if (layer->IsLoaded()) layer->UnLoad();
  }
  // The bound is global, so leaving it at 4096 would change what later tests can load.
  file::SetLargestPicture(file::kLargestPictureSide, file::kLargestPictureSide);
}

TEST(PsdFile, ADocumentWithALayerPastTheLargestTextureIsRefused) {
  base::MainLog::Instance()->AddTextOutput(new Capture);
  // Set explicitly, so the result does not depend on a bound another test used.
  file::SetLargestPicture(file::kLargestPictureSide, file::kLargestPictureSide);
  DataRoot root;
  // The last width that is accepted and the first that is refused.
  for (const int32_t width : {8192, 8193}) {
    SCOPED_TRACE(width);
    Capture::captured.clear();
    psdwriter::Document doc;
    doc.width = doc.height = 4;
    // The bottommost record is not a layout layer, so this filler lets "wide" count as one.
    doc.layers.push_back(psdwriter::RgbLayer("bg", 0, 0, 1, 1, {0xFFFFFFFF}));
    doc.layers.push_back(psdwriter::RgbLayer("wide", 0, 0, width, 1, std::vector<uint32_t>(width, 0xFF336699)));
    ASSERT_TRUE(psdwriter::WriteFile("wide.psd", psdwriter::Write(doc)));
    file::PsdFile wide(u"wide.psd", nullptr);
    // Refusal takes the whole document, not just the wide layer. At 8192 the one image is "wide",
    // at 8193 there is none.
    EXPECT_EQ(wide.GetImageCount(), width <= 8192 ? 1 : 0);
    EXPECT_EQ(Capture::captured.find(u"wide.psd is refused") != std::u16string::npos, width > 8192);
  }
}

namespace {

// Layers from the top: group buttons { play, quit|box }, the group's end, anchor|center,
// a stray group end, bg (the bottommost record, not a layout layer).
psdwriter::Document MenuDocument() {
  // Records are pushed from the bottom up, the reverse of the list above. That is why a group's
  // end is pushed before its members and its start after them.
  psdwriter::Document doc;
  doc.width = 64;
  doc.height = 64;
  doc.layers.push_back(psdwriter::RgbLayer("bg", 0, 0, 1, 1, {0xFFFFFFFF}));
  // Seen from the top, this end arrives when no group is open any more. It must neither fail the
  // document nor disturb the names around it.
  doc.layers.push_back(psdwriter::GroupEnd());
  // The numbers after the name are top, left, width and height: this layer starts at x 10, y 20
  // and is 5 wide and 7 high.
  doc.layers.push_back(psdwriter::RgbLayer("anchor|center", 20, 10, 5, 7, std::vector<uint32_t>(35, 0xFF000000)));
  doc.layers.push_back(psdwriter::GroupEnd());
  doc.layers.push_back(psdwriter::RgbLayer("quit|box", 30, 4, 6, 2, std::vector<uint32_t>(12, 0xFF000000)));
  // The alphas 9, 10, 255 and 0 lie on both sides of the hit limit of 10 that is checked at the
  // end of the test.
  doc.layers.push_back(psdwriter::RgbLayer("play", 2, 3, 2, 2, {0x09FFFFFF, 0x0A112233, 0xFF445566, 0x00000000}));
  doc.layers.push_back(psdwriter::GroupStart("buttons"));
  return doc;
}

}  // namespace

TEST(PsdFile, LayersGroupsAndMarkers) {
  DataRoot root;
  std::filesystem::create_directories("ui");
  ASSERT_TRUE(psdwriter::WriteFile("ui/menu.psd", psdwriter::Write(MenuDocument())));
  auto c = Open(u"ui/menu");
  ASSERT_TRUE(c);
  // The container was opened without an extension, but its root path carries the file's real name,
  // and texture names are built on that.
  EXPECT_EQ(c->GetRootPath(), u"ui/menu.psd/");
  ASSERT_EQ(c->GetImageCount(), 3);
  EXPECT_EQ(c->GetImageInfo(0)->name, u"buttons/play");
  EXPECT_EQ(c->GetImageInfo(1)->name, u"buttons/quit|box");
  EXPECT_EQ(c->GetImageInfo(2)->name, u"anchor|center");
  EXPECT_EQ(c->FindImageInfo(u"bg"), nullptr);

  const base::ImageInfo* play = c->FindImageInfo(u"buttons/play");
  ASSERT_TRUE(play);
  EXPECT_EQ(play->hasImage, 1);
  EXPECT_EQ(play->raw, 1);
  EXPECT_EQ(play->x, 3.0f);
  EXPECT_EQ(play->y, 2.0f);
  EXPECT_EQ(play->width, 2.0f);
  const base::ImageInfo* quit = c->FindImageInfo(u"buttons/quit|box");
  // A "|box" layer gives only its rectangle and no picture, so its size is kept.
  EXPECT_EQ(quit->hasImage, 0);
  EXPECT_EQ(quit->width, 6.0f);
  const base::ImageInfo* anchor = c->FindImageInfo(u"anchor|center");
  EXPECT_EQ(anchor->hasImage, 0);
  // A "|center" layer shrinks to the middle of its rectangle, with halves rounded down: x is 10 +
  // 5 / 2 = 12 and y is 20 + 7 / 2 = 23.
  EXPECT_EQ(anchor->x, 12.0f);
  EXPECT_EQ(anchor->y, 23.0f);
  EXPECT_EQ(anchor->width, 0.0f);
  EXPECT_EQ(anchor->height, 0.0f);

  // Listing and the existence queries report nothing for a PSD, even for layers that FindImageInfo
  // returns. Its layers are reached by exact name only.
  std::vector<std::u16string> list;
  c->EnumerateImages(u"", true, list, false);
  c->EnumerateGroups(u"", list, false);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(c->HasImage(u"buttons/play"));
  EXPECT_FALSE(c->IsGroup(u"buttons"));

  const std::u16string exts[] = {u".png", u"", u".dds", u""};
  int index = -1;
  std::unique_ptr<file::ImageFileInfo> info(c->GetImageFileInfo(u"buttons/play", exts, 4, &index));
  ASSERT_TRUE(info);
  EXPECT_EQ(index, 3);  // the last empty extension
  EXPECT_EQ(info->GetFileName(), u"play");
  index = -1;
  info.reset(c->GetImageFileInfo(u"buttons/play", exts, 1, &index));
  // With only ".png" offered there is no empty extension to pick, so the index is left untouched.
  // The layer is still returned and can be opened.
  EXPECT_EQ(index, -1);
  std::unique_ptr<base::Stream> s(info->OpenStream());
  ASSERT_TRUE(s);
  // Raw pixels without a header: 2 x 2 pixels of 4 bytes each.
  EXPECT_EQ(s->GetSize(), 16u);
  EXPECT_EQ(c->OpenStream(u"bg"), nullptr);
  EXPECT_EQ(c->CreateStreamCreator(u"buttons/play"), nullptr);

  // The layer as a texture: raw pixels, alpha 10 or more hits.
  {
    ResourceHandle h = Texture(c->GetRootPath() + u"buttons/play", c.get(), u"buttons/play");
    ASSERT_EQ(h->Load(), CX_OK);
    const resource::TexturePixels* p = h.Get<ResourceTexture>()->GetPixels();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetPixel(1, 0), 0x0A112233u);
    EXPECT_EQ(p->GetPixel(0, 1), 0xFF445566u);
    EXPECT_FALSE(p->HitTest(0, 0));
    EXPECT_TRUE(p->HitTest(1, 0));
    EXPECT_TRUE(p->HitTest(0, 1));
    EXPECT_FALSE(p->HitTest(1, 1));
  }
}

TEST(PsdFile, UndecodableDocumentsGiveNoLayers) {
  DataRoot root;
  // The text starts with the PSD signature but holds no valid document. Opening still gives a
  // container, and just its layer list is empty.
  root.Write("broken.psd", "8BPS not really");
  auto c = Open(u"broken");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetImageCount(), 0);
  EXPECT_EQ(c->FindImageInfo(u"x"), nullptr);
  file::PsdFile missing(u"nothing-here.psd", nullptr);
  EXPECT_EQ(missing.GetImageCount(), 0);

  // A single layer is the bottommost record: no layers either.
  psdwriter::Document one;
  one.width = one.height = 4;
  one.layers.push_back(psdwriter::RgbLayer("only", 0, 0, 1, 1, {0xFFFFFFFF}));
  ASSERT_TRUE(psdwriter::WriteFile("one.psd", psdwriter::Write(one)));
  file::PsdFile single(u"one.psd", nullptr);
  EXPECT_EQ(single.GetImageCount(), 0);
}

namespace {

// Stand-in for the renderer's side of the seam: "device textures" are textures in memory.
int gCreated = 0;
int gDestroyed = 0;
bool gFailFill = false;  // the device texture is made, then filling it fails
// A unique address that serves as a token, so CreateDevice can tell that the render set on the
// texture is the one it was handed.
render::Render* const kRender = reinterpret_cast<render::Render*>(&gCreated);  // never dereferenced

// Returns the texture through `out` even when the result is a failure, so the caller has to
// destroy what it got in both cases.
CXResultEnum CreateDevice(render::Render* r, render::ImageData* data, render::Texture** out) {
  if (r != kRender) return CX_FAIL;
  auto* pixels = new resource::TexturePixels();
  // The second argument adds 16 bytes to each row. A picture 2 pixels wide has 8 bytes of pixels
  // per row and so a pitch of 24, which the test checks.
  const CXResultEnum fill = pixels->Load(data, 16);
  *out = reinterpret_cast<render::Texture*>(pixels);
  ++gCreated;
  return gFailFill ? CX_FAIL : fill;
}
// Casts back to the type CreateDevice made, since deleting through the renderer's own type would
// be undefined behaviour.
void DestroyDevice(render::Texture* t) {
  delete reinterpret_cast<resource::TexturePixels*>(t);
  ++gDestroyed;
}

}  // namespace

TEST(TextureResource, DeviceTexturesThroughTheRendererHooks) {
  DataRoot root;
  root.Write("t/ok.png", SmallPng(2, 3));
  root.Write("t/bad.dds", SmallDds(4, 4));
  root.Write("t/short.dds", SmallDds(4, 4).substr(0, 140));  // refused before a texture is made
  resource::DeviceTextureHooks hooks;
  hooks.create = &CreateDevice;
  hooks.destroy = &DestroyDevice;
  // The hooks belong to the class and not to one texture, so they apply to every texture that is
  // given a render from here on.
  ResourceTexture::SetDeviceTextureHooks(hooks);
  {
    ResourceHandle ok = Texture(u"t/ok");
    auto* t = ok.Get<ResourceTexture>();
    // With a render set, Load passes the picture to the create hook and keeps no pixels of its
    // own, which is why GetPixels is null below.
    t->SetRender(kRender);
    ASSERT_EQ(t->Load(), CX_OK);
    ASSERT_TRUE(t->GetTexture());
    EXPECT_EQ(t->GetPixels(), nullptr);
    auto* device = reinterpret_cast<resource::TexturePixels*>(t->GetTexture());
    EXPECT_EQ(device->GetHeight(), 3u);
    EXPECT_EQ(device->GetPitch(), 24);
    EXPECT_TRUE(device->HitTest(1, 2));
    EXPECT_EQ(t->UnLoad(), CX_OK);
    EXPECT_EQ(t->GetTexture(), nullptr);
    // The counters are compared as absolute values: they start at zero, and this is the only test
    // here that installs the hooks.
    EXPECT_EQ(gDestroyed, 1);

    ResourceHandle cut = Texture(u"t/short");
    cut.Get<ResourceTexture>()->SetRender(kRender);
    EXPECT_EQ(cut->Load(), CX_FAIL);
    // Still 1 from the first picture: the cut file failed before the create hook made anything.
    EXPECT_EQ(gCreated, 1);

    ResourceHandle bad = Texture(u"t/bad");
    bad.Get<ResourceTexture>()->SetRender(kRender);
    // Switched on for this one load only. The picture itself is whole, so the failure comes from
    // the hook after the texture exists.
    gFailFill = true;
    EXPECT_EQ(bad->Load(), CX_FAIL);
    gFailFill = false;
    EXPECT_EQ(bad.Get<ResourceTexture>()->GetTexture(), nullptr);
    EXPECT_EQ(gCreated, 2);
    EXPECT_EQ(gDestroyed, 2);  // the half-made texture does not stay behind
  }
  // Reset only after the block has dropped its handles, because a texture that is still loaded
  // needs the destroy hook to free its device side.
  ResourceTexture::SetDeviceTextureHooks(resource::DeviceTextureHooks());
}
