// The built engine library as the application loads it: its exported symbols
// and the fixed order of the checks every call makes.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "vornel_ffi.h"

namespace {

// Every symbol the engine library exports. An issue that adds an export adds
// its name here.
const std::set<std::string> &expected_exports() {
  // Built on the first call and kept for the process. Comparing sets makes the listing order
  // irrelevant and catches a missing export as well as an unexpected one.
  static const std::set<std::string> names = {
      "vornel_session_create",
      "vornel_session_free",
      "vornel_free_string",
      "vornel_free_bytes",
      "vornel_session_close_photo",
      "vornel_session_cache_lut",
      "vornel_capabilities",
      "vornel_param_specs",
      "vornel_default_recipe",
      "vornel_preset_list",
      "vornel_preset_full",
      "vornel_preset_recipe",
      "vornel_session_open",
      "vornel_session_open_decoded",
      "vornel_session_open_raw_bytes",
      "vornel_ai_build_request",
      "vornel_ai_apply_edit",
      "vornel_parse_cube_lut",
      "vornel_thumbnail",
      "vornel_rawd_set_path",
      "vornel_session_render",
      "vornel_session_render_rgba",
      "vornel_session_render_presets",
      "vornel_session_histogram",
      "vornel_session_waveform",
      "vornel_session_sample_pixel",
      "vornel_session_pick_white_balance",
      "vornel_session_export",
      "vornel_session_set_display_profile",
      "vornel_session_attach_surface",
      "vornel_session_resize_surface",
      "vornel_session_detach_surface",
      "vornel_session_present",
  };
  return names;
}

std::filesystem::path library_path() { return vornel::test::bin_dir() / "libvornel_macos_ffi.so"; }

// The defined, visible symbols of an ELF64 shared object's dynamic symbol table.
std::set<std::string> exported_symbols(const std::filesystem::path &path) {
  // A file that cannot be opened yields no bytes and so an empty set, which shows up as a mismatch
  // in the comparison and not as a crash.
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  // The structures are copied out because a char buffer gives no promise of the alignment they
  // need.
  std::memcpy(&header, bytes.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sizeof(Elf64_Shdr) * header.e_shnum);
  for (const auto &section : sections) {
    if (section.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the index of the section holding its names; st_name
    // below is an offset into that string table.
    const char *strings = bytes.data() + sections[section.sh_link].sh_offset;
    for (std::size_t i = 0; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + section.sh_offset + i * sizeof symbol, sizeof symbol);
      const auto binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are imports from other libraries, and the reserved first entry of the
      // table is dropped by the same test. Weak symbols pass as well as global ones, so a visible
      // inline or template function would make the comparison fail.
      if (symbol.st_shndx == SHN_UNDEF || binding == STB_LOCAL) continue;
      if (ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) continue;
      names.insert(strings + symbol.st_name);
    }
  }
  return names;
}

// Loads the library afresh for each test and calls it only through pointers looked up by name. The
// pointers are valid from SetUp until TearDown unloads the library, so a test must free its
// sessions, strings and buffers before its body ends.
class LoadedEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every function reference at load, so an unresolved one fails here and not
    // in the middle of a test. RTLD_LOCAL keeps the library's symbols from serving later loads.
    handle_ = dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    // decltype takes the signature from the header without evaluating the expression, so the test
    // program itself needs no link to the function.
    create = symbol<decltype(&vornel_session_create)>("vornel_session_create");
    free_session = symbol<decltype(&vornel_session_free)>("vornel_session_free");
    free_string = symbol<decltype(&vornel_free_string)>("vornel_free_string");
    close_photo = symbol<decltype(&vornel_session_close_photo)>("vornel_session_close_photo");
    cache_lut = symbol<decltype(&vornel_session_cache_lut)>("vornel_session_cache_lut");
    open_decoded = symbol<decltype(&vornel_session_open_decoded)>("vornel_session_open_decoded");
    render_rgba = symbol<decltype(&vornel_session_render_rgba)>("vornel_session_render_rgba");
    free_bytes = symbol<decltype(&vornel_free_bytes)>("vornel_free_bytes");
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp has failed, and then there is no handle to
    // close.
    if (handle_) dlclose(handle_);
  }

  template <class Fn>
  Fn symbol(const char *name) {
    // An absent name gives a null pointer, and the cast is unchecked: the type passed as Fn must
    // belong to the same function as the name.
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }

  // The answer as text, released through the library as the application does.
  std::string take(char *answer) {
    // ASSERT_NE cannot be used in a function that returns a value, so the null case is recorded as
    // a failure and then left by hand.
    EXPECT_NE(answer, nullptr);
    if (!answer) return {};
    std::string text(answer);
    free_string(answer);
    return text;
  }

  decltype(&vornel_session_create) create = nullptr;
  decltype(&vornel_session_free) free_session = nullptr;
  decltype(&vornel_free_string) free_string = nullptr;
  decltype(&vornel_session_close_photo) close_photo = nullptr;
  decltype(&vornel_session_cache_lut) cache_lut = nullptr;
  decltype(&vornel_session_open_decoded) open_decoded = nullptr;
  decltype(&vornel_session_render_rgba) render_rgba = nullptr;
  decltype(&vornel_free_bytes) free_bytes = nullptr;

 private:
  void *handle_ = nullptr;
};

