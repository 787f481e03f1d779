#pragma once

#include <cstdint>
#include <string>

namespace base {

// Splits a separated list ("1, 2, 3"). The text and every token are trimmed of blanks and
// tabs; with skipEmpty, tokens that are empty after trimming are passed over.
class Tokenizer {
 public:
  Tokenizer(const std::string& text, char separator, bool skipEmpty);

  // Takes the next token (trimmed into *token when given); false when none is left.
  bool Next(std::string* token = nullptr);
  bool Next(std::string& token) { return Next(&token); }
  // Take the next token as a number (C-locale parsing); the target is unchanged when no
  // token is left.
  Tokenizer& operator>>(int& value);
  Tokenizer& operator>>(float& value);
  // Number of tokens: with skipEmpty the non-empty ones, otherwise separators + 1.
  int Count();

 private:
  std::string text_;
  char separator_;
  int64_t cursor_ = 0;  // start of the next token; -1 once the last one was taken
  bool skipEmpty_;
  int count_ = -1;
};

// Number parsing that never depends on the process locale. Like atoi/atof: leading white
// space is skipped, the longest valid prefix is read, 0 when there is none; out-of-range
// values are clamped instead of overflowing.
int ParseInt(const std::string& text);
float ParseFloat(const std::string& text);

}  // namespace base
