#pragma once
// The frame palette of a plate: the variant's static colours, with the slots that a running
// palette track drives replaced by that track's tones at the instance's frame. Cycle tracks step
// the static tones round; key tracks hold or blend keys whose tones are literal colours, colour
// references, colour programs or the slot's own static tones.
//
//   resolve_frame_palette(bundle, variant, scratch.active, {programs}, gates.palette_animation,
//                         state.palette);
//
// Runs for every tag and frame: nothing here allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/channels.hpp"
#include "nameplate/motion/plate_state.hpp"
#include "nameplate/motion/programs.hpp"

namespace brisklume {

// How a colour program becomes a colour: program_color evaluates it, constant_black answers
// opaque black for callers that must not run programs.
using ColorProgramFn = std::uint32_t (*)(ProgramValues&, std::uint32_t, std::int32_t);
struct ColorAdapter {
  ProgramValues& programs;
  ColorProgramFn color = program_color;
  std::uint32_t operator()(std::uint32_t program, std::int32_t frame) const {
    return color(programs, program, frame);
  }
};

// The colours of one palette key: one per tone entry, at most kTonesPerSlot.
struct ResolvedTones {
  std::array<std::uint32_t, kTonesPerSlot> colors{};
  std::size_t count = 0;
};

// Resolves the first kTonesPerSlot entries of a key of slot `slot`. A colour program is evaluated
// at the frame of the first instance whose source holds that program in a palette key (frame 0
// when none does); a reference reads the variant's static colours, the bundle's literal colours
// and the variant's ramps; an index past its list gives 0.
ResolvedTones resolve_tone_entries(const NameplateBundle& bundle, const NameplateVariant& variant,
                                   std::size_t slot, std::span<const ToneEntry> entries,
                                   std::span<const ActiveInstance> instances,
                                   const ColorAdapter& colors);

// Writes the whole frame palette: the variant's first 512 static colours (the rest 0), then, when
// `palette_animation` is set, the tones of every slot a palette track drives, with their tone
// counts and animated bits.
void resolve_frame_palette(const NameplateBundle& bundle, const NameplateVariant& variant,
                           std::span<const ActiveInstance> instances, const ColorAdapter& colors,
                           bool palette_animation, FramePalette& palette);

}  // namespace brisklume
