#pragma once
// Effects of cosmetic bundles: the effect set a bundle carries and the readers that fill it.
//
// While a bundle loads, one EffectReadContext (the load's issue report plus the effect Molang
// names, whose variables 0..11 are the effect variables) is shared by every effect reader:
//
//   EffectReadContext context(report);
//   EffectSet set;
//   // a particle file named by the manifest:
//   if (auto read = read_particle_effect(context, container, "particles/spark.json", "spark",
//                                        document.root())) {
//     set.particles.push_back(std::move(read->effect));   // and keep read->emitter beside it
//   }
//   // manifest fields:
//   float volume = read_constant_field(context, sound.find("volume"), 1.0f,
//                                      "manifest.json#sounds.ding.volume");
//   std::optional<std::uint32_t> tint = read_color_text(context, value, path);
//   // places on the wearer, once entries and trails are read:
//   entry.anchor = intern_anchor_slot(set, entry.locator,
//                                     particle_anchor_points(effect.lifetime_bound),
//                                     kAnchorServesParticles);
//
// Every reader reports at full issue paths ("file#pointer", children joined with
// child_key_path), never stops at the first problem and falls back to the field's default. All
// effect Molang is compiled strictly with no query allowed (compile_effect_molang), whatever the
// bundle's origin. Once loading ends, the EffectSet is read-only (resolve_effect_alias and the
// find_ lookups) and holds no reference to the JSON it came from.
#include "effects/read/effect_fields.hpp"
#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_set.hpp"
#include "effects/read/effect_tint.hpp"
#include "effects/read/particle_components.hpp"
#include "effects/read/particle_effect.hpp"
#include "effects/read/particle_fields.hpp"
#include "effects/read/particle_reader.hpp"
