/*
 * Builds small image files and ICC profiles in memory. The JPEG, PNG, TIFF and WebP makers pass
 * the caller's pixels to the format's library and collect its output as bytes, while the EXIF
 * block, the extended WebP container and the HEIC start are put together by hand. The block from
 * exif_with_orientation() has the form that the `exif` inputs of the other makers take. Sample
 * buffers must hold every row in full, since strides come from the dimensions alone.
 */
#include "support/image_fixtures.h"

#include <cstdio>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/image_tiff_stream.h"

namespace vornel::test {
namespace {

void put_u16(Bytes &out, std::uint16_t v, bool big) {
  if (big)
    out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
  else
    out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}

// Orders the halves as put_u16 orders the bytes: 8 becomes 00 00 00 08 big-endian and 08 00 00 00
// little-endian.
void put_u32(Bytes &out, std::uint32_t v, bool big) {
  if (big)
    put_u16(out, std::uint16_t(v >> 16), true), put_u16(out, std::uint16_t(v), true);
  else
    put_u16(out, std::uint16_t(v), false), put_u16(out, std::uint16_t(v >> 16), false);
}

void put_le32(Bytes &out, std::uint32_t v) { put_u32(out, v, false); }

void append_riff_chunk(Bytes &out, const char *fourcc, const std::uint8_t *data, std::size_t size) {
  out.insert(out.end(), fourcc, fourcc + 4);
  put_le32(out, static_cast<std::uint32_t>(size));
  out.insert(out.end(), data, data + size);
  // RIFF chunks start on even offsets, so odd data gets a pad byte that the size field leaves out:
  // 5 bytes of data take 8 + 5 + 1 = 14.
  if (size % 2) out.push_back(0);
}

}  // namespace

Bytes exif_with_orientation(std::uint16_t orientation, bool big_endian) {
  Bytes out;
  out.insert(out.end(), big_endian ? "MM" : "II", (big_endian ? "MM" : "II") + 2);
  put_u16(out, 42, big_endian);
  // The first directory's offset from the start of the block: 2 + 2 + 4 bytes of header put it at
  // 8.
  put_u32(out, 8, big_endian);
  put_u16(out, 1, big_endian);  // one entry
  put_u16(out, 0x0112, big_endian);
  put_u16(out, 3, big_endian);  // SHORT
  put_u32(out, 1, big_endian);
  // A value of at most four bytes sits in the entry itself. The SHORT takes the first two and
  // zeros fill the rest, in either byte order: orientation 6 is 00 06 00 00 big-endian.
  put_u16(out, orientation, big_endian);
  put_u16(out, 0, big_endian);
  put_u32(out, 0, big_endian);  // no next directory
  return out;
}

// libjpeg ties these steps to an order: the input colour space before the defaults that are
// derived from it, the overrides after those defaults, and the markers between the start of
// compression and the first scanline.
Bytes make_jpeg(const JpegFixture &f) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = f.width;
  cinfo.image_height = f.height;
  cinfo.input_components = f.components;
  cinfo.in_color_space = f.components == 1     ? JCS_GRAYSCALE
                         : f.components == 4   ? JCS_CMYK
                         : f.samples_are_ycbcr ? JCS_YCbCr
                                               : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, f.quality, TRUE);
  if (f.components == 3) {
    // Comes before the sampling factors because jpeg_set_colorspace resets them. Component 0 is
    // then red, which takes the luma factors.
    if (f.stored_as_rgb) jpeg_set_colorspace(&cinfo, JCS_RGB);
    cinfo.comp_info[0].h_samp_factor = f.luma_across;
    cinfo.comp_info[0].v_samp_factor = f.luma_down;
  }
  cinfo.restart_interval = f.restart_mcus;
  // The scan script depends on the stored colour space, so that must be settled by now.
  if (f.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (f.exif) {
    // A marker holds at most 65533 bytes; after this six-byte prefix, 65527 are left for the
    // block.
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), f.exif->begin(), f.exif->end());
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
  }
  if (f.icc) jpeg_write_icc_profile(&cinfo, f.icc->data(), static_cast<unsigned>(f.icc->size()));
  const std::size_t stride = std::size_t{f.width} * f.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(f.samples.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest leaves the buffer to the caller, and destroying the compressor does not free it.
  // `size` is final only once compression has finished.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

namespace {
void png_append(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Does nothing, but has to be given: without it libpng would flush the output pointer as if it
// were a stdio file.
void png_flush(png_structp) {}
}  // namespace

Bytes make_png(const PngFixture &f) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where it becomes an exception.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png fixture failed");
  png_set_write_fn(png, &out, png_append, png_flush);
  png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (f.icc) png_set_iCCP(png, info, "fixture", 0, f.icc->data(), static_cast<png_uint_32>(f.icc->size()));
  if (f.exif)
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(f.exif->size()), const_cast<png_bytep>(f.exif->data()));
  png_write_info(png, info);
  // Any colour type other than 0, 4 and 2 counts as four channels. A 16-bit RGBA row of 3 pixels
  // is 3 × 4 × 2 = 24 bytes.
  const int channels = f.color_type == 0 ? 1 : f.color_type == 4 ? 2 : f.color_type == 2 ? 3 : 4;
  const std::size_t stride = std::size_t{f.width} * channels * (f.bit_depth / 8);
  for (std::uint32_t y = 0; y < f.height; ++y) png_write_row(png, f.samples.data() + y * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes make_webp(std::uint32_t width, std::uint32_t height, const Bytes &rgba, const std::optional<Bytes> &icc,
                const std::optional<Bytes> &exif) {
  std::uint8_t *encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                                  static_cast<int>(width * 4), &encoded);
  // A simple file is RIFF, size, WEBP, then one VP8L chunk; extended files put
  // a VP8X header and the metadata chunks around that same image chunk.
  const Bytes simple(encoded, encoded + size);
  WebPFree(encoded);
  if (!icc && !exif) return simple;
  Bytes body = {'W', 'E', 'B', 'P'};
  Bytes vp8x(10, 0);
  // Flags for a profile, for EXIF and for alpha, the last set in every case; with both chunks
  // present the byte is 0x38.
  vp8x[0] = static_cast<std::uint8_t>((icc ? 0x20 : 0) | (exif ? 0x08 : 0) | 0x10);
  for (int i = 0; i < 3; ++i) {
    // Both dimensions are stored less one, in three little-endian bytes: a width of 300 is 299, or
    // 2B 01 00.
    vp8x[4 + i] = static_cast<std::uint8_t>((width - 1) >> (8 * i));
    vp8x[7 + i] = static_cast<std::uint8_t>((height - 1) >> (8 * i));
  }
  append_riff_chunk(body, "VP8X", vp8x.data(), vp8x.size());
  if (icc) append_riff_chunk(body, "ICCP", icc->data(), icc->size());
  // Skips RIFF, size and WEBP (4 + 4 + 4 bytes), leaving the image chunk. The profile has to come
  // before it and EXIF after it.
  body.insert(body.end(), simple.begin() + 12, simple.end());
  if (exif) append_riff_chunk(body, "EXIF", exif->data(), exif->size());
  Bytes out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows it, so WEBP at the head of `body` is included.
  put_le32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes make_lossy_webp(std::uint32_t width, std::uint32_t height, const Bytes &rgb) {
  std::uint8_t *encoded = nullptr;
  const std::size_t size = WebPEncodeRGB(rgb.data(), static_cast<int>(width), static_cast<int>(height),
                                         static_cast<int>(width * 3), 80.0f, &encoded);
  const Bytes simple(encoded, encoded + size);
  WebPFree(encoded);
  return simple;
}

Bytes make_tiff(const TiffFixture &f) {
  Bytes out;
  TiffMemoryStream stream;
  stream.sink = &out;
  {
    // The handle lives in an inner scope because libtiff completes the file on closing, which has
    // to happen before `out` is returned.
    TiffHandle tiff = open_tiff_memory(stream, f.big_endian ? "wb" : "wl", 0);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, f.samples_per_pixel);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, f.samples_per_pixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, f.orientation);
    if (f.samples_per_pixel == 4) {
      const std::uint16_t extra = f.straight_alpha ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
      TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // The tag takes its count as a variadic argument, which is not converted, so the cast to 32
    // bits is needed.
    if (f.icc) TIFFSetField(tiff.get(), TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(f.icc->size()), f.icc->data());
    const std::size_t stride = std::size_t{f.width} * f.samples_per_pixel * (f.bits / 8);
    for (std::uint32_t y = 0; y < f.height; ++y)
      TIFFWriteScanline(tiff.get(), const_cast<std::uint8_t *>(f.samples.data() + y * stride), y, 0);
  }
  return out;
}

namespace {

// Takes over the profile and closes it. The first save has no buffer and only reports the size
// needed.
Bytes save_profile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// CMYK ink (16-bit) to Lab through sRGB, by the plain subtractive formula.
int sample_cmyk_to_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void *srgb_to_lab) {
  float rgb[3];
  const float k = in[3] / 65535.0f;
  // Black scales all three channels: full cyan without black gives (0, 1, 1), and full black gives
  // 0 whatever the other inks.
  for (int c = 0; c < 3; ++c) rgb[c] = (1.0f - in[c] / 65535.0f) * (1.0f - k);
  cmsCIELab lab;
  cmsDoTransform(static_cast<cmsHTRANSFORM>(srgb_to_lab), rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  // A zero here would stop the sampling.
  return TRUE;
}

}  // namespace

Bytes gray_gamma_profile(double gamma) {
  cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return save_profile(profile);
}

// Bakes sample_cmyk_to_lab() into a table with 9 points per ink, 9 × 9 × 9 × 9 = 6561 nodes in
// all. The sRGB to Lab transform is handed to that callback, so it must live until the sampling is
// done.
Bytes simple_cmyk_profile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM srgb_to_lab =
      cmsCreateTransform(srgb, TYPE_RGB_FLT, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigInputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage *table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(table, sample_cmyk_to_lab, srgb_to_lab, 0);
  // From here the table belongs to the pipeline and is freed with it.
  cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  cmsMLU *description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "test CMYK");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLUfree(description);
  cmsPipelineFree(pipeline);
  cmsDeleteTransform(srgb_to_lab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return save_profile(profile);
}

Bytes heic_file_start() {
  // The ftyp box is 24 bytes: size, type, major brand, minor version and two compatible brands,
  // four bytes each.
  Bytes bytes{0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  // Shorter files are too short for exiv2 to tell their type.
  const Bytes free{0, 0, 0, 56, 'f', 'r', 'e', 'e'};
  bytes.insert(bytes.end(), free.begin(), free.end());
  // Fills the free box up to its declared 56 bytes, 8 of header and 48 of zeros, for 80 bytes in
  // total.
  bytes.resize(bytes.size() + 48, 0);
  return bytes;
}

}  // namespace vornel::test
