/*
 * Checks printf-like formatting with a table of one-argument cases and a few direct tests. Every
 * table row runs twice, through a char formatter and a char16_t one, and the two results must
 * agree besides matching the expected text. The direct tests cover what a row cannot hold: several
 * arguments, the output between feeds, a caller's own string, copies and 64-bit values. A
 * formatter is used in a fixed order: give it the format, feed arguments with <<, call Finish,
 * read the output.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "corvex/foundation/Formatter.h"

namespace {

using Arg = std::variant<std::monostate, int, unsigned, float, std::string>;

// A monostate argument means that nothing is fed. A null expected text skips the comparison with a
// fixed result, so such a row only checks that narrow and wide output agree.
struct Case {
  const char* format;
  Arg arg;
  const char* expected;
};

// Converts character by character without decoding, so it is right for ASCII only. The table keeps
// to ASCII for this reason; other characters have their own test with char16_t literals.
template <class C>
std::basic_string<C> Widen(const std::string& s) {
  return std::basic_string<C>(s.begin(), s.end());
}

// The visitor restores the argument's real type, so overload resolution on << picks the same
// function as a direct call would. The result is narrowed character by character, which loses
// nothing for ASCII.
template <class C>
std::string FormatCase(const Case& c) {
  base::Formatter<C> f(Widen<C>(c.format));
  std::visit(
      [&f](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Text must have the formatter's character type, so it alone is converted before feeding.
        if constexpr (std::is_same_v<T, std::string>) f << Widen<C>(v);
        else if constexpr (!std::is_same_v<T, std::monostate>) f << v;
      },
      c.arg);
  // Ends a spec that still waits for its argument: "a=%d b=%d" with nothing fed becomes "a= b=%d".
  f.Finish();
  const auto& out = f.GetOutput();
  return std::string(out.begin(), out.end());
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Some rows show rules that differ from standard printf. A sign counts toward the width, so %+05d
// of 42 gives a plus and four digits. %=5d splits three blanks into one on the left and two on the
// right. Exponents have at least three digits. A precision of 0 acts like the default six, and 9
// is cut to seven decimals. A malformed spec is dropped up to the offending character, and the
// rest is literal text: %5.5.5d leaves ".5d".
const Case kCases[] = {
    // Width and alignment.
    {"%5d", 42, "   42"},
    {"%-5d", 42, "42   "},
    {"%=6d", 42, "  42  "},
    {"%=5d", 42, " 42  "},
    // Zero padding and signs.
    {"%05d", -42, "-0042"},
    {"%+05d", 42, "+0042"},
    {"% 05d", 42, " 0042"},
    {"%-05d", 42, "00042"},
    {"%+d", 42, "+42"},
    {"% d", 42, " 42"},
    {"%+ d", 42, "+42"},
    // Bases.
    {"%#x", 255, "0xff"},
    {"%#X", 255, "0XFF"},
    {"%#08X", 255, "0X0000FF"},
    {"%x", -1, "ffffffff"},
    {"%#o", 8, "010"},
    {"%#o", 0, "00"},
    {"%b", 5, "101"},
    {"%b", -1, "11111111111111111111111111111111"},
    {"%+x", 255, "ff"},
    // Decimal integers.
    {"%02d", 7, "07"},
    {"%02d", 123, "123"},
    {"%d", INT_MIN, "-2147483648"},
    {"%05d", INT_MIN, "-2147483648"},
    {"%+d", 4294967295u, "4294967295"},
    {"%u", 0u, "0"},
    {"%d", 0, "0"},
    // General floats.
    {"%g", 0.5f, "0.5"},
    {"%g", 100.0f, "100"},
    {"%g", 1234567.0f, "1.23457e+006"},
    {"%g", 0.00001234f, "1.234e-005"},
    {"%g", 0.0f, "0"},
    {"%g", -0.0f, "0"},
    {"%+g", 2.5f, "+2.5"},
    {"%g", 25.0f, "25"},
    {"%g", 12.5f, "12.5"},
    {"%g", 123.456f, "123.456"},
    {"%g", 0.001234f, "0.001234"},
    {"%g", -3.0f, "-3"},
    {"%G", 1e-5f, "1E-005"},
    {"%g", 1e-5f, "1e-005"},
    {"%g", 0.0001f, "0.0001"},
    {"%g", 999999.0f, "999999"},
    {"%.3g", 3.14159f, "3.14"},
    // Rounding carries into the next power of ten keep the magnitude.
    {"%g", 0.01f, "0.01"},
    {"%g", 0.1f, "0.1"},
    {"%g", 9.9999999f, "10"},
    {"%g", 999999.94f, "1e+006"},
    {"%g", 0.99999994f, "1"},
    {"%g", 1e10f, "1e+010"},
    {"%g", 3.4028235e38f, "3.40282e+038"},
    // Fixed and scientific.
    {"%f", 0.0f, "0.000000"},
    {"%.2f", -1.5f, "-1.50"},
    {"%.0f", 1.0f, "1.000000"},
    {"%.9f", 0.5f, "0.5000000"},
    {"%f", 2.5f, "2.500000"},
    {"%e", 0.0f, "0.000000e+000"},
    {"%E", 1234.5f, "1.234500E+003"},
    {"%e", 0.5f, "5.000000e-001"},
    {"%f", 3.4028235e38f, "340282346638528859811704183484516925440.000000"},
    // NaN and infinities in every style.
    {"%g", kNaN, "NaN"},
    {"%f", kNaN, "NaN"},
    {"%e", kNaN, "NaN"},
    {"%g", -kInf, "-INF"},
    {"%f", -kInf, "-INF"},
    {"%E", -kInf, "-INF"},
    {"%+G", kInf, "+INF"},
    {"%6g", kNaN, "   NaN"},
    // Floats are padded with blanks whatever the zero flag says.
    {"%08.2f", 1.5f, "    1.50"},
    // Texts.
    {"%s", std::string("abc"), "abc"},
    {"%5s", std::string("ab"), "   ab"},
    {"%-5s|", std::string("ab"), "ab   |"},
    {"%.1s", std::string("abc"), "abc"},
    {"%d", std::string("txt"), "txt"},
    {"%4d", std::string("ab"), "  ab"},
    {"%x", std::string("hex"), "hex"},
    // The argument decides.
    {"%s", 42, "42"},
    {"%d", 2.5f, "2.5"},
    // Malformed specs and literal text.
    {"100%%", std::monostate{}, "100%"},
    {"%y", std::monostate{}, "y"},
    {"%-z", std::monostate{}, "z"},
    {"%5.5.5d", 1, ".5d"},
    {"%5-d", 1, "-d"},
    {"%ld", 7, "7"},
    {"%lld", 7, "7"},
    {"%l5d", 7, "5d"},
    {"%*d", 7, "*d"},
    {"end %", std::monostate{}, "end %"},
    {"end %5", std::monostate{}, "end 5"},
    {"no spec", 5, "no spec"},
    {"a=%d b=%d", 1, "a=1 b="},
    {"a=%d b=%d", std::monostate{}, "a= b=%d"},
    {"[%d]", 5, "[5]"},
    // Width and precision are capped.
    {"%99999999999d", 1, nullptr},
};

class FormatterCases : public ::testing::TestWithParam<Case> {};

TEST_P(FormatterCases, NarrowAndWideAgree) {
  const Case& c = GetParam();
  const std::string narrow = FormatCase<char>(c);
  const std::string wide = FormatCase<char16_t>(c);
  if (c.expected != nullptr) {
    EXPECT_EQ(narrow, c.expected) << "format " << c.format;
  }
  // Compared for every row, including the one with no expected text.
  EXPECT_EQ(wide, narrow) << "format " << c.format;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatterCases, ::testing::ValuesIn(kCases));

// The requested width does not fit a 32-bit int, so this also covers overflow while the digits are
// read. The text is right-aligned: the last character is the digit and blanks fill the rest up to
// the cap.
TEST(Formatter, HugeWidthIsCapped) {
  base::Formatter<char> f("%99999999999d");
  f << 1;
  f.Finish();
  EXPECT_EQ(f.GetOutput().size(), base::FormatSpec<char>::kMaxWidth);
  EXPECT_EQ(f.GetOutput().back(), '1');
}

// With no spec to wait for, the whole text is written by the constructor, and later arguments of
// either kind change nothing.
TEST(Formatter, NoSpecIsDoneAtOnce) {
  base::Formatter<char16_t> f(u"plain text\n");
  EXPECT_TRUE(f.IsDone());
  EXPECT_EQ(f.GetOutput(), u"plain text\n");
  f << 5 << u"ignored";
  f.Finish();
  EXPECT_EQ(f.GetOutput(), u"plain text\n");
}

// Each feed also writes the literal text up to the next spec, so " y=" appears before the second
// argument arrives. The surplus 9 is dropped, and a second Finish adds nothing.
TEST(Formatter, LiteralTextBeforeFirstSpecIsWrittenAtOnce) {
  base::Formatter<char16_t> f(u"x=%d y=%g");
  EXPECT_FALSE(f.IsDone());
  EXPECT_EQ(f.GetOutput(), u"x=");
  f << 3;
  EXPECT_EQ(f.GetOutput(), u"x=3 y=");
  f << 1.5f;
  EXPECT_TRUE(f.IsDone());
  f << 9;
  f.Finish();
  f.Finish();
  EXPECT_EQ(f.GetOutput(), u"x=3 y=1.5");
}

TEST(Formatter, WideTextFeeds) {
  base::Formatter<char16_t> f(u"%s and %s");
  const char16_t* raw = u"\u00e9t\u00e9";
  f << std::u16string(u"\u20ac") << raw;
  f.Finish();
  EXPECT_EQ(f.GetOutput(), u"\u20ac and \u00e9t\u00e9");
}

// The old content is replaced, not appended to. The formatter writes through the pointer it was
// given, so the string has to outlive the feeding.
TEST(Formatter, NarrowInitWritesToGivenString) {
  std::string target = "old";
  base::Formatter<char> f;
  f.Init(&target, "v=%02d");
  f << 3;
  f.Finish();
  EXPECT_EQ(target, "v=03");
}

// The copy is taken halfway, when "1-" is written and the second spec is pending. Both must go on
// separately from there; a shared buffer would mix the 2 and the 3.
TEST(Formatter, CopyKeepsItsOwnOutput) {
  base::Formatter<char> a("%d-%d");
  a << 1;
  base::Formatter<char> b(a);
  b << 2;
  b.Finish();
  a << 3;
  a.Finish();
  EXPECT_EQ(a.GetOutput(), "1-3");
  EXPECT_EQ(b.GetOutput(), "1-2");
}

// Without a formatter around it, a spec appends each number to one output with no separator: -15,
// 250, 7 and 25 run together. A first constructor argument of 4 pads the 5 with three blanks.
TEST(FormatSpec, StandAloneNumbers) {
  base::FormatSpec<char16_t> spec(0, 0);
  spec.PutInt(-15);
  spec.PutInt(250);
  spec.PutUInt(7u);
  spec.PutFloat(25.0f);
  EXPECT_EQ(spec.GetOutput(),
            u"-152507"
            u"25");
  base::FormatSpec<char> padded(4, 0);
  padded.PutInt(5);
  EXPECT_EQ(padded.GetOutput(), "   5");
}

// The copy starts with the text written so far, "1", and then grows alone.
TEST(FormatSpec, CopyKeepsItsOwnOutput) {
  base::FormatSpec<char> a(0, 0);
  a.PutInt(1);
  base::FormatSpec<char> b = a;
  b.PutInt(2);
  EXPECT_EQ(a.GetOutput(), "1");
  EXPECT_EQ(b.GetOutput(), "12");
}

}  // namespace

namespace {

// Values beyond 32 bits must keep all their digits: 1 << 40 is a one and ten zeros in hex, since
// each hex digit holds four bits.
TEST(Formatter, SixtyFourBitValues) {
  const struct {
    const char* format;
    long long value;
    bool asUnsigned;
    const char* expected;
  } cases[] = {
      {"%d", INT64_MIN, false, "-9223372036854775808"},
      {"%+d", 5, false, "+5"},
      {"%x", 1LL << 40, false, "10000000000"},
      {"%x", -1, true, "ffffffffffffffff"},
      {"%08d", -12, false, "-0000012"},
      {"%u", -1, true, "18446744073709551615"},
  };
  for (const auto& c : cases) {
    base::Formatter<char> f(c.format);
    // The table stores signed values, so the cast selects the unsigned overload; -1 becomes 2^64 -
    // 1.
    if (c.asUnsigned) f << static_cast<unsigned long long>(c.value);
    else f << c.value;
    f.Finish();
    EXPECT_EQ(f.GetOutput(), c.expected) << c.format;
  }
  base::Formatter<char16_t> w(u"%d items, %d bytes");
  w << size_t{3} << int64_t{-4};
  w.Finish();
  EXPECT_EQ(w.GetOutput(), u"3 items, -4 bytes");
}

}  // namespace
