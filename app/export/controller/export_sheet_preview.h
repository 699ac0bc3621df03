#pragma once

// The export sheet's picture: the first photo of what the sheet exports,
// taken from what is already at hand (the session's last graded picture, a
// graded thumbnail however old) or else the file's small thumbnail. It is
// loaded again only when the picture it should show changes, and an answer
// for a picture no longer wanted is dropped, so the newest request always
// wins; the previous picture stays until the new one arrives.

#include "export/controller/export_controller.h"
#include "export/controller/export_sheet_source.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace vornel::exporting {

class ExportSheetPreview : public QObject {
  Q_OBJECT

 public:
  // The file thumbnail's longer side, when nothing graded is at hand.
  static constexpr int filePreviewPixels = 900;

  // Starts the first load at once.
  ExportSheetPreview(ExportController &controller, ExportSheetSource &source, QObject *parent = nullptr);
  ~ExportSheetPreview() override;

  const std::optional<QImage> &image() const { return image_; }
  // Which picture is wanted now.
  const QString &key() const { return key_; }

 signals:
  void imageChanged();

 private:
  void refresh();
  void load();
  void loadFile(const QString &path);
  void assign(const std::optional<QImage> &image);

  ExportController &controller_;
  ExportSheetSource &source_;
  std::optional<QImage> image_;
  QString key_;
  QFuture<QImage> pending_;
};

}  // namespace vornel::exporting
