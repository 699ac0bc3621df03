/*
 * Builds a history entry by moving its by-value arguments into the members, in the order the class
 * declares them.
 */
#include "document/history_step.h"

#include <utility>

namespace vornel::bridge {

HistoryStep::HistoryStep(QString id, QString label, EditDoc doc, std::optional<QString> detail, QDateTime createdAt)
    : detail(std::move(detail)),
      doc(std::move(doc)),
      createdAt(std::move(createdAt)),
      id_(std::move(id)),
      label_(std::move(label)) {}

}  // namespace vornel::bridge
