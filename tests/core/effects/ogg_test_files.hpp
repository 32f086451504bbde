/*
 * Reads a named fixture whole, as raw bytes, from the Ogg directory below the test data root.
 */
#pragma once
// The tool-made Ogg files of tests/data/effects/ogg/ (see make_fixtures.sh there).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/ogg_builder.hpp"

namespace brisklume::testing {

inline std::filesystem::path ogg_fixture_dir() {
  return std::filesystem::path(BRISKLUME_TEST_DATA_DIR) / "effects" / "ogg";
}

inline Bytes ogg_fixture(const std::string& name) {
  std::ifstream in(ogg_fixture_dir() / name, std::ios::binary);
  // The failure is not fatal: the test runs on, and the bytes returned for a file that did not
  // open are empty.
  if (!in) ADD_FAILURE() << "no fixture " << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brisklume::testing
