/*
 * Turns a printf-style text and a series of arguments into a string, one conversion at a time.
 * Init copies the text up to the first conversion through Advance, which leaves the parsed
 * settings in the FormatSpec base; each << then lets a Put method append the argument by those
 * settings and calls Advance again. The Put method follows from the argument's C++ type and not
 * from the conversion letter, so a string fed to %d is still written as text. Floats are built in
 * a narrow buffer first, then widened and padded like strings.
 */
#include "corvex/foundation/Formatter.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace base {

namespace {

// Phase of a conversion character: 0 abandons the conversion; a character may not follow one of a
// higher phase (flags, then width/precision, then length letters, then the conversion).
enum Phase : uint8_t { kAbandon = 0, kFlag = 1, kDigit = 2, kLength = 4, kConversion = 5 };

// What a character changes in the settings. Letters such as d and s map to kNone: they end the
// conversion but set nothing, because the argument's type already picks the output.
enum Action : uint8_t {
  kNone,
  kLeft,
  kCentre,
  kPlus,
  kBlank,
  kAlternate,
  kZero,
  kDigitValue,
  kDot,
  kScientific,
  kScientificUpper,
  kFixed,
  kGeneral,
  kGeneralUpper,
  kHex,
  kHexUpper,
  kOctal,
  kBinary,
};

struct Handler {
  uint8_t phase = kAbandon;
  uint8_t action = kNone;
};

// One entry per 7-bit character code; built at compile time, so no first-use race.
constexpr std::array<Handler, 128> MakeHandlers() {
  // Entries not set below keep the default kAbandon. The percent sign is one of them, so "%%"
  // abandons the conversion and leaves a single percent sign in the output.
  std::array<Handler, 128> t{};
  t['-'] = {kFlag, kLeft};
  t['='] = {kFlag, kCentre};
  t['+'] = {kFlag, kPlus};
  t[' '] = {kFlag, kBlank};
  t['#'] = {kFlag, kAlternate};
  t['0'] = {kFlag, kZero};
  for (int c = '1'; c <= '9'; ++c) t[c] = {kDigit, kDigitValue};
  t['.'] = {kDigit, kDot};
  // Length letters are accepted and have no effect, since the argument brings its own size.
  t['h'] = {kLength, kNone};
  t['l'] = {kLength, kNone};
  t['L'] = {kLength, kNone};
  for (char c : {'c', 'd', 'i', 'n', 'p', 's', 'u'}) t[static_cast<unsigned char>(c)] = {kConversion, kNone};
  t['e'] = {kConversion, kScientific};
  t['E'] = {kConversion, kScientificUpper};
  t['f'] = {kConversion, kFixed};
  t['g'] = {kConversion, kGeneral};
  t['G'] = {kConversion, kGeneralUpper};
  t['x'] = {kConversion, kHex};
  t['X'] = {kConversion, kHexUpper};
  t['o'] = {kConversion, kOctal};
  t['b'] = {kConversion, kBinary};
  return t;
}

constexpr std::array<Handler, 128> kHandlers = MakeHandlers();

uint32_t AddDigit(uint32_t value, int digit, uint32_t cap) {
  // Computed in 64 bits so that the multiplication cannot wrap before the cap is applied. With a
  // cap of 4096, the value 409 followed by the digit 9 would be 4099 and becomes 4096; further
  // digits leave it there.
  const uint64_t next = static_cast<uint64_t>(value) * 10 + static_cast<uint64_t>(digit);
  return next > cap ? cap : static_cast<uint32_t>(next);
}

// Narrow text built for a float; copied into the output's character type afterwards.
struct FloatText {
  // Characters past the capacity are dropped by Put. A float needs far less: at most 39 integer
  // digits, a sign, a point and 7 decimals in the fixed style.
  std::array<char, 256> chars{};
  size_t size = 0;
  void Put(char c) {
    if (size < chars.size()) chars[size++] = c;
  }
  void Put(const char* text) {
    while (*text != 0) Put(*text++);
  }
};

void PutUInt64(FloatText& out, uint64_t value) {
  char digits[24];
  size_t n = 0;
  // The loop runs at least once, so zero still gives the digit 0.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.Put(digits[--n]);
}

// Integer part of a non-negative value. Beyond 2^64 the exact digits of the (integral)
// double are written, so huge values keep their magnitude.
void PutIntegerPart(FloatText& out, double v) {
  // The limit is 2^64. Converting a double at or above it to uint64_t is undefined behaviour, so
  // the test has to come before the cast.
  if (v < 18446744073709551616.0) {
    PutUInt64(out, static_cast<uint64_t>(v));
    return;
  }
  char buffer[400];
  // "%.0f" of an integral value has no decimal point, so the locale does not matter.
  const int n = std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(v));
  // snprintf returns the length it wanted to write, which can exceed the buffer, so the copy is
  // bounded by the buffer as well.
  for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i) out.Put(buffer[i]);
}

