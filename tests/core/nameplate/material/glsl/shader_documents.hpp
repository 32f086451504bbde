#pragma once
// Material documents for the real compilers, read through the material reader and lowered as a
// bundle load reads them, against the material test bundle: implicit sources of unconnected
// sockets, socket constants, node settings, expressions and parameters as lanes, tone hints, an
// outline, margins and textures by name, which the hand-built graphs of shader_materials.hpp
// give only as a lowering would. Free of GoogleTest: a document that does not read throws.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../material_test_bundle.hpp"
#include "issues/issue_code.hpp"
#include "json/json_reader.hpp"
#include "nameplate/material/material_reader.hpp"

namespace brisklume::testing {

struct ShaderDocument {
  std::string name;
  std::string text;
};

inline std::vector<ShaderDocument> shader_documents() {
  return {
      // Tones dithered and cycled over a gradient, chosen by a checker, covered by the body's
      // rounded edge and outlined.
      {"doc_tones", R"({"outline": "accent[3]", "toneHint": ["glow[2]", "#336699"],
        "margins": [1, 1, 1, 1], "nodes": [
        {"id": "g", "type": "Gradient", "in": {"to": [1, 1]}},
        {"id": "q", "type": "DitherQuantize", "in": {"level": "g"}, "set": {"slot": "glow"}},
        {"id": "c", "type": "Cycle", "in": {"index": "g"}, "set": {"slot": "accent"}},
        {"id": "ch", "type": "Checker", "set": {"size": 3}},
        {"id": "s", "type": "Select", "in": {"condition": "ch", "a": "q", "b": "c"}},
        {"id": "e", "type": "BodyEdge", "set": {"edge": "fill"}},
        {"id": "inside", "type": "step", "in": {"edge": "e", "x": 0}},
        {"id": "out", "type": "Output", "in": {"color": "s", "coverage": "inside"}}]})"},
      // Three kinds of texture, one sampled at an offset and a later frame, one summed over a
      // repeat; smooth positions.
      {"doc_textures", R"({"resolution": "smooth", "nodes": [
        {"id": "uv", "type": "TagUV"},
        {"id": "uv2", "type": "mul", "in": {"a": "uv", "b": [3, 2]}},
        {"id": "tex", "type": "BundleTexture", "in": {"uv": "uv2"}, "set": {"texture": "stars"}},
        {"id": "van", "type": "VanillaTexture", "set": {"texture": "glint"}},
        {"id": "atl", "type": "AtlasSprite", "in": {"uv": "uv2"},
         "set": {"sprite": "minecraft:block/stone"}},
        {"id": "sh", "type": "SampleAt", "in": {"offset": [2, -1], "frameOffset": 1},
         "set": {"source": "tex"}},
        {"id": "i", "type": "RepeatIndex"},
        {"id": "k", "type": "mul", "in": {"a": "i", "b": 0.2}},
        {"id": "kv", "type": "mul", "in": {"a": "van", "b": "k"}},
        {"id": "r", "type": "Repeat", "set": {"source": "kv", "count": 2, "reduce": "sum"}},
        {"id": "mx", "type": "max", "in": {"a": "sh", "b": "atl"}},
        {"id": "o", "type": "mix", "in": {"a": "mx", "b": "r", "t": 0.5}},
        {"id": "out", "type": "Output", "in": {"color": "o"}}]})"},
      // An expression and a parameter as lanes, a sprite sheet, a fixed tone, stripes and
      // dither, shading.
      {"doc_lanes", R"({"nodes": [
        {"id": "e", "type": "Expr", "set": {"expr": "q.frame * 0.25 + q.width * 0.01"}},
        {"id": "pr", "type": "Param", "set": {"name": "hue"}},
        {"id": "h", "type": "Hsv", "in": {"h": "pr", "s": "e"}},
        {"id": "sp", "type": "Sprite", "set": {"sprite": "spark"}},
        {"id": "sl", "type": "Slot", "set": {"slot": "glow[3]"}},
        {"id": "st", "type": "Stripes", "set": {"period": 4, "width": 2, "direction": [1, 1]}},
        {"id": "b", "type": "Bayer"},
        {"id": "l", "type": "Lighten", "in": {"color": "h", "amount": "b"}},
        {"id": "pick", "type": "Select", "in": {"condition": "st", "a": "sp", "b": "sl"}},
        {"id": "pc", "type": "Alpha", "in": {"color": "pick", "alpha": 0.75}},
        {"id": "o", "type": "max", "in": {"a": "l", "b": "pc"}},
        {"id": "out", "type": "Output", "in": {"color": "o"}}]})"},
      // Value noise, fractal noise and a hash, emissive and additive.
      {"doc_noise", R"({"emissive": true, "nodes": [
        {"id": "uv", "type": "TagUV"},
        {"id": "s", "type": "mul", "in": {"a": "uv", "b": 6}},
        {"id": "n", "type": "Noise", "in": {"p": "s"}, "set": {"seed": 7, "period": [4, 4]}},
        {"id": "f", "type": "Fbm", "in": {"p": "s"},
         "set": {"seed": 3, "octaves": 4, "period": [6, 6]}},
        {"id": "h", "type": "Hash", "in": {"p": "s"}, "set": {"seed": 11}},
        {"id": "c", "type": "Combine", "in": {"x": "n", "y": "f", "z": "h", "w": 1}},
        {"id": "out", "type": "Output", "in": {"color": "c"}, "set": {"blend": "additive"}}]})"},
  };
}

// A document read and lowered against the material test bundle.
inline MaterialGraph read_shader_document(const ShaderDocument& document) {
  JsonParseResult parsed = parse_json(document.text);
  if (!parsed.document) throw std::runtime_error(document.name + ": not JSON");
  MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();
  IssueReport report(true);
  MaterialContext context("materials/" + document.name + ".json", lookup, report);
  std::optional<MaterialGraph> graph = read_material(context, parsed.document->root());
  if (!graph || !report.issues().empty()) {
    std::string problems;
    for (const Issue& issue : report.issues()) {
      problems += " " + std::string(issue_code_name(issue.code)) + " at " + issue.path;
    }
    throw std::runtime_error(document.name + " does not read cleanly:" + problems);
  }
  return std::move(*graph);
}

}  // namespace brisklume::testing
