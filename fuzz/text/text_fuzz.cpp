// Arbitrary bytes as a format text (narrow and wide), as UTF-8 and UTF-16 text, as a
// tokenizer list and as Base64. Nothing may crash, throw or grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "corvex/foundation/Base64.h"
#include "corvex/foundation/Formatter.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/foundation/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  base::Formatter<char> narrow(bytes);
  narrow << 42 << -7 << 3.5f << std::string("text") << 4000000000u << 0.000123f;
  narrow.Finish();
  // Every spec's padding is capped, and there are at most six of them.
  if (narrow.GetOutput().size() > bytes.size() + 6 * (base::FormatSpec<char>::kMaxWidth + 64)) std::abort();

  const std::u16string wideFormat = base::ToWideString(bytes, base::CODEPAGE_UTF8);
  base::Formatter<char16_t> wide(wideFormat);
  wide << 1 << 2.0f << std::u16string(u"\u20ac") << -1;
  wide.Finish();

  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i + 1 < size; i += 2) units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  const std::string utf8 = base::ToNarrowString(units, base::CODEPAGE_UTF8);
  // Valid UTF-8 must survive a round trip.
  if (base::ToNarrowString(base::ToWideString(utf8, 1), 1) != utf8) std::abort();
  for (int cp = 0; cp < 4; ++cp) base::ToWideString(bytes, cp);

  base::Tokenizer tokens(bytes, ',', size % 2 == 0);
  const int count = tokens.Count();
  int taken = 0;
  float f = 0;
  while (tokens.Next()) ++taken;
  base::Tokenizer numbers(bytes, ' ', false);
  numbers >> taken >> f;
  (void)count;

  const std::string decoded = base::Base64Decode(bytes);
  if (decoded.size() > size) std::abort();
  if (base::Base64Decode(base::Base64Encode(bytes)) != bytes) std::abort();
  return 0;
}
