/*
 * Hands each call to the backend under one service name, so within it items are told apart by
 * account alone.
 */
#include "account/keychain.h"

#include "basics/app_identity.h"

namespace vornel::account {

QString Keychain::service() { return shell::appIdentifier + QStringLiteral(".auth"); }

bool Keychain::set(const QByteArray &data, const QString &account) { return backend_.write(service(), account, data); }

std::optional<QByteArray> Keychain::get(const QString &account) { return backend_.read(service(), account); }

void Keychain::remove(const QString &account) { backend_.remove(service(), account); }

}  // namespace vornel::account
