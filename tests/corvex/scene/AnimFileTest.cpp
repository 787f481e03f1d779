// Animation files and mesh libraries read from a temporary data root.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "AnimTestUtil.h"
#include "corvex/files/Stream.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/TextureResource.h"

using namespace scenetest;
namespace aw = animwriter;

namespace {

// Builds animation and mesh library bytes with the fixture writer, stores them under a data root
// and compares what the loaders make of them. Both fixtures work alike: Load writes the file,
// fetches the resource into the shared handle, gives it the renderer and loads it, and the tests
// then inspect it through Anim() or Lib(). A failed load still leaves the resource in the handle,
// which is how the tests can check that it reports itself as not loaded. The object built first
// here carries the non-default values that the round trip looks for and the damaged files start
// from.
aw::Object Coloured() {
  aw::Object o = aw::RestObject("panel");
  o.parent = 2;
  o.firstFlag = 1;
  o.secondFlag = 3;
  o.hasColour = 1;
  for (auto& e : o.colour) e = aw::Constant(0.5f);
  aw::Key k;
  k.value = 7;
  k.time = 0.5f;
  k.shape = aw::kBezier2D;
  k.params = {1, 2, 3, 4, 5, 6};
  o.motion[aw::kX].keys.push_back(k);
  o.motion[aw::kX].pre = aw::kRepeat;
  o.motion[aw::kX].post = aw::kOffsetRepeat;
  return o;
}

// Members are destroyed in reverse order, so the handle goes before the renderer its resource was
// given, and the renderer before the data root. Keep the handle declared last.
class AnimFile : public ::testing::Test {
 protected:
  imagetest::DataRoot root;
  RenderRig rig;
  resource::ResourceHandle handle;

  void TearDown() override { handle.Release(); }
  // Replaces the handle, so the resource of an earlier call is let go unless something else holds
  // it. Tests that load several files use a new path for each one.
  CXResultEnum Load(const std::string& path, const std::string& bytes) {
    root.Write(path, bytes);
    return LoadAnim(base::ToWideString(path), rig.render, handle);
  }
  // Valid only after a Load or LoadAnim that found the resource; the callers use the pointer
  // without a null check.
  animation::AnimData* Anim() const { return handle.Get<animation::AnimData>(); }
};

}  // namespace

// Parents are stored one-based in the file and zero-based in memory: the written 2 is read as
// index 1, and an object without a parent has hasParent false. The two flags show that a flag is
// set by 1 but not by 3.
TEST_F(AnimFile, RoundTrip) {
  aw::Anim a;
  a.header = "exported";
  a.start = 0.25f;
  a.end = 1.5f;
  a.objects = {Coloured(), aw::RestObject("second"), aw::RestObject("third")};
  // INT32_MIN - 1 does not fit in an int32_t, and signed overflow is undefined in C++, so the
  // reader has to subtract in a way that wraps to INT32_MAX.
  a.objects[2].parent = INT32_MIN;  // its index wraps instead of overflowing
  ASSERT_EQ(Load("anim/a.anim", aw::Write(a)), CX_OK);
  animation::AnimData* anim = Anim();
  EXPECT_TRUE(anim->IsLoaded());
  EXPECT_EQ(anim->GetHeader(), "exported");
  EXPECT_EQ(anim->GetStartTime(), 0.25f);
  EXPECT_EQ(anim->GetEndTime(), 1.5f);
  ASSERT_EQ(anim->GetObjects().size(), 3u);
  EXPECT_EQ(anim->GetObjects()[2]->parentIndex, INT32_MAX);
  const animation::AnimObject& o = *anim->GetObjects()[0];
  EXPECT_EQ(o.owner, anim);
  EXPECT_EQ(o.name, "panel");
  EXPECT_EQ(o.meshLibrary, "null");
  EXPECT_TRUE(o.hasParent);
  EXPECT_EQ(o.parentIndex, 1);
  EXPECT_TRUE(o.firstFlag);
  EXPECT_FALSE(o.secondFlag);
  ASSERT_TRUE(o.hasColour && o.colour);
  EXPECT_EQ((*o.colour)[3].keys.at(0).value, 0.5f);
  const lightwave::Envelope& x = o.motion[animation::CHANNEL_X];
  EXPECT_EQ(x.preBehaviour, aw::kRepeat);
  EXPECT_EQ(x.postBehaviour, aw::kOffsetRepeat);
  // The rest object already has one X key, so the key pushed by Coloured() is the second, at index
  // 1.
  ASSERT_EQ(x.keys.size(), 2u);
  EXPECT_EQ(x.keys[1].value, 7.0f);
  EXPECT_EQ(x.keys[1].time, 0.5f);
  EXPECT_EQ(x.keys[1].shape, lightwave::SHAPE_BEZIER2D);
  EXPECT_EQ(x.keys[1].params[5], 6.0f);
  EXPECT_EQ(o.motion[animation::CHANNEL_SZ].keys.at(0).value, 1.0f);
  const animation::AnimObject& second = *anim->GetObjects()[1];
  EXPECT_FALSE(second.hasParent);
  EXPECT_FALSE(second.hasColour);
  EXPECT_EQ(second.colour, nullptr);
  EXPECT_TRUE(anim->GetLibraries().empty());
}

