// Attaching, resizing and detaching the application's presentation surface,
// and the engine's handling of every acquire outcome.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ffi/present_surface.h"
#include "ffi/session.h"
#include "support/test_surface.h"
#include "ffi_call_support.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using test::TestSurface;

using test::Session;
using test::take;

// Attaches through the exported call and returns its JSON answer. The default size suits tests
// that do not care about it.
std::string attach(VornelSession *session, TestSurface &surface,
                   const char *request = R"({"width":640,"height":400})") {
  return take(vornel_session_attach_surface(session, surface.layer(), request));
}

std::string resize(VornelSession *session, const char *request) {
  return take(vornel_session_resize_surface(session, request));
}

constexpr const char *kAttached = R"({"ok":{"attached":true}})";
constexpr const char *kNoSurface = R"({"err":"no surface attached"})";

// Each call here still carries the faults that are checked later, so the answer shows which check
// comes first: the layer, then a null text, its encoding, its fields, and the session last.
TEST(SurfaceAttach, ChecksTheLayerFirstThenTheTextThenTheSession) {
  TestSurface surface;
  EXPECT_EQ(take(vornel_session_attach_surface(nullptr, nullptr, nullptr)), R"({"err":"null layer_ptr"})");
  EXPECT_EQ(take(vornel_session_attach_surface(nullptr, surface.layer(), nullptr)), R"({"err":"null pointer"})");
  EXPECT_EQ(take(vornel_session_attach_surface(nullptr, surface.layer(), "\xff")), R"({"err":"invalid utf-8"})");
  EXPECT_NE(take(vornel_session_attach_surface(nullptr, surface.layer(), R"({"width":1})")).find("height"),
            std::string::npos);
  EXPECT_EQ(attach(nullptr, surface), R"({"err":"null session"})");
  // With a null session the surface must not have been configured at all.
  EXPECT_TRUE(surface.configs.empty());
}

// A size of 0 x 0 is raised to 1 x 1 before it reaches the surface, so a window with no area yet
// can still be attached.
TEST(SurfaceAttach, ConfiguresAtLeastOnePixelWithTheChosenFormatAndLatencyTwo) {
  Session session(vornel_session_create());
  TestSurface surface;
  EXPECT_EQ(attach(session.get(), surface, R"({"width":0,"height":0})"), kAttached);
  ASSERT_EQ(surface.configs.size(), 1u);
  EXPECT_EQ(surface.configs[0].width, 1u);
  EXPECT_EQ(surface.configs[0].height, 1u);
  EXPECT_EQ(surface.configs[0].format, std::uint32_t{VORNEL_PIXEL_BGRA8_UNORM_SRGB});
  EXPECT_EQ(surface.configs[0].max_frame_latency, 2u);
}

// The refusal must come before the second surface is touched, and the first must go on working: it
// ends with two configurations, one from attaching and one from the resize.
TEST(SurfaceAttach, ASecondAttachIsRefusedAndTheFirstSurfaceStays) {
  Session session(vornel_session_create());
  TestSurface first;
  TestSurface second;
  ASSERT_EQ(attach(session.get(), first), kAttached);
  EXPECT_EQ(attach(session.get(), second),
            R"({"err":"surface already attached; detach it before attaching a new surface"})");
  EXPECT_TRUE(second.configs.empty());
  EXPECT_EQ(resize(session.get(), R"({"width":800,"height":600})"), R"({"ok":{"resized":true}})");
  ASSERT_EQ(first.configs.size(), 2u);
  EXPECT_EQ(first.configs[1].width, 800u);
}

// A chosen value of zero marks a case that expects a refusal; the answer then holds the whole
// error text.
struct FormatCase {
  std::vector<std::uint32_t> offered;
  std::string answer;
  std::uint32_t chosen = 0;
};

