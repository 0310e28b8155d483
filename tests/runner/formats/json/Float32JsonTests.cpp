// Float32 values written in float32's shortest form read back, rounded to
// float32, as the very doubles written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "runner/formats/json/Float32Json.h"
#include "runner/formats/json/JsonLayout.h"
#include "runner/formats/json/JsonText.h"

namespace orvane::runner {
namespace {

TEST(Float32Numbers, Float32ValuesAreWrittenInTheirShortFormAndReadBackExactly) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
  std::vector<float> values = {0.1f, -0.05f, 1.0f, 1e-38f, 1e-45f, 3e11f, 123456.79f};
  for (int i = 0; i < 5000; ++i) values.push_back(any(random) * std::pow(10.0f, i % 7 - 3));
  for (float f : values) {
    const double number = f;
    std::string text;
    AppendFloat32(number, text);
    EXPECT_EQ(text.size(), Float32Length(number));
    const double back = AsFloat32(Json::parse(text).get<double>());
    ASSERT_EQ(std::memcmp(&back, &number, sizeof back), 0) << text;
    std::string asDouble;
    AppendNumber(number, asDouble);
    EXPECT_LE(text.size(), asDouble.size()) << text;
  }
  std::string text;
  AppendFloat32(static_cast<double>(0.1f), text);
  EXPECT_EQ(text, "0.1");
  text.clear();
  AppendFloat32(-0.0, text);
  EXPECT_EQ(text, "-0.0");
  EXPECT_TRUE(WritePointsAsFloat32({{0.1f, 0, 2}, {-0.5, 1, 1}}));
  // Short already, or not float32: the points stay as doubles.
  EXPECT_FALSE(WritePointsAsFloat32({{0.5, 0, 2}, {-0.5, 1, 1}}));
  EXPECT_FALSE(WritePointsAsFloat32({{0.1f, 0, 2}, {0.1, 1, 1}}));
}

}  // namespace
}  // namespace orvane::runner
