/*
 * Describes a CosmeticBundle as one JSON object of names, counts and settings, leaving out bulk
 * data such as texture pixels and palette colours. write_bundle_meta_json opens the object and
 * calls one helper per section, so the order of its calls is the order of the members. Indices
 * held by reactions, roles and the bundle itself are turned into names through name_at, so a
 * reader need not look them up. A model, pet or rules section the bundle lacks is written as null,
 * which keeps its key in place. The bundle is only read, and nothing is kept between calls.
 */
#include "reports/bundle_meta_json.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "json/json_writer.hpp"
#include "model/attach_points.hpp"
#include "model/rig_tables.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// Bounds the cast to RigKind in write_attach: a rig numbered 6 or above is written as null, so a
// new rig needs this raised as well.
constexpr std::size_t kRigCount = 6;
// The position of a word is the numeric value of Animation::loop: 0 is "once", 1 "repeat", 2
// "hold". Reordering the enum or this list changes the output with no compile error.
constexpr std::array<std::string_view, 3> kLoopWords = {"once", "repeat", "hold"};
// Indexed by CosmeticReaction::on in the same way, but write_reaction consults it only for signals
// other than equip and appear.
constexpr std::array<std::string_view, 3> kTriggerWords = {"start", "stop", "while"};

// The word of an enum value, null outside the table (the loader never stores such a value).
template <std::size_t N>
void write_word_member(JsonWriter& out, std::string_view key,
                       const std::array<std::string_view, N>& words, std::size_t value) {
  // Callers cast enums to an unsigned size, so a negative value would turn into a huge one and end
  // as null too.
  if (value < words.size()) {
    out.write_string_member(key, words[value]);
  } else {
    out.write_null_member(key);
  }
}

// Takes the result of name_at as it is, so a missing index and one past the list both come out as
// null and cannot be told apart in the text.
void write_opt_member(JsonWriter& out, std::string_view key, std::optional<std::string_view> text) {
  if (text) {
    out.write_string_member(key, *text);
  } else {
    out.write_null_member(key);
  }
}

// The name of the list entry an index points at; none when there is no index or it is past the
// list.
template <class List, class Name>
std::optional<std::string_view> name_at(const List& list, std::optional<std::size_t> index,
                                        Name name) {
  if (!index || *index >= list.size()) return std::nullopt;
  // The result is a view into the list entry, which is why the callbacks spell out a string_view
  // return type. A lambda left to deduce it returns by value, and a std::string copied that way
  // would be gone before the view is read.
  return name(list[*index]);
}

// Reactions, fallback and main hold 16-bit indices, while name_at takes a size. An absent index
// has to stay absent here: as 0 it would name the first entry.
std::optional<std::size_t> widen_index(std::optional<std::uint16_t> index) {
  if (!index) return std::nullopt;
  return *index;
}

std::optional<std::string_view> animation_name(const CosmeticBundle& bundle,
                                               std::optional<std::size_t> index) {
  return name_at(bundle.animations, index,
                 [](const Animation& a) -> std::string_view { return a.name; });
}

void write_strings(JsonWriter& out, std::string_view key, std::span<const std::string> texts) {
  out.write_array_member(key, [texts](JsonArrayWriter& list) {
    for (const std::string& text : texts) list.write_string(text);
  });
}

// Feet and none have words of their own; every other point is written by its name.
void write_anchor(JsonWriter& out, const std::optional<AttachSlot>& anchor) {
  if (!anchor) {
    out.write_null_member("anchor");
  } else if (*anchor == AttachSlot::feet) {
    // Tested ahead of the range check below, so the word for feet does not depend on attach_point.
    // That check in turn keeps a value at or past kAttachSlotCount from reaching the lookup.
    out.write_string_member("anchor", "feet");
  } else if (static_cast<std::size_t>(*anchor) < kAttachSlotCount) {
    out.write_string_member("anchor", attach_point(*anchor).name);
  } else {
    out.write_null_member("anchor");
  }
}

void write_attach(JsonWriter& out, const AttachSettings& attach) {
  out.write_object_member("attach", [&attach](JsonWriter& members) {
    if (attach.rig < kRigCount) {
      members.write_string_member("rig", rig_name(static_cast<RigKind>(attach.rig)));
    } else {
      members.write_null_member("rig");
    }
    members.write_opt_string_member("bone", attach.bone);
    members.write_opt_string_member("replaces", attach.replaces);
    write_anchor(members, attach.anchor);
  });
}

