#pragma once

// What the canvas compares the open photo with: its unedited self (before
// and after, the split) and a reference photo beside it. Holds the read-back
// images of the other side and which render each belongs to; the images'
// change signals are the session's.

#include "document/crop.h"
#include "document/edit_doc.h"
#include "document/raw_white_balance.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <tuple>

namespace vornel::bridge {
struct RenderReq;
}

namespace vornel::session {

class EditSession;

class SessionComparison {
 public:
  explicit SessionComparison(EditSession &session) : session_(session) {}

  const std::optional<QImage> &beforePreviewImage() const { return beforePreviewImage_; }
  QSize beforePictureSize() const { return beforePictureSize_; }
  const std::optional<QString> &referencePath() const { return referencePath_; }
  const std::optional<QString> &referenceName() const { return referenceName_; }
  const std::optional<QImage> &referenceImage() const { return referenceImage_; }
  const std::optional<QString> &referencePhotoId() const { return referencePhotoId_; }
  // A reference other than the open photo is chosen.
  bool hasDistinctReference() const;

  void ensureBeforeReadback(const QString &photoId);
  void ensureReferenceReadback();
  // Outside a comparison the before image is dropped with what it was
  // rendered for.
  void dropBeforeReadback();
  void toggleBeforeAfter();
  void toggleSplit();
  void setSplitFraction(double fraction);
  void beginBeforeHold();
  void endBeforeHold();
  void setReference(const QString &path);
  void clearReference();
  void toggleReferenceCompare();

 private:
  // What a before image was rendered for: edits of the recipe, curves,
  // masks or spots leave it unchanged, so a read-back split reuses it.
  struct BeforeReadbackKey {
    QString pid;
    bridge::CropM crop;
    qint64 edge = 0;
    bool suppress = false;
    std::optional<QRect> region;
    // The picture the image is of, whichever part of it.
    auto picture() const { return std::tie(pid, crop, edge, suppress); }
    bool operator==(const BeforeReadbackKey &) const = default;
  };
  struct ReferenceReadbackKey {
    QString path;
    qint64 edge = 0;
    bool operator==(const ReferenceReadbackKey &) const = default;
  };

  bridge::RenderReq makeBeforeReq(const BeforeReadbackKey &key) const;
  bridge::EditDoc referenceDoc(const QString &path) const;
  void renderReference(const ReferenceReadbackKey &key, bool isRaw, const bridge::EditDoc &doc, quint64 run);
  void closeReferencePhoto();

  EditSession &session_;
  std::optional<QImage> beforePreviewImage_{};
  QSize beforePictureSize_{};
  std::optional<BeforeReadbackKey> beforeReadbackKey_{};
  std::optional<BeforeReadbackKey> beforeRequestedKey_{};
  std::optional<BeforeReadbackKey> beforeRenderInFlightKey_{};
  std::optional<QString> referencePath_{};
  std::optional<QString> referenceName_{};
  std::optional<QImage> referenceImage_{};
  std::optional<QString> referencePhotoId_{};
  std::optional<bridge::RawWhiteBalanceMetaM> referenceRawMeta_{};
  std::optional<ReferenceReadbackKey> referenceReadbackKey_{};
  bool referenceRenderInFlight_ = false;
  // Counts the references chosen or cleared: an open or read-back of an
  // earlier one touches nothing of the current one's state.
  quint64 referenceRun_ = 0;
  std::optional<double> beforeHoldPriorSplitFraction_{};
};

}  // namespace vornel::session
