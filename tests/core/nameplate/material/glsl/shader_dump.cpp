// Writes the fragment and vertex shader of every test material in the five GLSL dialects into a
// folder, as <material>.<dialect>.frag and .vert, for the real compilers to check.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/nameplate/material/glsl/shader_materials.hpp"
#include "nameplate/format/material_dialect_issues.hpp"
#include "nameplate/material/glsl/dialect_texts.hpp"
#include "nameplate/material/glsl/fragment_shader.hpp"

int main(int argc, char** argv) {
  using namespace brisklume;
  if (argc != 2) {
    std::cerr << "usage: material_shader_dump <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const testing::ShaderMaterial& material : testing::shader_materials()) {
    for (std::uint8_t d = 0; d < 5; ++d) {
      const auto dialect = static_cast<ShaderDialect>(d);
      const std::string stem = material.name + "." + std::string(shader_dialect_name(dialect));
      std::ofstream(folder / (stem + ".frag"), std::ios::binary)
          << generate_fragment_shader(build_shader_request(material.graph, dialect));
      std::ofstream(folder / (stem + ".vert"), std::ios::binary) << vertex_shader(dialect);
    }
  }
  return 0;
}
