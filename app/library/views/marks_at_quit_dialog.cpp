#include "library/views/marks_at_quit_dialog.h"

#include "library/store/marks_at_quit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace vornel::library {

namespace {

// How long quitting waits for the writes before it shows that it does.
constexpr std::chrono::milliseconds unnoticedWait(400);
constexpr int textWidth = 360;

// Waits, taking no input, until every write has ended or the wait would be
// noticed.
void waitUnnoticed(MarksAtQuit &marks) {
  if (marks.done()) return;
  QEventLoop loop;
  QTimer::singleShot(unnoticedWait, &loop, &QEventLoop::quit);
  QObject::connect(&marks, &MarksAtQuit::changed, &loop, [&] {
    if (marks.done()) loop.quit();
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class MarksAtQuitDialog final : public QDialog {
 public:
  MarksAtQuitDialog(MarksAtQuit &marks, QWidget *parent) : QDialog(parent), marks_(marks) {
    setObjectName(QStringLiteral("marksAtQuit"));
    setWindowTitle(QStringLiteral("Vornel"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    message_->setObjectName(QStringLiteral("message"));
    informative_->setObjectName(QStringLiteral("informative"));
    message_->setWordWrap(true);
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    informative_->setWordWrap(true);
    // As wide as the program's other questions before quitting, so that the
    // count does not rewrap the text as it goes down.
    informative_->setMinimumWidth(textWidth);
    progress_->setRange(0, int(marks.waitedFor()));
    progress_->setTextVisible(false);
    layout->addWidget(message_);
    layout->addWidget(informative_);
    layout->addWidget(progress_);
    layout->addWidget(buttons_);
    quit_ = buttons_->addButton(QStringLiteral("Quit Now"), QDialogButtonBox::DestructiveRole);
    stay_ = buttons_->addButton(QStringLiteral("Don’t Quit"), QDialogButtonBox::RejectRole);
    // Return presses the button drawn as the default, whichever has the
    // focus: a focused button that took Return for itself would stay when
    // the window shows Quit as the answer.
    quit_->setAutoDefault(false);
    stay_->setAutoDefault(false);
    connect(quit_, &QPushButton::clicked, this, [this] {
      if (!marks_.done()) marks_.quitNow();
      accept();
    });
    connect(stay_, &QPushButton::clicked, this, &QDialog::reject);
    connect(&marks_, &MarksAtQuit::changed, this, &MarksAtQuitDialog::refresh);
    refresh();
  }

  // Shows where the writes are; once they are all done, quits unless a
  // file refused its marks.
  void refresh() {
    if (marks_.allSaved()) {
      accept();
      return;
    }
    message_->setText(marks_.message());
    informative_->setText(marks_.informativeText());
    progress_->setValue(int(marks_.waitedFor() - marks_.left()));
    progress_->setVisible(!marks_.done());
    // While writing, Return stays: dropping marks is never what it should
    // do. Once a refusal is told, it quits.
    quit_->setText(marks_.done() ? QStringLiteral("Quit") : QStringLiteral("Quit Now"));
    quit_->setDefault(marks_.done());
    stay_->setDefault(!marks_.done());
    fitToText();
  }

 private:
  // The texts change while the window is open, and a label that wraps asks
  // its window for no more height: the window takes the height their lines
  // need at its width, as a message box does.
  void fitToText() {
    const int width = layout()->totalMinimumSize().width();
    setFixedSize(width, layout()->totalHeightForWidth(width));
  }

  MarksAtQuit &marks_;
  QLabel *message_ = new QLabel(this);
  QLabel *informative_ = new QLabel(this);
  QProgressBar *progress_ = new QProgressBar(this);
  QDialogButtonBox *buttons_ = new QDialogButtonBox(this);
  QPushButton *quit_ = nullptr;
  QPushButton *stay_ = nullptr;
};

}  // namespace

bool finishMarksBeforeQuit(CullWriter &writer, QWidget *parent) {
  MarksAtQuit marks(writer);
  waitUnnoticed(marks);
  if (marks.allSaved()) return true;
  MarksAtQuitDialog dialog(marks, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vornel::library
