/*
 * Parses a material text, reads it against a newly built test bundle and hands back the graph, if
 * there is one, together with the issues that the read reported.
 */
#pragma once
// A read of a material text against the fixed test bundle.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"
#include "material_test_bundle.hpp"
#include "nameplate/material/material_reader.hpp"

namespace brisklume::testing {

inline constexpr const char* kMaterialFile = "materials/glow.json";

inline JsonDocument parse_material(const std::string& text) {
  JsonParseResult parsed = parse_json(text);
  if (!parsed.document) ADD_FAILURE() << "not JSON: " << text;
  return std::move(*parsed.document);
}

struct MaterialRead {
  std::optional<MaterialGraph> graph;
  std::vector<Issue> issues;
};

inline MaterialRead read_material_text(const std::string& text, bool keep_all = false) {
  MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();
  IssueReport report(keep_all);
  const JsonDocument document = parse_material(text);
  MaterialContext context(kMaterialFile, lookup, report);
  MaterialRead read;
  read.graph = read_material(context, document.root());
  // Runs for refused documents as well as sound ones, so a read has to empty the context on every
  // way out; anything left would become part of the next read through it.
  EXPECT_TRUE(context.nodes.empty() && context.ids.empty()) << "nodes kept after the read";
  read.issues = report.take_issues().kept;
  return read;
}

}  // namespace brisklume::testing
