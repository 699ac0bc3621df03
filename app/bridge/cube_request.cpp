#include "bridge/cube_request.h"

#include "bridge/ffi_call.h"
#include "bridge/json_codec.h"
#include "document/json_support.h"

#include <functional>

namespace vornel::bridge {

namespace {

// Takes the elements of the answer's "ok"."data" array out of the parse,
// checked as from_json checks them, leaving that array empty in the tree.
// A repeated key's last value is the one the tree keeps, so a new "data"
// array starts afresh.
class DataBytesTaker {
 public:
  bool operator()(int depth, Json::parse_event_t event, Json &parsed) {
    using Event = Json::parse_event_t;
    if (event == Event::key) {
      if (depth == 1) {
        topKey_ = parsed.get<std::string>();
        okKey_.clear();
      } else if (depth == 2) {
        okKey_ = parsed.get<std::string>();
      }
      return true;
    }
    if (!inData_) {
      if (depth == 2 && event == Event::array_start && topKey_ == "ok" && okKey_ == "data") {
        inData_ = true;
        taken_ = true;
        faulty_ = false;
        bytes_.clear();
      }
      return true;
    }
    if (depth == 2 && event == Event::array_end) {
      inData_ = false;
      return true;
    }
    if (depth == 3 && event == Event::value) {
      try {
        const qint64 byte = JsonReader<qint64>::read(parsed);
        if (byte < 0 || byte > 255) faulty_ = true;
        bytes_.append(static_cast<char>(byte));
      } catch (const DecodeError &) {
        faulty_ = true;
      }
    } else if (depth == 3) {
      faulty_ = true;  // an array or object inside the table
    }
    return false;
  }

  bool taken() const { return taken_; }
  bool faulty() const { return faulty_; }
  QByteArray takeBytes() { return std::move(bytes_); }

 private:
  std::string topKey_;
  std::string okKey_;
  bool inData_ = false;
  bool taken_ = false;
  bool faulty_ = false;
  QByteArray bytes_;
};

}  // namespace

std::string cubeRequest(std::string_view utf8Text) {
  std::string request = "{\"text\":";
  appendJsonStringLiteral(request, utf8Text);
  request += '}';
  return request;
}

std::optional<CreativeLutM> creativeLutFromAnswer(std::string_view answer) {
  DataBytesTaker data;
  AnswerEnvelope envelope = JsonCodec::readEnvelope(answer, std::ref(data));
  if (envelope.engineMessage || !envelope.payload || data.faulty()) return std::nullopt;
  std::optional<CreativeLutM> lut = decodeJson<CreativeLutM>(*envelope.payload);
  if (lut && data.taken()) lut->data = data.takeBytes();
  return lut;
}

}  // namespace vornel::bridge
