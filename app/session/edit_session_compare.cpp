// The comparisons are the session comparison's.

#include "session/edit_session.h"
#include "session/session_comparison.h"

namespace vornel::session {

// The reference is passed straight through from the comparison, so a caller that keeps it past a
// change there sees the new state, and one that needs a fixed picture must copy it.
const std::optional<QImage> &EditSession::beforePreviewImage() const { return comparison_->beforePreviewImage(); }

// Returned by value, unlike the optionals around it, so the caller's size stays as it was read.
QSize EditSession::beforePreviewPictureSize() const { return comparison_->beforePictureSize(); }
const std::optional<QString> &EditSession::referencePath() const { return comparison_->referencePath(); }
const std::optional<QString> &EditSession::referenceName() const { return comparison_->referenceName(); }
const std::optional<QImage> &EditSession::referenceImage() const { return comparison_->referenceImage(); }
const std::optional<QString> &EditSession::referencePhotoId() const { return comparison_->referencePhotoId(); }

// Here and below the session adds no check of its own: comparison_ is dereferenced directly and
// must exist before any of these calls, and arguments such as the split fraction arrive there
// unaltered.
void EditSession::ensureBeforeReadback(const QString &photoId) { comparison_->ensureBeforeReadback(photoId); }
void EditSession::ensureReferenceReadback() { comparison_->ensureReferenceReadback(); }
void EditSession::toggleBeforeAfter() { comparison_->toggleBeforeAfter(); }
void EditSession::toggleSplit() { comparison_->toggleSplit(); }
void EditSession::setSplitFraction(double fraction) { comparison_->setSplitFraction(fraction); }
void EditSession::beginBeforeHold() { comparison_->beginBeforeHold(); }
void EditSession::endBeforeHold() { comparison_->endBeforeHold(); }
void EditSession::setReference(const QString &path) { comparison_->setReference(path); }
void EditSession::clearReference() { comparison_->clearReference(); }
void EditSession::toggleReferenceCompare() { comparison_->toggleReferenceCompare(); }

}  // namespace vornel::session
