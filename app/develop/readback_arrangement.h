#pragma once

// What the Develop canvas draws while the edit session renders by read-back:
// the edited image fitted, zoomed and panned as the photo would be; the
// before image alone while it is held; and with the split on, the compared
// image (the reference, else the before image, else the edited one again)
// left of the divider under the edited image right of it. The images are
// kept in the paint format, converted once when each arrives.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

enum class ReadbackSource { After, Before, Reference };

struct ReadbackDraw {
  ReadbackSource source;
  // Where the whole image goes, in canvas points (a part of the picture
  // where that part of it goes).
  QRectF target;
  // Only this part of the canvas shows it; none: all of it.
  std::optional<QRectF> clip;
  bool operator==(const ReadbackDraw &) const = default;
};

// An image of `imageSize` fitted inside the canvas less `inset`, scaled
// about its centre by the zoom (1 when 0 or less) and moved by the pan.
QRectF readbackImageRect(QSizeF imageSize, QSizeF canvasSize, double inset, double zoomScale, QPointF panOffset);

// Where an image of `pixels` drawn over `target` goes when each of its
// pixels takes a whole number of device pixels (actual size and its
// multiples): `target` moved onto whole device pixels at exactly that size,
// to be drawn unsmoothed. None at any other scale, where it is smoothed.
std::optional<QRectF> wholePixelTarget(const QRectF &target, QSize pixels, double devicePixelRatio);

// The session's read-back images in the paint format.
class ReadbackFrames : public QObject {
  Q_OBJECT

 public:
  explicit ReadbackFrames(QObject *parent = nullptr) : QObject(parent) {}

  // Keeps the session's images from now on.
  void follow(const session::EditSession &session);
  // `picture`: the size of the picture the image is a part of, its corner
  // at the image's offset(); empty: the image is the whole picture.
  void set(ReadbackSource source, const std::optional<QImage> &image, QSize picture = {});
  // Null when there is no such image.
  const QImage &image(ReadbackSource source) const;
  // The size of the picture the image is (a part of).
  QSize picture(ReadbackSource source) const;

 signals:
  void changed();

 private:
  struct Frame {
    QImage image;
    QSize picture;
  };
  Frame &frame(ReadbackSource source);
  const Frame &frame(ReadbackSource source) const;

  Frame after_;
  Frame before_;
  Frame reference_;
};

// The draws, back to front, for the current state; images that are absent
// are left out, so the surround shows there.
QList<ReadbackDraw> readbackArrangement(const session::EditSession &session, const ReadbackFrames &frames,
                                        QSizeF canvasSize);

}  // namespace vornel::develop
