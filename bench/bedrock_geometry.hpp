#pragma once
// Geometry documents shaped like the game's item models, as the usual modelling tool exports
// them (a cube with per-face UVs over several lines, a box-UV cube on one line; indented with
// tabs for even seeds and four spaces for odd ones): at most 60 bones in a tree and 330 cubes
// (an item's bone and quad budgets), most cubes with a UV rectangle per face, a few with a pivot
// and rotation or an inflate, coordinates mostly on the quarter-pixel grid and now and then with
// the decimals of a scaled or rotated part, and a locator on about one bone in five. Bones and
// cubes are added until the text reaches the size asked for or the budgets are used up (a large
// model gets more cubes per bone), so a size gives a model of about that many bytes, and large
// tab-indented ones stop short. Deterministic: the same size and seed give the same bytes (each
// random draw is its own statement, so no compiler's order of evaluation changes them).
//
//   const std::string text = bench::bedrock_geometry(64 * 1024, 7);
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace brisklume::bench {

namespace geometry_detail {

constexpr int kMaxBones = 60;
constexpr int kMaxCubes = 330;           // 1,980 quads of the 2,000 an item may draw
constexpr std::size_t kCubeBytes = 600;  // about, on average

// The pieces as one text.
template <class... Pieces>
std::string cat(const Pieces&... pieces) {
  std::string out;
  (out += ... += pieces);
  return out;
}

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

  // A coordinate: on the grid, or one time in four with the decimals of a scaled part.
  std::string coordinate(int range) {
    if (!chance(25)) return quarter(range);
    char text[32];
    std::snprintf(text, sizeof text, "%.4f",
                  static_cast<double>(below(range * 20000 + 1) - range * 10000) / 10000.0);
    return text;
  }

  // Angles in half degrees, or with four decimals, or now and then with the long tail of a
  // computed value.
  std::string angle() {
    const int choice = below(20);
    if (choice < 10) {
      std::string text = std::to_string(below(361) / 2 - 90);
      if (chance(50)) text += ".5";
      return text;
    }
    const double value = static_cast<double>(below(1800001) - 900000) / 10000.0;
    char text[32];
    std::snprintf(text, sizeof text, choice < 17 ? "%.4g" : "%.15g",
                  choice < 17 ? value : value / 7);
    return text;
  }

 private:
  std::uint64_t state_;
};

class Writer {
 public:
  Writer(std::uint64_t seed, std::string& out) : numbers(seed), out_(out), tabs_(seed % 2 == 0) {}

  Numbers numbers;

  // A new line at `level`.
  std::string& line(int level) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(level) * (tabs_ ? 1 : 4), tabs_ ? '\t' : ' ');
    return out_;
  }
  std::string& text() { return out_; }

  std::string vec3(int range) {
    std::string text = "[";
    for (int axis = 0; axis < 3; ++axis) {
      if (axis > 0) text += ", ";
      text += numbers.coordinate(range);
    }
    return text + ']';
  }

  void cube(int level) {
    const int w = 1 + numbers.below(12);
    const int h = 1 + numbers.below(12);
    const int d = 1 + numbers.below(12);
    const std::string origin = vec3(16);
    const std::string size =
        cat("[", std::to_string(w), ", ", std::to_string(h), ", ", std::to_string(d), "]");
    const int u = numbers.below(112);
    const int v = numbers.below(112);
    std::string pivot;
    if (numbers.chance(25)) {
      const std::string at = vec3(16);
      pivot = cat("\"pivot\": ", at, ", \"rotation\": [", numbers.angle(), ", 0, 0]");
    }
    const char* inflate = !numbers.chance(20)  ? nullptr
                          : numbers.chance(50) ? "\"inflate\": 0.25"
                                               : "\"inflate\": 0.1";
    if (numbers.chance(10)) {
      line(level) += cat("{\"origin\": ", origin, ", \"size\": ", size);
      if (!pivot.empty()) out_ += cat(", ", pivot);
      if (inflate != nullptr) out_ += std::string(", ") + inflate;
      out_ += cat(", \"uv\": [", std::to_string(u), ", ", std::to_string(v), "]}");
      return;
    }
    line(level) += '{';
    line(level + 1) += cat("\"origin\": ", origin, ",");
    line(level + 1) += cat("\"size\": ", size, ",");
    if (!pivot.empty()) line(level + 1) += pivot + ',';
    if (inflate != nullptr) line(level + 1) += std::string(inflate) + ',';
    line(level + 1) += "\"uv\": {";
    static constexpr const char* kFaces[] = {"north", "east", "south", "west", "up", "down"};
    for (int face = 0; face < 6; ++face) {
      const int width = face == 1 || face == 3 ? d : w;
      const int height = face < 4 ? h : face == 4 ? d : -d;
      const int face_u = u + numbers.below(9);
      const int face_v = v + numbers.below(9);
      line(level + 2) += cat("\"", kFaces[face], "\": {\"uv\": [", std::to_string(face_u), ", ",
                             std::to_string(face_v), "], \"uv_size\": [", std::to_string(width),
                             ", ", std::to_string(height), "]}", face < 5 ? "," : "");
    }
    line(level + 1) += '}';
    line(level) += '}';
  }

  void bone(int index, int cubes) {
    line(4) += '{';
    line(5) += cat("\"name\": \"bone_", std::to_string(index), "\",");
    if (index > 0) line(5) += cat("\"parent\": \"bone_", std::to_string(index / 4), "\",");
    line(5) += cat("\"pivot\": ", vec3(24));
    if (numbers.chance(50)) {
      out_ += ',';
      const std::string x = numbers.angle();
      const std::string y = numbers.angle();
      line(5) += cat("\"rotation\": [", x, ", ", y, ", ", numbers.angle(), "]");
    }
    if (numbers.chance(20)) {
      out_ += ',';
      line(5) += "\"locators\": {";
      line(6) += cat("\"effect_", std::to_string(index), "\": ", vec3(8));
      line(5) += '}';
    }
    if (cubes > 0) {
      out_ += ',';
      line(5) += "\"cubes\": [";
      for (int c = 0; c < cubes; ++c) {
        cube(6);
        if (c + 1 < cubes) out_ += ',';
      }
      line(5) += ']';
    }
    line(4) += '}';
  }

 private:
  std::string& out_;
  bool tabs_;
};

}  // namespace geometry_detail

