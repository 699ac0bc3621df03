/*
 * Reads the route's variant without throwing and hashes it for use as a key.
 */
#include "basics/sidebar_route.h"

namespace vornel::shell {

// The pointer leads into this route, so it must not outlive the route or an assignment to it.
const QString *SidebarRoute::folderId() const {
  const Folder *folder = std::get_if<Folder>(&value_);
  return folder ? &folder->id : nullptr;
}

std::optional<SmartCollection> SidebarRoute::collection() const {
  const SmartCollection *collection = std::get_if<SmartCollection>(&value_);
  return collection ? std::optional(*collection) : std::nullopt;
}

size_t qHash(const SidebarRoute &route, size_t seed) {
  // Mixing in the alternative's index sets the kinds apart, so a folder with an empty id does not
  // hash merely as an empty string. Everything hashed also takes part in operator==, so equal
  // routes hash equally, as QHash requires.
  const size_t kind = route.value_.index();
  if (const QString *id = route.folderId()) return qHashMulti(seed, kind, *id);
  if (const auto collection = route.collection()) return qHashMulti(seed, kind, int(*collection));
  return qHashMulti(seed, kind);
}

}  // namespace vornel::shell
