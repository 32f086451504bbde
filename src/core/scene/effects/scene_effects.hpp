#pragma once
// World-space effects of a whole scene: the once-per-frame sampling of every wearer's rings,
// the host's ring breaks and the quads of every particle and trail, written straight into the
// host's buffer.
//
//   sample_effect_rings(scene, view);                         // optional, at most once a frame
//   EffectDrawResult drawn = draw_effect_geometry(scene, view, out, false);
//   if (drawn.error) ...                                      // out was too small
//
// A steady frame allocates nothing: quads are never stored, tone lists are cached (and written
// over old ones when the cache is emptied), and the frame's records are grouped by slot in
// scratch the scene keeps.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "effects/draw/effect_geometry.hpp"
#include "scene/scene.hpp"

namespace brisklume {

// Brings every ring of every wearer up to date for the current frame, once per frame.
void sample_effect_rings(Scene& scene, const EffectView& view);

struct EffectDrawResult {
  std::uint64_t quads = 0;
  std::optional<std::string> error;  // out holds fewer floats than the quads need
};

// Samples the rings, then writes the quads of all particles and trails; with `count_only` it
// writes nothing and only counts.
EffectDrawResult draw_effect_geometry(Scene& scene, const EffectView& view, std::span<float> out,
                                      bool count_only);

// Breaks every ring of one wearer; whether any ring ends at a break.
bool break_rings(Scene& scene, std::uint64_t wearer_id);

}  // namespace brisklume
