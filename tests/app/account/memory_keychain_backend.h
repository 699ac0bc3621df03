/*
 * Keeps keychain items in a hash for as long as the object lives, so clients built over one
 * instance see each other's writes.
 */
#pragma once

#include "account/keychain.h"

#include <QHash>
#include <QPair>

namespace vornel::account {

// The keyring of the tests: a map of (service, account) to bytes.
class MemoryKeychainBackend : public KeychainBackend {
 public:
  bool write(const QString &service, const QString &account, const QByteArray &data) override {
    items.insert({service, account}, data);
    return true;
  }
  std::optional<QByteArray> read(const QString &service, const QString &account) override {
    const auto it = items.find({service, account});
    // A missing item gives nullopt, which stays distinct from an item stored with empty bytes.
    if (it == items.end()) return std::nullopt;
    return *it;
  }
  void remove(const QString &service, const QString &account) override { items.remove({service, account}); }

  QHash<QPair<QString, QString>, QByteArray> items;
};

}  // namespace vornel::account
