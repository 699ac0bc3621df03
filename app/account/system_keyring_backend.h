#pragma once

#include "account/keychain.h"

namespace vornel::account {

// The desktop keyring over the Secret Service, never falling back to a file
// in the clear. Each call waits for its job in a local event loop that
// leaves user input alone, so the window keeps painting.
class SystemKeyringBackend : public KeychainBackend {
 public:
  bool write(const QString &service, const QString &account, const QByteArray &data) override;
  std::optional<QByteArray> read(const QString &service, const QString &account) override;
  void remove(const QString &service, const QString &account) override;
};

}  // namespace vornel::account
