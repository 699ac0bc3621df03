/*
 * Feeds reply texts to response_from_json and checks the variant it yields, the metadata fields it
 * fills or the message it refuses with. Replies with metadata are assembled by opened from
 * kMetaRequired plus the members a case adds, so one shared text serves both the accepted and the
 * refused forms.
 */
#include <gtest/gtest.h>

#include "raw_proto/response_json.h"

namespace vornel::raw_proto {
namespace {

// Leaves out has_crop_rect, which the reader requires, so that one case can show it missing. There
// is no comma at the end: whatever is appended must begin with one.
const std::string kMetaRequired =
    R"("width":4,"height":2,"orientation":6,"make":" Cam ","model":"X","cam_mul":[2,1,1.5,0],)"
    R"("cam_xyz":[[1,0,0],[0,1,0],[0,0,1]],"rgb_cam":[[1,0,0],[0,1,0],[0,0,1]],"colors":3,)"
    R"("raw_color":false,"as_shot_wb_applied":true,"black":64,"linear_max":4095,)"
    R"("baseline_exposure":0.5,"lens":{},"crop_origin":[0,0],"active_size":[4,2])";

std::string opened(const std::string &meta_members) {
  return R"({"Opened":{"handle":7,"meta":{)" + meta_members + "}}}";
}

TEST(ResponseJson, AcceptedForms) {
  struct Case {
    std::string json;
    // Position of the expected alternative in the response variant, from 0 for Hello to 5 for
    // Error.
    std::size_t variant;
  };
  // Closed carries no data and is read both as a bare string and as an object holding null.
  // Unknown members, such as extra in Hello, are skipped, and null stands for an absent optional
  // list.
  const Case cases[] = {
      {R"("Closed")", 4},
      {R"({"Closed":null})", 4},
      {R"({"Hello":{"version":6,"extra":[{"deep":null}]}})", 0},
      {R"( {"Error":{"message":"bad"}} )", 5},
      {R"({"Developed":{"len":24,"width":2,"height":2,"gain":1,"wb_scale":[1,1.5,2]}})", 2},
      {R"({"Thumbnail":{"len":0}})", 3},
      {opened(kMetaRequired + R"(,"has_crop_rect":false)"), 1},
      {opened(kMetaRequired + R"(,"has_crop_rect":false,"dng_opcode_list2":null,"cfa_pattern":null)"), 1},
  };
  for (const Case &c : cases) {
    auto reply = response_from_json(c.json);
    ASSERT_TRUE(reply.has_value()) << c.json << ": " << reply.error().message;
    EXPECT_EQ(reply.value().index(), c.variant) << c.json;
  }
}

TEST(ResponseJson, MetadataIsReadInFull) {
  std::string meta = kMetaRequired;
  // The 9 is the length of "lens":{} with its quotes. The empty lens is replaced where it stands
  // because a second one appended at the end would be refused as a duplicate field.
  meta.replace(meta.find(R"("lens":{})"), 9, R"("lens":{"name":"24-70","id":12,"focal_length":35,"max_aperture":2.8})");
  auto reply = response_from_json(
      opened(meta + R"(,"has_crop_rect":true,"dng_opcode_list3":[0,0,0,1],"cfa_pattern":[[0,1],[3,2]])"));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const auto &answer = std::get<response::Opened>(reply.value());
  EXPECT_EQ(answer.handle, 7u);
  EXPECT_EQ(answer.meta.orientation, 6);
  EXPECT_EQ(answer.meta.make, " Cam ");
  EXPECT_TRUE(answer.meta.as_shot_wb_applied);
  EXPECT_TRUE(answer.meta.has_crop_rect);
  EXPECT_EQ(answer.meta.dng_opcode_list3, (std::vector<std::uint8_t>{0, 0, 0, 1}));
  EXPECT_FALSE(answer.meta.dng_opcode_list2.has_value());
  ASSERT_TRUE(answer.meta.cfa_pattern.has_value());
  EXPECT_EQ((*answer.meta.cfa_pattern)[1][0], 3);
  EXPECT_EQ(answer.meta.lens.name, "24-70");
  EXPECT_EQ(answer.meta.lens.id, 12u);
  EXPECT_EQ(answer.meta.lens.focal_length, 35.0f);
  EXPECT_FALSE(answer.meta.lens.make.has_value());
  EXPECT_EQ(answer.meta.baseline_exposure, 0.5f);
}

TEST(ResponseJson, RefusedForms) {
  struct Case {
    std::string json;
    // An empty part is found in any string, so those cases only require a refusal with some
    // message.
    std::string message_part;
  };
  // Several cases sit just past a limit: 4294967296 is one more than a u32 holds, 256 one more
  // than a byte, and a wb_scale of two numbers is one short.
  const Case cases[] = {
      {opened(kMetaRequired), "missing field `has_crop_rect`"},
      {opened(kMetaRequired + R"(,"has_crop_rect":false,"lens":{})"), "duplicate field `lens`"},
      {R"({"Error":{}})", "missing field `message`"},
      {R"({"Bye":{}})",
       "unknown variant `Bye`, expected one of `Hello`, `Opened`, `Developed`, "
       "`Thumbnail`, `Closed`, `Error`"},
      {R"({"Hello":{"version":-1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Hello":5})", "expected struct variant Response::Hello"},
      {R"({"Opened":{"handle":1,"meta":[]}})", "invalid length 0, expected struct RawMeta"},
      {R"({"Opened":{"handle":1,"meta":5}})", "expected struct RawMeta"},
      {"5", "expected variant identifier"},
      {R"({"Hello":{"version":6},"Error":{"message":""}})", ""},
      {R"({"Hello":{"version":4294967296}})", ""},
      {R"({"Hello":{"version":6.5}})", ""},
      {R"({"Developed":{"len":24,"width":2,"height":2,"gain":1,"wb_scale":[1,1]}})", ""},
      {R"({"Hello":{"version":6}} x)", ""},
      {R"("Hello")", ""},
      {"", ""},
      {opened(kMetaRequired + R"(,"has_crop_rect":false,"cfa_pattern":[[0,1],[3,256]])"), ""},
  };
  for (const Case &c : cases) {
    auto reply = response_from_json(c.json);
    ASSERT_FALSE(reply.has_value()) << c.json;
    EXPECT_FALSE(reply.error().message.empty());
    EXPECT_NE(reply.error().message.find(c.message_part), std::string::npos) << c.json << ": " << reply.error().message;
  }
}

}  // namespace
}  // namespace vornel::raw_proto
