#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vornel::library {

// Ascending positions of the names under the default locale's collation,
// case-insensitive and not numeric-aware (IMG_10 before IMG_9); names that
// compare equal keep their order.
std::vector<qsizetype> localizedCaseInsensitiveOrder(const QList<QString> &names);

// Sorts the items stably by the name each one gives, as above.
template <typename T, typename NameOf>
void sortByLocalizedName(QList<T> &items, NameOf nameOf) {
  QList<QString> names;
  names.reserve(items.size());
  for (const T &item : items) names.append(nameOf(item));
  QList<T> sorted;
  sorted.reserve(items.size());
  for (const qsizetype index : localizedCaseInsensitiveOrder(names)) sorted.append(std::move(items[index]));
  items = std::move(sorted);
}

}  // namespace vornel::library
