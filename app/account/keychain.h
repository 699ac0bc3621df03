#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vornel::account {

// Where the secrets actually live: the desktop keyring in the program, a
// map in tests.
class KeychainBackend {
 public:
  virtual ~KeychainBackend() = default;
  // Replaces the item in place; true exactly when the write succeeded.
  virtual bool write(const QString &service, const QString &account, const QByteArray &data) = 0;
  // Nothing for a missing item and for every failure alike.
  virtual std::optional<QByteArray> read(const QString &service, const QString &account) = 0;
  // A missing item is fine; failures are ignored.
  virtual void remove(const QString &service, const QString &account) = 0;
};

// The account client's secrets, items of one service in the keyring.
class Keychain {
 public:
  // The application identifier followed by ".auth".
  static QString service();

  explicit Keychain(KeychainBackend &backend) : backend_(backend) {}

  bool set(const QByteArray &data, const QString &account);
  std::optional<QByteArray> get(const QString &account);
  void remove(const QString &account);

 private:
  KeychainBackend &backend_;
};

}  // namespace vornel::account