// The engine's preference decides, not the order offered. sRGB formats beat plain ones, and of the
// plain ones BGRA8 beats RGBA8 even when listed second. Wider formats are passed over, and when
// nothing else is offered the error names them, with the raw number for an unknown one such as 77.
TEST(SurfaceAttach, ChoosesTheFirstPreferred8BitFormatOrNamesWhatWasOffered) {
  const std::vector<FormatCase> cases = {
      {{}, R"({"err":"surface returned no supported formats"})"},
      {{VORNEL_PIXEL_RGBA16_FLOAT, VORNEL_PIXEL_RGB10A2_UNORM, 77},
       R"x({"err":"surface offers no 8-bit RGBA/BGRA format — present pipeline mismatch (formats: [Rgba16Float, Rgb10a2Unorm, Unknown(77)])"})x"},
      {{VORNEL_PIXEL_RGBA8_UNORM, VORNEL_PIXEL_BGRA8_UNORM_SRGB}, kAttached, VORNEL_PIXEL_BGRA8_UNORM_SRGB},
      {{VORNEL_PIXEL_BGRA8_UNORM, VORNEL_PIXEL_RGBA8_UNORM_SRGB}, kAttached, VORNEL_PIXEL_RGBA8_UNORM_SRGB},
      {{VORNEL_PIXEL_RGBA8_UNORM, VORNEL_PIXEL_BGRA8_UNORM}, kAttached, VORNEL_PIXEL_BGRA8_UNORM},
      {{VORNEL_PIXEL_RGBA16_FLOAT, VORNEL_PIXEL_RGBA8_UNORM}, kAttached, VORNEL_PIXEL_RGBA8_UNORM},
  };
  for (const FormatCase &c : cases) {
    Session session(vornel_session_create());
    TestSurface surface(c.offered);
    EXPECT_EQ(attach(session.get(), surface), c.answer);
    if (c.chosen == 0) {
      EXPECT_TRUE(surface.configs.empty());
      // A refused attach leaves nothing behind, so a resize finds no surface.
      EXPECT_EQ(resize(session.get(), R"({"width":1,"height":1})"), kNoSurface);
    } else {
      ASSERT_EQ(surface.configs.size(), 1u);
      EXPECT_EQ(surface.configs[0].format, c.chosen);
    }
  }
}

// Each case spoils one thing on an otherwise good surface: it refuses the configuration, speaks
// another version, lacks a callback, or counts formats without a list.
TEST(SurfaceAttach, ASurfaceThatCannotBeUsedLeavesTheSessionWithout) {
  struct Case {
    // A function pointer is enough because the lambdas capture nothing.
    void (*spoil)(TestSurface &);
    std::string answer;
  };
  const std::vector<Case> cases = {
      {[](TestSurface &s) { s.refusal = "no pixel buffers for 640x400"; },
       R"x({"err":"surface not presentable on this device — falling back to read-back (no pixel buffers for 640x400)"})x"},
      {[](TestSurface &s) { s.raw().version = 7; },
       R"x({"err":"create_surface: unsupported surface version 7 (engine speaks 1)"})x"},
      {[](TestSurface &s) { s.raw().discard = nullptr; }, R"({"err":"create_surface: the surface lacks a callback"})"},
      {[](TestSurface &s) { s.raw().formats = nullptr; },
       R"({"err":"create_surface: the surface counts formats but lists none"})"},
  };
  for (const Case &c : cases) {
    Session session(vornel_session_create());
    TestSurface surface;
    c.spoil(surface);
    EXPECT_EQ(attach(session.get(), surface), c.answer);
    EXPECT_EQ(resize(session.get(), R"({"width":1,"height":1})"), kNoSurface);
    // The same session must accept a good surface afterwards, so the failed one may not block the
    // place.
    TestSurface good;
    EXPECT_EQ(attach(session.get(), good), kAttached);
  }
}

