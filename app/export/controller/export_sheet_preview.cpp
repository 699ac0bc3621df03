/*
 * Keeps one picture in step with the export sheet. Signals from the controller and the source lead
 * to `refresh`, which compares the new key with the stored one and calls `load` when they differ.
 * `load` takes a graded picture at once if there is one, and otherwise asks for a file thumbnail
 * whose answer arrives later. Both ways end in `assign`, which emits `imageChanged`.
 */
#include "export/controller/export_sheet_preview.h"

#include "export/controller/export_sheet_texts.h"
#include "kit/future_result.h"

namespace vornel::exporting {

ExportSheetPreview::ExportSheetPreview(ExportController &controller, ExportSheetSource &source, QObject *parent)
    : QObject(parent), controller_(controller), source_(source) {
  connect(&controller, &ExportController::changed, this, &ExportSheetPreview::refresh);
  connect(&source, &ExportSheetSource::openPhotoChanged, this, &ExportSheetPreview::refresh);
  // Set before `load`, because `loadFile` captures the key to recognise its answer.
  key_ = ExportSheetTexts::previewKey(controller.presentation(), source.openPhoto().path);
  load();
}

ExportSheetPreview::~ExportSheetPreview() { pending_.cancel(); }

void ExportSheetPreview::refresh() {
  const QString key = ExportSheetTexts::previewKey(controller_.presentation(), source_.openPhoto().path);
  if (key == key_) return;
  key_ = key;
  load();
}

void ExportSheetPreview::load() {
  // A request still queued for an older picture is not worth decoding.
  pending_.cancel();
  pending_ = {};
  const ExportController::Presentation &presentation = controller_.presentation();
  switch (presentation.kind) {
    // Clears the picture, so a closed sheet does not hold on to the last one.
    case ExportController::Presentation::Kind::None: assign(std::nullopt); return;
    case ExportController::Presentation::Kind::Single: {
      if (const auto graded = source_.openPhotoPreview()) {
        assign(graded);
        return;
      }
      const SheetPhoto open = source_.openPhoto();
      if (open.path) {
        loadFile(*open.path);
      } else {
        assign(std::nullopt);
      }
      return;
    }
    case ExportController::Presentation::Kind::Batch: {
      if (presentation.photos.isEmpty()) {
        assign(std::nullopt);
        return;
      }
      const library::LibraryPhoto &first = presentation.photos.first();
      if (const auto graded = source_.gradedThumbnail(first)) {
        assign(graded);
        return;
      }
      loadFile(first.url.toLocalFile());
      return;
    }
  }
}

void ExportSheetPreview::loadFile(const QString &path) {
  pending_ = source_.fileThumbnail(path, filePreviewPixels);
  kit::onResult(this, pending_, [this, key = key_](const QImage &image) {
    // Cancelling may come too late for a thumbnail already being made, so the key tells whether
    // the answer is still wanted.
    if (key != key_) return;
    // A null image means the file has no thumbnail and is stored as no picture.
    assign(image.isNull() ? std::nullopt : std::optional<QImage>(image));
  });
}

void ExportSheetPreview::assign(const std::optional<QImage> &image) {
  image_ = image;
  emit imageChanged();
}

}  // namespace vornel::exporting
