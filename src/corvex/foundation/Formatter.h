#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

// Conversion state of one printf-style spec; also usable on its own to turn a single number
// into text. The fed argument's type picks the Put operation; the settings only choose
// options (float style, integer base, padding, signs).
template <class C>
class FormatSpec {
 public:
  using String = std::basic_string<C>;

  enum FloatStyle : int { kGeneral = 0, kScientific = 1, kFixed = 2 };
  enum Alignment : int { kRight = 0, kLeft = 1, kCentre = 2 };
  enum Base : int { kDecimal = 0, kHexadecimal = 1, kOctal = 2, kBinary = 3 };

  // Width and precision read from a format text are capped, so a data template cannot
  // ask for gigabytes of padding.
  static constexpr uint32_t kMaxWidth = 4096;

  explicit FormatSpec(uint32_t width = 0, uint32_t precision = 0);
  FormatSpec(const FormatSpec& other);
  FormatSpec& operator=(const FormatSpec& other);
  virtual ~FormatSpec() = default;

  void PutInt(int value);
  void PutUInt(unsigned value);
  // 64-bit forms (sizes, counters); non-decimal bases show the 64-bit pattern.
  void PutInt64(int64_t value);
  void PutUInt64(uint64_t value);
  void PutFloat(float value);
  // Appends the text padded with blanks to the width by the alignment; never cut.
  void PutPadded(const C* text, size_t length);

  // Back to the defaults (width and precision 0, flags off, general, right, decimal).
  void ResetSettings();

  const String& GetOutput() const { return *output; }
  String& GetOutput() { return *output; }
  void ClearOutput() { output->clear(); }

  uint32_t width = 0;
  uint32_t precision = 0;
  bool zeroPadding = false;
  bool plus = false;
  bool blank = false;
  bool upperCase = false;
  bool alternate = false;
  int floatStyle = kGeneral;
  int alignment = kRight;
  int numberBase = kDecimal;
  String* output = nullptr;

 protected:
  // pattern: the value's bits for the non-decimal bases; magnitude: its absolute value.
  void PutInteger(uint64_t pattern, uint64_t magnitude, bool negative, bool isSigned);
  void AppendBlanks(size_t count);

  String ownOutput_;
};

// printf-style formatting fed one argument at a time: each << formats the argument by the
// pending spec and advances to the next one. Finish appends the rest of the format text.
template <class C>
class Formatter : public FormatSpec<C> {
 public:
  using String = std::basic_string<C>;

  Formatter();
  explicit Formatter(const C* format);
  explicit Formatter(const String& format);
  Formatter(const Formatter& other);
  Formatter& operator=(const Formatter& other);

  // Starts over on a new format text, writing into the given string (own string when null).
  void Init(String* target, const String& format);

  Formatter& operator<<(int value);
  Formatter& operator<<(unsigned value);
  Formatter& operator<<(long value) { return Feed64(value); }
  Formatter& operator<<(long long value) { return Feed64(static_cast<int64_t>(value)); }
  Formatter& operator<<(unsigned long value) { return FeedU64(value); }
  Formatter& operator<<(unsigned long long value) { return FeedU64(static_cast<uint64_t>(value)); }
  Formatter& operator<<(float value);
  // Doubles are formatted as single-precision floats.
  Formatter& operator<<(double value) { return *this << static_cast<float>(value); }
  Formatter& operator<<(const C* text);
  Formatter& operator<<(const String& text);

  // True when the format text is used up; false when a complete spec waits for its argument.
  bool Advance();
  // Appends the unread rest of the format text unchanged.
  void Finish();
  bool IsDone() const { return done_; }

 private:
  Formatter& Feed64(int64_t value);
  Formatter& FeedU64(uint64_t value);

  String format_;
  size_t cursor_ = 0;
  bool done_ = false;
};

using WFormatter = Formatter<char16_t>;
using NFormatter = Formatter<char>;
using WFormatSpec = FormatSpec<char16_t>;
using NFormatSpec = FormatSpec<char>;

extern template class FormatSpec<char>;
extern template class FormatSpec<char16_t>;
extern template class Formatter<char>;
extern template class Formatter<char16_t>;

}  // namespace base