// A plain TEST, since the symbols are read from the file on disk without loading it.
TEST(EngineLibrary, ExportsExactlyTheCInterface) { EXPECT_EQ(exported_symbols(library_path()), expected_exports()); }

TEST_F(LoadedEngine, ChecksRunInTheirFixedOrder) {
  struct Case {
    const char *request;
    bool with_session;
    const char *answer;
  };
  // The rows follow the order of the checks: null request, UTF-8, JSON and its fields, then the
  // session. A row with an earlier fault and no session therefore reports the earlier fault. The
  // bytes ed a0 80 would encode a surrogate, which UTF-8 forbids. In the trailing characters row
  // the object takes 19 columns and the space one, so x stands at 21. The last two rows succeed
  // although no photo was opened, so closing an unknown id is no error; the array gives photoId by
  // position.
  const Case cases[] = {
      {nullptr, false, R"({"err":"null pointer"})"},
      {nullptr, true, R"({"err":"null pointer"})"},
      {"{\"photoId\":\"\xff\"}", false, R"({"err":"invalid utf-8"})"},
      {"{\"photoId\":\"\xed\xa0\x80\"}", true, R"({"err":"invalid utf-8"})"},
      {"", false, R"({"err":"EOF while parsing a value at line 1 column 0"})"},
      {"null", false, R"({"err":"invalid type: null, expected struct CloseReq at line 1 column 4"})"},
      {"{}", true, R"({"err":"missing field `photoId` at line 1 column 2"})"},
      {R"({"photoId":"ffi-1"} x)", false, R"({"err":"trailing characters at line 1 column 21"})"},
      {R"({"photoId":"ffi-1"})", false, R"({"err":"null session"})"},
      {R"({"photoId":"ffi-1"})", true, R"({"ok":{}})"},
      {R"(["ffi-1"])", true, R"({"ok":{}})"},
  };
  VornelSession *session = create();
  ASSERT_NE(session, nullptr);
  for (const auto &c : cases)
    EXPECT_EQ(take(close_photo(c.with_session ? session : nullptr, c.request)), c.answer)
        << (c.request ? c.request : "NULL");
  free_session(session);
}

TEST_F(LoadedEngine, CachesLutsUnderFreshIds) {
  VornelSession *session = create();
  ASSERT_NE(session, nullptr);
  // In the raw string each \n stays a JSON escape and becomes a line break only when the request
  // is parsed. Size 2 needs 2 * 2 * 2 = 8 rows.
  const std::string cube = R"({"text":"LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"})";
  EXPECT_EQ(take(cache_lut(nullptr, cube.c_str())), R"({"err":"null session"})");
  EXPECT_EQ(take(cache_lut(session, cube.c_str())), R"({"ok":{"lutId":"lut-1"}})");
  // Size 65 is one above the limit. Neither this failure nor the null session call uses up a
  // number, so the next success is lut-2, although its text equals that of lut-1.
  EXPECT_EQ(take(cache_lut(session, R"({"text":"LUT_3D_SIZE 65"})")),
            R"x({"err":"invalid or unsupported .cube LUT (need LUT_3D_SIZE 2..64)"})x");
  EXPECT_EQ(take(cache_lut(session, cube.c_str())), R"({"ok":{"lutId":"lut-2"}})");
  EXPECT_EQ(take(cache_lut(session, R"({"text":7})")),
            R"({"err":"invalid type: integer `7`, expected a string at line 1 column 9"})");
  free_session(session);
}

// A render spreads over the session's worker threads; freeing the session
// and unloading the library afterwards (the fixture's teardown) must leave
// nothing behind that runs or is reached later (the sanitizer build checks).
TEST_F(LoadedEngine, UnloadsCleanlyAfterParallelWork) {
  VornelSession *session = create();
  ASSERT_NE(session, nullptr);
  // Four bytes per pixel, 1228800 in all; the render below sets no size limit and must answer the
  // same length.
  const std::vector<std::uint8_t> pixels(640 * 480 * 4, 120);
  EXPECT_EQ(take(open_decoded(session, R"({"path":"/p/a.png","width":640,"height":480})", pixels.data(), pixels.size()))
                .rfind(R"({"ok")", 0),
            0u);
  std::uint8_t *rendered = nullptr;
  std::size_t length = 0;
  EXPECT_EQ(
      take(render_rgba(session, R"({"photoId":"ffi-1","recipe":{"exposure":0.5,"clarity":0.3}})", &rendered, &length))
          .rfind(R"({"ok")", 0),
      0u);
  EXPECT_EQ(length, 640u * 480 * 4);
  // The buffer belongs to the library's allocator, so it goes back through the library, with its
  // length, while the library is still loaded.
  free_bytes(rendered, length);
  free_session(session);
}

}  // namespace
