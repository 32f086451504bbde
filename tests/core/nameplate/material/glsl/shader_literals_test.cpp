#include "nameplate/material/glsl/shader_literals.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(ShaderLiterals, FloatLiteralsReadBackAsTheSingleValue) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {0.0, "0.0"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {1e20, "1e20"},
      {1.5e16, "1.5e16"},
      {1e16, "1e16"},
      {9.5e15, "9500000000000000.0"},
      {1e-5, "1e-5"},
      {-1e-5, "-1e-5"},
      // 0.0001 is 9.9999997e-5 as a float: below the bound, so in exponent form.
      {0.0001, "1e-4"},
      {0.00025, "0.00025"},
      {1.17549435e-38, "1.1754944e-38"},
      {3.4e38, "3.4e38"},
      {1e39, "0.0"},
      {-1e39, "0.0"},
      {std::numeric_limits<double>::infinity(), "0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "0.0"},
      {0.0019607843137254902, "0.0019607844"},
      // Whole numbers below 2^24 and quarters below 2^20 are written without the digit search;
      // past those bounds the shortest digits may be fewer than the exact ones.
      {-0.0, "-0.0"},
      {-12.75, "-12.75"},
      {16777215.0, "16777215.0"},
      {16777216.0, "16777216.0"},
      {1048575.75, "1048575.75"},
      {1048576.25, "1048576.2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_literal(c.value), c.text) << c.value;
    // Appended after text that is already there, as constants write their components.
    std::string appended = "vec2(1.0, ";
    append_float_literal(appended, c.value);
    EXPECT_EQ(appended, std::string("vec2(1.0, ") + c.text) << c.value;
  }
}

TEST(ShaderLiterals, IntsZerosAndTypeNames) {
  EXPECT_EQ(int_literal(-1), "-1");
  EXPECT_EQ(int_literal(0), "0");
  EXPECT_EQ(int_literal(48), "48");
  EXPECT_EQ(int_literal(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  const char* zeros[] = {"0.0", "vec2(0.0)", "vec3(0.0)", "vec4(0.0)", "-1"};
  const char* names[] = {"float", "vec2", "vec3", "vec4", "int"};
  for (std::uint8_t type = 0; type < 5; ++type) {
    EXPECT_EQ(zero_literal(type), zeros[type]);
    EXPECT_EQ(glsl_type_name(type), names[type]);
  }
}

TEST(ShaderLiterals, LanesClampIntoSixteen) {
  const struct {
    double lane;
    ShaderDialect dialect;
    const char* text;
  } cases[] = {
      {5.0, ShaderDialect::core_330, "NameplateLanes[1].y"},
      {5.0, ShaderDialect::legacy_150, "NameplateLanes1.y"},
      {11.0, ShaderDialect::es_300, "NameplateLanes[2].w"},
      {11.0, ShaderDialect::legacy_150, "NameplateLanes2.w"},
      {20.0, ShaderDialect::core_330, "NameplateLanes[3].w"},
      {0.0, ShaderDialect::sksl, "NameplateLanes[0].x"},
      {-3.0, ShaderDialect::core_330, "NameplateLanes[0].x"},
      {0.9, ShaderDialect::core_330, "NameplateLanes[0].x"},
      {std::numeric_limits<double>::quiet_NaN(), ShaderDialect::core_330, "NameplateLanes[0].x"},
      {std::numeric_limits<double>::infinity(), ShaderDialect::core_330, "NameplateLanes[0].x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lane_expression(c.dialect, c.lane), c.text) << c.lane;
  }
}

TEST(ShaderLiterals, ConversionsBetweenValueTypes) {
  const struct {
    std::uint8_t from;
    std::uint8_t to;
    const char* text;
  } cases[] = {
      {2, 0, "r5.x"},                // vec3 read as float
      {0, 3, "vec4(r5)"},            // float spread
      {1, 3, "vec4(r5, 0.0, 0.0)"},  // vec2 padded
      {3, 1, "r5.xy"},               // vec4 cut
      {4, 3, "nTone(r5)"},           // a tone number as its colour
      {4, 0, "nTone(r5).x"},         // ... then cut
      {1, 4, "int(r5.x)"},           // a vec2 as a tone number
      {0, 4, "int(r5)"},
      {2, 2, "r5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_expression("r5", c.from, c.to), c.text) << int{c.from} << " to " << int{c.to};
  }
}

TEST(ShaderLiterals, ToneReferencesBecomeGroupPositions) {
  const std::uint8_t groups[] = {0, 2};
  EXPECT_EQ(tone_reference_number(35.0, groups), 19);  // slot 2 tone 3, second group
  EXPECT_EQ(tone_reference_number(3.0, groups), 3);
  EXPECT_EQ(tone_reference_number(19.0, groups), -1);     // slot 1 has no group
  EXPECT_EQ(tone_reference_number(-0.5, groups), 3 - 3);  // truncates to 0: slot 0 tone 0
  EXPECT_EQ(tone_reference_number(-1.0, groups), -1);
  EXPECT_EQ(tone_reference_number(std::nan(""), groups), 0);
  EXPECT_EQ(tone_reference_number(1e300, groups), -1);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
