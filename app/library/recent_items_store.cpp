/*
 * Binds the bookmark list to the recent items' own settings key and passes policy and access
 * object on to it.
 */
#include "library/recent_items_store.h"

#include "basics/app_storage_keys.h"

namespace vornel::library {

RecentItemsStore::RecentItemsStore(shell::AppDefaults &defaults, SecurityScopedBookmarks::Policy policy,
                                   std::unique_ptr<BookmarkAccess> access)
    : bookmarks_(defaults, policy, shell::AppStorageKeys::recentItemBookmarks, std::move(access)) {}

}  // namespace vornel::library
