/*
 * Turns framed JSON on a descriptor into typed requests, and typed replies back into framed JSON
 * followed by raw bytes. A request passes from read_request, which checks its length, to
 * parse_request; a reply passes through reply_json to write_reply. write_frame sends its reply
 * that way with no payload, then fills two alternating buffers with pixel rows while a thread
 * writes the previous one. After a failed write the output may stop in the middle of a frame, so
 * no further reply can follow on it.
 */
#include "wire.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <thread>

#include "gpu/engine_threads.h"
#include "raw_proto/limits.h"

namespace vornel::rawd {
namespace {

using Json = nlohmann::ordered_json;

// A request is an object with exactly one key, its name, whose value holds the fields:
// {"Open":{"len":10}} becomes Open with len 10. With exceptions off, bad JSON parses to a
// discarded value, and the size check is what makes begin() valid below. A returned string is the
// error alternative of the result.
IncomingRequest parse_request(const std::string &text) {
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object() || message.size() != 1) return std::string("unreadable request");
  const std::string &name = message.begin().key();
  const Json &body = message.begin().value();
  // at() throws for a missing key and get() for a wrong type; the one handler turns both into a
  // message.
  try {
    if (name == "Hello") return raw_proto::Request{raw_proto::request::Hello{body.at("version").get<std::uint32_t>()}};
    if (name == "Open") return raw_proto::Request{raw_proto::request::Open{body.at("len").get<std::uint64_t>()}};
    if (name == "Thumbnail")
      return raw_proto::Request{raw_proto::request::Thumbnail{body.at("len").get<std::uint64_t>()}};
    if (name == "Close") return raw_proto::Request{raw_proto::request::Close{body.at("handle").get<std::uint64_t>()}};
    if (name == "Develop") {
      raw_proto::request::Develop develop{body.at("handle").get<std::uint64_t>(), std::nullopt};
      const Json &wb = body.at("wb");
      // The key must be present but may be null, which leaves the balance unset. A null entry
      // becomes 0, so [2.0, 1.0, 1.5, null] gives 2, 1, 1.5, 0; fewer than four entries throw and
      // make the request malformed.
      if (!wb.is_null()) {
        std::array<float, 4> multipliers{};
        for (std::size_t c = 0; c < 4; ++c) multipliers[c] = wb.at(c).is_null() ? 0.0f : wb.at(c).get<float>();
        develop.wb = multipliers;
      }
      return raw_proto::Request{develop};
    }
  } catch (const Json::exception &error) {
    return "malformed " + name + " request: " + error.what();
  }
  return "unknown request " + name;
}

Json lens_json(const raw_proto::LensMeta &lens) {
  Json out = Json::object();
  // An empty optional goes out as an explicit null, so the set of keys is the same for every lens.
  auto put = [&out](const char *key, const auto &value) { out[key] = value ? Json(*value) : Json(nullptr); };
  put("name", lens.name);
  put("make", lens.make);
  put("id", lens.id);
  put("focal_length", lens.focal_length);
  put("min_focal", lens.min_focal);
  put("max_focal", lens.max_focal);
  put("max_aperture", lens.max_aperture);
  return out;
}

Json meta_json(const raw_proto::RawMeta &meta) {
  Json out = Json::object();
  out["width"] = meta.width;
  out["height"] = meta.height;
  out["orientation"] = meta.orientation;
  out["make"] = meta.make;
  out["model"] = meta.model;
  out["cam_mul"] = meta.cam_mul;
  out["cam_xyz"] = meta.cam_xyz;
  out["rgb_cam"] = meta.rgb_cam;
  out["colors"] = meta.colors;
  out["raw_color"] = meta.raw_color;
  out["as_shot_wb_applied"] = meta.as_shot_wb_applied;
  out["black"] = meta.black;
  out["linear_max"] = meta.linear_max;
  out["baseline_exposure"] = meta.baseline_exposure;
  out["lens"] = lens_json(meta.lens);
  out["dng_opcode_list3"] = meta.dng_opcode_list3 ? Json(*meta.dng_opcode_list3) : Json(nullptr);
  out["dng_opcode_list2"] = meta.dng_opcode_list2 ? Json(*meta.dng_opcode_list2) : Json(nullptr);
  out["cfa_pattern"] = meta.cfa_pattern ? Json(*meta.cfa_pattern) : Json(nullptr);
  out["crop_origin"] = meta.crop_origin;
  out["active_size"] = meta.active_size;
  out["has_crop_rect"] = meta.has_crop_rect;
  return out;
}

Json reply_json(const raw_proto::Response &reply) {
  namespace r = raw_proto::response;
  // There is no catch-all overload, so a new alternative in Response does not compile until it is
  // handled here.
  struct Visitor {
    Json operator()(const r::Hello &hello) { return {{"Hello", {{"version", hello.version}}}}; }
    Json operator()(const r::Opened &opened) {
      Json body = Json::object();
      body["handle"] = opened.handle;
      body["meta"] = meta_json(opened.meta);
      return {{"Opened", body}};
    }
    Json operator()(const r::Developed &developed) {
      Json body = Json::object();
      body["width"] = developed.width;
      body["height"] = developed.height;
      body["gain"] = developed.gain;
      body["wb_scale"] = developed.wb_scale;
      body["len"] = developed.len;
      return {{"Developed", body}};
    }
    Json operator()(const r::Thumbnail &thumbnail) { return {{"Thumbnail", {{"len", thumbnail.len}}}}; }
    // With no fields to carry, this reply is a bare JSON string instead of a one-key object.
    Json operator()(const r::Closed &) { return "Closed"; }
    Json operator()(const r::Error &error) { return {{"Error", {{"message", error.message}}}}; }
  };
  return std::visit(Visitor{}, reply);
}

// A write may take only part of the bytes, so the span shrinks until it is empty: 65536 written of
// 100000 leaves 34464 for the next turn. An interrupted call is repeated, and an empty span
// succeeds without a call. A full non-blocking descriptor would count as a failure.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

raw_proto::IoResult<std::optional<IncomingRequest>> read_request(raw_proto::FrameReader &in) {
  std::array<std::uint8_t, 4> prefix{};
  // The first byte is read alone because only there does the end of input mean a normal end. The
  // test compares the reader's message text, so the two must stay identical.
  if (auto failed = in.read_exact(std::span(prefix).first(1))) {
    // The engine closing our input between frames is the normal way to end.
    if (failed->message == "failed to fill whole buffer") return std::optional<IncomingRequest>{};
    return *failed;
  }
  if (auto failed = in.read_exact(std::span(prefix).subspan(1))) return *failed;
  std::uint32_t length = raw_proto::decode_frame_length(prefix);
  // Checked before the string is allocated, since a damaged prefix could otherwise ask for almost
  // 4 GiB.
  if (length > raw_proto::kMaxControlMessageBytes) return raw_proto::IoError{"request too long"};
  std::string text(length, '\0');
  if (auto failed = in.read_exact({reinterpret_cast<std::uint8_t *>(text.data()), text.size()})) return *failed;
  return std::optional<IncomingRequest>{parse_request(text)};
}

std::uint32_t frame_band_rows() {
  constexpr std::uint32_t kRowsPerWorker = 32;
  return kRowsPerWorker * static_cast<std::uint32_t>(std::max(1, gpu::engine_threads()));
}

bool write_frame(int fd, const raw_proto::Response &reply, const FrameRows &frame) {
  if (!write_reply(fd, reply, {})) return false;
  // Each band is made while the one before it is being written, so the
  // decoder's workers and the engine's reading overlap, and the frame is
  // never whole: two bands are all it holds.
  const std::size_t row_bytes = std::size_t{frame.width} * 6;
  const std::uint32_t band_rows = frame_band_rows();
  std::array<ImageBytes, 2> bands;
  for (ImageBytes &band : bands) band.resize(row_bytes * std::min(band_rows, frame.height));
  std::thread writer;
  bool written = true;
  try {
    // With 600 rows and bands of 256, rows 0-255 go to buffer 0, 256-511 to buffer 1 and 512-599
    // to buffer 0 again, whose earlier write was joined one turn before.
    for (std::uint32_t begin = 0, band = 0; begin < frame.height; begin += band_rows, band ^= 1) {
      const std::uint32_t end = std::min(frame.height, begin + band_rows);
      const std::span<std::uint8_t> rows(bands[band].data(), (end - begin) * row_bytes);
      frame.rows(begin, end, rows);
      // The join must come before written is read, as it is a plain bool set by the thread, and
      // before writer is assigned, as assigning to a running thread terminates the process.
      if (writer.joinable()) writer.join();
      if (!written) return false;
      writer = std::thread([fd, rows, &written] { written = write_all(fd, rows); });
    }
  } catch (...) {
    // The reply is half sent and cannot be taken back: the decoder ends, and
    // the engine sees it stop.
    if (writer.joinable()) writer.join();
    return false;
  }
  // The last band is still being written here, and its thread uses bands and written, which are
  // locals. A frame of height 0 starts no thread and succeeds.
  if (writer.joinable()) writer.join();
  return written;
}

bool write_reply(int fd, const raw_proto::Response &reply, std::span<const std::uint8_t> payload) {
  // Camera files carry text in whatever encoding their maker chose (a
  // Latin-1 make, a stray 0x80): every malformed byte goes out as U+FFFD
  // rather than failing the reply.
  std::string text = reply_json(reply).dump(-1, ' ', false, Json::error_handler_t::replace);
  // The prefix counts the JSON text alone; the payload follows it unframed.
  auto prefix = raw_proto::encode_frame_length(static_cast<std::uint32_t>(text.size()));
  std::string frame(prefix.begin(), prefix.end());
  frame += text;
  return write_all(fd, {reinterpret_cast<const std::uint8_t *>(frame.data()), frame.size()}) && write_all(fd, payload);
}

}  // namespace vornel::rawd
