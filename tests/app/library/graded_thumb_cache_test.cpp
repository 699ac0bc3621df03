/*
 * Checks a cache that holds one rendered image for each photo path, together with the hash it was
 * rendered under. A path counts as up to date only when both the path and the hash match, and a
 * second store for the same path replaces the first image and hash. Eviction removes the entry and
 * emits a change signal.
 */
#include "library/graded_thumb_cache.h"

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

QImage filled(Qt::GlobalColor color) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

TEST(GradedThumbCacheTest, IsUpToDateOnlyForTheStoredHash) {
  GradedThumbCache cache;
  EXPECT_FALSE(cache.isUpToDate("/p/a.jpg", "h1"));
  cache.store(filled(Qt::red), "/p/a.jpg", "h1");
  EXPECT_TRUE(cache.isUpToDate("/p/a.jpg", "h1"));
  EXPECT_FALSE(cache.isUpToDate("/p/a.jpg", "h2"));
  EXPECT_FALSE(cache.isUpToDate("/p/b.jpg", "h1"));
}

TEST(GradedThumbCacheTest, StoringTwiceKeepsTheSecondImageAndHash) {
  GradedThumbCache cache;
  cache.store(filled(Qt::red), "/p/a.jpg", "h1");
  cache.store(filled(Qt::blue), "/p/a.jpg", "h2");
  ASSERT_EQ(cache.entries().size(), 1);
  EXPECT_EQ(cache.entries().value("/p/a.jpg").renderHash, "h2");
  // Stops the test before the next line would dereference an empty result.
  ASSERT_TRUE(cache.image("/p/a.jpg"));
  EXPECT_EQ(cache.image("/p/a.jpg")->pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(cache.images().value("/p/a.jpg").pixelColor(0, 0), QColor(Qt::blue));
}

TEST(GradedThumbCacheTest, EvictNotifiesAlsoForAPathWithoutEntry) {
  GradedThumbCache cache;
  cache.store(filled(Qt::red), "/p/a.jpg", "h1");
  int changes = 0;
  // Connected after the store, so the counter sees only what the two evictions emit.
  QObject::connect(&cache, &GradedThumbCache::entriesChanged, [&changes] { ++changes; });
  cache.evict("/p/missing.jpg");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cache.entries().size(), 1);
  cache.evict("/p/a.jpg");
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(cache.image("/p/a.jpg"));
  EXPECT_FALSE(cache.isUpToDate("/p/a.jpg", "h1"));
}

}  // namespace
}  // namespace vornel::library
