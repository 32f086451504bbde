#pragma once
// The three kinds of pet: each moves differently and gets its own generated controller.
#include <cstdint>

namespace brisklume {

enum class PetArchetype : std::uint8_t { walking = 0, flying = 1, shoulder = 2 };

}  // namespace brisklume
