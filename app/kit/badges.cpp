/*
 * Sorts preset names and file names into small enum cases, and gives each case its raw text,
 * symbol name and label. The classifiers lower-case their input and test it against fixed words in
 * order, falling back to Film or Other when nothing matches. The texts come from three constant
 * tables with one row per enum case, searched both ways: rowOf goes from a case to its row,
 * rowNamed from raw text back to the row.
 */
#include "kit/badges.h"

#include <algorithm>

namespace vornel::kit {

namespace {

struct PresetCategoryRow {
  PresetCategory category;
  const char *raw;
  const char *symbol;
  const char *label;
};

struct SourceFormatRow {
  SourceFormat format;
  const char *raw;
  const char *symbol;
  const char *label;
};

struct EditStateRow {
  EditState state;
  const char *raw;
  const char *symbol;
  const char *label;
};

constexpr std::array<PresetCategoryRow, 4> presetCategoryRows{{
    {PresetCategory::Film, "film", "film", "Film"},
    {PresetCategory::Digital, "digital", "camera.aperture", "Digital"},
    {PresetCategory::Bw, "bw", "circle.lefthalf.filled", "B&W"},
    {PresetCategory::None, "none", "minus.circle", "None"},
}};

constexpr std::array<SourceFormatRow, 6> sourceFormatRows{{
    {SourceFormat::Raw, "raw", "camera.aperture", "RAW"},
    {SourceFormat::Jpeg, "jpeg", "photo", "JPEG"},
    {SourceFormat::Png, "png", "photo.on.rectangle", "PNG"},
    {SourceFormat::Heic, "heic", "photo.stack", "HEIC"},
    {SourceFormat::Webp, "webp", "globe", "WebP"},
    {SourceFormat::Other, "other", "doc", "FILE"},
}};

constexpr std::array<EditStateRow, 3> editStateRows{{
    {EditState::Unedited, "unedited", "circle", "Original"},
    {EditState::Edited, "edited", "pencil.circle.fill", "Edited"},
    {EditState::HasPreset, "hasPreset", "swatchpalette.fill", "Preset"},
}};

// The key's type picks at compile time which field is compared, since each row type names its enum
// field differently. The match is dereferenced without a check, so a new enum case needs its table
// row before anything asks for its texts.
template <typename Rows, typename Key>
const auto &rowOf(const Rows &rows, Key key) {
  return *std::find_if(rows.begin(), rows.end(), [key](const auto &row) {
    if constexpr (std::is_same_v<Key, PresetCategory>)
      return row.category == key;
    else if constexpr (std::is_same_v<Key, SourceFormat>)
      return row.format == key;
    else
      return row.state == key;
  });
}

// Compares the raw text exactly, so "film" finds a row and "Film" does not. The parsers below turn
// the null into nullopt.
template <typename Rows>
const typename Rows::value_type *rowNamed(const Rows &rows, QStringView raw) {
  for (const auto &row : rows) {
    if (raw == QLatin1StringView(row.raw)) return &row;
  }
  return nullptr;
}

// Matches anywhere in the text, not only whole words: "monochrome" contains "mono". The comparison
// is case-sensitive, so the caller lower-cases the text first.
bool containsAny(const QString &text, std::initializer_list<const char *> words) {
  return std::any_of(words.begin(), words.end(),
                     [&text](const char *word) { return text.contains(QLatin1StringView(word)); });
}

}  // namespace

PresetCategory presetCategory(QStringView presetName) {
  const QString name = presetName.toString().toLower();
  if (name.isEmpty() || name == u"none") return PresetCategory::None;
  // The order decides names that fit both lists: "Digital Mono" contains "digi" too, but is Bw
  // because this test comes first.
  if (containsAny(name, {"mono", "b&w", "b/w", "noir", "silver"})) return PresetCategory::Bw;
  if (containsAny(name, {"digi", "digital", "phone", "ccd"})) return PresetCategory::Digital;
  return PresetCategory::Film;
}

const QSet<QString> &rawExtensions() {
  // Built once, on the first call. Entries are lower case without dots, so a lookup has to bring
  // its text into that form.
  static const QSet<QString> extensions{"dng", "arw", "cr2", "cr3", "nef", "nrw", "raf", "orf",
                                        "rw2", "pef", "srw", "raw", "rwl", "iiq", "3fr", "erf"};
  return extensions;
}

SourceFormat sourceFormatFromExtension(QStringView extension) {
  // Brought to the form the comparisons use: ".JPG." becomes "jpg". Nothing but dots becomes empty
  // and ends as Other.
  QString text = extension.toString().toLower();
  while (text.startsWith(u'.')) text.remove(0, 1);
  while (text.endsWith(u'.')) text.chop(1);
  if (rawExtensions().contains(text)) return SourceFormat::Raw;
  if (text == u"jpg" || text == u"jpeg" || text == u"jpe") return SourceFormat::Jpeg;
  if (text == u"png") return SourceFormat::Png;
  if (text == u"heic" || text == u"heif") return SourceFormat::Heic;
  if (text == u"webp") return SourceFormat::Webp;
  return SourceFormat::Other;
}

SourceFormat sourceFormatFromPath(QStringView path) {
  // Only the last path component is searched for a dot, so "/shots.raw/notes" is Other, not Raw.
  // Without a slash lastIndexOf gives -1 and the whole path is the name.
  const QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  return sourceFormatFromExtension(dot < 0 ? QStringView() : name.mid(dot + 1));
}

// These texts read back through the parsers below: Bw gives "bw", and "bw" gives Bw.
QString rawValue(PresetCategory category) { return QLatin1StringView(rowOf(presetCategoryRows, category).raw); }
QString rawValue(SourceFormat format) { return QLatin1StringView(rowOf(sourceFormatRows, format).raw); }
QString rawValue(EditState state) { return QLatin1StringView(rowOf(editStateRows, state).raw); }

std::optional<PresetCategory> presetCategoryFromRawValue(QStringView text) {
  const auto *row = rowNamed(presetCategoryRows, text);
  return row ? std::optional(row->category) : std::nullopt;
}

std::optional<SourceFormat> sourceFormatFromRawValue(QStringView text) {
  const auto *row = rowNamed(sourceFormatRows, text);
  return row ? std::optional(row->format) : std::nullopt;
}

std::optional<EditState> editStateFromRawValue(QStringView text) {
  const auto *row = rowNamed(editStateRows, text);
  return row ? std::optional(row->state) : std::nullopt;
}

// Labels are for display and do not parse back: Other is labelled "FILE" while its raw text is
// "other".
QString badgeSymbol(PresetCategory category) { return QLatin1StringView(rowOf(presetCategoryRows, category).symbol); }
QString badgeSymbol(SourceFormat format) { return QLatin1StringView(rowOf(sourceFormatRows, format).symbol); }
QString badgeSymbol(EditState state) { return QLatin1StringView(rowOf(editStateRows, state).symbol); }
QString badgeLabel(PresetCategory category) { return QString::fromUtf8(rowOf(presetCategoryRows, category).label); }
QString badgeLabel(SourceFormat format) { return QLatin1StringView(rowOf(sourceFormatRows, format).label); }
QString badgeLabel(EditState state) { return QLatin1StringView(rowOf(editStateRows, state).label); }

}  // namespace vornel::kit
