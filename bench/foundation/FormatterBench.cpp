// base::Formatter against snprintf for the specs the engine uses: "%d", "%02d", "%s", "%g".
// Each case formats one value into a fresh string, as the log and the screens do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "corvex/foundation/Formatter.h"

namespace {

// The loops index this table with % 6, so its length and that modulus must change together. With
// "%02d", 7 becomes 07, while -42 and 123456 are already wide enough and get no padding.
constexpr int kInts[] = {7, -42, 123456, 2147483647, 0, 99};
constexpr float kFloats[] = {0.5f, 25.0f, 12.5f, 1234567.0f, 0.00001234f, 3.14159f};
const char* const kTexts[] = {"log.html", "brim/data/sides", "a", "Resources loaded"};

template <class C>
std::basic_string<C> Widen(const char* s) {
  // Each byte becomes one C with no decoding, which is right only for ASCII such as the formats
  // and texts here.
  std::basic_string<C> out;
  while (*s != 0) out.push_back(static_cast<C>(*s++));
  return out;
}

template <class C>
void FormatterInt(benchmark::State& state, const char* format) {
  // Widened before the loop, so an iteration pays only for building the formatter, formatting and
  // finishing.
  const std::basic_string<C> f = Widen<C>(format);
  size_t i = 0;
  for (auto _ : state) {
    base::Formatter<C> formatter(f);
    formatter << kInts[i++ % 6];
    formatter.Finish();
    benchmark::DoNotOptimize(formatter.GetOutput().data());
  }
}

template <class C>
void FormatterFloat(benchmark::State& state) {
  const std::basic_string<C> f = Widen<C>("%g");
  size_t i = 0;
  for (auto _ : state) {
    base::Formatter<C> formatter(f);
    formatter << kFloats[i++ % 6];
    formatter.Finish();
    benchmark::DoNotOptimize(formatter.GetOutput().data());
  }
}

template <class C>
void FormatterText(benchmark::State& state) {
  const std::basic_string<C> f = Widen<C>("%s");
  std::basic_string<C> texts[4];
  // Converted up front, so that the char16_t case does not time the widening as well.
  for (int k = 0; k < 4; ++k) texts[k] = Widen<C>(kTexts[k]);
  size_t i = 0;
  for (auto _ : state) {
    base::Formatter<C> formatter(f);
    formatter << texts[i++ % 4];
    formatter.Finish();
    benchmark::DoNotOptimize(formatter.GetOutput().data());
  }
}

void SnprintfInt(benchmark::State& state, const char* format) {
  size_t i = 0;
  for (auto _ : state) {
    char buffer[64];
    // The return value is the length without the terminator. At most 11 characters are needed
    // here, far below 64, so n never reaches past the buffer.
    const int n = std::snprintf(buffer, sizeof buffer, format, kInts[i++ % 6]);
    std::string out(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(out.data());
  }
}

void SnprintfFloat(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(kFloats[i++ % 6]));
    std::string out(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(out.data());
  }
}

void SnprintfText(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    char buffer[64];
    // The longest text has 16 characters. One of 64 or more would be cut short while n still gave
    // its full length, and the string would then read beyond the buffer.
    const int n = std::snprintf(buffer, sizeof buffer, "%s", kTexts[i++ % 4]);
    std::string out(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(out.data());
  }
}

// Plain functions around the template give each width its own name in the report, such as
// FormatterIntNarrow/d.
void FormatterIntNarrow(benchmark::State& state, const char* format) { FormatterInt<char>(state, format); }
void FormatterIntWide(benchmark::State& state, const char* format) { FormatterInt<char16_t>(state, format); }

}  // namespace

BENCHMARK_CAPTURE(FormatterIntNarrow, d, "%d");
BENCHMARK_CAPTURE(FormatterIntWide, d, "%d");
BENCHMARK_CAPTURE(SnprintfInt, d, "%d");
BENCHMARK_CAPTURE(FormatterIntNarrow, 02d, "%02d");
BENCHMARK_CAPTURE(FormatterIntWide, 02d, "%02d");
BENCHMARK_CAPTURE(SnprintfInt, 02d, "%02d");
BENCHMARK(FormatterText<char>);
BENCHMARK(FormatterText<char16_t>);
BENCHMARK(SnprintfText);
BENCHMARK(FormatterFloat<char>);
BENCHMARK(FormatterFloat<char16_t>);
BENCHMARK(SnprintfFloat);

BENCHMARK_MAIN();
