#pragma once
// Every classified layer file made into its layer: each entry's file is read by the reader of its
// kind and the result fills the entry's layer slot. On the way the materials the material layers
// name are read and lowered, with the textures and sprite sheets they use.
//
//   load_layer_files(context);   // entries classified
//   ...                          // groups
//   read_layer_file(context);
//
// An entry whose file was not classified, and a layer its reader refuses, leave the slot empty;
// the manifest reader refuses the bundle for it, and the issues say why.
#include "nameplate/format/load_context.hpp"

namespace brisklume {

void read_layer_file(NameplateLoadContext& context);

}  // namespace brisklume
