/*
 * Keeps the list of presets in memory and mirrors it to one JSON file. A method that really
 * changes the list ends in changedAndWrite, which queues a copy of the whole list on a pool of one
 * thread and then signals; a call that changes nothing does neither. The worker shares two things
 * with the store: the bytes of a file that did not decode, and the flag telling whether the last
 * write failed. Export and import use the same document form as the store file.
 */
#include "presets/preset_store.h"

#include "document/json_support.h"
#include "files/file_contents.h"
#include "files/own_data_folder.h"
#include "presets/user_characters.h"

#include <QDir>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace vornel::presets {

namespace {

constexpr qsizetype maxNameCharacters = 40;

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Makes the document text for both the store file and an export. An indent of -1 gives one compact
// line, 2 gives text a person can read.
std::optional<QByteArray> encode(const QList<PresetAsset> &assets, int indent, QString *error) {
  const bridge::Json document = PresetStoreFile{2, assets};
  // JSON holds no NaN or infinity; written they would silently become null.
  if (const auto path = bridge::firstNonFinitePath(document)) {
    if (error) *error = QStringLiteral("the value %1 is not a number").arg(QString::fromStdString(*path));
    return std::nullopt;
  }
  return QByteArray::fromStdString(document.dump(indent));
}

void reportWriteFailure(const QString &reason) {
  std::fprintf(stderr, "[vornel] preset-store: save failed — %s\n", reason.toLocal8Bit().constData());
}

// A store file that did not read may still be the user's presets in a form
// this version cannot take: its bytes go beside it before it is replaced.
// Answers why that failed.
std::optional<QString> keepUnreadableAside(const QString &path, QByteArray &unreadable) {
  // Null is the mark for nothing to keep, and a fresh QByteArray is null.
  if (unreadable.isNull()) return std::nullopt;
  const QString aside =
      path + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString error;
  if (!bridge::saveFileAtomically(aside, unreadable, &error))
    return QStringLiteral("the unreadable store file could not be kept aside: ") + error;
  std::fprintf(stderr, "[vornel] preset-store: kept the unreadable store file as %s\n",
               QFileInfo(aside).fileName().toLocal8Bit().constData());
  // Cleared only once the copy is on disk. After a failure the bytes stay, and the next write
  // tries again.
  unreadable = QByteArray();
  return std::nullopt;
}

// Writes the list whole; answers why it could not.
std::optional<QString> writeStoreFile(const QList<PresetAsset> &assets, const QString &path, QByteArray &unreadable) {
  // The order protects what is on disk. The text is made first, so a value that cannot be written
  // stops everything before a file is touched, and the old bytes are put aside before the store
  // file is replaced.
  QString error;
  const auto data = encode(assets, -1, &error);
  if (!data) return error;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("no folder for ") + path;
  if (auto failure = keepUnreadableAside(path, unreadable)) return failure;
  if (!bridge::saveFileAtomically(path, *data, &error)) return error;
  return std::nullopt;
}

}  // namespace

// Trimmed before it is cut, so leading spaces do not use up the 40 characters.
QString presetNameText(const QString &text) { return firstUserCharacters(text.trimmed(), maxNameCharacters); }

QString PresetStore::defaultDirectory() {
  // Held for the run: the presets go in through the folder judged, wherever
  // it is moved meanwhile.
  static const bridge::OwnDataFolder own = bridge::ownDataFolder();
  // Returning here keeps the temporary folder below from being created when it is not needed, as a
  // local static is built only when control reaches it.
  if (own.why.isEmpty()) return own.held.path();
  // A data folder that is not the user's alone keeps no presets: those of
  // this run live in a private folder of its own, as its edits do.
  static const QTemporaryDir runFolder;
  return runFolder.path();
}

PresetStore::PresetStore(std::optional<QString> directory, QObject *parent)
    : QObject(parent),
      filePath_(QDir(directory.value_or(defaultDirectory())).filePath(QStringLiteral("presets.json"))) {
  // A single thread makes the writes run in the order they were asked for. With more, an older
  // list could land on disk after a newer one, and two writes could touch the unreadable bytes at
  // once.
  io_.setMaxThreadCount(1);
  io_.setObjectName(QStringLiteral("vornel-presets"));
  const QString legacy = QFileInfo(filePath_).dir().filePath(QStringLiteral("looks.json"));
  // The older file name is taken over by copying, and only while presets.json does not exist, so
  // it never overwrites presets already stored under the new name.
  if (!QFileInfo::exists(filePath_) && QFileInfo::exists(legacy)) QFile::copy(legacy, filePath_);
  unreadable_ = std::make_shared<QByteArray>();
  QFile file(filePath_);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    if (const auto stored = bridge::decodeJsonText<PresetStoreFile>(bytes.toStdString()))
      assets_ = stored->assets;
    else if (!bytes.isEmpty())
      *unreadable_ = bytes;
  }
}

PresetStore::~PresetStore() { io_.waitForDone(); }

void PresetStore::flush() {
  // The flag is settled only when no write is pending, so the wait has to come before the
  // question. The second wait lets the repeated write finish too.
  io_.waitForDone();
  if (isSaved()) return;
  write();
  io_.waitForDone();
}

