#pragma once

#include <QString>

namespace vornel::shell {

// The product web API the application talks to when the environment names
// no other address: accounts ("/api/account") and the AI agent ("/api/llm").
inline const QString productWebAPIBase = QStringLiteral("https://api.vornel.app");

}  // namespace vornel::shell