void write_model(JsonWriter& out, const std::optional<GeometryModel>& model) {
  if (!model) {
    out.write_null_member("model");
    return;
  }
  out.write_object_member("model", [&model](JsonWriter& members) {
    members.write_string_member("identifier", model->identifier);
    members.write_int_member("bones", static_cast<std::int64_t>(model->bones.size()));
    // Locators of all bones go into one flat list, in bone order: bones holding [x], [] and [y, z]
    // give x, y, z. Which bone a locator sits on is not recorded, and a name used on two bones
    // appears twice.
    members.write_array_member("locators", [&model](JsonArrayWriter& list) {
      for (const ModelBone& bone : model->bones) {
        for (const Locator& locator : bone.locators) list.write_string(locator.name);
      }
    });
  });
}

void write_textures(JsonWriter& out, std::span<const CosmeticTexture> textures) {
  out.write_array_member("textures", [textures](JsonArrayWriter& list) {
    for (const CosmeticTexture& texture : textures) {
      list.write_object([&texture](JsonWriter& members) {
        members.write_string_member("name", texture.name);
        members.write_int_member("width", texture.width);
        members.write_int_member("height", texture.height);
        // Tells only whether the texture carries indices; neither they nor its pixels are written.
        members.write_bool_member("indexed", texture.indices.has_value());
      });
    }
  });
}

void write_palette(JsonWriter& out, const PaletteSet& palette) {
  out.write_object_member("palette", [&palette](JsonWriter& members) {
    // The place of a slot in this array is the slot number that CustomColor and colorway entries
    // use, so the order must stay that of the palette. The customizable flag marks the slots that
    // write_recolored_tone_table is willing to recolour.
    members.write_array_member("slots", [&palette](JsonArrayWriter& list) {
      for (const PaletteSlot& slot : palette.slots) {
        list.write_object([&slot](JsonWriter& entry) {
          entry.write_string_member("id", slot.id);
          entry.write_string_member("name", slot.name);
          entry.write_bool_member("customizable", slot.customizable);
        });
      }
    });
    // Names keep palette order, so a name's place here is the index a ColorwayChoice takes.
    members.write_array_member("colorways", [&palette](JsonArrayWriter& list) {
      for (const Colorway& colorway : palette.colorways) list.write_string(colorway.name);
    });
  });
}

// A constant start delay that waits at all; an expression, zero or a negative constant none.
std::optional<float> waiting_start_delay(const Animation& animation) {
  const std::optional<double> constant = animation.start_delay.constant_value();
  if (!constant) return std::nullopt;
  // Tested after narrowing, because the float is what gets written: a tiny double such as 1e-60 is
  // above zero but can become 0 as a float.
  const float delay = narrow_to_float(*constant);
  // JSON has no number for infinity or NaN, so a delay that is not finite counts as none.
  if (!std::isfinite(delay) || !(delay > 0.0f)) return std::nullopt;
  return delay;
}

// Writes the animations twice, in the same order: "animations" as bare names and "clips" as
// objects, so entry i of both is the same animation.
void write_clips(JsonWriter& out, std::span<const Animation> animations) {
  out.write_array_member("animations", [animations](JsonArrayWriter& list) {
    for (const Animation& animation : animations) list.write_string(animation.name);
  });
  out.write_array_member("clips", [animations](JsonArrayWriter& list) {
    for (const Animation& animation : animations) {
      list.write_object([&animation](JsonWriter& members) {
        members.write_string_member("name", animation.name);
        members.write_float_member("length", animation.animation_length);
        write_word_member(members, "loop", kLoopWords, static_cast<std::size_t>(animation.loop));
        // The key is left out when there is no waiting delay, unlike the members that are written
        // as null. A reader has to take a missing start_delay as no constant wait.
        if (const std::optional<float> delay = waiting_start_delay(animation)) {
          members.write_float_member("start_delay", *delay);
        }
      });
    }
  });
}

