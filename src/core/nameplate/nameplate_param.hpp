#pragma once
// A named number of a nameplate bundle ("params" of its manifest) that expressions and material
// Param nodes read; the host may move it within its bounds.
#include <string>

namespace brisklume {

struct NameplateParam {
  std::string name{};
  double value = 0.0;
  double min = 0.0;
  double max = 0.0;

  bool operator==(const NameplateParam&) const = default;
};

}  // namespace brisklume
