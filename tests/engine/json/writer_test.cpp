/*
 * Checks the exact text the JSON writer produces for numbers, strings, generic values and records.
 * A Writer gathers output over successive calls and take hands over the finished text. Records are
 * written through the same kind of json_fields description that the reader tests use, while
 * strings are also tested directly through append_string_literal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/writer.h"

namespace vornel::json {
namespace {

// The argument's type carries through to number, so a float and a double of the same value can
// give different digits.
template <class Float>
std::string written(Float value) {
  Writer w;
  w.number(value);
  return w.take();
}

TEST(JsonWriterNumbers, DoublesAreShortestWithAFractionOrExponent) {
  // Plain notation runs from 1e-5 up to 1e15 in these cases; 1e-6 and 1e16 already take an
  // exponent.
  const std::pair<double, const char *> cases[] = {
      {2000.0, "2000.0"},
      {0.1, "0.1"},
      {static_cast<double>(0.01f), "0.009999999776482582"},  // a widened single
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {123456789012345680.0, "1.2345678901234568e17"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1.5e300, "1.5e300"},
      {5e-324, "5e-324"},
      {-12.375, "-12.375"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(written(value), text) << text;
}

TEST(JsonWriterNumbers, SinglesAreShortestInSinglePrecision) {
  // The switch to an exponent comes at other sizes than for doubles: 1e12 and 1e-6 are still
  // plain, 1e13 and 1e-7 are not.
  const std::pair<float, const char *> cases[] = {
      {0.01f, "0.01"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {-0.5f, "-0.5"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(written(value), text) << text;
}

TEST(JsonWriterNumbers, NonFiniteValuesAreNull) {
  EXPECT_EQ(written(std::nan("")), "null");
  EXPECT_EQ(written(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(written(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriterStrings, EscapeOnlyWhatJsonRequires) {
  std::string out;
  append_string_literal(out, "q\" b\\ n\n t\t \b\f\r \x01\x1f / \x7f \xc3\xa9");
  // The delete character and the UTF-8 bytes pass through unescaped; they sit in a second literal
  // because a raw string would not interpret \x7f.
  EXPECT_EQ(out, R"("q\" b\\ n\n t\t \b\f\r \u0001\u001f / )"
                 "\x7f \xc3\xa9\"");
}

TEST(JsonWriterValues, GenericValuesAreCompactAndSortedByKey) {
  Writer w;
  w.value(nlohmann::json{{"zeta", 1},
                         {"alpha", {{"b", nullptr}, {"a", true}}},
                         {"list", {1.0, -2, 0.25, "x"}},
                         {"big", std::numeric_limits<std::uint64_t>::max()}});
  EXPECT_EQ(w.take(), R"({"alpha":{"a":true,"b":null},"big":18446744073709551615,"list":[1.0,-2,0.25,"x"],"zeta":1})");
}

struct Pair {
  std::optional<std::string> id;
  float amount = 0.01f;
  std::vector<std::uint8_t> data{1, 2};
};
template <class F>
void json_fields(F &f, Pair &r) {
  f.record("Pair");
  f.field("id", r.id);
  f.field("amount", r.amount);
  f.field("data", r.data);
}

TEST(JsonWriterValues, RecordsKeepDeclaredOrderAndSinglePrecision) {
  Writer w;
  w.begin_array();
  // An empty optional is written as null, not left out, and the other members show their initial
  // values.
  w.record(Pair{});
  w.record(Pair{"lut-1", 1.0f, {}});
  w.end_array();
  EXPECT_EQ(w.take(), R"([{"id":null,"amount":0.01,"data":[1,2]},{"id":"lut-1","amount":1.0,"data":[]}])");
}

}  // namespace
}  // namespace vornel::json
