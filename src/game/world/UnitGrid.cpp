#include "game/world/UnitGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "game/world/BrimPaths.h"
#include "game/world/BrimUnit.h"

namespace {

// At most this many cells a side: a far-flung unit makes the cells larger, not more.
constexpr int32_t kMaxSide = 256;
constexpr uint32_t kNoCell = UINT32_MAX;
// A far-flung span's cells are made a little larger than the side needs, so the last unit
// still falls inside; a side that cannot be used falls back to kFallbackCell.
constexpr float kCellMargin = 1.001f;
constexpr float kFallbackCell = 64.0f;
// The marks of the units found: one bit a unit, kWordBits to a word.
constexpr size_t kWordBits = 64;

}  // namespace

float UnitGrid::placeX(const BrimUnit& unit) const { return place_ == Place::kDrawn ? unit.drawX() : unit.x(); }
float UnitGrid::placeY(const BrimUnit& unit) const { return place_ == Place::kDrawn ? unit.drawY() : unit.y(); }

void UnitGrid::clear() {
  // The buffers stay for the next build.
  built_ = false;
  bucketed_ = 0;
}

int32_t UnitGrid::column(float x) const {
  // Clamped before the conversion: monotone, so a covered range still holds its units. A
  // product by the inverse side, as the build buckets: monotone as well, and no division.
  const float c = std::floor((x - minX_) * inverseCell_);
  return static_cast<int32_t>(std::clamp(c, 0.0f, static_cast<float>(columns_ - 1)));
}

int32_t UnitGrid::row(float y) const {
  const float r = std::floor((y - minY_) * inverseCell_);
  return static_cast<int32_t>(std::clamp(r, 0.0f, static_cast<float>(rows_ - 1)));
}