// Writes members into an object the caller has already opened. It needs the whole bundle because
// the indices of a reaction point into three lists: animations, palette colorways and named
// effects.
void write_reaction(JsonWriter& out, const CosmeticBundle& bundle,
                    const CosmeticReaction& reaction) {
  out.write_signal_members(reaction.signal);
  // For these two signals the word comes from the signal itself and reaction.on is ignored, so its
  // value does not show in the output.
  if (reaction.signal == kReactionSignalEquip) {
    out.write_string_member("on", "equip");
  } else if (reaction.signal == kReactionSignalAppear) {
    out.write_string_member("on", "appear");
  } else {
    write_word_member(out, "on", kTriggerWords, reaction.on);
  }
  write_opt_member(out, "play", animation_name(bundle, widen_index(reaction.play)));
  out.write_bool_member("restart", reaction.restart);
  out.write_float_member("blend", reaction.blend);
  // An unset speed is written as null and not as a default number, so a reader can tell it from a
  // speed that was set.
  if (reaction.speed) {
    out.write_float_member("speed", *reaction.speed);
  } else {
    out.write_null_member("speed");
  }
  write_opt_member(out, "colorway",
                   name_at(bundle.palette.colorways, widen_index(reaction.colorway),
                           [](const Colorway& c) -> std::string_view { return c.name; }));
  write_opt_member(out, "effect",
                   name_at(bundle.effects.named, widen_index(reaction.effect),
                           [](const NamedEffect& e) -> std::string_view { return e.name; }));
}

void write_effects(JsonWriter& out, const EffectSet& effects) {
  out.write_object_member("effects", [&effects](JsonWriter& members) {
    members.write_array_member("particles", [&effects](JsonArrayWriter& list) {
      for (const ParticleEffect& particle : effects.particles) {
        list.write_object([&particle](JsonWriter& entry) {
          entry.write_string_member("id", particle.name);
          entry.write_string_member("texture", particle.texture);
        });
      }
    });
    members.write_array_member("sounds", [&effects](JsonArrayWriter& list) {
      for (const SoundEntry& sound : effects.sounds) {
        list.write_object([&sound](JsonWriter& entry) {
          entry.write_string_member("id", sound.id);
          entry.write_opt_string_member("file", sound.file);
          entry.write_opt_string_member("vanilla", sound.vanilla);
          entry.write_float_member("volume", sound.volume);
          entry.write_float_member("pitch", sound.pitch);
        });
      }
    });
    // This count equals the length of emitter_vanilla below.
    members.write_int_member("emitters", static_cast<std::int64_t>(effects.emitters.size()));
    members.write_array_member("emitter_vanilla", [&effects](JsonArrayWriter& list) {
      for (const EffectEntry& emitter : effects.emitters) {
        // An emitter without a vanilla name still takes up a place, so entry i stays emitter i: of
        // three emitters with only the second named, the list is null, name, null.
        if (emitter.vanilla) {
          list.write_string(*emitter.vanilla);
        } else {
          list.write_null();
        }
      }
    });
    members.write_array_member("trails", [&effects](JsonArrayWriter& list) {
      for (const EffectTrail& trail : effects.trails) {
        list.write_object(
            [&trail](JsonWriter& entry) { entry.write_string_member("texture", trail.texture); });
      }
    });
    // Same order as effects.named, the list that the effect index of a reaction points into.
    members.write_array_member("named", [&effects](JsonArrayWriter& list) {
      for (const NamedEffect& named : effects.named) list.write_string(named.name);
    });
    members.write_array_member("moments", [&effects](JsonArrayWriter& list) {
      for (const EffectMoment& moment : effects.moments) {
        list.write_object([&moment](JsonWriter& entry) {
          entry.write_string_member("name", moment.name);
          // The flag decides whether the clip number counts. Without it, a moment that has no clip
          // could not be told from one with clip 0. The number is written raw, not turned into a
          // name as reaction.play is.
          if (moment.has_clip != 0) {
            entry.write_int_member("clip", moment.clip);
          } else {
            entry.write_null_member("clip");
          }
          entry.write_float_member("seconds", moment.seconds);
        });
      }
    });
    write_strings(members, "locators", effects.locators);
  });
}

void write_pet(JsonWriter& out, const std::optional<PetSettings>& pet) {
  if (!pet) {
    out.write_null_member("pet");
    return;
  }
  out.write_object_member("pet", [&pet](JsonWriter& members) {
    // Goes through the word table, so an archetype value past its end gives null and the rest of
    // the pet is still written.
    write_word_member(members, "archetype", kPetArchetypeWords,
                      static_cast<std::size_t>(pet->archetype));
    members.write_float_member("leash_radius", pet->leash_radius);
    members.write_float_member("scale", pet->scale);
    members.write_opt_string_member("anchor", pet->anchor);
    write_strings(members, "controllers", pet->controllers);
    // An object keyed by interaction name, not an array. Each value lists the flags that are set,
    // "a" before "b": both set give two strings, and neither gives none, with the name still
    // present.
    members.write_object_member("interactions", [&pet](JsonWriter& interactions) {
      for (const PetInteraction& interaction : pet->interactions) {
        interactions.write_array_member(interaction.name, [&interaction](JsonArrayWriter& roles) {
          if (interaction.a) roles.write_string("a");
          if (interaction.b) roles.write_string("b");
        });
      }
    });
  });
}

