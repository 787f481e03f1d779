/*
 * Tests a separator-based tokenizer with typed extraction, float parsing, and Base64 coding in
 * both directions. The tokenizer is a cursor over text: Next moves it, Count looks at the whole
 * text without moving it, and the stream operators take one token per value. Numeric tests
 * concentrate on bad text, range limits and the process locale. The Base64 tests pair known
 * encodings with round trips and then feed the decoder text that is cut short or contains foreign
 * characters.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "corvex/foundation/Base64.h"
#include "corvex/foundation/Tokenizer.h"

namespace {

// Drains a fresh tokenizer; Next returns false at the end, so a last empty token is still
// collected when skip is off.
std::vector<std::string> AllTokens(const std::string& text, char sep, bool skip) {
  base::Tokenizer t(text, sep, skip);
  std::vector<std::string> out;
  std::string token;
  while (t.Next(&token)) out.push_back(token);
  return out;
}

using Tokens = std::vector<std::string>;

TEST(Tokenizer, Table) {
  // Blanks and tabs around a token are trimmed before it is judged empty. With skip off, n
  // separators give n + 1 tokens, so ",," gives three and even empty text gives one.
  const struct {
    const char* text;
    bool skip;
    Tokens tokens;
    int count;
  } cases[] = {
      {"a, ,b", true, {"a", "b"}, 2},
      {"a, ,b", false, {"a", "", "b"}, 3},
      {"", true, {}, 0},
      {"", false, {""}, 1},
      {"a,", false, {"a", ""}, 2},
      {"a,", true, {"a"}, 1},
      {" \t x , y\t", false, {"x", "y"}, 2},
      {",,", true, {}, 0},
      {",,", false, {"", "", ""}, 3},
      {"   ", false, {""}, 1},
      {"one", true, {"one"}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllTokens(c.text, ',', c.skip), c.tokens) << '"' << c.text << '"' << c.skip;
    base::Tokenizer t(c.text, ',', c.skip);
    EXPECT_EQ(t.Count(), c.count) << '"' << c.text << '"' << c.skip;
    // Counting does not move the cursor; Next without an out string agrees with it.
    int taken = 0;
    while (t.Next()) ++taken;
    EXPECT_EQ(taken, static_cast<int>(c.tokens.size()));
    EXPECT_FALSE(t.Next());
  }
}

TEST(Tokenizer, CountIsCachedAndRestoresTheCursor) {
  base::Tokenizer t("1, ,2,3", ',', true);
  std::string token;
  ASSERT_TRUE(t.Next(&token));
  EXPECT_EQ(token, "1");
  // Counts from the start of the text, not from the cursor: the token already taken is included
  // and the blank one is skipped.
  EXPECT_EQ(t.Count(), 3);
  ASSERT_TRUE(t.Next(&token));
  EXPECT_EQ(token, "2");
  EXPECT_EQ(t.Count(), 3);
}

TEST(Tokenizer, Numbers) {
  base::Tokenizer t("12, -3.5, 7x, abc, 1e3, 99999999999", ',', false);
  int a = 0;
  float b = 0;
  int c = 0;
  // Starts nonzero so that the expected 0 proves "abc" was consumed and written as zero, unlike an
  // exhausted tokenizer, which leaves its target alone.
  int d = 5;
  float e = 0;
  int f = 0;
  t >> a >> b >> c >> d >> e >> f;
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, -3.5f);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(e, 1000.0f);
  EXPECT_EQ(f, 2147483647);  // clamped rather than overflowing
  int untouched = 42;
  float alsoUntouched = 1.5f;
  t >> untouched >> alsoUntouched;
  EXPECT_EQ(untouched, 42);
  EXPECT_EQ(alsoUntouched, 1.5f);
}

TEST(Tokenizer, FloatParsingIgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that old points to.
  const std::string saved = old != nullptr ? old : "C";
  // A locale with a decimal comma, when the machine has one.
  const bool switched =
      std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
  // Locale-bound parsing under a decimal comma would stop at the point and read 2.25 as 2. The
  // value 1e40 fits a double but not a float, so it has to become infinity.
  base::Tokenizer t("2.25; 1e40; -1e40", ';', false);
  float v = 0, big = 0, small = 0;
  t >> v >> big >> small;
  // Restored before the checks, since the locale is process-wide and would carry over into later
  // tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(v, 2.25f) << (switched ? "with a decimal-comma locale" : "");
  EXPECT_TRUE(std::isinf(big) && big > 0);
  EXPECT_TRUE(std::isinf(small) && small < 0);
}

TEST(Tokenizer, FloatsNearTheLargestFloatRoundAsNarrowing) {
  // Floats near the top are 2^104 apart, about 2.03e31, so the limit for rounding down to FLT_MAX
  // lies near 3.40282357e38. Thus 3.40282356e38 still rounds down, while 3.4028236e38 overflows.
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"3.4028235e38", FLT_MAX},  // the printed largest float is a little above it
      {"-3.4028235e38", -FLT_MAX}, {"3.40282356e38", FLT_MAX},
      {"3.4028236e38", HUGE_VALF},  // past half a step: out of range
      {"-3.5e38", -HUGE_VALF},
  };
  for (const auto& c : cases) EXPECT_EQ(base::ParseFloat(c.text), c.value) << c.text;
}

TEST(Base64, RoundTripsOfLengthsZeroToFive) {
  // Three bytes become four characters, and a shorter last group is padded with "=". The byte of
  // "f", 01100110, splits into 011001 and 10 filled up to 100000, which are 25 (Z) and 32 (g),
  // giving "Zg==".
  const struct {
    std::string bytes;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xFF\x80\x7F\xFE", 5), "AP+Af/4="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::Base64Encode(c.bytes), c.encoded);
    EXPECT_EQ(base::Base64Encode(c.bytes.data(), c.bytes.size()), c.encoded);
    EXPECT_EQ(base::Base64Decode(c.encoded), c.bytes);
  }
  EXPECT_EQ(base::Base64Encode(nullptr, 0), "");
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // Steps of 37 leave remainders 0, 1 and 2 modulo 3 in turn, so full groups and both padded
  // endings are tried.
  for (size_t n = 0; n <= bytes.size(); n += 37)
    EXPECT_EQ(base::Base64Decode(base::Base64Encode(bytes.substr(0, n))), bytes.substr(0, n));
}

TEST(Base64, DecodingStopsAtForeignCharacters) {
  // Bytes completed before the stop are kept. Two left-over characters carry 12 bits, enough for
  // one byte, while a single one carries only 6 and is dropped.
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"Zm9v\nYmFy", "foo"},        // a line break ends the data
      {"Zm9vYg==\n", "foob"},       // same bytes as without the line break
      {"Zm9vYg", "foob"},           // padding is optional
      {"Zm9vY", "foo"},             // one left-over character gives nothing
      {"Zm=9v", "f"},               // stops at the first '='
      {"Zm9v\xC3\xA9Zm9v", "foo"},  // bytes from 0x80 up are foreign
      {"!!!!", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(base::Base64Decode(c.text), c.bytes) << c.text;
}

}  // namespace