// The pointer goes into the list itself and holds only until the list is next changed in size.
PresetAsset *PresetStore::find(const QString &id) {
  for (PresetAsset &asset : assets_)
    if (asset.id == id) return &asset;
  return nullptr;
}

// Gives the cleaned name, or the first free numbered one. With "Film" and "Film 2" taken, a
// request for "Film" gives "Film 3". The number is added after the cut, so the result can be
// longer than 40 characters.
QString PresetStore::uniqueName(const QString &requested) const {
  QString base = presetNameText(requested);
  if (base.isEmpty()) base = QStringLiteral("My Preset");
  const auto sameName = [&](const PresetAsset &asset) { return asset.name == base; };
  if (std::none_of(assets_.cbegin(), assets_.cend(), sameName)) return base;
  // A name saved again and again would otherwise scan every preset for each
  // number tried.
  QSet<QString> taken;
  taken.reserve(assets_.size());
  for (const PresetAsset &asset : assets_) taken.insert(asset.name);
  QString candidate;
  // The candidate starts out empty, which forces the first round, and numbering begins at 2
  // because the bare name counts as the first.
  for (qint64 n = 2; candidate.isEmpty() || taken.contains(candidate); ++n)
    candidate = base + QLatin1Char(' ') + QString::number(n);
  return candidate;
}

// The write is on its way before anyone hears of the change: whatever a
// listener does then, the file gets what the list now holds.
void PresetStore::changedAndWrite() {
  write();
  emit assetsChanged();
}

void PresetStore::write() {
  // The task gets copies and shared pointers, not the store itself, so later edits to the list do
  // not reach a write already queued.
  io_.start([snapshot = assets_, path = filePath_, unreadable = unreadable_, failed = lastWriteFailed_] {
    const std::optional<QString> failure = writeStoreFile(snapshot, path, *unreadable);
    if (failure) reportWriteFailure(*failure);
    *failed = failure.has_value();
  });
}

PresetAsset PresetStore::save(const QString &name, const bridge::Recipe &global, const bridge::CurvesM &curves,
                              PresetProvenance provenance, const std::optional<QString> &sourcePrompt) {
  QDateTime now = QDateTime::currentDateTimeUtc();
  // The file keeps whole seconds only. Dropping the fraction now keeps the preset in memory equal
  // to the one read back later: 10:00:00.750 becomes 10:00:00.
  now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
  const PresetAsset asset{newId(), uniqueName(name), provenance,   global, curves,
                          now,     sourcePrompt,     std::nullopt, false};
  assets_.append(asset);
  changedAndWrite();
  return asset;
}

void PresetStore::remove(const QString &id) {
  if (assets_.removeIf([&](const PresetAsset &asset) { return asset.id == id; }) > 0) changedAndWrite();
}

void PresetStore::rename(const QString &id, const QString &name) {
  PresetAsset *asset = find(id);
  const QString text = presetNameText(name);
  // An unknown id, a name that is blank after trimming and an unchanged name all end here, without
  // a write or a signal.
  if (!asset || text.isEmpty() || asset->name == text) return;
  asset->name = text;
  changedAndWrite();
}

void PresetStore::update(const QString &id, const bridge::Recipe &global, const bridge::CurvesM &curves) {
  PresetAsset *asset = find(id);
  if (!asset || (asset->global == global && asset->curves == curves)) return;
  asset->global = global;
  asset->curves = curves;
  changedAndWrite();
}

void PresetStore::setFavourite(const QString &id, bool isFavourite) {
  PresetAsset *asset = find(id);
  if (!asset || asset->isFavourite == isFavourite) return;
  asset->isFavourite = isFavourite;
  changedAndWrite();
}

void PresetStore::move(const QString &id, const std::optional<QString> &folder) {
  PresetAsset *asset = find(id);
  if (!asset) return;
  // Folder names follow the same trimming and cutting as preset names. No folder and a blank one
  // both mean none, so an empty string is never stored as a folder.
  const QString text = presetNameText(folder.value_or(QString()));
  const std::optional<QString> next = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  if (asset->folder == next) return;
  asset->folder = next;
  changedAndWrite();
}

std::optional<QByteArray> PresetStore::exportData(const std::optional<QSet<QString>> &ids, QString *error) const {
  QList<PresetAsset> chosen;
  for (const PresetAsset &asset : assets_)
    if (!ids || ids->contains(asset.id)) chosen.append(asset);
  return encode(chosen, 2, error);
}

std::optional<QList<PresetAsset>> PresetStore::importData(const QByteArray &data, QString *error) {
  const auto document = bridge::decodeJsonText<PresetStoreFile>(data.toStdString());
  if (!document) {
    if (error) *error = QStringLiteral("the file is not a presets file");
    return std::nullopt;
  }
  QList<PresetAsset> added;
  for (PresetAsset asset : document->assets) {
    // The search covers presets added earlier in this loop, so of two with one id in the file the
    // first wins.
    if (find(asset.id)) continue;
    // Named before it is appended, or it would clash with itself. Two imported presets both called
    // "Film" become "Film" and "Film 2".
    asset.name = uniqueName(asset.name);
    asset.provenance = PresetProvenance::User;
    assets_.append(asset);
    added.append(asset);
  }
  if (!added.isEmpty()) changedAndWrite();
  return added;
}

}  // namespace vornel::presets
