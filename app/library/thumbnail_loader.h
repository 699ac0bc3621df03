#pragma once

// The file thumbnails of one view's photos, loaded through the provider one
// load per photo: a thumbnail the provider holds comes back at once, any
// other arrives through `loaded`, and a photo let go gets nothing later.
// The grid's cells and the filmstrip load through it.

#include "library/thumbnail_provider.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vornel::library {

class ThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  explicit ThumbnailLoader(ThumbnailProvider &provider, QObject *parent = nullptr);
  ~ThumbnailLoader() override;

  // The thumbnail when the provider holds it; otherwise answers nothing and
  // loads it, in place of the photo's load in flight.
  std::optional<QImage> load(const QString &photoId, const QUrl &file, int maxPixel);
  // Nothing more arrives for the photo.
  void cancel(const QString &photoId);
  void cancelAll();
  bool isLoading(const QString &photoId) const { return loads_.contains(photoId); }
  QStringList loading() const { return loads_.keys(); }

 signals:
  // A null image when the file gave none.
  void loaded(const QString &photoId, const QImage &image);

 private:
  ThumbnailProvider &provider_;
  QHash<QString, QFutureWatcher<QImage> *> loads_;
};

}  // namespace vornel::library
