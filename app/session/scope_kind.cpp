/*
 * Maps scope kinds and channels to fixed texts and back; the reverse lookups compare against the
 * forward functions, so each text is spelled once.
 */
#include "session/scope_kind.h"

namespace vornel::session {

QString scopeKindText(ScopeKind kind) {
  // A third kind would read as "Waveform" until it gets its own branch.
  return kind == ScopeKind::Histogram ? QStringLiteral("Histogram") : QStringLiteral("Waveform");
}

std::optional<ScopeKind> scopeKindFromText(const QString &text) {
  for (ScopeKind kind : allScopeKinds)
    if (scopeKindText(kind) == text) return kind;
  return std::nullopt;
}

QString histChannelText(HistChannel channel) {
  switch (channel) {
    case HistChannel::Rgb: return QStringLiteral("RGB");
    case HistChannel::Luma: return QStringLiteral("Luma");
    case HistChannel::R: return QStringLiteral("R");
    case HistChannel::G: return QStringLiteral("G");
    case HistChannel::B: return QStringLiteral("B");
  }
  return {};
}

std::optional<HistChannel> histChannelFromText(const QString &text) {
  // A channel missing from allHistChannels would never be found here.
  for (HistChannel channel : allHistChannels)
    if (histChannelText(channel) == text) return channel;
  return std::nullopt;
}

// "RGB" becomes "rgb", so renaming a channel's text changes the engine request too.
QString histChannelFfiMode(HistChannel channel) { return histChannelText(channel).toLower(); }

}  // namespace vornel::session
