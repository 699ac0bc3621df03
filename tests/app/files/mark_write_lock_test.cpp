#include "files/xmp_sidecar_writer.h"

#include "engine/base/system_call_seam.h"

#include "jpeg_fixture.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;

LibraryPhoto photoNamed(const QString &path) {
  LibraryPhoto photo;
  photo.id = path;
  photo.url = QUrl::fromLocalFile(path);
  photo.filename = QFileInfo(path).fileName();
  photo.ext = QStringLiteral("jpg");
  return photo;
}

// Holds the first writer of the file inside its rewrite, its second chunk
// of new bytes not yet in (the file half old, half new), until another
// writer asks for the file's lock. Where its file system shows names apart
// (`namesApart`: FUSE, and a lock through one name holds nothing for the
// other), another writer asks no lock of the file it must wait for: the
// first is held a while, which only a writer that does not wait can use.
class RewriteHeldUntilTheNextWriter {
 public:
  RewriteHeldUntilTheNextWriter(const QString &path, bool namesApart) {
    struct stat file {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    if (namesApart) test::show_file_systems_as(FUSE_SUPER_MAGIC);
    // Bounded, so that a writer that never asks fails the test rather than
    // hanging it.
    const auto hold = namesApart ? std::chrono::milliseconds(500) : std::chrono::milliseconds(30000);
    test::set_system_call_hook([state = state_, file, namesApart, hold](test::SystemCall call, int fd, const char *) {
      struct stat open {};
      if (::fstat(fd, &open) != 0 || open.st_dev != file.st_dev || open.st_ino != file.st_ino) return true;
      if (namesApart && call == test::SystemCall::lock) {
        errno = ENOLCK;
        return false;
      }
      std::unique_lock lock(state->mutex);
      if (call == test::SystemCall::pwrite && ++state->chunks == 2) {
        state->held = true;
        state->changed.notify_all();
        state->changed.wait_for(lock, hold, [&] { return state->letGo; });
      } else if (call == test::SystemCall::lock && state->held) {
        state->letGo = true;
        state->changed.notify_all();
      }
      return true;
    });
  }
  ~RewriteHeldUntilTheNextWriter() {
    test::set_system_call_hook({});
    test::show_file_systems_as(std::nullopt);
  }
  RewriteHeldUntilTheNextWriter(const RewriteHeldUntilTheNextWriter &) = delete;
  RewriteHeldUntilTheNextWriter &operator=(const RewriteHeldUntilTheNextWriter &) = delete;

  bool awaitHeld() {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state_->held; });
  }
  bool nextWriterAsked() {
    const std::lock_guard lock(state_->mutex);
    return state_->letGo;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int chunks = 0;
    bool held = false;
    bool letGo = false;
  };
  // The hook keeps it: hooks are never freed.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// One photo with two names in two folders (a hard link, so it is rewritten
// in place, chunk by chunk). A rating through one name is held half-way
// through its rewrite; a flag through the other, given where the rating
// shows, waits for the file's lock meanwhile. The flag is made from the file
// the rating left, not from what the name held while the rating was under
// way: both marks end in the file, and its image is whole. So too where the
// file system numbers the two names apart and their locks hold nothing for
// each other: the flag waits for its turn on the file system instead.
TEST(MarkWriteUnderLock, AMarkMadeWhileAnotherIsWrittenStartsFromTheFileThatOneLeaves) {
  // Larger than a chunk, and without a packet: the rating's packet moves
  // every byte after it, so a half-done rewrite is no JPEG. Noise, so that
  // a photo of a megapixel and a half is that large.
  const QByteArray original = test::makeNoiseJpeg(1500, 1000);
  ASSERT_GT(original.size(), 1 << 20);
  for (const bool namesApart : {false, true}) {
    SCOPED_TRACE(namesApart ? "names numbered apart" : "one number for both names");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("a/p.jpg"));
    const QString second = folder.filePath(QStringLiteral("b/q.jpg"));
    test::writeFile(first, original);
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("b"))));
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);

    MarkWrite rated, flagged;
    {
      RewriteHeldUntilTheNextWriter held(first, namesApart);
      std::thread rating(
          [&] { rated = XmpSidecarWriter::write(PhotoCullState(4, CullFlag::none), photoNamed(first)); });
      ASSERT_TRUE(held.awaitHeld());
      std::thread flagging(
          [&] { flagged = XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photoNamed(second)); });
      rating.join();
      flagging.join();
      EXPECT_EQ(held.nextWriterAsked(), !namesApart);
    }
    EXPECT_TRUE(rated.stored());
    EXPECT_TRUE(flagged.stored());

    const std::unique_ptr<Exiv2::Image> image = Exiv2::ImageFactory::open(QFile::encodeName(first).toStdString());
    image->readMetadata();
    EXPECT_EQ(image->xmpData()["Xmp.xmp.Rating"].toString(), "4");
    EXPECT_EQ(image->xmpData()["Xmp.xmp.Label"].toString(), "Pick");
    EXPECT_TRUE(test::decodeJpegPixels(test::readFile(second)) == test::decodeJpegPixels(original))
        << "the flag was written over bytes read half-way through the rating's rewrite";
  }
}

}  // namespace
}  // namespace vornel::bridge
