/*
 * Walks a separated list with a cursor and turns tokens into numbers independently of the process
 * locale. Next does the splitting for both the stream operators and, with skipEmpty, for Count, so
 * they agree on what a token is.
 */
#include "corvex/foundation/Tokenizer.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>

#include "corvex/foundation/StringUtils.h"

namespace base {

namespace {

bool OnlyBlanks(const std::string& text, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i)
    if (text[i] != ' ' && text[i] != '\t') return false;
  return true;
}

locale_t CLocale() {
  // Created once and kept for the life of the process.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

int ParseInt(const std::string& text) {
  const long value = strtol_l(text.c_str(), nullptr, 10, CLocale());
  // strtol_l saturates at the limits of long; these checks cover the range where long is wider
  // than int.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

float ParseFloat(const std::string& text) {
  const double value = strtod_l(text.c_str(), nullptr, CLocale());
  if (std::isnan(value)) return static_cast<float>(value);
  // Narrowing rounds to nearest: values up to half a step above the largest float still
  // give it ("3.4028235e38"); only from there on is the value out of range.
  constexpr double kOverflow = 0x1.ffffffp+127;
  if (value >= kOverflow) return HUGE_VALF;
  if (value <= -kOverflow) return -HUGE_VALF;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

Tokenizer::Tokenizer(const std::string& text, char separator, bool skipEmpty)
    : text_(text), separator_(separator), skipEmpty_(skipEmpty) {
  // This also strips separators at the ends when the separator is itself a blank or tab.
  Trim(text_);
}

bool Tokenizer::Next(std::string* token) {
  while (cursor_ >= 0) {
    const size_t begin = static_cast<size_t>(cursor_);
    const size_t found = text_.find(separator_, begin);
    const size_t end = found == std::string::npos ? text_.size() : found;
    bool empty;
    if (token != nullptr) {
      *token = text_.substr(begin, end - begin);
      Trim(*token);
      empty = token->empty();
    } else {
      // Must treat the same characters as blank as Trim does, or Count would differ from the
      // tokens handed out.
      empty = OnlyBlanks(text_, begin, end);
    }
    // A trailing separator leaves the cursor at the text's end, which yields one last empty token:
    // "1," gives "1" and "".
    cursor_ = found == std::string::npos ? -1 : static_cast<int64_t>(found) + 1;
    if (!(skipEmpty_ && empty)) return true;
  }
  return false;
}

Tokenizer& Tokenizer::operator>>(int& value) {
  std::string token;
  // A token that is no number is still consumed and stores 0.
  if (Next(&token)) value = ParseInt(token);
  return *this;
}

Tokenizer& Tokenizer::operator>>(float& value) {
  std::string token;
  if (Next(&token)) value = ParseFloat(token);
  return *this;
}

int Tokenizer::Count() {
  if (count_ >= 0) return count_;
  int count = 0;
  if (skipEmpty_) {
    // Counting replays the whole list from the start, then restores the cursor, so tokens already
    // taken are included and reading continues undisturbed.
    const int64_t saved = cursor_;
    cursor_ = 0;
    while (Next(nullptr)) ++count;
    cursor_ = saved;
  } else {
    count = 1;
    for (char c : text_)
      if (c == separator_) ++count;
  }
  count_ = count;
  return count_;
}

}  // namespace base