// Cuts off after the given number of digits and does not round. The caller adds half a unit of the
// last place beforehand: 1.26 with one decimal arrives as about 1.31 and comes out as 1.3.
void PutFraction(FloatText& out, double v, int digits) {
  out.Put('.');
  double f = v - std::floor(v);
  for (int i = 0; i < digits; ++i) {
    f *= 10.0;
    int digit = static_cast<int>(f);
    // Keeps each step to one decimal character even if floating-point error pushes the product
    // slightly out of range.
    if (digit < 0) digit = 0;
    if (digit > 9) digit = 9;
    out.Put(static_cast<char>('0' + digit));
    f -= digit;
  }
}

void PutExponent(FloatText& out, int exponent, bool upper) {
  out.Put(upper ? 'E' : 'e');
  out.Put(exponent < 0 ? '-' : '+');
  int e = exponent < 0 ? -exponent : exponent;
  // The exponent has a fixed form of sign and three digits, so 5 becomes e+005 and -12 becomes
  // e-012. The limit keeps it at three digits.
  if (e > 999) e = 999;
  out.Put(static_cast<char>('0' + e / 100));
  out.Put(static_cast<char>('0' + e / 10 % 10));
  out.Put(static_cast<char>('0' + e % 10));
}

// Decimal exponent of the leading digit: trunc(log10 |x|), one less below 1.
int LeadingExponent(double magnitude) {
  // The magnitude must be above zero, because log10 of zero is minus infinity and cannot be
  // converted to int; the callers deal with zero first. The cast truncates toward zero, hence the
  // correction below 1: for 0.05 the logarithm is about -1.3, the cast gives -1 and the result is
  // -2.
  int e = static_cast<int>(std::log10(magnitude));
  if (magnitude < 1.0) --e;
  return e;
}