void UnitGrid::build(const base::OwnedList<BrimUnit>& units) {
  const size_t n = units.size();
  built_ = true;
  bucketed_ = n;
  extra_.clear();
  // Each unit is read once: its position is kept for the passes below and the searches.
  places_.resize(n);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  float minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
  bool allFinite = true;
  Position* const places = places_.data();
  // The units are scattered on the heap and, after the rest of a frame, seldom in the cache:
  // their positions are fetched a few units ahead (a hint only; nothing is read early). The
  // walk has no branch but the loop's: the bounds take every position, and are taken again
  // over the finite ones only when a position is not.
  constexpr size_t kAhead = 16;
  const auto gather = [&](auto placeOf) {
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) units[i + kAhead]->prefetchPlace();
      const auto [x, y] = placeOf(*units[i]);
      places[i] = Position{x, y};
      // Bitwise on purpose, as ints: no branch in the walk.
      allFinite =
          static_cast<int>(allFinite) & static_cast<int>(std::fabs(x) <= kMax) & static_cast<int>(std::fabs(y) <= kMax);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  };
  if (place_ == Place::kDrawn) {
    gather([](const BrimUnit& u) { return std::pair{u.drawX(), u.drawY()}; });
  } else {
    gather([](const BrimUnit& u) { return std::pair{u.x(), u.y()}; });
  }
  if (!allFinite) {
    minX = minY = kInf;
    maxX = maxY = -kInf;
    for (size_t i = 0; i < n; ++i) {
      const Position p = places[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  if (minX > maxX) minX = minY = maxX = maxY = 0.0f;  // no finite position
  minX_ = minX;
  minY_ = minY;
  cell_ = cellSide_;
  const float span = std::max(maxX - minX, maxY - minY);
  if (span / cell_ >= static_cast<float>(kMaxSide - 1)) cell_ = span / static_cast<float>(kMaxSide - 1) * kCellMargin;
  // Also a side given as 0 or NaN, or one too small to invert.
  if (!(cell_ > 0.0f) || !std::isfinite(cell_) || !std::isfinite(1.0f / cell_)) cell_ = kFallbackCell;
  inverseCell_ = 1.0f / cell_;
  // In floats until clamped: a span beyond every integer stays defined.
  const auto side = [&](float extent) {
    return static_cast<int32_t>(std::clamp(std::floor(extent / cell_) + 1.0f, 1.0f, static_cast<float>(kMaxSide)));
  };
  columns_ = side(maxX - minX);
  rows_ = side(maxY - minY);

  // What column () and row () give: a bucketed position is not below the minimum, so the
  // product is not negative, and below the last cell truncation is the floor. Each cell is
  // counted as it is worked out, then the counts become starts and the units are placed.
  const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  cellStart_.assign(cells + 1, 0);
  cellOf_.resize(n);
  uint32_t* const count = cellStart_.data();
  uint32_t* const cellOf = cellOf_.data();
  const float lastColumn = static_cast<float>(columns_ - 1), lastRow = static_cast<float>(rows_ - 1);
  const float inverse = inverseCell_;
  const int32_t columns = columns_;
  const auto cellAt = [=](Position p) {
    const auto c = static_cast<int32_t>(std::min((p.x - minX) * inverse, lastColumn));
    const auto r = static_cast<int32_t>(std::min((p.y - minY) * inverse, lastRow));
    return static_cast<uint32_t>(r * columns + c);
  };
  if (allFinite) {
    for (size_t i = 0; i < n; ++i) cellOf[i] = cellAt(places[i]);
    for (size_t i = 0; i < n; ++i) ++count[cellOf[i]];
  } else {
    for (size_t i = 0; i < n; ++i) {
      const Position p = places[i];
      if (std::isfinite(p.x) && std::isfinite(p.y)) {
        cellOf[i] = cellAt(p);
        ++count[cellOf[i]];
      } else {
        cellOf[i] = kNoCell;
        extra_.push_back(static_cast<uint32_t>(i));
      }
    }
  }
  // Each count becomes its cell's end, then each placed unit moves its cell's end down: walked
  // backwards, the units of a cell keep list order and the ends become the starts.
  uint32_t* const start = cellStart_.data();
  for (size_t c = 1; c < cells; ++c) start[c] += start[c - 1];
  start[cells] = start[cells - 1];
  entries_.resize(start[cells]);
  cellPlaces_.resize(start[cells]);
  uint32_t* const entries = entries_.data();
  Position* const cellPlaces = cellPlaces_.data();
  const auto place = [&](size_t i) {
    const uint32_t k = --start[cellOf[i]];
    entries[k] = static_cast<uint32_t>(i);
    cellPlaces[k] = places[i];
  };
  if (allFinite) {
    for (size_t i = n; i-- > 0;) place(i);
  } else {
    for (size_t i = n; i-- > 0;)
      if (cellOf[i] != kNoCell) place(i);
  }
}

namespace {

template <bool kInclusive>
bool near(float distance, float radius) {
  return kInclusive ? distance <= radius : distance < radius;
}

}  // namespace

void UnitGrid::within(const base::OwnedList<BrimUnit>& units, float cx, float cy, float radius,
                      std::vector<uint32_t>& out) {
  search<false>(units, cx, cy, radius, out);
}

void UnitGrid::reaching(const base::OwnedList<BrimUnit>& units, float cx, float cy, float reach,
                        std::vector<uint32_t>& out) {
  search<true>(units, cx, cy, reach, out);
}

template <bool kInclusive>
void UnitGrid::search(const base::OwnedList<BrimUnit>& units, float cx, float cy, float radius,
                      std::vector<uint32_t>& out) {
  if (!built_ || units.size() < bucketed_) build(units);
  for (size_t i = bucketed_; i < units.size(); ++i) extra_.push_back(static_cast<uint32_t>(i));
  bucketed_ = units.size();
  // A distance within the radius never has a coordinate difference beyond it; the margin
  // covers the rounding of the square root. Other radii (and centres) are walked whole.
  const float reach = radius + 1.0f + std::fabs(radius) * 1e-5f;
  if (!std::isfinite(reach) || !std::isfinite(cx) || !std::isfinite(cy)) {
    for (size_t i = 0; i < units.size(); ++i)
      if (near<kInclusive>(pointDistance(placeX(*units[i]), placeY(*units[i]), cx, cy), radius))
        out.push_back(static_cast<uint32_t>(i));
    return;
  }
  if (reach < 0.0f) return;  // nothing is nearer than a negative radius
  const int32_t c0 = column(cx - reach), c1 = column(cx + reach);
  const int32_t r0 = row(cy - reach), r1 = row(cy + reach);
  // The units found are marked by list index, then read off in index order; only the
  // words between the first and the last marked one are read (a small area marks a few).
  found_.resize((units.size() + kWordBits - 1) / kWordBits);
  uint64_t* const found = found_.data();
  size_t first = found_.size(), last = 0;
  const auto mark = [&](uint32_t i) {
    found[i / kWordBits] |= uint64_t{1} << (i % kWordBits);
    first = std::min<size_t>(first, i / kWordBits);
    last = std::max<size_t>(last, i / kWordBits);
  };
  // The square of a distance well inside or well outside the radius decides without the root;
  // only those near the edge take it, so that the test stays the walk's own.
  const float inside = radius > 0.0f ? (radius * 0.99999f) * (radius * 0.99999f) : -1.0f;
  const float outside = (radius * 1.00001f) * (radius * 1.00001f);
  // The positions lie cell by cell beside the entries: a row's cells are read in one stretch.
  const Position* const cellPlaces = cellPlaces_.data();
  const uint32_t* const entries = entries_.data();
  const uint32_t* const starts = cellStart_.data();
  for (int32_t r = r0; r <= r1; ++r) {
    const size_t base = static_cast<size_t>(r) * static_cast<size_t>(columns_);
    const uint32_t end = starts[base + static_cast<size_t>(c1) + 1];
    for (uint32_t k = starts[base + static_cast<size_t>(c0)]; k < end; ++k) {
      const Position p = cellPlaces[k];
      const float dx = cx - p.x, dy = cy - p.y;
      const float square = dx * dx + dy * dy;
      if (square < inside || (!(square > outside) && near<kInclusive>(std::sqrt(square), radius))) mark(entries[k]);
    }
  }
  for (uint32_t i : extra_)
    if (near<kInclusive>(pointDistance(placeX(*units[i]), placeY(*units[i]), cx, cy), radius)) mark(i);
  for (size_t w = first; w <= last && w < found_.size(); ++w) {
    for (uint64_t bits = found_[w]; bits != 0; bits &= bits - 1)
      out.push_back(static_cast<uint32_t>(w * kWordBits + static_cast<size_t>(std::countr_zero(bits))));
    found_[w] = 0;
  }
}
