#pragma once

#include "basics/smart_collection.h"

#include <QHashFunctions>
#include <QString>

#include <variant>

namespace vornel::shell {

// The selected entry of the library sidebar: every photo, one folder node
// (by its identifier, compared exactly) or a smart collection.
class SidebarRoute {
 public:
  struct AllPhotos {
    bool operator==(const AllPhotos &) const = default;
  };
  struct Folder {
    QString id;
    bool operator==(const Folder &) const = default;
  };

  static SidebarRoute allPhotos() { return SidebarRoute(AllPhotos{}); }
  static SidebarRoute folder(const QString &id) { return SidebarRoute(Folder{id}); }
  static SidebarRoute smartCollection(SmartCollection collection) { return SidebarRoute(collection); }

  bool isAllPhotos() const { return std::holds_alternative<AllPhotos>(value_); }
  // The folder identifier, or none for another kind of route.
  const QString *folderId() const;
  // The collection, or none for another kind of route.
  std::optional<SmartCollection> collection() const;

  bool operator==(const SidebarRoute &other) const = default;

 private:
  using Value = std::variant<AllPhotos, Folder, SmartCollection>;
  // Built in place: moving a whole variant trips GCC's maybe-uninitialized
  // warning.
  template <class Alternative>
  explicit SidebarRoute(Alternative alternative) : value_(std::in_place_type<Alternative>, std::move(alternative)) {}

  Value value_;

  friend size_t qHash(const SidebarRoute &route, size_t seed);
};

size_t qHash(const SidebarRoute &route, size_t seed = 0);

}  // namespace vornel::shell