void write_roles(JsonWriter& out, const CosmeticBundle& bundle) {
  out.write_array_member("roles", [&bundle](JsonArrayWriter& list) {
    for (const RoleEntry& role : bundle.roles) {
      list.write_object([&bundle, &role](JsonWriter& members) {
        members.write_string_member("id", role.id);
        // Left out when the role has none, whereas the animation below keeps its key and becomes
        // null, also for an index past the animations.
        if (role.interaction) members.write_string_member("interaction", *role.interaction);
        write_opt_member(members, "animation", animation_name(bundle, role.animation));
        members.write_array_member("offset", [&role](JsonArrayWriter& offset) {
          for (const float value : role.offset) offset.write_float(value);
        });
        members.write_float_member("yaw", role.yaw);
      });
    }
  });
}

void write_rules(JsonWriter& out, const std::optional<EmoteRules>& rules) {
  // Null says that the bundle has no rules at all, which differs from an object whose flags are
  // all false.
  if (!rules) {
    out.write_null_member("rules");
    return;
  }
  out.write_object_member("rules", [&rules](JsonWriter& members) {
    members.write_bool_member("allow_walking", rules->allow_walking);
    members.write_bool_member("allow_sprinting", rules->allow_sprinting);
    members.write_bool_member("allow_crouching", rules->allow_crouching);
    members.write_bool_member("allow_falling", rules->allow_falling);
    members.write_bool_member("allow_elytra_flying", rules->allow_elytra_flying);
    members.write_bool_member("allow_swimming", rules->allow_swimming);
    members.write_bool_member("allow_vanilla_pose", rules->allow_vanilla_pose);
  });
}

}  // namespace

std::string write_bundle_meta_json(const CosmeticBundle& bundle) {
  std::string text;
  write_json_object(text, [&bundle](JsonWriter& out) {
    out.write_string_member("id", bundle.id);
    // A string: JSON readers that hold numbers as doubles would round a 64-bit identity.
    out.write_string_member("identity", std::to_string(bundle.identity));
    write_opt_member(out, "kind", bundle_kind_word(bundle.kind));
    write_strings(out, "requires", bundle.required_capabilities);
    write_attach(out, bundle.attach);
    write_model(out, bundle.model);
    write_textures(out, bundle.textures);
    write_palette(out, bundle.palette);
    write_clips(out, bundle.animations);
    out.write_array_member("controllers", [&bundle](JsonArrayWriter& list) {
      for (const ControllerDef& controller : bundle.controllers.controllers) {
        list.write_string(controller.identifier);
      }
    });
    // Reactions keep the order of the bundle. Each gets its own object here, since write_reaction
    // writes only the members inside it.
    out.write_array_member("reactions", [&bundle](JsonArrayWriter& list) {
      for (const CosmeticReaction& reaction : bundle.reactions) {
        list.write_object([&bundle, &reaction](JsonWriter& members) {
          write_reaction(members, bundle, reaction);
        });
      }
    });
    // Only the number of spring bones is given, not their settings.
    out.write_int_member("spring_bones", static_cast<std::int64_t>(bundle.spring_bones.size()));
    write_effects(out, bundle.effects);
    write_pet(out, bundle.pet);
    write_roles(out, bundle);
    write_rules(out, bundle.rules);
    // A requirement value past the word table is written as null, as are the loop and archetype
    // words.
    write_word_member(out, "requirement", kEmoteRequirementWords,
                      static_cast<std::size_t>(bundle.requirement));
    // Null for fallback or main means either that none is set or that the index lies past the
    // bundle's animations.
    write_opt_member(out, "fallback", animation_name(bundle, widen_index(bundle.fallback)));
    write_opt_member(out, "main", animation_name(bundle, widen_index(bundle.main)));
  });
  return text;
}

}  // namespace brisklume
