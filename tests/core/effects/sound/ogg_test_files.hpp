#pragma once
// The tool-made Ogg files of tests/data/effects/ogg/ (see make_fixtures.sh there).
#include <string>

#include "core/effects/effects_test_support.hpp"
#include "core/effects/sound/ogg_builder.hpp"

namespace brisklume::testing {

inline Bytes ogg_fixture(const std::string& name) {
  const std::string text = fixture_text("ogg/" + name);
  return Bytes(text.begin(), text.end());
}

}  // namespace brisklume::testing
