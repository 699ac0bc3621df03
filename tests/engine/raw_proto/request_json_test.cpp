/*
 * Compares the whole text request_to_json gives for sample requests, so member order, spacing and
 * number format all count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raw_proto/request_json.h"

namespace vornel::raw_proto {
namespace {

TEST(RequestJson, EveryRequestIsCompactExternallyTaggedJson) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Request request;
    std::string json;
  };
  // 0.1f must print as 0.1, without the digits a widening to double would bring, and whole floats
  // keep their .0. NaN and infinity have no JSON number, so they become null. The largest 64-bit
  // length must keep every digit.
  const Case cases[] = {
      {request::Hello{6}, R"({"Hello":{"version":6}})"},
      {request::Open{0}, R"({"Open":{"len":0}})"},
      {request::Open{18446744073709551615ull}, R"({"Open":{"len":18446744073709551615}})"},
      {request::Develop{3, std::nullopt}, R"({"Develop":{"handle":3,"wb":null}})"},
      {request::Develop{3, std::array<float, 4>{1, 0.1f, 2.25f, 0}},
       R"({"Develop":{"handle":3,"wb":[1.0,0.1,2.25,0.0]}})"},
      {request::Develop{4, std::array<float, 4>{std::nanf(""), inf, 1e20f, 3e-8f}},
       R"({"Develop":{"handle":4,"wb":[null,null,1e20,3e-8]}})"},
      {request::Thumbnail{12}, R"({"Thumbnail":{"len":12}})"},
      {request::Close{9}, R"({"Close":{"handle":9}})"},
  };
  for (const Case &c : cases) EXPECT_EQ(request_to_json(c.request), c.json);
}

}  // namespace
}  // namespace vornel::raw_proto
