#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "corvex/foundation/OwnedList.h"

class BrimUnit;

// The units of a list bucketed by square cells of their position, so that a search within a
// radius looks only at the units of the cells it covers, with the positions kept beside
// them. The search gives the list indices of the units nearer than the radius, in list
// order: what a walk of the whole list with the same distance test gives.
//
// Positions are taken when the grid is built: it serves only while the units stand still.
class UnitGrid {
 public:
  // The position a grid buckets: the walked one (x, y) or the drawn one (drawX, drawY).
  enum class Place { kWalked, kDrawn };
  // Cells of that side, for searches of radii about its size (larger for a far-flung list).
  explicit UnitGrid(Place place = Place::kWalked, float cellSide = 64.0f) : place_(place), cellSide_(cellSide) {}

  // Buckets every unit of the list (all earlier buckets go).
  void build(const base::OwnedList<BrimUnit>& units);
  void clear();
  bool built() const { return built_; }

  // Appends to out, in list order, the indices of the units of the list whose position
  // (x, y) lies strictly nearer than radius to (cx, cy) (`pointDistance`). Units that joined
  // the list after the build are looked at where they stand; a list that shrank is
  // bucketed anew.
  void within(const base::OwnedList<BrimUnit>& units, float cx, float cy, float radius, std::vector<uint32_t>& out);
  // The same for the units not farther than reach: distance <= reach.
  void reaching(const base::OwnedList<BrimUnit>& units, float cx, float cy, float reach, std::vector<uint32_t>& out);

 private:
  template <bool kInclusive>
  void search(const base::OwnedList<BrimUnit>& units, float cx, float cy, float radius, std::vector<uint32_t>& out);
  float placeX(const BrimUnit& unit) const;
  float placeY(const BrimUnit& unit) const;

  int32_t column(float x) const;
  int32_t row(float y) const;

  Place place_ = Place::kWalked;
  float cellSide_ = 64.0f;
  bool built_ = false;
  size_t bucketed_ = 0;  // units of the list bucketed; later ones are in extra_
  float minX_ = 0.0f;
  float minY_ = 0.0f;
  float cell_ = 64.0f;
  float inverseCell_ = 1.0f / 64.0f;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  std::vector<uint32_t> cellStart_;  // per cell, where its entries start in entries_
  std::vector<uint32_t> entries_;    // list indices, cell by cell, in list order within a cell
  std::vector<uint32_t> extra_;      // joined since the build, and units without a position
  struct Position {
    float x;
    float y;
  };
  std::vector<Position> places_;      // per bucketed unit, its position (scratch of the build)
  std::vector<Position> cellPlaces_;  // the same per entry, cell by cell
  std::vector<uint32_t> cellOf_;      // per bucketed unit, its cell (scratch of the build)
  std::vector<uint64_t> found_;       // one bit per unit of the list (scratch of a search, kept clear)
};
