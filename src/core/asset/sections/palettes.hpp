#pragma once
// The bundle's palettes: palettes.json when the manifest's "palettes" asks for it, checked
// against the room that one index byte leaves (16 slots of 16 tones, 15 in the last slot), and
// every index byte of the indexed textures checked against the slots and tones it names.

namespace brisklume {

struct BundleLoad;

void load_palettes_section(BundleLoad& load);

}  // namespace brisklume
