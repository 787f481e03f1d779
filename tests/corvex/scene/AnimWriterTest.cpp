// The fixture writer's byte layout: the reader tests and the sample data rely on it.
#include <gtest/gtest.h>

#include <cstring>

#include "animwriter/AnimWriter.h"

namespace {

// Pins the exact offsets of the bytes the fixture writer produces, so a change in its layout shows
// here and not as a puzzling failure in the reader tests. The two helpers decode little-endian
// values at a byte offset, floats by way of their 32-bit pattern. They read through at(), which
// throws past the end, so output that is too short fails the test instead of reading stray memory.
uint32_t U32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b.at(at + i));
  return v;
}
float F32At(const std::string& b, size_t at) {
  const uint32_t v = U32At(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

TEST(AnimWriter, AnimationLayout) {
  animwriter::Anim a;
  a.header = "hdr";
  a.start = 0.5f;
  a.end = 2.0f;
  animwriter::Object o;
  o.name = "o";
  o.meshLibrary = "lib";
  o.meshName = "m";
  o.parent = 3;
  o.hasColour = 1;
  // Keys takes pairs of time and value, but the file stores the value first: 0.75 is found at
  // offset 12 of the envelope and 0.25 at offset 16.
  o.colour[0] = animwriter::Keys({{0.25f, 0.75f}}, animwriter::kStepped);
  o.colour[0].keys[0].params = {1, 2, 3, 4, 5, 6};
  o.motion[animwriter::kDissolve].post = animwriter::kOscillate;
  a.objects.push_back(o);
  const std::string b = animwriter::Write(a);

  EXPECT_EQ(U32At(b, 0), 3u);
  EXPECT_EQ(b.substr(4, 3), "hdr");
  EXPECT_EQ(F32At(b, 7), 0.5f);
  EXPECT_EQ(F32At(b, 11), 2.0f);
  EXPECT_EQ(U32At(b, 15), 1u);
  // From here the offset is moved along by hand. The three strings take 5 + 7 + 5 = 17 bytes, so
  // the parent is at 19 + 17 = 36.
  size_t at = 19;
  for (const char* s : {"o", "lib", "m"}) {
    EXPECT_EQ(U32At(b, at), std::strlen(s));
    EXPECT_EQ(b.substr(at + 4, std::strlen(s)), s);
    at += 4 + std::strlen(s);
  }
  EXPECT_EQ(U32At(b, at), 3u);       // parent
  EXPECT_EQ(U32At(b, at + 12), 1u);  // has colour
  at += 16;
  // Red: one key of 36 bytes after the 12-byte envelope header.
  EXPECT_EQ(U32At(b, at), 1u);
  EXPECT_EQ(U32At(b, at + 4), 1u);
  EXPECT_EQ(F32At(b, at + 12), 0.75f);
  EXPECT_EQ(F32At(b, at + 16), 0.25f);
  EXPECT_EQ(U32At(b, at + 20), 4u);
  EXPECT_EQ(F32At(b, at + 24), 1.0f);
  EXPECT_EQ(F32At(b, at + 44), 6.0f);
  // 48 is the 12-byte header plus one 36-byte key; an empty envelope is a header alone.
  at += 48 + 3 * 12;                // the other colour envelopes are empty
  at += 9 * 12;                     // and so are the motion envelopes but the last
  EXPECT_EQ(U32At(b, at + 8), 3u);  // dissolve's post-behaviour
  EXPECT_EQ(b.size(), at + 12);

  // Colour envelopes are written only for a flag of exactly 1.
  a.objects[0].hasColour = 2;
  // Four headers and one key go away, 4 * 12 + 36 = 84 bytes.
  EXPECT_EQ(animwriter::Write(a).size(), b.size() - 4 * 12 - 36);
}

// The writer stores what it is given without checking ranges: indices 7 and 9 with a single vertex
// and a first vertex of -1 all go through. The tests for damaged files depend on that.
TEST(AnimWriter, LibraryLayout) {
  animwriter::Library l;
  l.indices = {7, 9};
  l.vertices = {{1, 2, 3, 0.25f, 0.5f}};
  animwriter::Mesh m;
  m.name = "n";
  m.texture = "a\\b.png";
  m.firstVertex = -1;
  m.vertexCount = 1;
  m.firstIndex = 0;
  m.indexCount = 2;
  l.meshes.push_back(m);
  l.version = 2011;
  const std::string b = animwriter::Write(l);
  EXPECT_EQ(U32At(b, 0), 2u);
  EXPECT_EQ(U32At(b, 8), 9u);
  EXPECT_EQ(U32At(b, 12), 1u);
  EXPECT_EQ(F32At(b, 16), 1.0f);
  EXPECT_EQ(F32At(b, 32), 0.5f);
  EXPECT_EQ(U32At(b, 36), 1u);
  EXPECT_EQ(b.substr(44, 1), "n");
  EXPECT_EQ(U32At(b, 45), 7u);
  EXPECT_EQ(b.substr(49, 7), "a\\b.png");
  EXPECT_EQ(U32At(b, 56), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(b, 68), 2u);
  EXPECT_EQ(U32At(b, 72), 2011u);
  EXPECT_EQ(b.size(), 76u);

  l.writeVersion = false;
  l.overrideCounts = true;
  // Only the stored count changes. The two real indices are still written, so the size is 76 less
  // the 4 version bytes, 72.
  l.indexCount = 0x40000000u;
  const std::string cut = animwriter::Write(l);
  EXPECT_EQ(cut.size(), 72u);
  EXPECT_EQ(U32At(cut, 0), 0x40000000u);
}

}  // namespace
