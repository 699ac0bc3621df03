#pragma once

#include "document/edit_doc.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vornel::bridge {

// One entry of the undo history: what was done and the document after it.
class HistoryStep {
 public:
  HistoryStep(QString id, QString label, EditDoc doc, std::optional<QString> detail = std::nullopt,
              QDateTime createdAt = QDateTime::currentDateTimeUtc());

  const QString &id() const { return id_; }
  const QString &label() const { return label_; }

  std::optional<QString> detail{};
  EditDoc doc{};
  QDateTime createdAt{};

  bool operator==(const HistoryStep &) const = default;

 private:
  QString id_{};
  QString label_{};
};

// One line of a step's description in the history panel; identified by its
// label, so one list of changes holds each label once.
struct HistoryChange {
  QString label{};
  QString before{};
  QString after{};

  const QString &id() const { return label; }

  bool operator==(const HistoryChange &) const = default;
};

}  // namespace vornel::bridge
