#pragma once
// Tests that draw on a real OpenGL device skip where none opens, so that a quick run on a
// machine without one still passes. scripts/test sets CORVEX_REQUIRE_GL_DEVICE: there a
// device that does not open fails the test, and with it the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testutil {

inline bool GlDeviceRequired() {
  const char* value = std::getenv("CORVEX_REQUIRE_GL_DEVICE");
  return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

}  // namespace testutil

// Ends the test: skipped, or failed where a device is required.
#define CORVEX_NO_GL_DEVICE(why)                                              \
  do {                                                                        \
    if (::testutil::GlDeviceRequired()) {                                     \
      GTEST_FAIL() << (why) << ", and CORVEX_REQUIRE_GL_DEVICE asks for one"; \
    } else {                                                                  \
      GTEST_SKIP() << (why);                                                  \
    }                                                                         \
  } while (false)