TEST(SurfaceResize, FollowsTheSizeWithAtLeastOnePixelAndNeedsASurface) {
  Session session(vornel_session_create());
  EXPECT_EQ(resize(session.get(), R"({"width":10,"height":10})"), kNoSurface);
  EXPECT_EQ(resize(nullptr, R"({"width":10,"height":10})"), R"({"err":"null session"})");
  TestSurface surface;
  ASSERT_EQ(attach(session.get(), surface), kAttached);
  // A refusal that would have stopped the attach does not stop a later resize, which still answers
  // with success.
  surface.refusal = "ignored after attach";
  EXPECT_EQ(resize(session.get(), R"({"width":0,"height":0})"), R"({"ok":{"resized":true}})");
  EXPECT_EQ(resize(session.get(), R"({"width":2560,"height":1600})"), R"({"ok":{"resized":true}})");
  // One configuration from the attach and two from the resizes, so index 1 is the 0 x 0 request
  // raised to 1 x 1.
  ASSERT_EQ(surface.configs.size(), 3u);
  EXPECT_EQ(surface.configs[1].width, 1u);
  EXPECT_EQ(surface.configs[1].height, 1u);
  EXPECT_EQ(surface.configs[2].width, 2560u);
  EXPECT_EQ(surface.configs[2].height, 1600u);
}

TEST(SurfaceDetach, DropsTheSurfaceSoANewOneCanBeAttached) {
  // Detaching returns no answer, so a null session and, below, a session without a surface must
  // simply do nothing.
  vornel_session_detach_surface(nullptr);
  Session session(vornel_session_create());
  vornel_session_detach_surface(session.get());
  TestSurface first;
  ASSERT_EQ(attach(session.get(), first), kAttached);
  vornel_session_detach_surface(session.get());
  EXPECT_EQ(resize(session.get(), R"({"width":1,"height":1})"), kNoSurface);
  TestSurface second;
  EXPECT_EQ(attach(session.get(), second), kAttached);
  // Still the single configuration from its own attach: neither the resize after the detach nor
  // the second attach reached the old surface.
  EXPECT_EQ(first.configs.size(), 1u);
}

// On a poisoned session detaching is a no-op, because the engine state may no longer be touched.
// The resize then reports the lock and not a missing surface, so the flag is looked at first.
TEST(SurfaceDetach, APoisonedSessionKeepsItsSurface) {
  Session session(vornel_session_create());
  TestSurface surface;
  ASSERT_EQ(attach(session.get(), surface), kAttached);
  session->poisoned = true;
  vornel_session_detach_surface(session.get());
  EXPECT_TRUE(session->engine.surface.has_value());
  EXPECT_EQ(resize(session.get(), R"({"width":1,"height":1})"), R"({"err":"engine lock poisoned"})");
}

// What PresentSurface::acquire made of a script of outcomes.
struct AcquireCase {
  // One outcome for each acquire call, in order; a second entry is used only after a reconfigure.
  std::vector<int> script;
  std::string expected;    // "drawable", "none" or the message
  std::size_t configures;  // including the first
};

// Only looks at the outcome. A lent drawable stays owned by the variant, so describing it neither
// shows it nor gives it back.
std::string describe(Acquired &acquired) {
  if (std::holds_alternative<LentDrawable>(acquired)) return "drawable";
  if (std::holds_alternative<NoDrawable>(acquired)) return "none";
  return std::get<std::string>(acquired);
}