// Each case is a well-formed file with one thing broken, so a failure can be put down to that one
// fault. The counts and lengths are far larger than the data behind them, and the reader must
// reject them instead of allocating or reading that much.
TEST_F(AnimFile, DamagedFilesFailAndLeaveNothingLoaded) {
  aw::Anim a;
  a.objects = {Coloured()};
  const std::string good = aw::Write(a);
  aw::Anim hugeObjects = a;
  hugeObjects.overrideCount = true;
  hugeObjects.count = 0x7FFFFFFFu;
  aw::Anim hugeKeys = a;
  hugeKeys.objects[0].motion[aw::kDissolve].overrideCount = true;
  // A key takes 36 bytes, and 36 * 0x40000000 is 9 * 2^32, which is 0 in 32-bit arithmetic. A size
  // check that multiplies in 32 bits would let this count through.
  hugeKeys.objects[0].motion[aw::kDissolve].count = 0x40000000u;
  aw::Anim hugeString = a;
  std::string cutString = aw::Write(hugeString);
  // Lengths are little-endian, so byte 3 is the top byte of the header length and the result is at
  // least 0x7F000000.
  cutString[3] = '\x7F';  // header length far past the end
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The second case keeps 20 bytes: 4 for the header length, 4 header characters, 8 for the two
  // times and 4 for the object count. The sum holds only while the writer's default header is four
  // characters long.
  const Case cases[] = {
      {"a short key", good.substr(0, good.size() - 1)},
      {"ends after the object count", good.substr(0, 4 + 4 + 8 + 4)},
      {"huge object count", aw::Write(hugeObjects)},
      {"huge key count", aw::Write(hugeKeys)},
      {"huge string", cutString},
      {"empty", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = "anim/bad" + std::to_string(n++) + ".anim";
    EXPECT_EQ(Load(path, c.bytes), CX_FAIL) << c.name;
    EXPECT_FALSE(Anim()->IsLoaded()) << c.name;
  }
  // A path with no file behind it must give the same result as a damaged file.
  EXPECT_EQ(LoadAnim(u"anim/missing.anim", rig.render, handle), CX_FAIL);
}

// The object table gets its full size from the count before the objects are read, and a slot is
// filled only once its object has been read. After the cut file there are two slots, the second
// still null, so code that walks the objects of a failed load must expect null entries.
TEST_F(AnimFile, ALoadAfterAFailedLoadStartsFromScratch) {
  aw::Anim a;
  a.objects = {aw::RestObject("one"), aw::RestObject("two")};
  const std::string two = aw::Write(a);
  root.Write("anim/again.anim", two.substr(0, two.size() - 10));  // the second object is cut
  ASSERT_EQ(LoadAnim(u"anim/again.anim", rig.render, handle), CX_FAIL);
  ASSERT_EQ(Anim()->GetObjects().size(), 2u);
  EXPECT_NE(Anim()->GetObjects()[0], nullptr);
  EXPECT_EQ(Anim()->GetObjects()[1], nullptr);
  a.objects.pop_back();
  root.Write("anim/again.anim", aw::Write(a) + "trailing bytes are ignored");
  // Loads the same resource again through the handle, without a new lookup. One object must
  // remain: had the two old slots been kept, the size would be 2 or 3.
  ASSERT_EQ(Anim()->Load(), CX_OK);
  ASSERT_EQ(Anim()->GetObjects().size(), 1u);
  EXPECT_EQ(Anim()->GetObjects()[0]->name, "one");
}

// The writer leaves the colour envelopes out for these flags. A reader that took any non-zero flag
// as true would look for four more envelopes and misread the motion data, so CX_OK matters here as
// much as the flag.
TEST_F(AnimFile, HasColourOnlyForExactlyOne) {
  for (int32_t flag : {0, 2, -1}) {
    aw::Anim a;
    a.objects = {aw::RestObject()};
    a.objects[0].hasColour = flag;  // no colour envelopes are written then
    // flag + 1 names the files c1, c3 and c0, so each flag has a resource of its own.
    ASSERT_EQ(Load("anim/c" + std::to_string(flag + 1) + ".anim", aw::Write(a)), CX_OK) << flag;
    EXPECT_FALSE(Anim()->GetObjects()[0]->hasColour);
  }
}

// A library is looked up beside the animation as its name plus .lib, and that library's textures
// in the images folder next to it. Objects naming the same library share one resource, and each
// gets a pointer to its mesh inside it.
TEST_F(AnimFile, MeshLibrariesAreSharedAndLookedUp) {
  root.Write("anim/images/t.dds", SmallDds());
  root.Write("anim/shared.lib", aw::Write(TriangleLibrary({{"m1", "t.dds"}, {"m2", "t.dds"}})));
  aw::Anim a;
  a.objects = {aw::RestObject("a"), aw::RestObject("b"), aw::RestObject("c"), aw::RestObject("d")};
  a.objects[0].meshLibrary = "shared";
  a.objects[0].meshName = "m1";
  a.objects[1].meshLibrary = "shared";
  a.objects[1].meshName = "m2";
  a.objects[2].meshLibrary = "screen_res";  // no library, whatever the mesh name
  a.objects[2].meshName = "m1";
  // There is no nowhere.lib, so this object also proves that a mesh named "null" keeps the library
  // from being opened; trying to open it would fail the load.
  a.objects[3].meshLibrary = "nowhere";  // a real-looking name, but mesh "null"
  a.objects[3].meshName = "null";
  // The registry is compared with this starting size, not with zero, so the test does not depend
  // on what is already registered.
  const size_t libraries = RegistrySize<lightwave::MeshLibrary>();
  ASSERT_EQ(Load("anim/m.anim", aw::Write(a)), CX_OK);
  ASSERT_EQ(Anim()->GetLibraries().size(), 1u);
  auto* lib = Anim()->GetLibraries().at("shared").Get<lightwave::MeshLibrary>();
  EXPECT_EQ(lib->GetName(), u"anim/shared.lib");
  EXPECT_TRUE(lib->IsLoaded());
  EXPECT_EQ(lib->GetRender(), rig.render);
  EXPECT_EQ(RegistrySize<lightwave::MeshLibrary>(), libraries + 1);
  // The mesh pointers belong to the library and stay valid only while the animation's library
  // handle keeps it alive.
  EXPECT_EQ(Anim()->GetObjects()[0]->mesh, lib->FindMesh("m1"));
  EXPECT_EQ(Anim()->GetObjects()[1]->mesh, lib->FindMesh("m2"));
  EXPECT_EQ(Anim()->GetObjects()[2]->mesh, nullptr);
  EXPECT_EQ(Anim()->GetObjects()[3]->mesh, nullptr);
  // Released with the animation.
  handle.Release();
  EXPECT_EQ(RegistrySize<lightwave::MeshLibrary>(), libraries);

  // A mesh the library lacks, and a library reference that is not a bare file name.
  a.objects[1].meshName = "m3";
  EXPECT_EQ(Load("anim/lacks.anim", aw::Write(a)), CX_FAIL);
  EXPECT_FALSE(Anim()->IsLoaded());
  a.objects[1].meshName = "m2";
  a.objects[1].meshLibrary = "../shared";
  EXPECT_EQ(Load("anim/outside.anim", aw::Write(a)), CX_FAIL);
  // The last failed animation is still in the handle. Once it is released, neither failed load may
  // have left a library registered.
  handle.Release();
  EXPECT_EQ(RegistrySize<lightwave::MeshLibrary>(), libraries);
}

// ---------------------------------------------------------------------------------------
// Mesh libraries

namespace {

class MeshLib : public ::testing::Test {
 protected:
  imagetest::DataRoot root;
  RenderRig rig;
  resource::ResourceHandle handle;

  void TearDown() override { handle.Release(); }
  // The renderer has to be set before Load, because loading a library also creates its textures.
  // Unlike LoadAnim, this does not check the handle for null.
  CXResultEnum Load(const std::string& path, const std::string& bytes) {
    root.Write(path, bytes);
    handle = resource::ResourceManager::Instance()->Get<lightwave::MeshLibrary>(base::ToWideString(path));
    Lib()->SetRender(rig.render);
    return Lib()->Load();
  }
  lightwave::MeshLibrary* Lib() const { return handle.Get<lightwave::MeshLibrary>(); }
};

}  // namespace

// Versions 2011 and 2012 are accepted and 2013 is refused. The version is the last field of the
// file, so a library can read well up to its final four bytes and still fail.
TEST_F(MeshLib, EmptyLibrariesAndVersions) {
  aw::Library empty;
  empty.version = 2011;
  ASSERT_EQ(Load("lib/empty.lib", aw::Write(empty)), CX_OK);
  EXPECT_TRUE(Lib()->GetMeshes().empty() && Lib()->GetIndices().empty() && Lib()->GetVertices().empty());
  empty.version = 2012;
  EXPECT_EQ(Load("lib/v2012.lib", aw::Write(empty)), CX_OK);
  empty.version = 2013;
  EXPECT_EQ(Load("lib/v2013.lib", aw::Write(empty)), CX_FAIL);
  EXPECT_FALSE(Lib()->IsLoaded());
  // With the version left out, the file ends after its three counts, and the missing field is an
  // error, not a default.
  empty.writeVersion = false;
  EXPECT_EQ(Load("lib/none.lib", aw::Write(empty)), CX_FAIL);
}

// The file's v coordinate is flipped on loading: 0.25 becomes 1 - 0.25 = 0.75 and 0 becomes 1. The
// values the file does not hold, w and the two colours, are filled with 1 and opaque white.
TEST_F(MeshLib, VerticesBoundsAndSharedTextures) {
  root.Write("lib/images/t.dds", SmallDds());
  root.Write("lib/images/sub/u.dds", SmallDds());
  aw::Library l = TriangleLibrary({{"a", "t.dds"}, {"b", "sub\\u.dds"}, {"a", "t.dds"}});
  // Indices 1 and 2 end exactly at the table's size, 1 + 2 = 3, which is still in range.
  l.meshes[1].firstIndex = 1;
  l.meshes[1].indexCount = 2;
  ASSERT_EQ(Load("lib/tri.lib", aw::Write(l)), CX_OK);
  const render::SVertex2D& v0 = Lib()->GetVertices()[0];
  EXPECT_EQ(v0.v, 0.75f);
  EXPECT_EQ(Lib()->GetVertices()[1].v, 1.0f);
  EXPECT_EQ(v0.w, 1.0f);
  EXPECT_EQ(v0.diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(v0.specular, 0xFFFFFFFFu);
  const lightwave::Mesh& a = Lib()->GetMeshes()[0];
  EXPECT_EQ(a.bounds.min.x, 0.0f);
  EXPECT_EQ(a.bounds.min.y, 0.0f);
  EXPECT_EQ(a.bounds.min.z, 0.0f);
  EXPECT_EQ(a.bounds.max.x, 10.0f);
  EXPECT_EQ(a.bounds.max.y, 5.0f);
  EXPECT_EQ(a.bounds.max.z, 2.0f);
  // Meshes point into the library's own index table instead of holding copies, so that table must
  // not be resized once the pointers are set.
  EXPECT_EQ(a.indices, Lib()->GetIndices().data());
  EXPECT_EQ(Lib()->GetMeshes()[1].indices, Lib()->GetIndices().data() + 1);
  EXPECT_EQ(Lib()->GetMeshes()[1].bounds.min.x, 0.0f);  // vertices 1 and 2 only
  EXPECT_EQ(Lib()->GetMeshes()[1].bounds.min.y, 0.0f);
  // One image per distinct name; the backslashed one came from images/sub/.
  ASSERT_EQ(Lib()->GetTextures().size(), 2u);
  EXPECT_NE(a.texture, nullptr);
  EXPECT_EQ(Lib()->GetMeshes()[2].texture, a.texture);
  EXPECT_NE(Lib()->GetMeshes()[1].texture, nullptr);
  // Three meshes use two distinct texture names, so the device is asked for two textures, not
  // three.
  EXPECT_EQ(rig.d3d->Count("CreateTexture 2 2"), 2u);
  // Meshes 0 and 2 are both named "a": the lookup returns the first, and it is case-sensitive.
  EXPECT_EQ(Lib()->FindMesh("a"), &Lib()->GetMeshes()[0]);
  EXPECT_EQ(Lib()->FindMesh("A"), nullptr);
}

TEST_F(MeshLib, OutOfRangeAndUnloadableLibrariesKeepNothing) {
  root.Write("lib/images/t.dds", SmallDds());
  const size_t textures = RegistrySize<resource::ResourceTexture>();
  struct Case {
    const char* name;
    aw::Library lib;
  };
  auto with = [](auto change) {
    aw::Library l = TriangleLibrary({{"a", "t.dds"}});
    change(l);
    return l;
  };
  // The range cases use a table of three entries: first index 1 plus 3 indices ends at 4, and
  // first vertex 2 plus 3 vertices ends at 5.
  const Case cases[] = {
      {"index past the vertices", with([](aw::Library& l) { l.indices[2] = 3; })},
      {"negative first index", with([](aw::Library& l) { l.meshes[0].firstIndex = -1; })},
      {"negative vertex count", with([](aw::Library& l) { l.meshes[0].vertexCount = -1; })},
      {"index range past the table", with([](aw::Library& l) { l.meshes[0].firstIndex = 1; })},
      {"vertex range past the table", with([](aw::Library& l) { l.meshes[0].firstVertex = 2; })},
      {"huge index count", with([](aw::Library& l) {
         l.overrideCounts = true;
         // Indices take 4 bytes, and 4 * 0x40000000 is 2^32, or 0 in 32 bits. The other two counts
         // are set to their true values, so only this one is wrong.
         l.indexCount = 0x40000000u;
         l.vertexCount = 3;
         l.meshCount = 1;
       })},
      {"huge mesh count", with([](aw::Library& l) {
         l.overrideCounts = true;
         l.indexCount = 3;
         l.vertexCount = 3;
         l.meshCount = 0x7FFFFFFFu;
       })},
      {"a texture that does not load", with([](aw::Library& l) {
         // The first mesh keeps a texture that does load, so the failure comes with one texture
         // already held, and that one must be released too.
         l.meshes.push_back(l.meshes[0]);
         l.meshes[1].texture = "gone.dds";
       })},
      {"a texture outside its folder", with([](aw::Library& l) { l.meshes[0].texture = "..\\..\\t.dds"; })},
  };
  int n = 0;
  for (const Case& c : cases) {
    EXPECT_NE(Load("lib/bad" + std::to_string(n++) + ".lib", aw::Write(c.lib)), CX_OK) << c.name;
    EXPECT_FALSE(Lib()->IsLoaded()) << c.name;
    EXPECT_TRUE(Lib()->GetIndices().empty() && Lib()->GetVertices().empty() && Lib()->GetMeshes().empty()) << c.name;
    EXPECT_TRUE(Lib()->GetTextures().empty()) << c.name;
    EXPECT_EQ(RegistrySize<resource::ResourceTexture>(), textures) << c.name;
  }
}

// Read only parses: it needs no renderer and records each texture name with a null texture.
// Loading the images is a separate step, so a library filled this way has names but nothing to
// draw with.
TEST(MeshLibRead, ReadsFromAStreamWithoutTextures) {
  const std::string bytes = aw::Write(TriangleLibrary({{"a", "t.dds"}}));
  base::MemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  lightwave::MeshLibrary lib;
  ASSERT_EQ(lib.Read(&stream), CX_OK);
  EXPECT_EQ(lib.GetMeshes().size(), 1u);
  EXPECT_EQ(lib.GetTextures().count(u"t.dds"), 1u);
  EXPECT_EQ(lib.GetTextures().at(u"t.dds"), nullptr);
  EXPECT_EQ(lib.DoUnLoad(), CX_OK);
}
