#pragma once

// The window-modal sheet in which every export is set up and followed:
// header, the first photo's preview beside the options, and the footer. It
// holds nothing of the export: options and state live in the controller.
// The sheet never closes itself: its close button, Cancel, Done and the
// window's close all ask the controller to dismiss, and whoever shows the
// sheet takes it down once the presentation is none.

#include <QDialog>

namespace vornel::kit {
class SymbolButton;
}

class QLabel;

namespace vornel::exporting {

class ExportController;
class ExportPreviewPane;
class ExportSheetControls;
class ExportSheetFooter;
class ExportSheetPreview;
class ExportSheetSource;

class ExportSheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize fixedSize{780, 580};

  ExportSheet(ExportController &controller, ExportSheetSource &source, QWidget *parent = nullptr);
  ~ExportSheet() override;

  ExportSheetPreview &preview() const { return *preview_; }
  ExportPreviewPane *previewPane() const { return pane_; }
  ExportSheetControls *controls() const { return controls_; }
  ExportSheetFooter *footer() const { return footer_; }
  kit::SymbolButton *closeButton() const { return close_; }

  // Escape: "Cancel" on the ready line, "Done" on the summary, nothing
  // while an export runs.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QWidget *header();
  void refresh();

  ExportController &controller_;
  ExportSheetPreview *preview_;
  QLabel *title_ = nullptr;
  kit::SymbolButton *close_ = nullptr;
  ExportPreviewPane *pane_ = nullptr;
  ExportSheetControls *controls_ = nullptr;
  ExportSheetFooter *footer_ = nullptr;
};

}  // namespace vornel::exporting
