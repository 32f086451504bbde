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
  std::int32_t x0 = 0;  // canvases are far narrower and lower than 2^31 (kMostPaintCells)
  std::int32_t x1 = 0;
  std::int32_t y0 = 0;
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

// Appends the runs of row y, solid and sweep ones to their own lists, each opened at y.
void collect_row_runs(std::span<const std::uint64_t> row, std::int32_t y,
                      std::vector<PaintRun>& solid, std::vector<PaintRun>& sweep) {
  const std::size_t width = row.size();
  std::size_t x = 0;
  while (x < width) {
    const std::uint64_t cell = row[x];
    const CellForm form = cell_form(cell);
    if (form != CellForm::solid && form != CellForm::sweep) {
      for (++x; x < width && row[x] == cell; ++x) {
      }
      continue;
    }
    PaintRun run;
    run.x0 = static_cast<std::int32_t>(x);
    run.y0 = y;
    run.key = form == CellForm::solid ? cell : cell & ~kSweepPhaseBits;
    run.phase = cell_byte(cell, 2);
    std::uint64_t last = cell;
    if (form == CellForm::solid) {
      for (++x; x < width && row[x] == cell; ++x) {
      }
    } else {
      for (++x; x < width && paint_run_goes_on(form, run, last, row[x]); ++x) last = row[x];
    }
    run.x1 = static_cast<std::int32_t>(x);
    (form == CellForm::solid ? solid : sweep).push_back(run);
  }
}

// Whether the run `open` (from the rows above) continues with `run` in row `y`.
bool paint_run_continues(CellForm form, const PaintRun& open, const PaintRun& run, std::int64_t y) {
  if (open.x0 != run.x0 || open.x1 != run.x1 || open.key != run.key) return false;
  if (form == CellForm::solid || !sweep_runs_down(open.key)) return open.phase == run.phase;
  const std::int64_t length = std::max<std::int64_t>(sweep_run_length(open.key), 1);
  return (open.phase + (y - open.y0)) % length == run.phase;
}

// The runs still open from the rows above, and the lists one row is merged with.
struct OpenPaintRuns {
  std::vector<PaintRun> open;
  std::vector<PaintRun> next;
  std::vector<PaintRun> row;
};

// Continues the open runs that `row` (of row y) carries on, hands the others to `emit` (run,
// end row) from left to right, and opens the rest.
template <class Emit>
void merge_row_runs(OpenPaintRuns& runs, CellForm form, std::int64_t y, Emit& emit) {
  std::vector<PaintRun>& open = runs.open;
  runs.next.clear();
  std::size_t j = 0;
  for (const PaintRun& run : runs.row) {
    while (j < open.size() && open[j].x0 < run.x0) emit(open[j++], y);
    if (j < open.size() && paint_run_continues(form, open[j], run, y)) {
      runs.next.push_back(open[j++]);
      continue;
    }
    runs.next.push_back(run);
  }
  while (j < open.size()) emit(open[j++], y);
  std::swap(open, runs.next);
  runs.row.clear();
}

// The working lists of painted_layer_from_cells, kept per thread: painting runs on whichever
// thread draws, and its lists stay grown for the next layer.
struct PaintRunScratch {
  OpenPaintRuns solid;
  OpenPaintRuns sweep;
  std::vector<PaintedRect> rects;
  std::vector<PaintedStrip> strips;
};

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
  thread_local PaintRunScratch thread_scratch;
  PaintRunScratch& scratch = thread_scratch;
  PaintedLayer layer;
  const std::int32_t cx = cells.canvas.x0;
  const std::int32_t cy = cells.canvas.y0;
  bool any = false;
  const auto emit_rect = [&](const PaintRun& run, std::int64_t end) {
    const PaintedRect rect{static_cast<ColorRef>(run.key >> 32), plate_edge16(run.x0, cx),
                           plate_edge16(run.y0, cy), plate_edge16(run.x1, cx),
                           plate_edge16(end, cy)};
    grow_painted_bounds(layer.bounds, any, rect.x0, rect.y0, rect.x1, rect.y1);
    scratch.rects.push_back(rect);
  };
  const auto emit_strip = [&](const PaintRun& run, std::int64_t end) {
    const PaintedStrip strip{plate_edge16(run.y0, cy),
                             plate_edge16(end, cy),
                             plate_edge16(run.x0, cx),
                             plate_edge16(run.x1, cx),
                             run.phase,
                             cell_byte(run.key, 1),
                             static_cast<std::uint8_t>(sweep_runs_down(run.key) ? 1 : 0)};
    grow_painted_bounds(layer.bounds, any, strip.x0, strip.y0, strip.x1, strip.y1);
    scratch.strips.push_back(strip);
  };
  scratch.rects.clear();
  scratch.strips.clear();
  scratch.solid.open.clear();
  scratch.sweep.open.clear();
  const std::int64_t width = std::int64_t{cells.canvas.x1} - cells.canvas.x0;
  const std::int64_t height = std::int64_t{cells.canvas.y1} - cells.canvas.y0;
  if (width > 0 && height > 0) {
    for (std::int64_t y = 0; y < height; ++y) {
      collect_row_runs(
          std::span(cells.cells)
              .subspan(static_cast<std::size_t>(y * width), static_cast<std::size_t>(width)),
          static_cast<std::int32_t>(y), scratch.solid.row, scratch.sweep.row);
      merge_row_runs(scratch.solid, CellForm::solid, y, emit_rect);
      merge_row_runs(scratch.sweep, CellForm::sweep, y, emit_strip);
    }
    for (const PaintRun& run : scratch.solid.open) emit_rect(run, height);
    for (const PaintRun& run : scratch.sweep.open) emit_strip(run, height);
  }
  // Sized once, to what they hold.
  layer.rects.assign(scratch.rects.begin(), scratch.rects.end());
  layer.strips.assign(scratch.strips.begin(), scratch.strips.end());
  layer.cost = painted_layer_cost(layer.rects.size(), layer.strips.size());
  return layer;
}

}  // namespace brisklume
