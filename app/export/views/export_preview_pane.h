#pragma once

// The export sheet's picture of the first photo, fitted inside the pane on
// the stage colour, with the "PREVIEW" caption and, for a batch, a badge
// saying it is the first of so many. A turning indicator stands in while
// there is no picture.

#include <QWidget>

namespace vornel::kit {
class BusyIndicator;
}

namespace vornel::exporting {

class ExportController;
class ExportSheetPreview;

class ExportPreviewPane : public QWidget {
  Q_OBJECT

 public:
  ExportPreviewPane(ExportController &controller, ExportSheetPreview &preview, QWidget *parent = nullptr);

  // "1 of 12" for a batch, empty otherwise.
  QString badgeText() const;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void follow();

  ExportController &controller_;
  ExportSheetPreview &preview_;
  kit::BusyIndicator *busy_;
};

}  // namespace vornel::exporting
