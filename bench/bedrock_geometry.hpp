#pragma once
// Geometry documents shaped like the game's item and pet models, as the usual modelling tool
// exports them (tab-indented, a cube with per-face UVs over several lines, a box-UV cube on one
// line): bones in a tree, one to five cubes each, most with a UV rectangle per face, a few with
// a pivot and rotation or an inflate, and a locator on about one bone in five. Bones are added
// until the text reaches the size asked for, so a size gives a model of that many bytes, give or
// take one bone. Deterministic: the same size and seed give the same bytes.
//
//   const std::string text = bench::bedrock_geometry(64 * 1024, 7);
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace brisklume::bench {

namespace geometry_detail {

class Numbers {
 public:
  explicit Numbers(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

  // xorshift64: quick, and the same sequence everywhere.
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  bool chance(int percent) { return below(100) < percent; }

  // Coordinates on the quarter-pixel grid the tools snap to, written as they write them.
  std::string quarter(int range) {
    static constexpr const char* kFractions[] = {"", ".25", ".5", ".75"};
    const int quarters = below(range * 8 + 1) - range * 4;
    const int magnitude = quarters < 0 ? -quarters : quarters;
    std::string text = quarters < 0 ? "-" : "";
    text += std::to_string(magnitude / 4);
    text += kFractions[magnitude % 4];
    return text;
  }

  // Angles in half degrees, or with four decimals, or now and then with the long tail of a
  // computed value.
  std::string angle() {
    const int choice = below(20);
    if (choice < 10) return std::to_string(below(361) / 2 - 90) + (chance(50) ? ".5" : "");
    const double value = static_cast<double>(below(1800001) - 900000) / 10000.0;
    char text[32];
    std::snprintf(text, sizeof text, choice < 17 ? "%.4g" : "%.15g",
                  choice < 17 ? value : value / 7);
    return text;
  }

 private:
  std::uint64_t state_;
};

inline std::string vec3(const std::string& x, const std::string& y, const std::string& z) {
  return "[" + x + ", " + y + ", " + z + "]";
}

inline void add_cube(std::string& out, Numbers& numbers, bool last) {
  const std::string tabs = "\t\t\t\t\t\t";
  const int w = 1 + numbers.below(12);
  const int h = 1 + numbers.below(12);
  const int d = 1 + numbers.below(12);
  const std::string origin = vec3(numbers.quarter(16), numbers.quarter(16), numbers.quarter(16));
  const std::string size = vec3(std::to_string(w), std::to_string(h), std::to_string(d));
  const int u = numbers.below(112);
  const int v = numbers.below(112);
  std::string extras;
  if (numbers.chance(25)) {
    extras += ", \"pivot\": " + vec3(numbers.quarter(16), numbers.quarter(16), numbers.quarter(16));
    extras += ", \"rotation\": " + vec3(numbers.angle(), "0", "0");
  }
  if (numbers.chance(20))
    extras += numbers.chance(50) ? ", \"inflate\": 0.25" : ", \"inflate\": 0.1";
  if (numbers.chance(15)) {
    out += tabs + "{\"origin\": " + origin + ", \"size\": " + size + extras + ", \"uv\": [" +
           std::to_string(u) + ", " + std::to_string(v) + "]}";
  } else {
    out += tabs + "{\n" + tabs + "\t\"origin\": " + origin + ",\n" + tabs + "\t\"size\": " + size;
    if (!extras.empty()) out += ",\n" + tabs + "\t" + extras.substr(2);
    out += ",\n" + tabs + "\t\"uv\": {\n";
    static constexpr const char* kFaces[] = {"north", "east", "south", "west", "up", "down"};
    for (int face = 0; face < 6; ++face) {
      const int fu = u + numbers.below(9);
      const int fv = v + numbers.below(9);
      const bool flat = face >= 4;
      const int width = face == 1 || face == 3 ? d : w;
      const int height = flat ? (face == 5 ? -d : d) : h;
      out += tabs + "\t\t\"" + kFaces[face] + "\": {\"uv\": [" + std::to_string(fu) + ", " +
             std::to_string(fv) + "], \"uv_size\": [" + std::to_string(width) + ", " +
             std::to_string(height) + "]}" + (face < 5 ? ",\n" : "\n");
    }
    out += tabs + "\t}\n" + tabs + "}";
  }
  out += last ? "\n" : ",\n";
}

inline std::string bone_text(Numbers& numbers, int index) {
  std::string out = "\t\t\t\t{\n\t\t\t\t\t\"name\": \"bone_" + std::to_string(index) + "\",\n";
  if (index > 0) out += "\t\t\t\t\t\"parent\": \"bone_" + std::to_string(index / 4) + "\",\n";
  out +=
      "\t\t\t\t\t\"pivot\": " + vec3(numbers.quarter(24), numbers.quarter(24), numbers.quarter(24));
  if (numbers.chance(50)) {
    out += ",\n\t\t\t\t\t\"rotation\": " + vec3(numbers.angle(), numbers.angle(), numbers.angle());
  }
  if (numbers.chance(20)) {
    out += ",\n\t\t\t\t\t\"locators\": {\n\t\t\t\t\t\t\"effect_" + std::to_string(index) +
           "\": " + vec3(numbers.quarter(8), numbers.quarter(8), numbers.quarter(8)) +
           "\n\t\t\t\t\t}";
  }
  const int cubes = 1 + numbers.below(5);
  out += ",\n\t\t\t\t\t\"cubes\": [\n";
  for (int cube = 0; cube < cubes; ++cube) add_cube(out, numbers, cube + 1 == cubes);
  out += "\t\t\t\t\t]\n\t\t\t\t}";
  return out;
}

}  // namespace geometry_detail

inline std::string bedrock_geometry(std::size_t bytes, std::uint64_t seed) {
  geometry_detail::Numbers numbers(seed);
  const std::string head =
      "{\n\t\"format_version\": \"1.12.0\",\n\t\"minecraft:geometry\": [\n\t\t{\n"
      "\t\t\t\"description\": {\n\t\t\t\t\"identifier\": \"geometry.bench_" +
      std::to_string(seed) +
      "\",\n\t\t\t\t\"texture_width\": 128,\n\t\t\t\t\"texture_height\": 128,\n"
      "\t\t\t\t\"visible_bounds_width\": 3,\n\t\t\t\t\"visible_bounds_height\": 2.5,\n"
      "\t\t\t\t\"visible_bounds_offset\": [0, 0.75, 0]\n\t\t\t},\n\t\t\t\"bones\": [\n";
  const std::string tail = "\n\t\t\t]\n\t\t}\n\t]\n}\n";
  std::string out = head;
  for (int index = 0; index == 0 || out.size() + tail.size() < bytes; ++index) {
    if (index > 0) out += ",\n";
    out += geometry_detail::bone_text(numbers, index);
  }
  return out + tail;
}

}  // namespace brisklume::bench
