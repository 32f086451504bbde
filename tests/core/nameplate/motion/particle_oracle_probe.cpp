// Places the particles of the emitters read from standard input, one per line, and prints each
// call's words in hexadecimal on one line, for particle_oracle.py to compare with its own
// transcription. A line holds, as whole numbers unless said otherwise:
//   has_rate every jitter count vx_low vx_high vy_low vy_high gravity_x gravity_y drift_x drift_y
//   lifetime_min lifetime_max has_wobble wobble_period wobble_x wobble_y shape edge offset_x
//   offset_y frames has_fade fade_after(decimal) fade_to fade_steps
//   pool_size sprite... sheet_count (frames width height)...
//   x0 y0 x1 y1 anchor_x anchor_y corners outline_size(-1: none) (x y)...
//   layer seed frame burst_count (frame count)...
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nameplate/motion/particles.hpp"

namespace {

using namespace brisklume;

template <class Int>
Int read_int(std::istream& in) {
  long long value = 0;
  in >> value;
  return static_cast<Int>(value);
}

EmitterLayer read_emitter(std::istream& in) {
  EmitterLayer e;
  e.has_rate = read_int<int>(in) != 0;
  e.every = read_int<std::uint16_t>(in);
  e.jitter = read_int<std::uint16_t>(in);
  e.count = read_int<std::uint8_t>(in);
  e.velocity_x = {read_int<std::int32_t>(in), read_int<std::int32_t>(in)};
  e.velocity_y = {read_int<std::int32_t>(in), read_int<std::int32_t>(in)};
  e.gravity = {read_int<std::int32_t>(in), read_int<std::int32_t>(in)};
  e.drift = {read_int<std::int32_t>(in), read_int<std::int32_t>(in)};
  e.lifetime_min = read_int<std::uint16_t>(in);
  e.lifetime_max = read_int<std::uint16_t>(in);
  e.has_wobble = read_int<int>(in) != 0;
  e.wobble_period = read_int<std::uint16_t>(in);
  e.wobble_x = read_int<std::uint8_t>(in);
  e.wobble_y = read_int<std::uint8_t>(in);
  e.shape = static_cast<SpawnShape>(read_int<int>(in));
  e.edge = static_cast<PlateEdge>(read_int<int>(in));
  e.offset = {read_int<std::int8_t>(in), read_int<std::int8_t>(in)};
  e.frames = static_cast<ParticleFrames>(read_int<int>(in));
  e.has_fade = read_int<int>(in) != 0;
  in >> e.fade_after;
  e.fade_to = read_int<std::uint8_t>(in);
  e.fade_steps = read_int<std::uint8_t>(in);
  const auto pool = read_int<std::size_t>(in);
  for (std::size_t i = 0; i < pool; ++i) e.sprites.push_back(read_int<std::uint16_t>(in));
  return e;
}

}  // namespace

int main() {
  std::string line;
  std::vector<ParticleWord> words;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    const EmitterLayer emitter = read_emitter(in);
    std::vector<SpriteSheet> sheets(read_int<std::size_t>(in));
    for (SpriteSheet& sheet : sheets) {
      sheet.loaded = true;
      sheet.frames.resize(read_int<std::size_t>(in));
      sheet.frame_width = read_int<std::uint8_t>(in);
      sheet.frame_height = read_int<std::uint8_t>(in);
    }
    SpawnBox box;
    box.x0 = read_int<std::int32_t>(in);
    box.y0 = read_int<std::int32_t>(in);
    box.x1 = read_int<std::int32_t>(in);
    box.y1 = read_int<std::int32_t>(in);
    box.anchor_x = read_int<std::int32_t>(in);
    box.anchor_y = read_int<std::int32_t>(in);
    box.corners = read_int<std::uint32_t>(in);
    const auto outline = read_int<long long>(in);
    if (outline >= 0) {
      auto route = std::make_shared<Route>();
      for (long long i = 0; i < outline; ++i) {
        route->points.push_back({read_int<std::int16_t>(in), read_int<std::int16_t>(in)});
      }
      box.outline = route;
    }
    const auto layer = read_int<std::uint8_t>(in);
    std::uint64_t seed = 0;
    std::uint64_t frame = 0;
    in >> seed >> frame;
    std::vector<ParticleBurst> bursts(read_int<std::size_t>(in));
    for (ParticleBurst& burst : bursts) {
      in >> burst.frame;
      burst.count = read_int<std::uint8_t>(in);
    }
    words.clear();
    spawn_frame_particles(emitter, sheets, layer, box, seed, frame, bursts, words);
    std::cout << std::hex;
    for (const ParticleWord& word : words) std::cout << word.bits << ' ';
    std::cout << std::dec << '\n';
  }
  return 0;
}
