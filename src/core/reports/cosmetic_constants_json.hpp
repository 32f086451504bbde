#pragma once
// The library's published limits and tuning values as one JSON object, so that a host or an
// authoring tool can compare a bundle's measures with them:
//
//   const std::string text = write_cosmetic_constants_json();
//   // {"limits":{"cape_download_bytes":16777216,...,"shared_break_blocks":1}}
//
// Every value is the named constant the library itself works with; the text is the same on
// every call.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace brisklume {

struct PublishedConstant {
  std::string_view key;
  double value;
};

inline constexpr std::size_t kPublishedConstantCount = 180;

// The rows in report order.
std::span<const PublishedConstant> published_constants();

std::string write_cosmetic_constants_json();

}  // namespace brisklume
