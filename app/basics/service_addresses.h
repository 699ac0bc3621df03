#pragma once

#include <QString>
#include <QUrl>

namespace vornel::shell {

// The product web API the application talks to when the environment names
// no other address: accounts ("/api/account") and the AI agent ("/api/llm").
inline const QString productWebAPIBase = QStringLiteral("https://api.vornel.app");

// Whether a service address may carry an account's token: https, or plain
// http only to this computer (the local stand-ins of development and tests).
bool isUsableServiceAddress(const QUrl &url);

}  // namespace vornel::shell
