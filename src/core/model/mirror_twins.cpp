#include "model/mirror_twins.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "util/saturate.hpp"

namespace brisklume {

namespace {

using CellKey = std::array<std::int64_t, 3>;

// A left pivot with its x negated, so that a twin lies within the tolerance of the right pivot
// in every coordinate.
struct Candidate {
  CellKey cell;
  ModelVec3 at;
};

// The candidates of one cell and the box around them.
struct Cell {
  CellKey key;
  std::size_t begin = 0;
  std::size_t end = 0;
  ModelVec3 low{};
  ModelVec3 high{};
};

// Division by a positive constant and floor are both monotonic, so a value between two others
// falls in a cell between theirs: the search relies on that, not on the exact cell borders.
std::int64_t cell_of(double value) {
  return saturate_cast<std::int64_t>(std::floor(value / static_cast<double>(kMirrorTwinTolerance)));
}

bool within(float candidate, float wanted) {
  return std::fabs(candidate - wanted) < kMirrorTwinTolerance;
}

bool within_all(const ModelVec3& candidate, const ModelVec3& wanted) {
  return within(candidate[0], wanted[0]) && within(candidate[1], wanted[1]) &&
         within(candidate[2], wanted[2]);
}

bool finite(const ModelVec3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The rounded difference c - w grows with c, so for each coordinate the candidates within the
// tolerance of w form one run. A box whose corners are within holds only twins; a box with a
// side wholly below or above the run holds none. Either answer spares looking at its pivots.
bool box_within(const Cell& cell, const ModelVec3& wanted) {
  return within_all(cell.low, wanted) && within_all(cell.high, wanted);
}

bool box_outside(const Cell& cell, const ModelVec3& wanted) {
  for (std::size_t d = 0; d < 3; ++d) {
    if (cell.high[d] - wanted[d] <= -kMirrorTwinTolerance) return true;
    if (cell.low[d] - wanted[d] >= kMirrorTwinTolerance) return true;
  }
  return false;
}

std::vector<Cell> bucket(std::vector<Candidate>& candidates) {
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.cell < b.cell; });
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& candidate = candidates[i];
    if (cells.empty() || cells.back().key != candidate.cell) {
      cells.push_back({candidate.cell, i, i, candidate.at, candidate.at});
    }
    Cell& cell = cells.back();
    cell.end = i + 1;
    for (std::size_t d = 0; d < 3; ++d) {
      cell.low[d] = std::min(cell.low[d], candidate.at[d]);
      cell.high[d] = std::max(cell.high[d], candidate.at[d]);
    }
  }
  return cells;
}

bool has_twin(const std::vector<Cell>& cells, const std::vector<Candidate>& candidates,
              const ModelVec3& wanted) {
  // Every candidate within the tolerance lies in the rounded range around `wanted`, which
  // spans three cells, or four where the rounding reaches a border.
  std::array<std::int64_t, 3> first{};
  std::array<std::int64_t, 3> last{};
  for (std::size_t d = 0; d < 3; ++d) {
    const double w = wanted[d];
    const double t = kMirrorTwinTolerance;
    first[d] = cell_of(w - t);
    last[d] = cell_of(w + t);
  }
  for (std::int64_t x = first[0];; ++x) {
    for (std::int64_t y = first[1];; ++y) {
      for (std::int64_t z = first[2];; ++z) {
        const CellKey key{x, y, z};
        const auto found =
            std::lower_bound(cells.begin(), cells.end(), key,
                             [](const Cell& c, const CellKey& k) { return c.key < k; });
        if (found != cells.end() && found->key == key && !box_outside(*found, wanted)) {
          if (box_within(*found, wanted)) return true;
          for (std::size_t i = found->begin; i < found->end; ++i) {
            if (within_all(candidates[i].at, wanted)) return true;
          }
        }
        if (z == last[2]) break;
      }
      if (y == last[1]) break;
    }
    if (x == last[0]) break;
  }
  return false;
}

}  // namespace

std::vector<bool> find_mirror_twins(std::span<const ModelVec3> pivots) {
  std::vector<Candidate> candidates;
  for (const ModelVec3& pivot : pivots) {
    if (!(pivot[0] < 0.0f) || !finite(pivot)) continue;
    const ModelVec3 at{-pivot[0], pivot[1], pivot[2]};
    candidates.push_back({{cell_of(at[0]), cell_of(at[1]), cell_of(at[2])}, at});
  }
  const std::vector<Cell> cells = bucket(candidates);
  std::vector<bool> twinned(pivots.size(), false);
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    if (pivots[i][0] > 0.0f && finite(pivots[i]))
      twinned[i] = has_twin(cells, candidates, pivots[i]);
  }
  return twinned;
}

}  // namespace brisklume
