#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vornel::session {

// Which scope the scopes panel shows.
enum class ScopeKind { Histogram, Waveform };
inline constexpr std::array<ScopeKind, 2> allScopeKinds{ScopeKind::Histogram, ScopeKind::Waveform};
// "Histogram", "Waveform": also the kind's id.
QString scopeKindText(ScopeKind kind);
// Exact, case-sensitive.
std::optional<ScopeKind> scopeKindFromText(const QString &text);

// Which channel a scope draws.
enum class HistChannel { Rgb, Luma, R, G, B };
inline constexpr std::array<HistChannel, 5> allHistChannels{HistChannel::Rgb, HistChannel::Luma, HistChannel::R,
                                                            HistChannel::G, HistChannel::B};
// "RGB", "Luma", "R", "G", "B": also the channel's id.
QString histChannelText(HistChannel channel);
std::optional<HistChannel> histChannelFromText(const QString &text);
// The word that names the channel in the engine's waveform request.
QString histChannelFfiMode(HistChannel channel);

}  // namespace vornel::session
