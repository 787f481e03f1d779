/*
 * Tests the stream layer, from raw file handles up to the helpers that copy and parse through a
 * stream. Memory, file and frame streams are checked first for size, position, seeking and short
 * reads, because CopyFrom, ReadString and ReadBytes build on exactly these. File sizes are 64 bits
 * wide while a copy count has 32, so the limits between the two get tests of their own. The
 * creators at the end open such streams on demand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "corvex/files/FileStream.h"
#include "corvex/files/Stream.h"
#include "support/TempDir.h"

using base::MemoryStream;
using testutil::TempDir;
using testutil::U16;

namespace {

// Counts reads and refuses writes beyond a limit, to watch the copy loop.
class ProbeStream : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  // The call is counted before dry is looked at, so a source that yields nothing still records its
  // one attempt.
  uint32_t Read(void* b, uint32_t n) override {
    ++reads;
    if (dry) return 0;
    return MemoryStream::Read(b, n);
  }
  // Takes bytes until limit is reached in total and returns the shortened count. With a limit of 1
  // MiB + 10, a first write of 1 MiB passes whole and a second one is cut to 10. At the limit n
  // becomes 0 and the base class is not called.
  uint32_t Write(const void* b, uint32_t n) override {
    if (written + n > limit) n = limit - written;
    written += n;
    return n ? MemoryStream::Write(b, n) : 0;
  }
  int reads = 0;
  bool dry = false;
  uint32_t limit = 0xFFFFFFFFu;
  uint32_t written = 0;
};

// The low byte of i * 7 repeats every 256 bytes, so i >> 16 is added to tell larger blocks apart.
// Bytes 1 MiB apart differ by 16, which exposes a copy that repeats or skips a 1 MiB step.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
  return v;
}

}  // namespace

TEST(MemoryStream, ReadToTheEnd) {
  const char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  MemoryStream s(bytes, 10);
  EXPECT_EQ(s.GetSize(), 10u);
  EXPECT_EQ(s.GetPosition(), 0u);
  EXPECT_FALSE(s.IsEnd());
  char buf[16];
  EXPECT_EQ(s.Read(buf, 16), 10u);
  EXPECT_EQ(std::memcmp(buf, bytes, 10), 0);
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.Read(buf, 16), 0u);
}

TEST(MemoryStream, WriteGrowsAndResizeCutsThePosition) {
  MemoryStream s("0123456789", 10);
  s.Seek(8, 0);
  // Two bytes overwrite positions 8 and 9 and two extend the data, so the size becomes 8 + 4 = 12.
  EXPECT_EQ(s.Write("abcd", 4), 4u);
  EXPECT_EQ(s.GetSize(), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetData()), 12), "01234567abcd");
  s.Seek(8, 0);
  s.Resize(4, false);
  EXPECT_EQ(s.GetSize(), 4u);
  EXPECT_EQ(s.GetPosition(), 4u);

  MemoryStream empty;
  EXPECT_EQ(empty.GetSize(), 0u);
  EXPECT_TRUE(empty.IsEnd());
  int32_t v = -2;
  EXPECT_EQ(empty.WriteInt32(&v), CX_OK);
  // -2 is 0xFFFFFFFE, stored lowest byte first.
  const uint8_t want[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(empty.GetData(), want, 4), 0);
}

TEST(Streams, SeekIsClamped) {
  struct Case {
    int32_t offset;
    int origin;
    int32_t start;
    int32_t want;
  };
  // Origin 0 counts from the start, 1 from the current position and 2 from the end. On ten bytes,
  // 2 from position 3 gives 5 and -2 from the end gives 8, while -9 from position 3 would be -6
  // and stops at 0.
  const Case cases[] = {
      {-5, 0, 0, 0}, {100, 0, 0, 10}, {3, 0, 0, 3},  {2, 1, 3, 5},
      {-9, 1, 3, 0}, {-2, 2, 0, 8},   {5, 2, 0, 10}, {-20, 2, 0, 0},
  };
  for (const Case& c : cases) {
    MemoryStream m("0123456789", 10);
    m.Seek(c.start, 0);
    EXPECT_EQ(m.Seek(c.offset, c.origin), c.want) << c.offset << "/" << c.origin;
    // The frame skips the two leading x bytes, so it shows the same ten bytes as m. Its seek
    // results are relative to the frame; positions of the inner stream would come out 2 too high.
    base::FrameStream f(new MemoryStream("xx0123456789", 12), true, 2, 10);
    f.Seek(c.start, 0);
    EXPECT_EQ(f.Seek(c.offset, c.origin), c.want) << c.offset << "/" << c.origin;
  }
}

TEST(FrameStream, WindowBeyondTheFileReadsWhatIsThere) {
  TempDir dir;
  std::string bytes(110, 'a');
  bytes.replace(100, 10, "0123456789");
  dir.Write("f.bin", bytes);
  auto* file = new base::FileStream;
  ASSERT_EQ(file->GetHandle().Open(U16(dir.path() / "f.bin"), 0, 2), CX_OK);
  // The frame claims bytes 100 to 119 of a file that ends at 110. GetSize repeats the claim, so
  // the short read is what tells a caller that 10 bytes are absent.
  base::FrameStream window(file, true, 100, 20);
  EXPECT_EQ(window.GetSize(), 20u);
  char buf[32] = {};
  EXPECT_EQ(window.Read(buf, 32), 10u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(window.Read(buf, 32), 0u);
  EXPECT_EQ(window.Write("zz", 2), 0u);
  EXPECT_EQ(dir.Read("f.bin"), bytes);
}

TEST(FrameStream, SeeksTheInnerStreamBeforeEveryRead) {
  auto* inner = new MemoryStream("abcdefgh", 8);
  base::FrameStream f(inner, true, 4, 4);
  char c;
  // Byte 0 of the frame is byte 4 of the inner stream, so the first read must give 'e' although
  // the inner stream stands at 0. The frame keeps its own position for the next read.
  inner->Seek(0, 0);
  ASSERT_EQ(f.Read(&c, 1), 1u);
  EXPECT_EQ(c, 'e');
  inner->Seek(7, 0);  // someone else moved the shared stream
  ASSERT_EQ(f.Read(&c, 1), 1u);
  EXPECT_EQ(c, 'f');
}

TEST(FileStream, SizesOf4GiBAndMoreAreNotCut) {
  // Sparse files: no disk space or memory is used.
  TempDir dir;
  // The largest size that fits 32 bits, the first that does not, and 5 GiB. Cut to 32 bits, the
  // last two would look like 0 and 1 GiB.
  const uint64_t sizes[] = {0xFFFFFFFFull, 0x100000000ull, 5ull << 30};
  for (uint64_t size : sizes) {
    dir.Write("big", "");
    std::filesystem::resize_file(dir.path() / "big", size);
    base::FileStream s;
    ASSERT_EQ(s.GetHandle().Open(U16(dir.path() / "big"), 0, 2), CX_OK);
    EXPECT_EQ(s.GetSize(), size);
    EXPECT_EQ(s.GetBytesLeft(), size);
    uint32_t readable = 0;
    EXPECT_EQ(base::GetReadableSize(&s, &readable), size <= 0xFFFFFFFFull) << size;
    base::MemoryStream sink;
    // A count of 0xFFFFFFFF asks for the whole source, and one too large for 32 bits is refused
    // outright. The smallest file is not copied, as the sink would then hold almost 4 GiB in
    // memory.
    if (size > 0xFFFFFFFFull) {
      EXPECT_EQ(sink.CopyFrom(&s, 0xFFFFFFFFu), 0u) << "never a cut copy";
    }
  }
}

TEST(FileStream, IsEndStaysFalseAndSizeComesFromTheFile) {
  TempDir dir;
  dir.Write("f", "xyz");
  base::FileStream s;
  EXPECT_EQ(s.GetSize(), 0u);  // closed
  ASSERT_EQ(s.GetHandle().Open(U16(dir.path() / "f"), 0, 2), CX_OK);
  char buf[8];
  EXPECT_EQ(s.Read(buf, 8), 3u);
  // Unlike MemoryStream, a file stream does not report its end even after a short read, so a loop
  // over one has to stop on the count that Read returns.
  EXPECT_FALSE(s.IsEnd());
  EXPECT_EQ(s.GetSize(), 3u);
  EXPECT_EQ(s.Write("a", 1), 0u);  // opened for reading only

  file::FileHandleWin32 never;
  EXPECT_EQ(never.Close(), CX_FAIL);
  EXPECT_EQ(never.Seek(4, 0), 0);
  EXPECT_EQ(never.Read(buf, 1), CX_FAIL);
}

TEST(FileHandle, RejectedSeekKeepsThePosition) {
  TempDir dir;
  dir.Write("f", "0123456789");
  file::FileHandleWin32 h;
  ASSERT_EQ(h.Open(U16(dir.path() / "f"), 2, 2), CX_OK);
  EXPECT_EQ(h.GetPath(), U16(dir.path() / "f"));
  // Each seek starts from the result before it. The handle refuses a target below zero instead of
  // clamping it, so -10 from 4 leaves 4, and it may go past the end: 10 + 3 = 13.
  EXPECT_EQ(h.Seek(4, 0), 4);
  EXPECT_EQ(h.Seek(-10, 1), 4);
  EXPECT_EQ(h.Seek(-1, 2), 9);
  EXPECT_EQ(h.Seek(3, 7), 13);                              // unknown origins seek from the end
  EXPECT_EQ(h.Open(U16(dir.path() / "f"), 0, 2), CX_FAIL);  // already open
  EXPECT_EQ(h.Close(), CX_OK);
  EXPECT_TRUE(h.GetPath().empty());
  EXPECT_EQ(h.Close(), CX_FAIL);
  // The file exists and the handle is closed again, so these two failures come from the argument 3
  // alone.
  EXPECT_EQ(h.Open(U16(dir.path() / "f"), 3, 2), CX_FAIL);
  EXPECT_EQ(h.Open(U16(dir.path() / "f"), 0, 3), CX_FAIL);
}

TEST(CopyFrom, Table) {
  const uint32_t MiB = 0x100000;
  struct Case {
    const char* what;
    uint32_t sourceSize, sourcePos, count, sinkLimit;
    bool dry;
    uint32_t copied, firstByte;
    int reads;
  };
  // A count of 0xFFFFFFFF rewinds the source: the first row stands at 2 MiB yet copies all 3 MiB
  // from byte 0. Other counts start at the current position and are cut to what is left, so 500
  // asked at 500 of 800 gives 300. The reads column pins down steps of 1 MiB and no extra read
  // once the count is met.
  const Case cases[] = {
      {"whole source from its start", 3 * MiB, 2 * MiB, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 3 * MiB, 0, 3},
      {"clamped to what is left", 800, 500, 500, 0xFFFFFFFFu, false, 300, 500, 1},
      {"nothing asked", 800, 0, 0, 0xFFFFFFFFu, false, 0, 0, 0},
      {"empty source, whole", 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0, 0, 0},
      {"source yields nothing", 800, 0, 800, 0xFFFFFFFFu, true, 0, 0, 1},
      {"sink refuses bytes", 3 * MiB, 0, 0xFFFFFFFFu, MiB + 10, false, MiB + 10, 0, 2},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Pattern(c.sourceSize);
    ProbeStream src(bytes.data(), c.sourceSize);
    src.Seek(static_cast<int32_t>(c.sourcePos), 0);
    src.dry = c.dry;
    ProbeStream sink;
    sink.limit = c.sinkLimit;
    EXPECT_EQ(sink.CopyFrom(&src, c.count), c.copied) << c.what;
    EXPECT_EQ(sink.GetSize(), c.copied) << c.what;
    EXPECT_EQ(src.reads, c.reads) << c.what;
    if (c.copied) {
      EXPECT_EQ(std::memcmp(sink.GetData(), bytes.data() + c.firstByte, c.copied), 0) << c.what;
    }
  }
}

TEST(ReadString, LengthsAreCheckedAgainstTheBytesLeft) {
  struct Case {
    std::string bytes;
    CXResultEnum result;
    std::string text;
  };
  // A string is a four-byte length, lowest byte first, followed by that many bytes. The sizes are
  // passed explicitly because the literals contain zero bytes. The last literal is split, as the
  // hex escape would otherwise swallow the letters a and b.
  const Case cases[] = {
      {std::string("\x06\0\0\0"
                   "abcd",
                   8),
       CX_FAIL, ""},
      {std::string("\x06\0\0\0"
                   "cxpack",
                   10),
       CX_OK, "cxpack"},
      {std::string("\0\0\0\0", 4), CX_OK, ""},
      {std::string("\x06\0", 2), CX_FAIL, ""},
      {std::string("\xFF\xFF\xFF\x7F"
                   "ab",
                   6),
       CX_FAIL, ""},  // never allocates 2 GiB
  };
  for (const Case& c : cases) {
    MemoryStream s(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    std::string out;
    EXPECT_EQ(base::ReadString(&s, out), c.result);
    if (c.result == CX_OK) {
      EXPECT_EQ(out, c.text);
    }
  }
}

TEST(ReadBytes, StepsAcrossChunksAndStopsAtTheData) {
  const uint32_t size = 0x100000 + 3;  // one full step and a few bytes
  const std::vector<uint8_t> bytes = Pattern(size);
  struct Case {
    uint32_t count;
    CXResultEnum result;
    uint32_t got;
  };
  // The last row asks for almost 4 GiB and fails, yet the bytes that were there stay appended. A
  // caller therefore has to check the result before using the output.
  const Case cases[] = {{size, CX_OK, size}, {0, CX_OK, 0}, {0xFFFFFFF0u, CX_FAIL, size}};
  for (const Case& c : cases) {
    MemoryStream s(bytes.data(), size);
    std::string out = "x";  // appended to, not replaced
    EXPECT_EQ(base::ReadBytes(&s, c.count, out), c.result) << c.count;
    ASSERT_EQ(out.size(), 1u + c.got) << c.count;
    EXPECT_EQ(std::memcmp(out.data() + 1, bytes.data(), c.got), 0) << c.count;
  }
}

TEST(StreamCreators, OpenOrLeaveThePointerAlone) {
  TempDir dir;
  dir.Write("f", "0123456789");
  base::Stream* s = nullptr;
  base::FileStreamCreator missing(U16(dir.path() / "none"), 0, 2);
  EXPECT_EQ(missing.Create(&s), CX_FAIL);
  EXPECT_EQ(s, nullptr);

  base::FrameStreamCreator frame(new base::FileStreamCreator(U16(dir.path() / "f"), 0, 2), true, 3, 4);
  ASSERT_EQ(frame.Create(&s), CX_OK);
  char buf[8];
  EXPECT_EQ(s->GetSize(), 4u);
  EXPECT_EQ(s->Read(buf, 8), 4u);
  EXPECT_EQ(std::string(buf, 4), "3456");
  delete s;

  base::FrameStreamCreator none(nullptr, false, 0, 1);
  // The deleted stream's address is still in s. It is reset so that the null check at the end can
  // show that failed calls left the pointer alone.
  s = nullptr;
  EXPECT_EQ(none.Create(&s), CX_FAIL);
  base::FrameStreamCreator bad(new base::FileStreamCreator(U16(dir.path() / "none"), 0, 2), true, 0, 1);
  EXPECT_EQ(bad.Create(&s), CX_FAIL);
  EXPECT_EQ(s, nullptr);
}