// Success and suboptimal both give a drawable; timeout and occluded mean no frame this time and
// are no error. Outdated and lost cause one reconfigure and one more try. If that try gives
// neither a drawable nor "none", the surface counts as unusable, even when the second outcome is a
// validation error. An unknown code such as 42 is treated as a validation error.
TEST(SurfaceAcquire, HandlesEveryOutcomeAndRetriesOnceAfterReconfiguring) {
  const std::string unusable = "surface still unusable after reconfigure — drawable unavailable";
  const std::vector<AcquireCase> cases = {
      {{VORNEL_ACQUIRE_SUCCESS}, "drawable", 1},
      {{VORNEL_ACQUIRE_SUBOPTIMAL}, "drawable", 1},
      {{VORNEL_ACQUIRE_TIMEOUT}, "none", 1},
      {{VORNEL_ACQUIRE_OCCLUDED}, "none", 1},
      {{VORNEL_ACQUIRE_VALIDATION_ERROR}, "surface validation error on drawable acquire", 1},
      {{42}, "surface validation error on drawable acquire", 1},
      {{VORNEL_ACQUIRE_OUTDATED, VORNEL_ACQUIRE_SUCCESS}, "drawable", 2},
      {{VORNEL_ACQUIRE_LOST, VORNEL_ACQUIRE_SUBOPTIMAL}, "drawable", 2},
      {{VORNEL_ACQUIRE_OUTDATED, VORNEL_ACQUIRE_TIMEOUT}, "none", 2},
      {{VORNEL_ACQUIRE_LOST, VORNEL_ACQUIRE_OCCLUDED}, "none", 2},
      {{VORNEL_ACQUIRE_OUTDATED, VORNEL_ACQUIRE_OUTDATED}, unusable, 2},
      {{VORNEL_ACQUIRE_LOST, VORNEL_ACQUIRE_LOST}, unusable, 2},
      {{VORNEL_ACQUIRE_OUTDATED, VORNEL_ACQUIRE_VALIDATION_ERROR}, unusable, 2},
  };
  for (const AcquireCase &c : cases) {
    TestSurface surface;
    surface.script.assign(c.script.begin(), c.script.end());
    // Works on PresentSurface directly, without a session, so the configure calls counted below
    // are its own.
    auto present = PresentSurface::open(surface.raw());
    ASSERT_TRUE(present);
    ASSERT_EQ(present->configure(300, 200), "");
    Acquired acquired = present->acquire();
    EXPECT_EQ(describe(acquired), c.expected) << c.script.front();
    // For outdated then success this is 2: the configure above and the one made by acquire.
    ASSERT_EQ(surface.configs.size(), c.configures);
    // The reconfigure must repeat the last size, since acquire is given none.
    EXPECT_EQ(surface.configs.back().width, 300u);
    EXPECT_EQ(surface.configs.back().height, 200u);
    // The number of acquires equals the script's length, which shows that there is no third try.
    EXPECT_EQ(surface.acquires, static_cast<int>(c.script.size()));
  }
}

// A lent drawable must end in exactly one of two ways, shown or discarded. Otherwise the surface
// would run short of buffers or get one back twice.
TEST(SurfaceAcquire, EveryLentBufferGoesBackOnce) {
  TestSurface surface;
  auto present = PresentSurface::open(surface.raw());
  ASSERT_TRUE(present);
  ASSERT_EQ(present->configure(4, 4), "");
  {
    // The inner block ends the drawable's life without showing it, and its destructor hands the
    // buffer back.
    Acquired dropped = present->acquire();
    ASSERT_TRUE(std::holds_alternative<LentDrawable>(dropped));
  }
  EXPECT_EQ(surface.discards, 1);
  Acquired shown = present->acquire();
  std::get<LentDrawable>(std::move(shown)).present();
  EXPECT_EQ(surface.presents, 1);
  // Still 1 from the dropped drawable: presenting does not count as a discard.
  EXPECT_EQ(surface.discards, 1);
  EXPECT_EQ(surface.shown_width(), 4u);

  // Makes the next buffer zero pixels wide, although the surface was configured as 4 x 4.
  surface.drawable_size = std::array<std::uint32_t, 2>{0, 4};
  Acquired empty = present->acquire();
  EXPECT_EQ(describe(empty), "surface lent an invalid drawable (no pixels, zero size or short rows)");
  // The caller gets only a message and nothing to release, so acquire itself must give the bad
  // buffer back: the count goes from 1 to 2.
  EXPECT_EQ(surface.discards, 2);
}

}  // namespace
}  // namespace vornel::ffi