inline std::string bedrock_geometry(std::size_t bytes, std::uint64_t seed) {
  using namespace geometry_detail;
  std::string out;
  Writer writer(seed, out);
  out += '{';
  writer.line(1) += "\"format_version\": \"1.12.0\",";
  writer.line(1) += "\"minecraft:geometry\": [";
  writer.line(2) += '{';
  writer.line(3) += "\"description\": {";
  writer.line(4) += cat("\"identifier\": \"geometry.bench_", std::to_string(seed), "\",");
  writer.line(4) += "\"texture_width\": 128,";
  writer.line(4) += "\"texture_height\": 128,";
  writer.line(4) += "\"visible_bounds_width\": 3,";
  writer.line(4) += "\"visible_bounds_height\": 2.5,";
  writer.line(4) += "\"visible_bounds_offset\": [0, 0.75, 0]";
  writer.line(3) += "},";
  writer.line(3) += "\"bones\": [";
  constexpr std::size_t kTailBytes = 40;
  // One to five cubes a bone, or as many more as keep a large model within the bones.
  const int mean_cubes =
      std::max(3, static_cast<int>(bytes / kCubeBytes / static_cast<std::size_t>(kMaxBones)));
  int cubes_left = kMaxCubes;
  for (int index = 0;
       index < kMaxBones && cubes_left > 0 && (index == 0 || out.size() + kTailBytes < bytes);
       ++index) {
    // No more cubes than the size still wants, and the last bone takes all of those.
    const std::size_t missing = bytes > out.size() ? bytes - out.size() : 0;
    const int wanted = std::max(1, static_cast<int>(missing / kCubeBytes));
    int cubes = 1 + writer.numbers.below(2 * mean_cubes - 1);
    cubes = std::min({index + 1 == kMaxBones ? wanted : cubes, wanted, cubes_left});
    cubes_left -= cubes;
    if (index > 0) out += ',';
    writer.bone(index, cubes);
  }
  writer.line(3) += ']';
  writer.line(2) += '}';
  writer.line(1) += ']';
  writer.line(0) += "}\n";
  return out;
}

}  // namespace brisklume::bench
