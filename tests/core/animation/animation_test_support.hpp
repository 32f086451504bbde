#pragma once
// Helpers shared by the animation tests: reading documents and evaluating the programs they hold.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "animation/animation.hpp"
#include "animation/animation_reader.hpp"
#include "animation/keyframe_reader.hpp"
#include "json/json_reader.hpp"
#include "molang/eval.hpp"
#include "molang/names.hpp"

namespace brisklume::testing {

// The animations of a document that must read.
inline std::vector<Animation> read_ok(std::string_view text, MolangNames& names,
                                      bool strict = false) {
  AnimationReadResult<std::vector<Animation>> read = read_animations_document(text, names, strict);
  if (!read) {
    ADD_FAILURE() << animation_read_error_text(read.error()) << " reading " << text;
    return {};
  }
  return read.take_value();
}

// The one animation of {"animations": {"a": <body>}}.
inline Animation read_one(std::string_view body, MolangNames& names, bool strict = false) {
  std::vector<Animation> animations =
      read_ok(R"({"animations": {"a": )" + std::string(body) + "}}", names, strict);
  if (animations.size() != 1) {
    ADD_FAILURE() << "expected one animation in " << body;
    return Animation{};
  }
  return std::move(animations.front());
}

// The error of a document that must fail.
inline AnimationReadError read_error(std::string_view text, bool strict = false) {
  MolangNames names;
  AnimationReadResult<std::vector<Animation>> read = read_animations_document(text, names, strict);
  if (read) {
    ADD_FAILURE() << "read without error: " << text;
    return AnimationReadError{};
  }
  return read.take_error();
}

// A program's value with no variables and no queries.
inline double value_of(const MolangProgram& program) {
  MolangScope scope;
  MolangEvalState state{.scope = scope};
  return run_program(state, kEmptyMolangHost, program).value;
}

inline std::vector<double> values_of(const KeyframeValue& value) {
  return {value_of(value.components[0]), value_of(value.components[1]),
          value_of(value.components[2])};
}

// A parsed JSON value kept alive with its document.
inline JsonDocument parse_or_fail(std::string_view text) {
  JsonParseResult parsed = parse_json(text);
  if (!parsed.document) {
    ADD_FAILURE() << "not JSON: " << text;
    return std::move(*parse_json("null").document);
  }
  return std::move(*parsed.document);
}

struct ParsedJson {
  explicit ParsedJson(std::string_view text) : document(parse_or_fail(text)) {}
  JsonValue root() const { return document.root(); }
  JsonDocument document;
};

// The keyframes of a channel value that must read.
inline std::vector<Keyframe> channel_ok(const char* json, MolangNames& names) {
  const ParsedJson parsed(json);
  AnimationReadResult<std::vector<Keyframe>> read = read_channel(parsed.root(), names, false);
  if (!read) {
    ADD_FAILURE() << animation_read_error_text(read.error()) << " reading " << json;
    return {};
  }
  return read.take_value();
}

// One wearer's evaluation site: variables in eight slots, queries by name.
struct Site {
  std::uint16_t query(std::string_view name) {
    return *names.intern(MolangNameTable::kQueries, name);
  }
  void set_query(std::string_view name, double value) {
    const std::uint16_t id = query(name);
    if (scope.query_values.size() <= id) scope.query_values.resize(id + 1, std::nan(""));
    scope.query_values[id] = value;
  }

  MolangNames names;
  MolangScope scope;
  std::array<float, 8> variables{};
  MolangEvalState state{.scope = scope, .variables = MolangVariableView(variables)};
};

}  // namespace brisklume::testing
