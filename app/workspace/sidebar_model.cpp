/*
 * Builds the sidebar's tree of items and translates between its rows and sidebar routes. Each
 * selectable row stores its route as a text key, which lets a route be found by comparing strings
 * and turned back into a route when its row is chosen. The three headers are made once and stay,
 * while the rows under Folders are thrown away and built again whenever the folder model's roots
 * change. Model indexes of folder rows therefore do not survive a rebuild, and foldersRebuilt
 * tells views to set up the new rows.
 */
#include "workspace/sidebar_model.h"

#include "library/folder_model.h"
#include "kit/gui/symbol_icon.h"

namespace vornel::workspace {

using library::FolderItem;
using shell::SidebarRoute;

namespace {

// Headers are enabled but not selectable, and they carry no route key.
QStandardItem *headerItem(const QString &title) {
  auto *item = new QStandardItem(title);
  item->setFlags(Qt::ItemIsEnabled);
  item->setData(int(SidebarModel::RowKind::header), SidebarModel::kindRole);
  return item;
}

QStandardItem *routeItem(const QString &title, const QString &symbol, const QString &routeKey) {
  auto *item = new QStandardItem(kit::symbolIcon(symbol), title);
  item->setData(symbol, SidebarModel::symbolRole);
  // These rows keep the accent tint whatever the desktop's icon colours.
  item->setData(true, SidebarModel::accentRole);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setData(int(SidebarModel::RowKind::route), SidebarModel::kindRole);
  item->setData(routeKey, SidebarModel::routeRole);
  return item;
}

// Builds the row and, by recursion, its whole subtree. node.id serves as the path, the tooltip and
// the end of the route key, so a folder shown twice has two rows with the same key.
QStandardItem *folderItem(const FolderItem &node, bool isRoot) {
  const QString symbol = isRoot ? QStringLiteral("folder.fill") : QStringLiteral("folder");
  auto *item = new QStandardItem(kit::symbolIcon(symbol), node.name);
  item->setData(symbol, SidebarModel::symbolRole);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setData(int(SidebarModel::RowKind::folder), SidebarModel::kindRole);
  item->setData(SidebarModel::routeKey(SidebarRoute::folder(node.id)), SidebarModel::routeRole);
  item->setData(node.photoCount, SidebarModel::photoCountRole);
  item->setData(isRoot, SidebarModel::isRootRole);
  item->setData(node.id, SidebarModel::pathRole);
  item->setToolTip(node.id);
  // A root shown again inside another root's tree is an ordinary folder there.
  for (const FolderItem &child : node.children) item->appendRow(folderItem(child, false));
  return item;
}

}  // namespace

SidebarModel::SidebarModel(library::FolderModel &folders, QObject *parent)
    : QStandardItemModel(parent), folders_(folders) {
  QStandardItem *library = headerItem(QStringLiteral("Library"));
  library->appendRow(
      routeItem(QStringLiteral("All Photos"), QStringLiteral("photo.on.rectangle.angled"), SidebarModel::allPhotosKey));
  QStandardItem *collections = headerItem(QStringLiteral("Smart Collections"));
  for (const shell::SmartCollection collection : shell::allSmartCollections)
    collections->appendRow(routeItem(shell::smartCollectionLabel(collection),
                                     shell::smartCollectionSystemImage(collection),
                                     SidebarModel::routeKey(SidebarRoute::smartCollection(collection))));
  // libraryHeader(), smartCollectionsHeader() and foldersHeader() look up rows 0, 1 and 2, so the
  // headers must be appended in this order.
  appendRow(library);
  appendRow(collections);
  appendRow(headerItem(QStringLiteral("Folders")));
  // The signal sent by this first build reaches nobody, since nothing can be connected yet. A view
  // has to set up the first rows itself.
  rebuildFolders();
  connect(&folders_, &library::FolderModel::rootsChanged, this, &SidebarModel::rebuildFolders);
}

void SidebarModel::rebuildFolders() {
  QStandardItem *header = itemFromIndex(foldersHeader());
  // The header item itself stays, so its index remains valid; only its children are deleted.
  header->removeRows(0, header->rowCount());
  if (folders_.roots().isEmpty()) {
    auto *add = new QStandardItem;
    add->setFlags(Qt::ItemIsEnabled);
    // This row has no text, no route and cannot be selected. Its kind tells the view to place a
    // button on it.
    add->setData(int(RowKind::addFolder), kindRole);
    header->appendRow(add);
  } else {
    for (const FolderItem &root : folders_.roots()) header->appendRow(folderItem(root, true));
  }
  emit foldersRebuilt();
}

QModelIndex SidebarModel::indexOf(const SidebarRoute &route) const {
  // The 1 stops the search at the first hit. Rows without a route key hold no value for this role
  // and cannot match.
  const QModelIndexList found =
      match(index(0, 0), routeRole, routeKey(route), 1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
  return found.isEmpty() ? QModelIndex() : found.first();
}

// The folder /photos/2024 becomes "folder:/photos/2024" and All Photos is plain "all". The
// prefixes keep a folder whose id is "all" from being taken for All Photos.
QString SidebarModel::routeKey(const SidebarRoute &route) {
  if (const QString *id = route.folderId()) return QStringLiteral("folder:") + *id;
  if (const auto collection = route.collection())
    return QStringLiteral("collection:") + shell::smartCollectionId(*collection);
  return allPhotosKey;
}

// The reverse of routeKey(): mid(7) cuts off "folder:" and mid(11) cuts off "collection:".
// Headers, the add row and an invalid index give an empty key and so no route, as does an unknown
// collection id.
std::optional<SidebarRoute> SidebarModel::route(const QModelIndex &index) {
  const QString key = index.data(routeRole).toString();
  if (key.startsWith(QLatin1String("folder:"))) return std::optional(SidebarRoute::folder(key.mid(7)));
  if (key.startsWith(QLatin1String("collection:"))) {
    const auto collection = shell::smartCollectionFromId(key.mid(11));
    return collection ? std::optional(SidebarRoute::smartCollection(*collection)) : std::nullopt;
  }
  if (key != allPhotosKey) return std::nullopt;
  std::optional<SidebarRoute> all;
  all.emplace(SidebarRoute::allPhotos());
  return all;
}

// A missing kind reads as 0, which is RowKind::header, so an invalid index counts as a header.
SidebarModel::RowKind SidebarModel::kind(const QModelIndex &index) { return RowKind(index.data(kindRole).toInt()); }

std::optional<FolderItem> SidebarModel::folder(const QModelIndex &index) const {
  if (kind(index) != RowKind::folder) return std::nullopt;
  // The row keeps only the path; the node is looked up in the folder model's present roots.
  return library::FolderModel::find(index.data(pathRole).toString(), folders_.roots());
}

}  // namespace vornel::workspace
