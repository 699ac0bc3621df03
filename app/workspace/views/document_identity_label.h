#pragma once

#include <QWidget>

class QLabel;

namespace vornel::session {
class EditSession;
}

namespace vornel::workspace {

// The open photo's name without its extension (elided in the middle) over
// the extension in capitals; always 180 px wide, and an empty area that
// accessibility does not see while no photo is open or opening.
class DocumentIdentityLabel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int areaWidth = 180;

  explicit DocumentIdentityLabel(session::EditSession &session, QWidget *parent = nullptr);

  QLabel *nameLabel() const { return name_; }
  QLabel *extensionLabel() const { return extension_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void sync();

  session::EditSession &session_;
  QLabel *name_;
  QLabel *extension_;
  QString baseName_;
};

}  // namespace vornel::workspace
