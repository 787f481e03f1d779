/*
 * Tests loading pictures and shaders by name through the resource manager, from files that each
 * test writes into its own data folder. An Image gets its size, texture and hit test from the
 * resource behind it, and images of the same name share that resource. A shader resource needs a
 * renderer before it can load, and gives up its implementation again when unloaded.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Math.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/resource/TextureResource.h"
#include "ddswriter/DdsWriter.h"
#include "support/DataRoot.h"
#include "support/RenderFixture.h"

namespace rendertest {
namespace {

using namespace render;

using Folder = imagetest::DataRoot;

class ResourceTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    ASSERT_EQ(Init(), CX_OK);
  }
};

TEST_F(ResourceTest, LoadImageFromAPictureFile) {
  Folder folder;
  ddswriter::Options o;
  o.width = 4;
  o.height = 2;
  o.mipCount = 3;  // announced, never filled
  std::vector<uint32_t> argb(8, 0xFF112233u);
  // The alpha of 5 is not zero, so the hit test needs more than a trace of opacity.
  argb[1] = 0x05112233u;  // transparent: no hit
  folder.Write("pics/a.dds", ddswriter::Write(o, ddswriter::Pixels(argb)));
  Image* image = nullptr;
  base::ImageInfo info;
  ASSERT_EQ(render->LoadImage(u"pics/a", nullptr, &image, &info), CX_OK);
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->GetHeight(), 2);
  EXPECT_EQ(info.width, 4.0f);
  // One mip level is created although the file announces three. In Direct3D 9 numbers, 21 is the
  // A8R8G8B8 format and 1 the managed pool.
  EXPECT_EQ(d3d->Count("CreateTexture 4 2 1 0x0 21 1"), 1u);
  EXPECT_TRUE(image->HitTest(0, 0));
  EXPECT_FALSE(image->HitTest(1, 0));
  // x = 4 lies one past the last column; points outside the picture miss.
  EXPECT_FALSE(image->HitTest(4, 0));
  // The same name again shares the loaded resource.
  Image* again = nullptr;
  ASSERT_EQ(render->LoadImage(u"pics/a", nullptr, &again, nullptr), CX_OK);
  EXPECT_EQ(again->GetTexture(), image->GetTexture());
  // The log was not cleared, so a count of 1 means that the second load created no texture.
  EXPECT_EQ(d3d->Count("CreateTexture 4 2"), 1u);
  // Each caller gets an Image of its own to release and delete; only the texture behind it is
  // shared.
  again->Release();
  delete again;
  image->Release();
  delete image;
  Image* none = nullptr;
  EXPECT_NE(render->LoadImage(u"pics/missing", nullptr, &none, nullptr), CX_OK);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ResourceTest, ImageOfAPictureDecodedWithoutADevice) {
  Folder folder;
  ddswriter::Options o;
  o.width = 2;
  o.height = 2;
  // Opaque pixels on the diagonal of a 2 x 2 picture: (0, 0) and (1, 1) hit, (1, 0) misses.
  folder.Write("b.dds", ddswriter::Write(o, ddswriter::Pixels({0xFF000000u, 0, 0, 0xFF000000u})));
  resource::ResourceHandle handle = resource::ResourceManager::Instance()->Get<resource::ResourceTexture>(u"b");
  ASSERT_EQ(handle->Load(), CX_OK);  // no renderer: pixels in memory
  Image image;
  image.SetResource(handle);
  EXPECT_EQ(image.GetTexture(), nullptr);
  EXPECT_TRUE(image.HitTest(0, 0));
  EXPECT_FALSE(image.HitTest(1, 0));
  EXPECT_TRUE(image.HitTest(1, 1));
  image.Release();
  // After Release the image has no pixels to ask, and the answer is a miss.
  EXPECT_FALSE(image.HitTest(0, 0));
}

TEST_F(ResourceTest, ShaderLoadedByFolderName) {
  Folder folder;
  folder.Write("fx/tint/VS.hlsl",
               "float4x4 Proj; struct O { float4 p : POSITION; float2 uv : TEXCOORD0; };"
               "O vertex_shader(float4 p : POSITION, float2 uv : TEXCOORD0) { O o; o.p = mul(p, Proj); o.uv = uv; "
               "return o; }");
  folder.Write("fx/tint/PS.hlsl",
               "sampler2D TextureSampler; float4 color2;"
               "float4 pixel_shader(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(TextureSampler, uv) * color2; }");
  folder.Write("fx/broken/VS.hlsl", "float4 vertex_shader(float4 p : POSITION) : POSITION { return p; }");
  // The name is the folder with its closing slash; VS.hlsl and PS.hlsl are looked for inside it.
  resource::ResourceHandle handle = resource::ResourceManager::Instance()->Get<ShaderTextured>(u"fx/tint/");
  auto* shader = handle.Get<ShaderTextured>();
  ASSERT_NE(shader, nullptr);
  // The renderer must be set before Load, since it is what creates the shader.
  ASSERT_EQ(shader->SetRender(render), CX_OK);
  ASSERT_EQ(shader->Load(), CX_OK);
  ASSERT_NE(shader->GetImpl(), nullptr);
  // Proj and TextureSampler. The constant color2 is in the source too, but it is not among the
  // variables until the call below adds it.
  EXPECT_EQ(shader->GetImpl()->GetVariables().size(), 2u);
  ShaderVectorVariable* color2 = nullptr;
  EXPECT_EQ(shader->GetImpl()->AddVectorVariable("color2", SK_PIXEL, &color2), CX_OK);
  ASSERT_EQ(shader->UnLoad(), CX_OK);
  EXPECT_EQ(shader->GetImpl(), nullptr);

  // A folder without the pixel shader fails to load.
  resource::ResourceHandle broken = resource::ResourceManager::Instance()->Get<ShaderTextured>(u"fx/broken/");
  ASSERT_EQ(broken.Get<ShaderTextured>()->SetRender(render), CX_OK);
  EXPECT_NE(broken->Load(), CX_OK);
  EXPECT_FALSE(broken->IsLoaded());
  // A null renderer is refused when it is set, not later at load time.
  EXPECT_EQ(Shader().SetRender(nullptr), CX_FAIL);
}

}  // namespace
}  // namespace rendertest
