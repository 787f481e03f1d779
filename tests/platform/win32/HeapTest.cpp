// The heap layer's giving back of a file's code pages: fewer of them resident afterwards,
// while the code still runs and what was written in the file's mapping (relocated pointers,
// variables) keeps its value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/Heap.h"

namespace {

int Twice(int v) { return 2 * v; }

// Written at run time: relocated at load (a pointer to code), changed by the test.
int (*const kTwice)(int) = &Twice;
int gCounter = 41;

// Resident kB of the mapping of this process that holds address, from /proc/self/smaps; -1
// when none does.
long ResidentKbAt(const void* address) {
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (f == nullptr) return -1;
  const auto at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  long rss = -1;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2) {
      inside = at >= start && at < end;
      continue;
    }
    long kb = 0;
    if (inside && std::sscanf(line, "Rss: %ld kB", &kb) == 1) {
      rss = kb;
      break;
    }
  }
  std::fclose(f);
  return rss;
}

TEST(Heap, CodePagesGoAndComeBackWhenRun) {
  const void* code = reinterpret_cast<const void*>(&ResidentKbAt);
  const long before = ResidentKbAt(code);
  ASSERT_GT(before, 0);
  gCounter += 1;
  win32::ReturnCodePagesOf(code);
  const long after = ResidentKbAt(code);
  EXPECT_GE(after, 0);
  EXPECT_LT(after, before);
  // The code runs again from the file; what was relocated or written is as it was.
  EXPECT_EQ(kTwice(21), 42);
  EXPECT_EQ(gCounter, 42);
  EXPECT_GT(ResidentKbAt(code), 0);
  // An address no file holds changes nothing.
  win32::ReturnCodePagesOf(nullptr);
  int local = 7;
  win32::ReturnCodePagesOf(&local);
  EXPECT_EQ(local, 7);
}

}  // namespace
