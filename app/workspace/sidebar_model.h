#pragma once

// The library sidebar's rows: "Library" with All Photos, "Smart
// Collections" with one row per collection, and "Folders" with one outline
// per library root (or, with no roots, one row for the add button). Every
// selectable row carries its route; the rows follow the folder model.

#include "library/folder_item.h"
#include "basics/sidebar_route.h"

#include <QModelIndex>
#include <QStandardItemModel>

#include <optional>

namespace vornel::library {
class FolderModel;
}

namespace vornel::workspace {

class SidebarModel : public QStandardItemModel {
  Q_OBJECT

 public:
  enum Role {
    routeRole = Qt::UserRole + 1,  // routeKey(), on selectable rows
    symbolRole,                    // the row's symbol name
    accentRole,                    // bool: the symbol keeps the accent tint
    kindRole,                      // RowKind
    photoCountRole,                // qint64, on folder rows
    isRootRole,                    // bool, on folder rows
    pathRole,                      // QString, on folder rows
  };
  enum class RowKind { header, route, folder, addFolder };

  explicit SidebarModel(library::FolderModel &folders, QObject *parent = nullptr);

  QModelIndex libraryHeader() const { return index(0, 0); }
  QModelIndex smartCollectionsHeader() const { return index(1, 0); }
  QModelIndex foldersHeader() const { return index(2, 0); }

  // The first row carrying the route, depth first; invalid when none does.
  QModelIndex indexOf(const shell::SidebarRoute &route) const;
  static std::optional<shell::SidebarRoute> route(const QModelIndex &index);
  // One text per route, so rows are found by exact match.
  static QString routeKey(const shell::SidebarRoute &route);
  static inline const QString allPhotosKey = QStringLiteral("all");
  static RowKind kind(const QModelIndex &index);
  // The folder node a folder row stands for, from the current trees.
  std::optional<library::FolderItem> folder(const QModelIndex &index) const;

 signals:
  // The folder rows were built again.
  void foldersRebuilt();

 private:
  void rebuildFolders();

  library::FolderModel &folders_;
};

}  // namespace vornel::workspace
