#include "nameplate/paint/painted_layer.hpp"

#include <algorithm>
#include <limits>
#include <span>

#include "nameplate/nameplate_limits.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// A run of one row, or a run open since row y0; columns and rows relative to the canvas.
struct PaintRun {
  std::int64_t x0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y0 = 0;
  std::uint64_t key = 0;  // the solid cell, or the sweep cell without its phase
  std::uint8_t phase = 0;
};

constexpr std::uint64_t kSweepPhaseBits = std::uint64_t{0xFF} << 16;

std::uint8_t sweep_run_length(std::uint64_t key) {
  return cell_byte(key, 3);
}
bool sweep_runs_down(std::uint64_t key) {
  return (cell_byte(key, 4) & 1u) != 0;
}

// The phase after `phase` along a cycle of `length`, modulo 1 below 2.
std::uint8_t next_sweep_phase(std::uint64_t phase, std::uint8_t length) {
  return static_cast<std::uint8_t>(length < 2 ? 0 : (phase + 1) % length);
}

// Whether cell `cell` carries on the run `run` ends with (`last` is the run's last cell).
bool paint_run_goes_on(CellForm form, const PaintRun& run, std::uint64_t last, std::uint64_t cell) {
  if (cell_form(cell) != form) return false;
  if (form == CellForm::solid) return cell == run.key;
  if ((cell & ~kSweepPhaseBits) != run.key) return false;
  const std::uint8_t phase = cell_byte(cell, 2);
  const std::uint8_t before = cell_byte(last, 2);
  return sweep_runs_down(run.key) ? phase == before
                                  : phase == next_sweep_phase(before, sweep_run_length(run.key));
}

void collect_row_runs(std::span<const std::uint64_t> row, CellForm form,
                      std::vector<PaintRun>& runs) {
  const std::int64_t width = static_cast<std::int64_t>(row.size());
  std::int64_t x = 0;
  while (x < width) {
    const std::uint64_t cell = row[static_cast<std::size_t>(x)];
    if (cell_form(cell) != form) {
      ++x;
      continue;
    }
    PaintRun run;
    run.x0 = x;
    run.key = form == CellForm::solid ? cell : cell & ~kSweepPhaseBits;
    run.phase = cell_byte(cell, 2);
    std::uint64_t last = cell;
    for (++x; x < width; ++x) {
      const std::uint64_t next = row[static_cast<std::size_t>(x)];
      if (!paint_run_goes_on(form, run, last, next)) break;
      last = next;
    }
    run.x1 = x;
    runs.push_back(run);
  }
}

// Whether the run `open` (from the rows above) continues with `run` in row `y`.
bool paint_run_continues(CellForm form, const PaintRun& open, const PaintRun& run, std::int64_t y) {
  if (open.x0 != run.x0 || open.x1 != run.x1 || open.key != run.key) return false;
  if (form == CellForm::solid || !sweep_runs_down(open.key)) return open.phase == run.phase;
  const std::int64_t length = std::max<std::int64_t>(sweep_run_length(open.key), 1);
  return (open.phase + (y - open.y0)) % length == run.phase;
}

// Runs each row of `form` cells and hands every finished run to `emit` (run, end row).
template <class Emit>
void merge_paint_runs(const Cells& cells, CellForm form, Emit&& emit) {
  const std::int64_t width = std::int64_t{cells.canvas.x1} - cells.canvas.x0;
  const std::int64_t height = std::int64_t{cells.canvas.y1} - cells.canvas.y0;
  if (width <= 0 || height <= 0) return;
  std::vector<PaintRun> open;
  std::vector<PaintRun> next;
  std::vector<PaintRun> row;
  for (std::int64_t y = 0; y < height; ++y) {
    row.clear();
    collect_row_runs(
        std::span(cells.cells)
            .subspan(static_cast<std::size_t>(y * width), static_cast<std::size_t>(width)),
        form, row);
    next.clear();
    std::size_t j = 0;
    for (PaintRun& run : row) {
      while (j < open.size() && open[j].x0 < run.x0) emit(open[j++], y);
      if (j < open.size() && paint_run_continues(form, open[j], run, y)) {
        next.push_back(open[j++]);
        continue;
      }
      run.y0 = y;
      next.push_back(run);
    }
    while (j < open.size()) emit(open[j++], y);
    std::swap(open, next);
  }
  for (const PaintRun& run : open) emit(run, height);
}

std::int16_t plate_edge16(std::int64_t offset, std::int32_t origin) {
  return saturate_cast<std::int16_t>(offset + origin);
}

void grow_painted_bounds(PlateRect& bounds, bool& any, std::int16_t x0, std::int16_t y0,
                         std::int16_t x1, std::int16_t y1) {
  if (x1 <= x0 || y1 <= y0) return;
  if (!any) {
    bounds = {x0, y0, x1, y1};
    any = true;
    return;
  }
  bounds = {std::min<std::int32_t>(bounds.x0, x0), std::min<std::int32_t>(bounds.y0, y0),
            std::max<std::int32_t>(bounds.x1, x1), std::max<std::int32_t>(bounds.y1, y1)};
}

}  // namespace

std::uint32_t painted_layer_cost(std::size_t rects, std::size_t strips) {
  std::uint64_t cost = nameplate_image_overhead_bytes;
  cost = saturating_add(cost, saturating_mul<std::uint64_t>(rects, nameplate_rect_bytes));
  cost = saturating_add(cost, saturating_mul<std::uint64_t>(strips, nameplate_strip_bytes));
  return saturate_cast<std::uint32_t>(cost);
}

PaintedLayer painted_layer_from_cells(const Cells& cells) {
  PaintedLayer layer;
  const std::int32_t cx = cells.canvas.x0;
  const std::int32_t cy = cells.canvas.y0;
  bool any = false;
  merge_paint_runs(cells, CellForm::solid, [&](const PaintRun& run, std::int64_t end) {
    const PaintedRect rect{static_cast<ColorRef>(run.key >> 32), plate_edge16(run.x0, cx),
                           plate_edge16(run.y0, cy), plate_edge16(run.x1, cx),
                           plate_edge16(end, cy)};
    grow_painted_bounds(layer.bounds, any, rect.x0, rect.y0, rect.x1, rect.y1);
    layer.rects.push_back(rect);
  });
  merge_paint_runs(cells, CellForm::sweep, [&](const PaintRun& run, std::int64_t end) {
    const PaintedStrip strip{plate_edge16(run.y0, cy),
                             plate_edge16(end, cy),
                             plate_edge16(run.x0, cx),
                             plate_edge16(run.x1, cx),
                             run.phase,
                             cell_byte(run.key, 1),
                             static_cast<std::uint8_t>(sweep_runs_down(run.key) ? 1 : 0)};
    grow_painted_bounds(layer.bounds, any, strip.x0, strip.y0, strip.x1, strip.y1);
    layer.strips.push_back(strip);
  });
  layer.cost = painted_layer_cost(layer.rects.size(), layer.strips.size());
  return layer;
}

}  // namespace brisklume
