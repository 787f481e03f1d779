#pragma once

#include <cstddef>
#include <string>

namespace base {

// Standard alphabet, '=' padding, no line breaks.
std::string Base64Encode(const void* bytes, size_t length);
std::string Base64Encode(const std::string& bytes);

// Decodes up to the first '=' or the first character outside the alphabet; the rest of
// the input is ignored. A final group of 2 or 3 characters gives 1 or 2 bytes.
std::string Base64Decode(const std::string& text);

}  // namespace base
