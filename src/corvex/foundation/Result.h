#pragma once

// Result of nearly every engine operation: 0 success, non-zero failure. Callers test for
// non-zero and pass the value upward unchanged.
enum CXResultEnum : int {
  CX_OK = 0,
  CX_FAIL = 1,
};

// Widens an int result (for example one returned by a C-style decoder) into the enum.
constexpr CXResultEnum ToResult(int value) { return static_cast<CXResultEnum>(value); }
