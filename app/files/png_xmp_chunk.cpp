#include "files/png_xmp_chunk.h"

#include "files/png_chunks.h"
#include "files/xmp_packet_compression.h"

#include <optional>

namespace vornel::bridge::png {

namespace {

constexpr QByteArrayView xmpKeyword{"XML:com.adobe.xmp"};
constexpr QByteArrayView rawProfileKeyword{"Raw profile type xmp"};

// A text chunk's text under a keyword: `matches` when the chunk is one of
// the three text chunks under that keyword, `text` when it decodes,
// `compressed` when the chunk holds it compressed.
struct KeywordText {
  bool matches = false;
  std::optional<QByteArray> text;
  bool compressed = false;
};

// tEXt: keyword, NUL, text. zTXt: keyword, NUL, method, zlib stream. iTXt:
// keyword, NUL, compression flag, method, language tag, NUL, translated
// keyword, NUL, text (a zlib stream when the flag is set).
KeywordText textUnder(const Chunk &chunk, QByteArrayView keyword) {
  const QByteArrayView data = chunk.data;
  if (!data.startsWith(keyword) || data.size() <= keyword.size() || data[keyword.size()] != '\0') return {};
  const QByteArrayView rest = data.sliced(keyword.size() + 1);
  if (chunk.type == "tEXt") return {true, rest.toByteArray(), false};
  if (chunk.type == "zTXt")
    return {true, rest.isEmpty() || rest[0] != 0 ? std::nullopt : xmp::inflatedPacket(rest.sliced(1)), true};
  if (chunk.type != "iTXt") return {};
  if (rest.size() < 2 || rest[1] != 0) return {true, std::nullopt};
  const qsizetype languageEnd = rest.indexOf('\0', 2);
  const qsizetype translatedEnd = languageEnd < 0 ? -1 : rest.indexOf('\0', languageEnd + 1);
  if (translatedEnd < 0) return {true, std::nullopt};
  const QByteArrayView text = rest.sliced(translatedEnd + 1);
  if (rest[0] == 0) return {true, text.toByteArray(), false};
  return {true, rest[0] == 1 ? xmp::inflatedPacket(text) : std::nullopt, true};
}

// "\n", the profile's name, "\n", its length in bytes right-aligned in
// eight places, "\n", then the bytes in hex, broken into lines.
std::optional<QByteArray> rawProfileBytes(const QByteArray &text) {
  const QList<QByteArray> lines = text.split('\n');
  if (lines.size() < 4 || !lines[0].isEmpty()) return std::nullopt;
  bool isNumber = false;
  const qsizetype length = lines[2].trimmed().toLongLong(&isNumber);
  QByteArray hex;
  for (qsizetype i = 3; i < lines.size(); ++i) hex += lines[i].trimmed();
  const QByteArray bytes = QByteArray::fromHex(hex);
  if (!isNumber || bytes.size() != length || hex.size() != 2 * length) return std::nullopt;
  return bytes;
}

struct XmpChunk {
  Chunk chunk;
  std::optional<QByteArray> packet;
  bool compressed = false;
};

struct Layout {
  QList<Chunk> chunks;
  QList<XmpChunk> xmp;
};

std::optional<XmpChunk> asXmpChunk(const Chunk &chunk) {
  if (const KeywordText standard = textUnder(chunk, xmpKeyword); standard.matches)
    return XmpChunk{chunk, standard.text, standard.compressed};
  const KeywordText legacy = textUnder(chunk, rawProfileKeyword);
  if (!legacy.matches) return std::nullopt;
  return XmpChunk{chunk, legacy.text ? rawProfileBytes(*legacy.text) : std::nullopt, legacy.compressed};
}

// A file whose chunks run to IEND, which starts with its header chunk.
std::optional<Layout> layoutOf(QByteArrayView file) {
  auto chunks = chunksOf(file);
  if (!chunks || chunks->isEmpty() || chunks->first().type != "IHDR" || chunks->last().type != "IEND")
    return std::nullopt;
  Layout layout{*chunks, {}};
  for (const Chunk &chunk : layout.chunks) {
    if (auto xmp = asXmpChunk(chunk)) layout.xmp.append(*xmp);
    // Before unpacking any more of them.
    if (layout.xmp.size() > 1) return std::nullopt;
  }
  return layout;
}

}  // namespace

MarkBytes xmpPacket(QByteArrayView file) {
  const auto layout = layoutOf(file);
  if (!layout) return MarkWriteFailure::unreadableMetadata;
  if (layout->xmp.isEmpty()) return QByteArray();
  if (!layout->xmp.first().packet) return MarkWriteFailure::unreadableMetadata;
  return *layout->xmp.first().packet;
}

MarkBytes withXmpPacket(QByteArrayView file, QByteArrayView packet) {
  const auto layout = layoutOf(file);
  if (!layout) return MarkWriteFailure::unreadableMetadata;
  const qsizetype afterHeader = layout->chunks.first().end;
  const qsizetype start = layout->xmp.isEmpty() ? afterHeader : layout->xmp.first().chunk.start;
  const qsizetype end = layout->xmp.isEmpty() ? afterHeader : layout->xmp.first().chunk.end;

  // A packet held compressed stays compressed: written out plain, one that
  // is mostly padding would make the file many times larger.
  const bool compressed = !layout->xmp.isEmpty() && layout->xmp.first().compressed;
  const auto text = compressed ? xmp::deflatedPacket(packet) : std::make_optional(packet.toByteArray());
  if (!text) return MarkWriteFailure::other;
  QByteArray data = xmpKeyword.toByteArray();
  // The compression flag and method, and neither a language tag nor a
  // translated keyword.
  data.append(compressed ? "\0\1\0\0\0" : "\0\0\0\0\0", 5);
  data.append(*text);
  const QByteArray replacement = chunk("iTXt", data);
  QByteArray result;
  result.reserve(file.size() - (end - start) + replacement.size());
  result.append(file.first(start)).append(replacement).append(file.sliced(end));
  return result;
}

}  // namespace vornel::bridge::png
