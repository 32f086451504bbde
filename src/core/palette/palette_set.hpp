#pragma once
// The palette slots and colorways of a bundle's palettes.json, filled while a bundle loads.
// Holds nothing yet: the palettes reader gives it its fields.

namespace brisklume {

struct PaletteSet {};

}  // namespace brisklume