uint64_t PowerOfTen(int n) {
  // Fits 64 bits up to n = 19; the precisions passed here stay at 7 or below.
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Significant digits for the general style: N with P digits and the exponent E of its
// first digit. A rounding carry into one more digit moves the exponent up instead.
uint64_t GeneralDigits(double magnitude, int p, int& e) {
  auto digitsFor = [magnitude, p](int exponent) {
    // Adds half a unit of the last kept digit, then scales so that P digits stand before the point
    // and the cast drops the rest. For 1234567 with P = 6 and exponent 6, adding 5 gives 1234572,
    // and dividing by 10 leaves 123457.
    const double a = magnitude + 5.0 * std::pow(0.1, p - exponent);
    return static_cast<uint64_t>(a * std::pow(10.0, p - exponent - 1));
  };
  uint64_t n = digitsFor(e);
  // Rounding went up to a new power of ten. For 999999.625 with P = 6 the sum gives 1000000, which
  // has seven digits, so it becomes 100000 with exponent 6.
  if (n >= PowerOfTen(p)) {
    ++e;
    n /= 10;
  } else if (n < PowerOfTen(p - 1)) {
    // log10 landed one too high: recompute one place lower.
    --e;
    n = digitsFor(e);
    if (n >= PowerOfTen(p)) n /= 10;
  }
  return n;
}

void BuildGeneral(FloatText& out, double magnitude, int p, bool upper) {
  int e = LeadingExponent(magnitude);
  // GeneralDigits may correct e, so the choice of notation below has to come after this call.
  const uint64_t n = GeneralDigits(magnitude, p, e);
  char digits[24];
  size_t count = 0;
  {
    char reversed[24];
    size_t r = 0;
    uint64_t v = n;
    do {
      reversed[r++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (r > 0) digits[count++] = reversed[--r];
  }
  while (count > 1 && digits[count - 1] == '0') --count;

  // Plain notation is used for exponents from -4 up to P - 1, and the exponent form outside that
  // range. With P = 6, 123456 stays plain while 1234567 becomes 1.23457e+006.
  if (e < p && e >= -4) {
    if (e < 0) {
      out.Put("0.");
      // Zeros between the point and the first significant digit: 0.05 has exponent -2 and needs
      // one.
      for (int i = 0; i < -e - 1; ++i) out.Put('0');
      for (size_t i = 0; i < count; ++i) out.Put(digits[i]);
    } else {
      size_t used = 0;
      // Trailing zeros were stripped above, so those belonging to the integer part are put back
      // here. For 1500 only the digits 15 remain and the exponent is 3, which gives 1, 5, 0, 0.
      for (int i = 0; i <= e; ++i) out.Put(used < count ? digits[used++] : '0');
      if (used < count) {
        out.Put('.');
        while (used < count) out.Put(digits[used++]);
      }
    }
    return;
  }
  out.Put(digits[0]);
  if (count > 1) {
    out.Put('.');
    for (size_t i = 1; i < count; ++i) out.Put(digits[i]);
  }
  PutExponent(out, e, upper);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// FormatSpec

template <class C>
FormatSpec<C>::FormatSpec(uint32_t w, uint32_t p) : width(w), precision(p), output(&ownOutput_) {}

template <class C>
FormatSpec<C>::FormatSpec(const FormatSpec& other)
    : width(other.width),
      precision(other.precision),
      zeroPadding(other.zeroPadding),
      plus(other.plus),
      blank(other.blank),
      upperCase(other.upperCase),
      alternate(other.alternate),
      floatStyle(other.floatStyle),
      alignment(other.alignment),
      numberBase(other.numberBase),
      ownOutput_(other.ownOutput_) {
  // A source that writes to its own string must not leave the copy pointing into the source, which
  // may die first. An external target is shared instead: both objects then append to the same
  // string, and it has to outlive them.
  output = other.output == &other.ownOutput_ ? &ownOutput_ : other.output;
}

template <class C>
FormatSpec<C>& FormatSpec<C>::operator=(const FormatSpec& other) {
  if (this == &other) return *this;
  width = other.width;
  precision = other.precision;
  zeroPadding = other.zeroPadding;
  plus = other.plus;
  blank = other.blank;
  upperCase = other.upperCase;
  alternate = other.alternate;
  floatStyle = other.floatStyle;
  alignment = other.alignment;
  numberBase = other.numberBase;
  ownOutput_ = other.ownOutput_;
  // Same rule as in the copy constructor: own string stays own, external target is shared.
  output = other.output == &other.ownOutput_ ? &ownOutput_ : other.output;
  return *this;
}

// Leaves the output string alone, which lets Advance call it before each conversion without losing
// text already written.
template <class C>
void FormatSpec<C>::ResetSettings() {
  width = 0;
  precision = 0;
  zeroPadding = plus = blank = upperCase = alternate = false;
  floatStyle = kGeneral;
  alignment = kRight;
  numberBase = kDecimal;
}

template <class C>
void FormatSpec<C>::AppendBlanks(size_t count) {
  output->append(count, C(' '));
}

template <class C>
void FormatSpec<C>::PutPadded(const C* text, size_t length) {
  // This test also protects the subtraction below, which is unsigned and would wrap for text
  // longer than the width.
  if (width <= length) {
    output->append(text, length);
    return;
  }
  const size_t pad = width - length;
  switch (alignment) {
    case kLeft:
      output->append(text, length);
      AppendBlanks(pad);
      break;
    case kCentre:
      // An odd blank goes to the right: text of 3 characters in a width of 6 gets one blank before
      // it and two after.
      AppendBlanks(pad / 2);
      output->append(text, length);
      AppendBlanks(pad - pad / 2);
      break;
    default:
      AppendBlanks(pad);
      output->append(text, length);
      break;
  }
}

template <class C>
void FormatSpec<C>::PutInteger(uint64_t pattern, uint64_t magnitude, bool negative, bool isSigned) {
  // Built least significant first, then reversed: prefix/sign, digits.
  C digits[72];
  size_t count = 0;
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  size_t prefixLength = 0;  // sign, "0x" or "0X" written ahead of zero padding
  // Room for the longest case, 64 binary digits, plus a prefix of at most two characters.
  C text[80];
  size_t n = 0;

  switch (numberBase) {
    case kHexadecimal: {
      const char* set = upperCase ? kUpper : kLower;
      uint64_t v = pattern;
      // Digit loops test at the end, so a value of zero still produces one digit.
      do {
        digits[count++] = C(set[v & 15u]);
        v >>= 4;
      } while (v != 0);
      if (alternate) {
        text[n++] = C('0');
        text[n++] = C(upperCase ? 'X' : 'x');
        prefixLength = 2;
      }
      break;
    }
    case kOctal: {
      uint64_t v = pattern;
      do {
        digits[count++] = C('0' + (v & 7u));
        v >>= 3;
      } while (v != 0);
      // Not counted in prefixLength: zero padding placed ahead of this zero looks the same as
      // padding placed behind it.
      if (alternate) text[n++] = C('0');
      break;
    }
    case kBinary: {
      uint64_t v = pattern;
      do {
        digits[count++] = C('0' + (v & 1u));
        v >>= 1;
      } while (v != 0);
      break;
    }
    // Only decimal output works from the magnitude and can show a sign. The other bases show the
    // bit pattern, so a negative value has no minus there.
    default: {
      uint64_t v = magnitude;
      do {
        digits[count++] = C('0' + v % 10u);
        v /= 10u;
      } while (v != 0);
      if (isSigned) {
        C sign = 0;
        // A minus comes first, then plus, then blank, so "% +d" with 5 prints +5. Unsigned values
        // ignore both flags.
        if (negative) sign = C('-');
        else if (plus) sign = C('+');
        else if (blank) sign = C(' ');
        if (sign != 0) {
          text[n++] = sign;
          prefixLength = 1;
        }
      }
      break;
    }
  }
  while (count > 0) text[n++] = digits[--count];

  if (width <= n) {
    output->append(text, n);
    return;
  }
  // Zero padding takes precedence over the alignment and goes between prefix and digits: -42 in a
  // width of 6 becomes -00042, and 2a with the alternate flag in a width of 8 becomes 0x00002a.
  if (zeroPadding) {
    output->append(text, prefixLength);
    output->append(width - n, C('0'));
    output->append(text + prefixLength, n - prefixLength);
    return;
  }
  PutPadded(text, n);
}

template <class C>
void FormatSpec<C>::PutInt(int value) {
  // The magnitude comes from unsigned arithmetic, so INT_MIN needs no negation.
  const uint32_t bits = static_cast<uint32_t>(value);
  // The pattern is widened from 32 unsigned bits, so -1 in hexadecimal prints eight f digits;
  // PutInt64 prints sixteen for the same value.
  PutInteger(bits, value < 0 ? 0u - bits : bits, value < 0, true);
}

template <class C>
void FormatSpec<C>::PutUInt(unsigned value) {
  PutInteger(value, value, false, false);
}

template <class C>
void FormatSpec<C>::PutInt64(int64_t value) {
  const uint64_t bits = static_cast<uint64_t>(value);
  PutInteger(bits, value < 0 ? 0u - bits : bits, value < 0, true);
}

template <class C>
void FormatSpec<C>::PutUInt64(uint64_t value) {
  PutInteger(value, value, false, false);
}

template <class C>
void FormatSpec<C>::PutFloat(float value) {
  const double x = value;
  FloatText out;
  if (std::isnan(x)) {
    out.Put("NaN");
  } else if (std::isinf(x)) {
    // Infinity carries its sign even without the plus flag. NaN and infinity skip precision and
    // style but are still padded to the width.
    out.Put(x < 0 ? "-INF" : "+INF");
  } else {
    // A precision of 0 cannot be told apart from a missing one and means 6. Anything above 6
    // becomes 7, about as many decimal digits as a float can hold.
    const int p = precision == 0 ? 6 : precision <= 6 ? static_cast<int>(precision) : 7;
    // Zero gets no sign, so negative zero prints without a minus and the plus and blank flags have
    // no effect on it.
    if (x != 0.0) {
      if (x < 0) out.Put('-');
      else if (plus) out.Put('+');
      else if (blank) out.Put(' ');
    }
    const double magnitude = std::fabs(x);
    switch (floatStyle) {
      case kFixed: {
        if (magnitude == 0.0) {
          out.Put('0');
          out.Put('.');
          for (int i = 0; i < p; ++i) out.Put('0');
          break;
        }
        // Half a unit of the last decimal is added before the split, so that a carry reaches the
        // integer part: 0.9996 with three decimals becomes 1.0001 and prints 1.000.
        const double v = magnitude + 0.5 * std::pow(0.1, p);
        PutIntegerPart(out, v);
        PutFraction(out, v, p);
        break;
      }
      case kScientific: {
        // Zero is written directly because it has no leading exponent to compute.
        if (magnitude == 0.0) {
          out.Put('0');
          out.Put('.');
          for (int i = 0; i < p; ++i) out.Put('0');
          PutExponent(out, 0, upperCase);
          break;
        }
        const int e = LeadingExponent(magnitude);
        // Scales the value to one digit before the point, then adds the rounding half. For 1500
        // with precision 2 the exponent is 3 and m is about 1.505, which prints 1.50e+003.
        const double m = magnitude * std::pow(0.1, e) + 0.5 * std::pow(0.1, p);
        PutIntegerPart(out, m);
        PutFraction(out, m, p);
        PutExponent(out, e, upperCase);
        break;
      }
      // In the general style p counts significant digits, not decimals.
      default:
        if (magnitude == 0.0) out.Put('0');
        else BuildGeneral(out, magnitude, p, upperCase);
        break;
    }
  }
  // Has the same size as the FloatText buffer, so the copy cannot run over.
  C text[256];
  for (size_t i = 0; i < out.size; ++i) text[i] = C(static_cast<unsigned char>(out.chars[i]));
  // Floats are padded with blanks according to the alignment; the zeroPadding flag is read only
  // for integers.
  PutPadded(text, out.size);
}

// ---------------------------------------------------------------------------------------
// Formatter

template <class C>
Formatter<C>::Formatter() {
  // Without a format text there is no pending conversion, so << ignores its arguments until Init
  // is called.
  done_ = true;
}

template <class C>
Formatter<C>::Formatter(const C* format) {
  Init(nullptr, format != nullptr ? String(format) : String());
}

template <class C>
Formatter<C>::Formatter(const String& format) {
  Init(nullptr, format);
}

// A copy taken partway continues from the same place in the text on its own. The base copy
// constructor decides which string it writes to.
template <class C>
Formatter<C>::Formatter(const Formatter& other)
    : FormatSpec<C>(other), format_(other.format_), cursor_(other.cursor_), done_(other.done_) {}

template <class C>
Formatter<C>& Formatter<C>::operator=(const Formatter& other) {
  if (this == &other) return *this;
  FormatSpec<C>::operator=(other);
  format_ = other.format_;
  cursor_ = other.cursor_;
  done_ = other.done_;
  return *this;
}

template <class C>
void Formatter<C>::Init(String* target, const String& format) {
  // The target is cleared, so earlier contents are lost. It must not be the same string as the
  // format, since the clearing happens before the format is copied, and it has to outlive the
  // formatting.
  this->output = target != nullptr ? target : &this->ownOutput_;
  this->output->clear();
  this->ResetSettings();
  format_ = format;
  cursor_ = 0;
  done_ = false;
  // Copies the literal text up to the first conversion, so that the first << finds its settings
  // ready.
  done_ = Advance();
}

template <class C>
bool Formatter<C>::Advance() {
  const size_t length = format_.size();
  while (cursor_ < length) {
    const C c = format_[cursor_];
    if (c != C('%')) {
      this->output->push_back(c);
      ++cursor_;
      continue;
    }
    ++cursor_;
    // Flags from one conversion must not carry over into the next.
    this->ResetSettings();
    uint32_t widthValue = 0;
    uint32_t precisionValue = 0;
    bool digitOrDotSeen = false;
    bool dotSeen = false;
    // The highest phase reached so far. In "%05.2f" the 0 is a flag, 5 sets the width, the dot
    // switches to precision, 2 sets it, and f completes the conversion.
    int phase = 0;
    for (;;) {
      if (cursor_ >= length) {
        // The text ends inside the conversion: keep the last character read.
        this->output->push_back(format_[cursor_ - 1]);
        return true;
      }
      const C ch = format_[cursor_];
      const auto code = static_cast<uint32_t>(ch);
      Handler handler;
      // A negative char turns into a huge unsigned code and fails this range test, as do char16_t
      // values outside ASCII. They keep the default handler and abandon the conversion.
      if (code != 0 && code < 128) handler = kHandlers[code];
      int newPhase = handler.phase;
      bool abandon = newPhase == kAbandon;
      if (!abandon) {
        switch (handler.action) {
          case kLeft:
            this->alignment = FormatSpec<C>::kLeft;
            break;
          case kCentre:
            this->alignment = FormatSpec<C>::kCentre;
            break;
          case kPlus:
            this->plus = true;
            break;
          case kBlank:
            this->blank = true;
            break;
          case kAlternate:
            this->alternate = true;
            break;
          case kZero:
            // A zero is a flag only before the first digit or dot; after that it belongs to the
            // width or the precision.
            if (!digitOrDotSeen) {
              this->zeroPadding = true;
            } else {
              // Without the raised phase, the 0 in "%10d" would count as a flag following a digit
              // and abandon the conversion.
              newPhase = kDigit;
              if (dotSeen) precisionValue = AddDigit(precisionValue, 0, FormatSpec<C>::kMaxWidth);
              else widthValue = AddDigit(widthValue, 0, FormatSpec<C>::kMaxWidth);
            }
            break;
          case kDigitValue: {
            const int digit = static_cast<int>(code - '0');
            digitOrDotSeen = true;
            if (dotSeen) precisionValue = AddDigit(precisionValue, digit, FormatSpec<C>::kMaxWidth);
            else widthValue = AddDigit(widthValue, digit, FormatSpec<C>::kMaxWidth);
            break;
          }
          case kDot:
            if (dotSeen) abandon = true;
            dotSeen = true;
            // Makes a zero right after the dot a precision digit and not a padding flag.
            digitOrDotSeen = true;
            break;
          case kScientific:
            this->floatStyle = FormatSpec<C>::kScientific;
            break;
          case kScientificUpper:
            this->floatStyle = FormatSpec<C>::kScientific;
            this->upperCase = true;
            break;
          case kFixed:
            this->floatStyle = FormatSpec<C>::kFixed;
            break;
          case kGeneral:
            this->floatStyle = FormatSpec<C>::kGeneral;
            break;
          case kGeneralUpper:
            this->floatStyle = FormatSpec<C>::kGeneral;
            this->upperCase = true;
            break;
          case kHex:
            this->numberBase = FormatSpec<C>::kHexadecimal;
            break;
          case kHexUpper:
            this->numberBase = FormatSpec<C>::kHexadecimal;
            this->upperCase = true;
            break;
          case kOctal:
            this->numberBase = FormatSpec<C>::kOctal;
            break;
          case kBinary:
            this->numberBase = FormatSpec<C>::kBinary;
            break;
          default:
            break;
        }
      }
      // Enforces the order of the parts. In "%5-d" the minus comes after a digit, so the output is
      // "-d" and no argument is used up.
      if (!abandon && newPhase < phase) abandon = true;
      if (abandon) {
        // The conversion produces nothing but the character that broke it.
        this->output->push_back(ch);
        ++cursor_;
        break;
      }
      phase = newPhase;
      ++cursor_;
      if (phase == kConversion) {
        // Width and precision are stored only once the conversion is complete; the other settings
        // were changed while reading.
        this->width = widthValue;
        this->precision = precisionValue;
        return false;
      }
    }
  }
  return true;
}

template <class C>
void Formatter<C>::Finish() {
  // The cursor already stands behind a conversion that still waits for its argument, so that one
  // leaves nothing in the output, while later ones are appended as raw text. Moving the cursor to
  // the end makes a second call add nothing.
  if (cursor_ < format_.size()) this->output->append(format_, cursor_, String::npos);
  cursor_ = format_.size();
}

template <class C>
Formatter<C>& Formatter<C>::operator<<(int value) {
  // Surplus arguments are ignored once no conversion is pending. Otherwise the argument is
  // written, and Advance copies the literal text up to the next conversion.
  if (done_) return *this;
  this->PutInt(value);
  done_ = Advance();
  return *this;
}

template <class C>
Formatter<C>& Formatter<C>::operator<<(unsigned value) {
  if (done_) return *this;
  this->PutUInt(value);
  done_ = Advance();
  return *this;
}

template <class C>
Formatter<C>& Formatter<C>::Feed64(int64_t value) {
  if (done_) return *this;
  this->PutInt64(value);
  done_ = Advance();
  return *this;
}

template <class C>
Formatter<C>& Formatter<C>::FeedU64(uint64_t value) {
  if (done_) return *this;
  this->PutUInt64(value);
  done_ = Advance();
  return *this;
}

template <class C>
Formatter<C>& Formatter<C>::operator<<(float value) {
  if (done_) return *this;
  this->PutFloat(value);
  done_ = Advance();
  return *this;
}

template <class C>
Formatter<C>& Formatter<C>::operator<<(const C* text) {
  if (done_) return *this;
  // A null pointer counts as empty text: it still uses up the conversion and is padded to the
  // width.
  const String s = text != nullptr ? String(text) : String();
  this->PutPadded(s.data(), s.size());
  done_ = Advance();
  return *this;
}

template <class C>
Formatter<C>& Formatter<C>::operator<<(const String& text) {
  if (done_) return *this;
  this->PutPadded(text.data(), text.size());
  done_ = Advance();
  return *this;
}

// The member bodies are in this source file, so other character types need their own instantiation
// here to link.
template class FormatSpec<char>;
template class FormatSpec<char16_t>;
template class Formatter<char>;
template class Formatter<char16_t>;

}  // namespace base
