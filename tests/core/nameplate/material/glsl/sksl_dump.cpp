// Writes, as one JSON text on standard output, what render_canvaskit.cjs needs to compile and
// render every test material's sksl shader with Skia's canvaskit and to compare it with the CPU
// evaluator:
//   {"width": w, "height": h, "materials": [{"name", "shader", "expressible", "compared",
//     "children": [{"width", "height", "rgba": [bytes]}],
//     "scenes": [{"name", "area": [x0, y0, x1, y1],
//                 "uniforms": [{"name", "values": [numbers]}], "pixels": [0xAARRGGBB]}]}]}
// Integer uniforms are given as their values (canvaskit takes every uniform as floats).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/nameplate/material/glsl/shader_materials.hpp"
#include "core/nameplate/material/glsl/shader_scene.hpp"
#include "json/json_writer.hpp"
#include "nameplate/material/cpu/material_region.hpp"
#include "nameplate/material/dialect_support.hpp"
#include "nameplate/material/glsl/fragment_shader.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/material/uniforms/uniform_layout.hpp"

namespace {

using namespace brisklume;

// sksl declares the loose uniforms of compat_130, then its own colour and screen matrix.
void write_uniforms(JsonArrayWriter& out, const MaterialGraph& graph,
                    const MaterialUniformInput& input) {
  // The block must have its full size before the write, because write_material_uniforms leaves an
  // array that is too short untouched.
  std::vector<std::uint32_t> words(material_uniform_words(graph));
  write_material_uniforms(graph, input, words);
  // The layout is asked for as compat_130 because write_uniform_layout gives an empty list for
  // sksl. The tone group count must be that of the same graph, as it sets how many tone vectors
  // follow the fixed part of the block.
  for (const UniformEntry& entry : write_uniform_layout(
           static_cast<std::uint32_t>(graph.tone_groups.size()), ShaderDialect::compat_130)) {
    out.write_object([&](JsonWriter& uniform) {
      uniform.write_string_member("name", entry.name);
      uniform.write_array_member("values", [&](JsonArrayWriter& values) {
        // Counts are in vectors of four words: the lanes start at word 12 with a count of 4 and so
        // cover words 12 to 27.
        for (std::uint32_t w = entry.word; w < entry.word + 4 * entry.count; ++w) {
          // The words hold raw bits, so they are reinterpreted, not converted. A clock frame of -3
          // is stored as 0xFFFFFFFD; read as an integer it is -3 again, while the same bits read
          // as a float are not a number.
          if (entry.ints) {
            values.write_int(std::bit_cast<std::int32_t>(words.at(w)));
          } else {
            values.write_float(std::bit_cast<float>(words.at(w)));
          }
        }
      });
    });
  }
  // The CPU input carries no such colour, so all four values are 1, which leaves a colour
  // unchanged when it is multiplied in.
  out.write_object([](JsonWriter& uniform) {
    uniform.write_string_member("name", "NameplateColor");
    uniform.write_array_member("values", [](JsonArrayWriter& values) {
      for (int i = 0; i < 4; ++i) values.write_float(1.0);
    });
  });
  // Screen positions are not compared with the CPU; any matrix serves.
  out.write_object([](JsonWriter& uniform) {
    uniform.write_string_member("name", "NameplateScreen");
    uniform.write_array_member("values", [](JsonArrayWriter& values) {
      // Indices 0, 4 and 8 are the diagonal of a 3 by 3 matrix, so this writes the identity.
      for (int i = 0; i < 9; ++i) values.write_float(i % 4 == 0 ? 1.0 : 0.0);
    });
  });
}

// Writes one material with its inputs and the CPU's pixels. The uniform input refers to the tone
// list, so the caller has to keep the list alive for the whole call.
void write_material(JsonArrayWriter& out, const testing::ShaderMaterial& material,
                    const testing::ShaderTextures& textures,
                    const std::vector<std::uint32_t>& tones) {
  const MaterialGraph& graph = material.graph;
  out.write_object([&](JsonWriter& entry) {
    entry.write_string_member("name", material.name);
    // The shader text is written even when the dialect lacks some of the graph's node kinds; the
    // expressible flag tells the reader of the JSON which case it has.
    entry.write_string_member(
        "shader", generate_fragment_shader(build_shader_request(graph, ShaderDialect::sksl)));
    entry.write_bool_member("expressible",
                            unsupported_node_kinds(graph, ShaderDialect::sksl).empty());
    entry.write_bool_member("compared", testing::compared_with_cpu(graph));
    entry.write_array_member("children", [&](JsonArrayWriter& children) {
      // The cap of four and the order match the atlas rectangles set in shader_uniform_input, so
      // child e is the texture whose size stands in rectangle e.
      for (std::size_t e = 0; e < std::min<std::size_t>(4, graph.textures.size()); ++e) {
        const PlateTexture& texture = textures.entry(graph, e);
        children.write_object([&](JsonWriter& child) {
          child.write_int_member("width", texture.width);
          child.write_int_member("height", texture.height);
          child.write_array_member("rgba", [&](JsonArrayWriter& bytes) {
            for (const std::uint8_t byte : texture.rgba) bytes.write_int(byte);
          });
        });
      }
    });
    entry.write_array_member("scenes", [&](JsonArrayWriter& scenes) {
      for (const testing::ShaderScene& scene : testing::shader_scenes()) {
        // This input keeps the clock as the scene gives it, because the shader has to do the
        // wrapping itself; handing the wrapped clock to the uniforms would leave that part of the
        // shader untested.
        const MaterialUniformInput input =
            testing::shader_uniform_input(graph, scene, textures, tones);
        scenes.write_object([&](JsonWriter& out_scene) {
          out_scene.write_string_member("name", scene.name);
          out_scene.write_array_member("area", [&](JsonArrayWriter& area) {
            for (const std::int32_t value :
                 {scene.area.x0, scene.area.y0, scene.area.x1, scene.area.y1}) {
              area.write_int(value);
            }
          });
          out_scene.write_array_member("uniforms", [&](JsonArrayWriter& uniforms) {
            write_uniforms(uniforms, graph, input);
          });
          out_scene.write_array_member("pixels", [&](JsonArrayWriter& pixels) {
            // The CPU gets the wrapped frame instead: for -3 in a loop of 8, the remainder is -3,
            // and adding 8 gives 5. Pixels are written for materials that are not compared as
            // well, so a reader must look at the compared flag first.
            for (const std::uint32_t pixel : render_material_region(
                     graph, testing::cpu_uniform_input(graph, input), textures.bundle, textures)) {
              pixels.write_int(pixel);
            }
          });
        });
      }
    });
  });
}

}  // namespace

// Textures and tones are built once and shared by all materials, and they outlive every input that
// refers to them.
int main() {
  const testing::ShaderTextures textures;
  const std::vector<std::uint32_t> tones = testing::shader_tone_colors();
  std::string out;
  write_json_object(out, [&](JsonWriter& root) {
    root.write_int_member("width", testing::kShaderAreaWidth);
    root.write_int_member("height", testing::kShaderAreaHeight);
    root.write_array_member("materials", [&](JsonArrayWriter& materials) {
      for (const testing::ShaderMaterial& material : testing::shader_materials()) {
        write_material(materials, material, textures, tones);
      }
    });
  });
  // The text is printed only once it is complete, so an exception while a material is written
  // leaves standard output empty rather than holding half a JSON text.
  std::cout << out << '\n';
  return std::cout.good() ? 0 : 1;
}
