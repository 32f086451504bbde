#pragma once
// A flag of the bundle's "flags.json", searched by id by the fills and variants that choose it.
// The flags reader gives it its bands and overlay.
#include <string>

namespace brisklume {

struct NameplateFlag {
  std::string id{};
};

}  // namespace brisklume
