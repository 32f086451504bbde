#pragma once
// The bundle's model: the geometry file the manifest names (models/<id>.geo.json) or the one a
// converted legacy bundle holds, read within the JSON limits and built by the geometry reader,
// whose findings become issues at the file.

namespace brisklume {

struct BundleLoad;

void load_geometry_section(BundleLoad& load);

}  // namespace brisklume
