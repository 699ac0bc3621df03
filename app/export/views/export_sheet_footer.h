#pragma once

// The export sheet's bottom line: ready (the output name, its details,
// Cancel and the export button), progress while an export runs (count, file
// name, Cancel), or the summary of the run that ended (Reveal, Done).

#include <QStackedWidget>

class QLabel;
class QPushButton;

namespace vornel::kit {
class ElidedLabel;
}

namespace vornel::exporting {

class ExportController;
class ExportSheetSource;

class ExportSheetFooter : public QStackedWidget {
  Q_OBJECT

 public:
  enum class Line { Ready, Progress, Summary };

  ExportSheetFooter(ExportController &controller, ExportSheetSource &source, QWidget *parent = nullptr);

  Line line() const;
  QPushButton *exportButton() const { return export_; }
  QPushButton *doneButton() const { return done_; }

  void refresh();

 private:
  QWidget *readyLine();
  QWidget *progressLine();
  QWidget *summaryLine();

  ExportController &controller_;
  ExportSheetSource &source_;

  QWidget *ready_ = nullptr;
  kit::ElidedLabel *outputName_ = nullptr;
  kit::ElidedLabel *details_ = nullptr;
  QPushButton *export_ = nullptr;

  QWidget *progress_ = nullptr;
  QWidget *progressTexts_ = nullptr;
  QLabel *count_ = nullptr;
  kit::ElidedLabel *currentName_ = nullptr;

  QWidget *summary_ = nullptr;
  QLabel *summaryText_ = nullptr;
  QPushButton *reveal_ = nullptr;
  QPushButton *done_ = nullptr;
};

}  // namespace vornel::exporting
