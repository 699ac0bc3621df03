// Writes the seed corpora of the fuzz targets with the test fixture
// builders: fuzz_make_seeds FOLDER makes FOLDER/TARGET/… for every target.
// The committed corpora under tests/fuzz/corpus began as its output, but for
// the XMP packets' (hand-written packets and a small JPEG carrying one, and
// the packets at the bounds that fuzz_make_xmp_seeds makes).

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/backup_record.h"
#include "base/file_writing.h"
#include "raw_proto/framing.h"
#include "support/dng_opcode_builder.h"
#include "support/image_fixtures.h"
#include "support/synthetic_dng.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Makes the target's folder on first use and replaces a seed of the same name, so running the
// program again refreshes the files.
void write(const fs::path &folder, const std::string &name, const Bytes &bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts the byte that json_requests takes modulo 14 to pick a record in front of the JSON, so 4
// leads to FfiExportRequest and 13 to the generic reader.
Bytes text(std::uint8_t first, const std::string &body) {
  Bytes bytes{first};
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The prefix counts the JSON alone. The payload follows it as filler bytes, and the caller has to
// pass the same count as the len member in the JSON announces.
Bytes frame(const std::string &json, std::size_t payload = 0) {
  const auto prefix = vornel::raw_proto::encode_frame_length(static_cast<std::uint32_t>(json.size()));
  Bytes bytes(prefix.begin(), prefix.end());
  bytes.insert(bytes.end(), json.begin(), json.end());
  bytes.insert(bytes.end(), payload, 0x55);
  return bytes;
}

// Joins the parts with nothing between them, so frames must carry their own lengths. With a single
// part it just puts the leading byte before a file.
Bytes concat(std::uint8_t first, const std::vector<Bytes> &parts) {
  Bytes bytes{first};
  for (const Bytes &part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// The hashing functions read from a descriptor, so the bytes go into an anonymous file that needs
// no path or cleanup on disk. The caller owns the descriptor, which is negative when the file
// could not be made.
int memory_file(const std::string &bytes) {
  const int fd = ::memfd_create("seed", MFD_CLOEXEC);
  if (fd >= 0) vornel::files::write_all(fd, bytes.data(), bytes.size(), 0);
  return fd;
}

// A photo and a backup of a rewrite in place of it, with a record as the
// writer makes it, but for the sizes where they are given.
struct BackupSeed {
  std::string photo;
  std::string old_bytes;
  std::string new_bytes;
  // When set, this size goes into the record in place of the real length, while the bytes and
  // their hashes stay as they are.
  std::optional<off_t> old_size;
  std::optional<off_t> new_size;
  // When false, the record is left without a birth time.
  bool born = true;
};

// As the backup_records target takes it: the photo's length, low byte first,
// its bytes, then the backup (which the target signs anew).
Bytes backup_seed(const BackupSeed &seed) {
  using namespace vornel::files;
  const Descriptor fresh(memory_file(seed.new_bytes));
  const Descriptor old(memory_file(seed.old_bytes));
  BackupRecord record;
  record.file_name = "IMG_0042.JPG";
  record.device = 2049;
  record.inode = 1573121;
  record.owner = 1000;
  if (seed.born) record.born = BirthTime{1797492387, 637632211};
  record.old_size = seed.old_size.value_or(static_cast<off_t>(seed.old_bytes.size()));
  record.old_hash = bytes_hash(old.fd, 0).value_or(BytesHash{});
  record.new_size = seed.new_size.value_or(static_cast<off_t>(seed.new_bytes.size()));
  record.new_blocks = block_hashes(fresh.fd).value_or(BlockHashes{}).blocks;
  // Starts from the real length of the old bytes, even when old_size puts another number in the
  // record.
  record.new_past_old = hash_to_block_end(fresh.fd, static_cast<off_t>(seed.old_bytes.size())).value_or(0);
  // Which key signs here makes no difference to the target, since its sign_anew writes the check
  // digits again with its own key.
  BackupKey key{};
  const std::string backup = backup_record_text(record, key) + seed.old_bytes;
  // Two bytes hold the length, so a photo may have at most 65535 bytes. For 9000, which is 0x2328,
  // they are 0x28 and then 0x23.
  Bytes bytes{static_cast<std::uint8_t>(seed.photo.size() & 0xff), static_cast<std::uint8_t>(seed.photo.size() >> 8)};
  bytes.insert(bytes.end(), seed.photo.begin(), seed.photo.end());
  bytes.insert(bytes.end(), backup.begin(), backup.end());
  return bytes;
}

}  // namespace

// Each folder under the root is named after one target, and the bytes of a seed follow the layout
// that target takes apart. A new seed therefore has to match its target's selector byte and order
// of fields.
int main(int argc, char **argv) {
  if (argc != 2) return 2;
  const fs::path root(argv[1]);
  using namespace vornel::test;

  const fs::path json = root / "json_requests";
  write(json, "render",
        text(0, R"({"photoId":"ffi-1","recipe":{"exposure":0.5},"maxEdge":800,"revision":3,)"
                R"("rawWb":{"mode":"custom","kelvin":5200,"tint":4},"lensCorrection":true})"));
  write(json, "histogram", text(1, R"({"photoId":"ffi-1","recipe":{},"editState":null})"));
  write(json, "export",
        text(4, R"({"photoId":"ffi-1","path":"/tmp/out.jpg","format":"jpeg","jpegQuality":90,)"
                R"("crop":{"x":0.1,"y":0.1,"w":0.5,"h":0.5,"angle":2},"stamp":{"on":true,"text":"2024 3 7"}})"));
  write(json, "close", text(7, R"({"photoId":"ffi-1"})"));
  write(json, "cube", text(8, R"({"text":"LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"})"));
  write(
      json, "edit_state",
      text(12,
           R"({"curves":{"rgb":[{"x":0,"y":0},{"x":1,"y":1}],"r":[],"g":[],"b":[]},)"
           R"("masks":[{"kind":"brush","brush":{"strokes":[{"pts":[0.1,0.2,0.3,0.4],"size":0.1,"soft":0.5}]},)"
           R"("delta":{"exposure":0.4}},{"kind":"radial","radial":{"cx":0.5,"cy":0.5,"rx":0.2,"ry":0.3,"rot":0,)"
           R"("feather":0.5},"lumRange":{"lo":0,"hi":1,"smooth":0.1}}],"spots":[{"dx":0.1,"dy":0.1,"radius":0.05}]})"));
  write(json, "generic", text(13, R"([1,-2.5e3,"a\u00e9\ud83d\ude00",{"k":[true,false,null]},{}])"));

  write(root / "cube_lut", "two", Bytes{'T', 'I', 'T', 'L', 'E', ' ', '"', 'x', '"', '\n', '#', ' ', 'c', '\n'});
  {
    // A size of 2 needs 2 x 2 x 2 = 8 rows, with the first column changing fastest.
    const std::string cube =
        "TITLE \"look\"\nDOMAIN_MIN 0 0 0\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    write(root / "cube_lut", "cube", Bytes(cube.begin(), cube.end()));
  }

  const fs::path opcodes = root / "dng_opcodes";
  // No selector byte here: the target gives the whole input to both of its readers. This bare list
  // suits the first, and the DNG below, with the same list inside, suits the second.
  write(opcodes, "gain_map", DngOpcodeListBuilder().add(9, GainMapParams{}.bytes()).build());
  {
    SyntheticDngOptions options;
    options.width = 16;
    options.height = 12;
    options.opcode_list2 = DngOpcodeListBuilder().add(9, GainMapParams{}.bytes()).build();
    write(opcodes, "dng_with_lists", make_synthetic_dng(options).bytes);
  }

  const fs::path protocol = root / "raw_protocol";
  // Payload sizes agree with the announced len, 3 for Thumbnail and 6 for Developed, so the next
  // frame starts where a reader expects it.
  write(protocol, "replies",
        concat(0, {frame(R"({"Hello":{"version":6}})"), frame(R"({"Thumbnail":{"len":3}})", 3),
                   frame(R"({"Developed":{"width":1,"height":1,"gain":1,"wb_scale":[1,1,1],"len":6}})", 6),
                   frame(R"({"Error":{"message":"x"}})"), frame(R"("Closed")")}));
  write(protocol, "requests",
        concat(1, {frame(R"({"Hello":{"version":6}})"), frame(R"({"Open":{"len":4}})", 4),
                   frame(R"({"Develop":{"handle":1,"wb":[1.0,1.0,1.0,0.0]}})"), frame(R"({"Close":{"handle":1}})")}));

  const fs::path images = root / "image_decoders";
  // Three samples for each of the 8 x 6 pixels, 144 bytes in all. The WebP builder below is given
  // four for each pixel, 192 bytes.
  const Bytes rgb(8 * 6 * 3, 90);
  const Bytes jpeg = make_jpeg({.width = 8, .height = 6, .samples = rgb, .exif = exif_with_orientation(6)});
  const Bytes png = make_png({.width = 8, .height = 6, .color_type = 2, .samples = rgb});
  const Bytes tiff = make_tiff({.width = 8, .height = 6, .samples = rgb, .orientation = 3});
  const Bytes webp = make_webp(8, 6, Bytes(8 * 6 * 4, 90), std::nullopt, exif_with_orientation(8, true));
  const Bytes exif = exif_with_orientation(5);
  // The leading numbers follow the order of kExtensions in the target: 0 jpg, 1 png, 2 tif, 3
  // webp. From 4 on, the EXIF walkers are called instead.
  write(images, "jpeg", concat(0, {jpeg}));
  write(images, "png", concat(1, {png}));
  write(images, "tiff", concat(2, {tiff}));
  write(images, "webp", concat(3, {webp}));
  write(images, "exif", concat(4, {exif}));

  SyntheticDngOptions small;
  small.width = 16;
  small.height = 12;
  write(root / "rawd_file", "dng", make_synthetic_dng(small).bytes);
  // The options are reused, so this second file keeps the 16 x 12 size and differs in its preview
  // and orientation only.
  small.preview_is_jpeg = false;
  small.orientation = 6;
  write(root / "rawd_file", "dng_bitmap_preview", make_synthetic_dng(small).bytes);

  const fs::path backups = root / "backup_records";
  // The old bytes come to 5000 and the new ones to 9000, each with its own first word and filler,
  // so a mix of the two in the photo can be told apart.
  const std::string old_bytes = "old " + std::string(4996, 'o');
  const std::string new_bytes = "new " + std::string(8996, 'n');
  constexpr off_t huge = std::numeric_limits<off_t>::max();
  // A rewrite stopped partway: the first 4096 bytes are new and the remaining 904 are still old.
  write(backups, "new_over_old",
        backup_seed({.photo = new_bytes.substr(0, 4096) + old_bytes.substr(4096),
                     .old_bytes = old_bytes,
                     .new_bytes = new_bytes}));
  write(backups, "new_whole", backup_seed({.photo = new_bytes, .old_bytes = old_bytes, .new_bytes = new_bytes}));
  write(backups, "old_whole_unknown_birth",
        backup_seed({.photo = old_bytes, .old_bytes = old_bytes, .new_bytes = new_bytes, .born = false}));
  // The roles are swapped so that the new content is the shorter. The photo holds all 5000 new
  // bytes, followed by the last 4000 of the longer old content, as before the file is cut to its
  // new length.
  write(backups, "fewer_new_over_old",
        backup_seed({.photo = old_bytes + new_bytes.substr(5000), .old_bytes = new_bytes, .new_bytes = old_bytes}));
  // Only the recorded size is huge, which takes size arithmetic to the edge of off_t while the
  // seed itself stays small.
  write(backups, "new_size_near_2_63",
        backup_seed({.photo = new_bytes, .old_bytes = old_bytes, .new_bytes = new_bytes, .new_size = huge}));
  write(backups, "old_size_near_2_63",
        backup_seed({.photo = old_bytes, .old_bytes = old_bytes, .new_bytes = new_bytes, .old_size = huge}));
  // With a 64-bit off_t, the old size is 2^63 - 4096, a multiple of 4096, and the new size is one
  // less. Rounding either up to a multiple of 4096 still fits, but going a further 4096 bytes
  // would overflow.
  write(backups, "both_sizes_near_2_63",
        backup_seed({.photo = old_bytes,
                     .old_bytes = old_bytes,
                     .new_bytes = new_bytes,
                     .old_size = huge - 4095,
                     .new_size = huge - 4096}));
  return 0;
}
