// Evaluates Hash, Noise, Fbm and Hsv ops for the points read from standard input, one per line,
// and prints each result with 17 significant digits, for noise_oracle.py to compare with its own
// transcription of the formulas:
//   hash IX IY SEED            -> h
//   noise X Y PX PY SEED       -> n
//   fbm X Y PX PY SEED OCTAVES -> f
//   hsv H S V                  -> r g b a
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "core/nameplate/material/cpu/op_graph.hpp"

namespace {

using brisklume::kNoOpSlot;
using brisklume::MaterialValue;
using brisklume::NodeKind;
using brisklume::ValueType;
using brisklume::testing::OpGraph;

MaterialValue pattern(NodeKind kind, double x, double y, std::array<double, 4> values) {
  OpGraph g;
  const std::uint16_t p = g.vec2(x, y);
  const std::uint16_t op =
      g.add(kind, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot}, values);
  return brisklume::testing::evaluate_slot(g.graph, op);
}

MaterialValue hsv(double h, double s, double v) {
  OpGraph g;
  const std::uint16_t ih = g.number(h);
  const std::uint16_t is = g.number(s);
  const std::uint16_t iv = g.number(v);
  const std::uint16_t op = g.add(NodeKind::Hsv, ValueType::vec4, {ih, is, iv, kNoOpSlot});
  return brisklume::testing::evaluate_slot(g.graph, op);
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    if (kind == "hash") {
      in >> a >> b >> c;
      std::printf("%.17g\n", pattern(NodeKind::Hash, a, b, {c, 0, 0, 0}).x());
    } else if (kind == "noise") {
      in >> a >> b >> c >> d >> e;
      std::printf("%.17g\n", pattern(NodeKind::Noise, a, b, {e, c, d, 1}).x());
    } else if (kind == "fbm") {
      in >> a >> b >> c >> d >> e >> f;
      std::printf("%.17g\n", pattern(NodeKind::Fbm, a, b, {e, c, d, f}).x());
    } else if (kind == "hsv") {
      in >> a >> b >> c;
      const MaterialValue color = hsv(a, b, c);
      std::printf("%.17g %.17g %.17g %.17g\n", color.x(), color.y(), color.z(), color.w());
    } else {
      std::fprintf(stderr, "unknown line: %s\n", line.c_str());
      return 1;
    }
  }
  return 0;
}
