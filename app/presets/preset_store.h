#pragma once

// The user's saved presets: looks saved from an edit or an AI proposal, and
// presets imported from an exchange file. The list lives on the GUI thread;
// every change writes the whole list to "presets.json" on a serial worker.

#include "presets/preset_asset.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace vornel::presets {

class PresetStore : public QObject {
  Q_OBJECT

 public:
  // Without a folder, the user's data folder where it is the user's alone
  // (files/own_data_folder.h), else a private folder of the run's own, gone
  // when the run ends. Loads at once; a file
  // that is missing or does not read leaves the list empty, silently. The
  // bytes of a file that does not read are kept aside by the first write.
  explicit PresetStore(std::optional<QString> directory = std::nullopt, QObject *parent = nullptr);
  // Waits for the writes already asked for.
  ~PresetStore() override;

  static QString defaultDirectory();

  const QList<PresetAsset> &assets() const { return assets_; }
  const QString &filePath() const { return filePath_; }

  PresetAsset save(const QString &name, const bridge::Recipe &global, const bridge::CurvesM &curves,
                   PresetProvenance provenance, const std::optional<QString> &sourcePrompt);
  void remove(const QString &id);
  void rename(const QString &id, const QString &name);
  void update(const QString &id, const bridge::Recipe &global, const bridge::CurvesM &curves);
  void setFavourite(const QString &id, bool isFavourite);
  void move(const QString &id, const std::optional<QString> &folder);

  // The exchange text of the presets with these ids (all without a set), in
  // list order; nothing, with the reason in `error`, when it cannot be made.
  std::optional<QByteArray> exportData(const std::optional<QSet<QString>> &ids, QString *error = nullptr) const;
  // Adds the presets of an exchange text whose ids are new, as the user's;
  // answers those added, or nothing (with the reason) when the text is no
  // presets document.
  std::optional<QList<PresetAsset>> importData(const QByteArray &data, QString *error = nullptr);

  // Every write asked for so far is on disk (or has reported its failure).
  // When the last write failed, the list is written once more.
  void flush();
  // Whether the list on disk is the list in memory: false while the last
  // write failed.
  bool isSaved() const { return !*lastWriteFailed_; }

 signals:
  void assetsChanged();

 private:
  PresetAsset *find(const QString &id);
  QString uniqueName(const QString &requested) const;
  void changedAndWrite();
  void write();

  QString filePath_;
  QList<PresetAsset> assets_;
  // The bytes of a store file that did not read, until a write has put
  // them aside; touched only by the writes, one after another.
  std::shared_ptr<QByteArray> unreadable_;
  // Set and cleared by the writes, read on the GUI thread.
  std::shared_ptr<std::atomic<bool>> lastWriteFailed_ = std::make_shared<std::atomic<bool>>(false);
  QThreadPool io_;
};

// Trimmed of white space at both ends and cut to its first 40 characters as
// the user sees them.
QString presetNameText(const QString &text);

}  // namespace vornel::presets
