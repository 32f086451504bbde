#pragma once
// Small helpers shared by the container tests.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace brisklume::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A committed file of tests/data/container/ (see the README there for the tool that made it).
inline Bytes fixture(const std::string& name) {
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/container/" + name, std::ios::binary);
  if (!in) ADD_FAILURE() << "no fixture " << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brisklume::testing
