#include "library/name_order.h"

#include <QCollator>
#include <QLocale>

namespace vornel::library {

namespace {

std::vector<qsizetype> stableOrder(qsizetype count, const auto &less) {
  std::vector<qsizetype> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), less);
  return order;
}

}  // namespace

std::vector<qsizetype> localizedCaseInsensitiveOrder(const QList<QString> &names) {
  // Qt's collator compares plain code units in the C locale, and its sort
  // keys then ignore the case setting; folded names give that locale the
  // same case-insensitive order.
  if (QLocale().language() == QLocale::C) {
    QList<QString> folded;
    folded.reserve(names.size());
    for (const QString &name : names) folded.append(name.toCaseFolded());
    return stableOrder(names.size(), [&](qsizetype a, qsizetype b) { return folded[a] < folded[b]; });
  }
  // A collator is not safe to share between threads; one per call is.
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(false);
  std::vector<QCollatorSortKey> keys;
  keys.reserve(names.size());
  for (const QString &name : names) keys.push_back(collator.sortKey(name));
  return stableOrder(names.size(), [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
}

}  // namespace vornel::library
