#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vornel::kit {

// Small capsule tags: which family a preset belongs to, what kind of file a
// photo is, whether it was edited. Each classifies itself from plain input;
// the tint of each case lives with the views (badgeTint).

enum class PresetCategory { Film, Digital, Bw, None };
enum class SourceFormat { Raw, Jpeg, Png, Heic, Webp, Other };
enum class EditState { Unedited, Edited, HasPreset };

inline constexpr std::array<PresetCategory, 4> allPresetCategories{PresetCategory::Film, PresetCategory::Digital,
                                                                   PresetCategory::Bw, PresetCategory::None};
inline constexpr std::array<SourceFormat, 6> allSourceFormats{SourceFormat::Raw,  SourceFormat::Jpeg,
                                                              SourceFormat::Png,  SourceFormat::Heic,
                                                              SourceFormat::Webp, SourceFormat::Other};
inline constexpr std::array<EditState, 3> allEditStates{EditState::Unedited, EditState::Edited, EditState::HasPreset};

// A preset's family from its display name: black-and-white words win over
// digital ones, and a name is film unless something marks it otherwise.
PresetCategory presetCategory(QStringView presetName);

// A file kind from an extension (dots at either end ignored, any case) or a
// path's last extension. For display only: what the library opens is decided
// by its own format list.
SourceFormat sourceFormatFromExtension(QStringView extension);
SourceFormat sourceFormatFromPath(QStringView path);
// The lower-case RAW extensions, without dots.
const QSet<QString> &rawExtensions();
inline bool isRaw(SourceFormat format) { return format == SourceFormat::Raw; }

// Raw values ("film", "jpeg", "hasPreset" …) and exact, case-sensitive
// parsing of them.
QString rawValue(PresetCategory category);
QString rawValue(SourceFormat format);
QString rawValue(EditState state);
std::optional<PresetCategory> presetCategoryFromRawValue(QStringView text);
std::optional<SourceFormat> sourceFormatFromRawValue(QStringView text);
std::optional<EditState> editStateFromRawValue(QStringView text);

// Symbol names and labels.
QString badgeSymbol(PresetCategory category);
QString badgeSymbol(SourceFormat format);
QString badgeSymbol(EditState state);
QString badgeLabel(PresetCategory category);
QString badgeLabel(SourceFormat format);
QString badgeLabel(EditState state);

}  // namespace vornel::kit
