#pragma once
// One sound of a bundle as the effect reader leaves it. It sits below the reader so that the
// sound module, which the reader asks about sound files, can work out how long a sound plays
// without including the reader; the bundle's effect set keeps the list.
#include <optional>
#include <string>

namespace brisklume {

// One sound that effect entries may play: a custom Ogg file or a vanilla sound event.
struct SoundEntry {
  std::string id;                      // 1..64 of a-z, 0-9 and "_"
  std::optional<std::string> file;     // sounds/{id}.ogg of a custom sound
  std::optional<std::string> vanilla;  // namespaced vanilla sound event id
  float volume = 1.0f;                 // 0 < volume <= 1
  float pitch = 1.0f;                  // 0.5 <= pitch <= 2
};

}  // namespace brisklume
