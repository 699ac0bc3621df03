#pragma once

// The heads-up readouts over the Develop canvas: the loupe and the
// white-balance preview, in the top-trailing corner of the photo (or of the
// canvas while the photo fills less of it), and the render-latency display
// in the top-leading corner. Each layer covers the canvas, takes no pointer
// input and places one small card; the card shows while its value is set.

#include "bridge/engine_replies.h"
#include "session/analysis_state.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class CanvasReadouts;
class ReadoutCard;

class ReadoutLayer : public QWidget {
  Q_OBJECT

 public:
  // The card, shown or hidden and placed by the layer.
  ReadoutCard *card() const { return card_; }

 protected:
  ReadoutLayer(session::EditSession &session, ReadoutCard *card, QWidget *parent);
  // Places the card and shows it when it has something to show.
  void follow(bool shown);
  // Top-trailing of the photo's anchor frame, else top-leading of the canvas.
  virtual QPoint cardPlace() const = 0;
  void resizeEvent(QResizeEvent *event) override;

  session::EditSession &session_;

 private:
  ReadoutCard *card_;
};

class LoupeReadoutLayer : public ReadoutLayer {
  Q_OBJECT

 public:
  LoupeReadoutLayer(session::EditSession &session, const CanvasReadouts &readouts, QWidget *parent = nullptr);

 protected:
  QPoint cardPlace() const override;
};

class WbPreviewReadoutLayer : public ReadoutLayer {
  Q_OBJECT

 public:
  WbPreviewReadoutLayer(session::EditSession &session, const CanvasReadouts &readouts, QWidget *parent = nullptr);

 protected:
  QPoint cardPlace() const override;
};

class LatencyHudLayer : public ReadoutLayer {
  Q_OBJECT

 public:
  static constexpr int inset = 12;
  LatencyHudLayer(session::EditSession &session, QWidget *parent = nullptr);

 protected:
  QPoint cardPlace() const override;
};

// A readout's card on the heads-up material with the card shadow; its
// content is a few rows of texts, each maybe led by a colour swatch.
class ReadoutCard : public QWidget {
  Q_OBJECT

 public:
  struct Run {
    QString text;
    QColor color;
  };
  struct Row {
    QList<Run> runs;
  };
  struct Content {
    std::optional<QColor> swatch{};
    QList<Row> rows{};
    QFont font{};
    int runSpacing = 6;
    QMargins padding{8, 6, 8, 6};
  };

  explicit ReadoutCard(QWidget *parent);
  void setContent(Content content);
  const Content &content() const { return content_; }
  // The texts of each row joined by single spaces, for tests and
  // accessibility.
  QStringList rowTexts() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  Content content_{};
};

}  // namespace vornel::develop
