#pragma once

// The one Develop controller: the open photo's identity, edit document,
// undo history and versions; every render of it, presented into the canvas
// surface or read back; the canvas viewport and the tool shown. Lives on the
// GUI thread for the whole run; engine answers come back to it there, and an
// answer that is no longer wanted (older revision, superseded open) is
// dropped.

#include "document/edit_doc.h"
#include "basics/editor_destination.h"
#include "bridge/engine_result.h"
#include "document/history_step.h"
#include "document/lens_correction_meta.h"
#include "document/photo_version.h"
#include "bridge/preset_info.h"
#include "document/raw_white_balance.h"
#include "session/canvas_arm.h"
#include "session/canvas_map.h"
#include "session/cube_file.h"
#include "session/measurement_slot.h"
#include "export/export_options.h"
#include "kit/assign_notifying.h"
#include "kit/binding.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vornel::bridge {
class GradingEngine;
struct ExportReq;
struct GradedBuffer;
struct HistogramData;
struct HistogramReq;
struct PhotoMeta;
struct PhotoVersionSidecar;
struct PresentReq;
struct PresetPreview;
struct RecipeContract;
struct RenderReq;
struct WaveformReq;
struct WbData;
struct WbReq;
}  // namespace vornel::bridge

namespace vornel::session {

class AIState;
class AnalysisState;
class MaskSpotEditing;
class SessionComparison;
class SessionLibrary;
class VersionHistory;
class ViewportState;

class EditSession : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString canvasAccessibilityValue READ canvasAccessibilityValue NOTIFY canvasAccessibilityValueChanged)

 public:
  // How long a burst of continuous changes must rest before it becomes one
  // undo step.
  static constexpr std::chrono::milliseconds coalescedCommitDelay{450};
  // How long a change in a burst that does not rest waits before the
  // photo's sidecar is saved with it all the same, as if the burst had
  // ended there. With the coalescing delay it stays within the sidecar
  // store's maximum wait, so an edit is on disk a second after it was made.
  static constexpr std::chrono::milliseconds burstSaveDelay{500};
  // How long zoom and pan must rest before the moved frame is graded again.
  static constexpr std::chrono::milliseconds viewportRefineDelay{140};

  // Calls nothing on the engine.
  EditSession(std::shared_ptr<bridge::GradingEngine> engine, bridge::Recipe defaultRecipe, QObject *parent = nullptr);
  ~EditSession() override;

  void bind(SessionLibrary *library);

  bridge::GradingEngine &engine() const { return *engine_; }
  const bridge::Recipe &defaultRecipe() const { return defaultRecipe_; }
  ViewportState &viewport() const { return *viewport_; }
  AnalysisState &analysis() const { return *analysis_; }
  AIState &ai() const { return *ai_; }

  // ---- state ----
  bridge::EditorDestination lastTool() const { return lastTool_; }
  const std::optional<QString> &photoId() const { return photoId_; }
  const std::optional<QString> &photoPath() const { return photoPath_; }
  const QString &photoName() const { return photoName_; }
  qint64 photoWidth() const { return photoWidth_; }
  qint64 photoHeight() const { return photoHeight_; }
  bool isRaw() const { return isRaw_; }
  const std::optional<bridge::RawWhiteBalanceMetaM> &rawWhiteBalanceMeta() const { return rawWhiteBalanceMeta_; }
  const std::optional<bridge::LensCorrectionMetaM> &lensCorrectionMeta() const { return lensCorrectionMeta_; }
  const bridge::EditDoc &doc() const { return doc_; }
  // The photo's edit, as saved: `doc()` but while a preset is previewed or a
  // version held up, which only show for a moment instead of it.
  const bridge::EditDoc &editDoc() const;
  // Every number is made finite first: the document always has a stored form.
  void setDoc(const bridge::EditDoc &doc);
  const QList<bridge::PhotoVersion> &versions() const;
  const std::optional<QDateTime> &lastSyncedAt() const;
  // The read-back picture, or from actual size up the part of it around
  // what the canvas shows: its offset() is where its corner lies in the
  // picture, previewPictureSize() the picture's size.
  const std::optional<QImage> &previewImage() const { return previewImage_; }
  QSize previewPictureSize() const { return previewPictureSize_; }
  // The read-back picture while the canvas shows it for the open photo; none
  // while it is the last frame of the photo before (a new photo keeps it
  // until its own first frame) or the surface has drawn over it since.
  std::optional<QImage> currentReadbackImage() const;
  const std::optional<QImage> &beforePreviewImage() const;
  // The picture the before image is a part of, as for previewImage().
  QSize beforePreviewPictureSize() const;
  const std::optional<QString> &referencePath() const;
  const std::optional<QString> &referenceName() const;
  const std::optional<QImage> &referenceImage() const;
  const std::optional<QString> &referencePhotoId() const;
  bool usingReadback() const { return usingReadback_; }
  const std::optional<QImage> &openingPreview() const { return openingPreview_; }
  // The latest open has shown its photo's first frame, or failed (signalled
  // by openingPreviewChanged).
  bool openingFrameShown() const { return openPreviewCleared_; }
  const std::optional<QString> &pendingPhotoPath() const { return pendingPhotoPath_; }
  // The photo asked for last, whether it opened, failed or is still on its
  // way: the photographer has moved to it even when the canvas still shows
  // the one before.
  const std::optional<QString> &requestedPhotoPath() const { return requestedPhotoPath_; }
  int openGeneration() const { return openGeneration_; }
  bool isRendering() const { return isRendering_; }
  bool metalSurfaceAttached() const { return metalSurfaceAttached_; }
  quint32 metalSurfaceWidth() const { return metalSurfaceWidth_; }
  const QList<bridge::HistoryStep> &history() const;
  int historyIndex() const;
  bool canUndo() const;
  bool canRedo() const;
  const std::optional<bridge::PresetInfo> &activePresetTarget() const { return activePresetTarget_; }
  double presetStrength() const { return presetStrength_; }
  const std::optional<bridge::PresetInfo> &peekedPreset() const { return peekedPreset_; }
  double brushSize() const;
  double brushSoft() const;
  bool brushErase() const;
  double spotRadius() const;
  double spotFeather() const;
  QSizeF canvasLogicalSize() const { return canvasLogicalSize_; }

  // ---- derived values ----
  bool suppressFraming() const;
  bool compareAvailable() const;
  // The split compares the reference photo: shown, split on, its image in,
  // and not the open photo itself.
  bool referenceCompareActive() const;
  double displayInset() const;
  // The crop the canvas shows: the whole crop, or only its quarter turns
  // while framing is suppressed.
  bridge::CropM shownCrop() const;
  // How canvas points of a canvas of that size meet the photo's frame now.
  CanvasMap canvasMap(QSizeF canvasSize) const;
  // The pan the picture is drawn at: at actual size and its whole
  // multiples moved by less than half a display pixel, so that its corner
  // and so each of its pixels lies on whole display pixels.
  QPointF shownPan() const;
  // The pixels of the picture the canvas shows (shownCrop), as the engine
  // renders them before any resize.
  QSize shownPictureSize() const;
  // Physical display pixels per pixel of the picture shown, fitted.
  double viewportFitScale() const;
  double actualViewportScale() const;
  double megapixels() const { return double(photoWidth_) * double(photoHeight_) / 1e6; }
  QString displayPhotoName() const;
  // The photo the window names: the one on its way while an open is
  // pending, else the one installed. Every command given in Develop acts on
  // this photo; one that needs its document waits until it is installed.
  std::optional<QString> displayPhotoPath() const;
  bool hasDisplayPhotoIdentity() const { return pendingPhotoPath_ || photoId_; }
  // What develop requests carry for the RAW white balance and the lens.
  std::optional<bridge::RawWhiteBalanceM> rawWhiteBalance() const;
  bool lensPayload() const;
  double manualDistortionPayload() const;
  const QString &canvasAccessibilityValue() const { return canvasAccessibilityValue_; }

  // ---- opening ----
  // Starts an open; the result is its generation.
  int beginOpen(const QString &path);
  bool isCurrentOpen(int generation) const { return generation == openGeneration_; }
  // While another photo opens, the one still installed takes no edits: the
  // header already names the photo on its way, and an edit would be saved
  // to the photo it replaces.
  bool refusesEdits() const { return pendingPhotoPath_.has_value(); }
  // What a command that needs the named photo's document is told while that
  // photo is on its way; none once it is installed.
  std::optional<QString> stillOpeningText() const;
  void setOpeningPreview(const QImage &image, int generation);
  void failOpen(int generation);
  // Installs an opened photo with its saved edits; the caller checked the
  // generation.
  void loadPhoto(const bridge::PhotoMeta &meta, const QString &path, const QString &stampDateText);

  // ---- rendering ----
  void enqueueRender(bool viewportOnly, bool refreshAnalysis);
  void scheduleRender() { enqueueRender(false, true); }
  void scheduleViewportPresent();
  bridge::PresentReq makePresentReq(const QString &photoId, quint64 revision) const;
  bridge::PresentReq makeViewportPresentReq(const QString &photoId, quint64 revision) const;
  bridge::RenderReq makeReadbackReq(const QString &photoId, quint64 revision) const;
  // The long edge asked of a read-back, from the surface width and the zoom.
  qint64 readbackEdge() const;
  // From actual size up, where every pixel read back reaches the screen at
  // full size, the part of the picture a read-back asks for: what the canvas
  // shows and a margin around it for panning. None below actual size, or
  // where that part is the whole picture.
  std::optional<QRect> readbackRegion() const;
  // Whether a read-back image of that picture holds everything the canvas
  // shows of the picture now, at the size it is read back at.
  bool readbackCoversView(const QImage &image, QSize picture) const;
  static bridge::CropM readbackCrop(const bridge::CropM &crop, bool suppressFraming);
  // A deep sRGB copy of the pixels; null unless the buffer holds exactly
  // 4 × width × height bytes. The image of a part of the picture has the
  // part's corner as its offset().
  static QImage makeImage(const bridge::GradedBuffer &buffer);
  // The size of the picture the buffer holds, or holds a part of.
  static QSize pictureSize(const bridge::GradedBuffer &buffer);

  // ---- analysis ----
  // Each measurement waits this long, and a newer one of its kind replaces it.
  static constexpr std::chrono::milliseconds measurementDelay = MeasurementSlot::delay;
  static constexpr qint64 measurementEdge = 700;
  static constexpr qint64 waveformColumns = 256;
  static constexpr qint64 waveformLevels = 128;
  // The histogram, with the waveform and the pre-curve histogram while shown.
  void scheduleHistogram(const QString &photoId);
  void scheduleWaveform(const QString &photoId);
  void schedulePreCurveHistogram(const QString &photoId);
  // For the scopes panel and the curve editor, when they show or change.
  void refreshWaveform();
  void refreshPreCurveHistogram();
  bridge::HistogramReq makeHistogramReq(const QString &photoId, bool preCurve) const;
  bridge::WaveformReq makeWaveformReq(const QString &photoId) const;

  // ---- auto tone ----
  void autoTone();
  // Exposure, blacks, whites, highlights and shadows from a histogram of the
  // photo at default settings; empty when the histogram is unusable.
  static bridge::Recipe autoToneRecipe(const bridge::HistogramData &histogram);
  // The level (0…1) below which the fraction `p` of the counts lies.
  static double percentileValue(const QList<qint64> &counts, double p);

  // ---- versions ----
  static constexpr qsizetype maxAutomaticVersions = 50;
  static constexpr qsizetype versionThumbnailEdge = 120;
  // Adds a version and answers its id; nothing when an automatic one would
  // repeat the newest version's document.
  std::optional<QString> appendVersion(const QString &name, const bridge::EditDoc &doc, bridge::PhotoVersionKind kind,
                                       bool renderThumbnail);
  void pruneAutomaticVersions();
  // A safety version of `doc` when it has edits, before something replaces it.
  void snapshotBeforeVersion(const bridge::EditDoc &doc, const QString &name);
  void saveVersion(const QString &name);
  void saveAutoAsNamed(const QString &id, const QString &name);
  void renameVersion(const QString &id, const QString &name);
  void deleteVersion(const QString &id);
  void deleteAllAutoVersions();
  void restoreVersion(const QString &id);
  // Holds a version up in place of the document until the hold ends.
  void beginCompareVersion(const QString &id);
  void endCompareVersion();
  bool isComparingVersion() const;
  // Before another photo is installed and at quit: records the last edit and
  // keeps the photo's state as it was left as "Previous Session".
  void finalizeEditingSession();
  bridge::RenderReq makeVersionThumbnailReq(const bridge::EditDoc &doc) const;

  // ---- graded thumbnails ----
  static constexpr qint64 gradedThumbEdge = 320;
  bridge::RenderReq makeGradedThumbReq() const;

  // ---- exporting the open photo ----
  enum class ExportError { NoPhoto };
  // Written, or why not: no photo open, or the engine's own error.
  using ExportOutcome = std::variant<bridge::Done, ExportError, bridge::EngineError>;
  // The library's export options, the defaults without a library.
  exporting::ExportOptionsM exportOptions() const;
  QString exportFileExtension() const { return exportOptions().fileExtension(); }
  // The file type as a MIME type.
  QString exportUTType() const { return exportOptions().mimeType(); }
  QString exportSuggestedFilename() const;
  // Writes the current document, uncommitted edits included, with `options`
  // (the library's when none), then the file's metadata; answers on the GUI
  // thread once both are done.
  QFuture<ExportOutcome> exportPhoto(const QString &path,
                                     const std::optional<exporting::ExportOptionsM> &options = std::nullopt);
  bridge::ExportReq makeExportReq(const QString &path, const exporting::ExportOptionsM &options) const;

  // ---- comparisons ----
  void ensureBeforeReadback(const QString &photoId);
  void ensureReferenceReadback();
  void toggleBeforeAfter();
  void toggleSplit();
  void setSplitFraction(double fraction);
  void beginBeforeHold();
  void endBeforeHold();
  void setReference(const QString &path);
  void clearReference();
  void toggleReferenceCompare();

  // ---- surface ----
  void registerMetalLayer(const std::shared_ptr<void> &layer);
  void attachMetalSurface(const std::shared_ptr<void> &layer, quint32 physicalWidth, quint32 physicalHeight);
  void onMetalViewResize(QSizeF physicalSize);
  void detachMetalSurface();

  // ---- history ----
  void commit(const QString &label = QStringLiteral("Edit"), const std::optional<QString> &detail = std::nullopt);
  void commitSoon(const QString &label, const std::optional<QString> &detail);
  bool hasPendingCommit() const;
  // Held while a pointer gesture (a drag, a brush stroke) goes on: a pause
  // in the gesture records no step, the coalesced step waits for the last
  // hold to go, so one gesture is one step. The hold ends when the last copy
  // of the answer is dropped.
  using CommitHold = std::shared_ptr<const void>;
  CommitHold holdCommits();
  void persist();
  void undo();
  void redo();
  void jumpToHistory(const QString &id);
  void discardHistory(const QString &afterId);
  void clearHistory();
  // The open photo's state from a library batch undo or redo: the document,
  // versions and sync date are taken and committed under `label`; the
  // snapshot's history is not, so the restore is a step of its own.
  void restoreLibraryBatchSnapshot(const bridge::EditDoc &doc,
                                   const std::optional<QList<bridge::PhotoVersionSidecar>> &versions,
                                   const std::optional<QDateTime> &lastSyncedAt, const QString &label);
  // Recipe keys changed since the last commit, handed to auto sync.
  void markDirty(const QString &recipeKey);
  void markCurvesDirty();

  // ---- presets ----
  void clearActivePreset();
  // Shows the preset on the real document until the pointer leaves it; no
  // step, nothing saved.
  void peekPreset(const bridge::PresetInfo &preset);
  void endPeek();
  void endPeek(const QString &ifPeekingName);
  // One step; a real preset then blends by strength until an edit leaves
  // its look. "None" takes every preset look off.
  void applyPreset(const bridge::PresetInfo &preset);
  void applyPresetStrength(double strength);
  static constexpr qint64 presetPreviewEdge = 160;
  // Pictures of the presets on the open photo as its document is stored;
  // empty without a photo or names, without asking the engine.
  bridge::EngineFuture<QList<bridge::PresetPreview>> renderPresetPreviews(const QList<QString> &names,
                                                                          qint64 maxEdge = presetPreviewEdge);
  // Settings the library already limited to the sync scope; the photo keeps
  // its own crop and spots.
  void applyPastedSettings(const bridge::EditDoc &pasted);

  // ---- AI edits ----
  void applyAIRecipe(const bridge::Recipe &recipe, bool reset, const QString &label = QStringLiteral("AI Edit"));
  void applyAIStrength(const bridge::Recipe &base, const bridge::Recipe &proposed, double strength);

  // ---- recipe parameters and resets ----
  // "temperature" and "tint": edited by the white-balance controls only.
  static const QSet<QString> &whiteBalanceKeys();
  // The library's contract, none without a library or before it was read.
  std::optional<bridge::RecipeContract> contract() const;
  // One recipe value for a control; each change is a coalesced step
  // labelled by the contract, with the value in its format as detail.
  kit::ValueBinding binding(const QString &name, double defaultValue);
  void resetParam(const QString &name, double value);
  void setLutAmount(double amount);
  // The inspector group a parameter shows in.
  static QString displayGroup(const QString &name, const QString &contractGroup);
  // Black and white: "monochrome" at 0.5 or more; absent is colour.
  static bool isMonochrome(const bridge::Recipe &recipe);
  bool isMonochrome() const { return isMonochrome(doc_.recipe); }
  bool groupIsDirty(const QString &group, const bridge::RecipeContract &contract) const;
  void resetGroup(const QString &group);
  bool whiteBalanceIsDirty() const;
  void resetWhiteBalance();
  void resetRawWhiteBalance();
  // Back to the defaults; resetEdit keeps the crop and the masks.
  void resetEdit();
  void resetAll();
  // What step `index` changed against the one before it.
  QList<bridge::HistoryChange> historyChanges(int index) const;

  // ---- white balance and lens ----
  bool lensProfileAvailable() const;
  // A crop, masks or spots, which a change of the lens geometry moves.
  bool hasAnchoredGeometry() const;
  void setRawWhiteBalanceMode(bridge::RawWhiteBalanceMode mode);
  enum class RawWbMember { Kelvin, Tint };
  // Dragging either value always makes the balance custom.
  kit::ValueBinding rawWbBinding(RawWbMember member);
  void setLensCorrection(bool on);
  void setManualDistortion(double value);
  // Moves a recipe's relative "temperature" and "tint" into the RAW white
  // balance of the live document, for presets and AI edits on RAW photos.
  bridge::Recipe recipeByConvertingRelativeWbToRaw(bridge::Recipe recipe);

  // ---- crop, creative LUT, date stamp and tone curves ----
  // After the document's curves or stamp were edited in place.
  void curvesChanged();
  void stampChanged();
  using CubeFileChooser = session::CubeFileChooser;
  void setCubeFileChooser(CubeFileChooser chooser) { cubeFileChooser_ = std::move(chooser); }
  // Reads and parses the chosen file off the GUI thread; the LUT lands in
  // the document only while the same photo is still open.
  void loadCubeLut();
  void clearLut();
  // One crop value for a crop slider.
  kit::ValueBinding cropBinding(double bridge::CropM::*member);
  // The overlay's live crop while a handle is dragged.
  void setCrop(const bridge::CropM &crop);
  void resetCrop();
  // Width ÷ height, or nothing for the whole frame; keeps the centre.
  void applyAspect(std::optional<double> ratio);
  void rotateQuarter(int quarters);

  // ---- tools and viewport ----
  void go(bridge::EditorDestination destination);
  void arm(CanvasArm mode);
  void toggleArm(CanvasArm mode);
  void togglePresets();
  void zoomFit();
  void zoomActual();
  void zoomIn();
  void zoomOut();
  void setZoomScale(double zoomScale);
  void zoomViewport(double factor, std::optional<QPointF> anchor);
  void panViewport(QPointF delta, bool rubberBand);
  void settleViewportPan();
  void updateCanvasSize(QSizeF size);
  void setCanvasCursor(std::optional<QPointF> point);
  void resetViewportForFramingMode();
  void beginTemporaryActual(std::optional<QPointF> point);
  void endTemporaryActual();

  void setBrushSize(double size);
  void setBrushSoft(double softness);
  void setBrushErase(bool erase);
  void setSpotRadius(double radius);
  void setSpotFeather(double feather);

  // ---- masks and brush strokes ----
  // Any kind is kept; new masks carry every shape so a kind change keeps them.
  void addMask(const QString &kind);
  void deleteMask(qsizetype index);
  void clearMasks();
  // Selecting the selected mask (or none twice) deselects.
  void selectMask(std::optional<qsizetype> index);
  std::optional<bridge::LocalMaskM> selectedMask() const;
  void updateSelectedMask(bool commitNow, const std::function<void(bridge::LocalMaskM &)> &change);
  // `select` is a member pointer or a function answering a reference into
  // the mask, e.g. &LocalMaskM::inverted.
  template <class T, class Select>
  kit::Binding<T> maskBinding(Select select, T defaultValue);
  kit::ValueBinding maskDeltaBinding(const QString &name);
  // Painting with the brush settings; only on a selected brush mask. Stroke
  // points are fractions of the photo's whole frame; the colour pick's point
  // is one of the picture shown, as the samples below take it.
  void beginBrushStroke(QPointF point);
  void appendBrushPoint(QPointF point);
  void endBrushStroke();
  void clearBrushStrokes();
  void pickMaskColor(QPointF point);
  // The HSV hue in degrees (0…360) of a colour limited to 0…1; grey is 0.
  static double hueDegrees(double red, double green, double blue);

  // ---- heal spots ----
  // A point of the photo's whole frame. The source lies beside it on the
  // same row of the picture the canvas shows, far enough away not to overlap.
  void addSpot(QPointF point);
  void setSpotSource(QPointF point);
  void deleteSpot(qsizetype index);
  void clearSpots();
  void selectSpot(std::optional<qsizetype> index);
  std::optional<bridge::SpotHealM> selectedSpot() const;
  void updateSelectedSpot(bool commitNow, const std::function<void(bridge::SpotHealM &)> &change);
  template <class T, class Select>
  kit::Binding<T> spotBinding(Select select, T defaultValue);

  // ---- canvas picks and the targeted curve drag ----
  // Points are fractions (0…1) of the picture the canvas shows (shownCrop),
  // which is the picture the engine samples. The samples finish on the engine's
  // thread (take them with kit::onAnswer); none without a photo or on an engine
  // error.
  QFuture<std::optional<QList<double>>> samplePixel(QPointF point);
  QFuture<std::optional<bridge::WbData>> previewWhiteBalance(QPointF point);
  bridge::WbReq makeWbReq(const QString &photoId, QPointF point) const;
  void pickWhiteBalance(QPointF point);
  // `dyFraction`: how far the drag moved up, as a fraction of the displayed
  // photo's height.
  void curveTargetDrag(QPointF startNormalized, double dyFraction);
  void endCurveTargetDrag();

  // ---- keyboard nudge ----
  // One arrow press: moves or resizes what the tool edits, or pans.
  void nudgeCanvas(CanvasNudgeDirection direction, Qt::KeyboardModifiers modifiers);

 signals:
  void libraryChanged();
  void lastToolChanged();
  void photoIdChanged();
  void photoPathChanged();
  void photoNameChanged();
  void photoSizeChanged();
  void isRawChanged();
  void rawWhiteBalanceMetaChanged();
  void lensCorrectionMetaChanged();
  void docChanged();
  void versionsChanged();
  void lastSyncedAtChanged();
  void previewImageChanged();
  void beforePreviewImageChanged();
  void referencePathChanged();
  void referenceNameChanged();
  void referenceImageChanged();
  void usingReadbackChanged();
  void openingPreviewChanged();
  void pendingPhotoPathChanged();
  void openGenerationChanged();
  void isRenderingChanged();
  void metalSurfaceAttachedChanged();
  void metalSurfaceWidthChanged();
  void historyChanged();
  void historyIndexChanged();
  void canUndoChanged();
  void canRedoChanged();
  void activePresetTargetChanged();
  void presetStrengthChanged();
  void peekedPresetChanged();
  void brushSizeChanged();
  void brushSoftChanged();
  void brushEraseChanged();
  void spotRadiusChanged();
  void spotFeatherChanged();
  void canvasLogicalSizeChanged();
  void canvasAccessibilityValueChanged();

 private:
  bool readsBackActualPixels() const;
  bool heldReadbackCoversView() const;
  // The seams of the session's work, each holding its own state.
  friend class MaskSpotEditing;
  friend class SessionComparison;
  friend class VersionHistory;

  // The one assignment rule: an equal value is stored without a signal.
  template <class T>
  void assign(T &field, const T &value, void (EditSession::*changed)()) {
    kit::assignNotifying(*this, field, value, changed);
  }
  // Images compare by identity, not by pixels.
  void assignImage(std::optional<QImage> &field, std::optional<QImage> value, void (EditSession::*changed)());

  SessionLibrary *library() const;

  QString paramLabel(const QString &name) const;
  std::optional<QString> paramDetail(const QString &name) const;
  void writeParam(const QString &name, double value, const QString &label, bool clearsPreset);
  std::optional<bridge::RawWhiteBalanceM> asShotRawWhiteBalance() const;
  // The RAW white balance a blend of a relative white balance moves from:
  // as stored, and resolved to numbers. None unless the photo is RAW with
  // white-balance metadata.
  struct RawWbStart {
    std::optional<bridge::RawWhiteBalanceM> stored;
    bridge::RawWhiteBalanceM resolved;
  };
  std::optional<RawWbStart> rawWbStart() const;
  // Sets the live RAW white balance to `start` moved by `s` times the
  // recipe's relative "temperature" and "tint"; false, touching nothing,
  // when there is no start or the recipe holds no relative balance.
  bool shiftRawWhiteBalance(const std::optional<RawWbStart> &start, const bridge::Recipe &relative, double s);
  // The look of a preset laid on `base`; may move the live RAW balance.
  bridge::EditDoc presetLook(const bridge::EditDoc &base, const bridge::PresetInfo &preset);

  void clearOpeningPreview();
  void clearPendingPhotoPath();
  // Says why an edit asked for while another photo opens did not happen.
  void tellStillOpening();
  // Forwards a change of the history or the versions, unless refusesEdits.
  template <class... Params, class... Args>
  void changeHistory(void (VersionHistory::*change)(Params...), Args &&...args);
  void drainRenderQueue();
  void startPresentPass(bridge::PresentReq request, quint64 revision, bool viewportOnly);
  void startReadbackPass(bridge::RenderReq request, quint64 revision);
  void finishRenderPass(const QString &label, std::chrono::steady_clock::time_point t0);
  void setRenderFailureStatus(const QString &text);
  // The surface pixels per canvas point; 1 without a surface width.
  double backingFactor() const;

  void scheduleGradedThumb();
  template <class Request, class Reply>
  void scheduleMeasurement(MeasurementSlot &slot, Request request,
                           bridge::EngineFuture<Reply> (bridge::GradingEngine::*measure)(const Request &),
                           void (AnalysisState::*apply)(std::optional<Reply>));

  // The open photo's width over height as the crop shows it.
  std::optional<double> cropAspect(const bridge::CropM &crop) const;
  void installCrop(const bridge::CropM &crop, const QString &label, bool coalesced);
  void installCubeLut(std::optional<bridge::CreativeLutM> lut, const QString &fileName);

  // Before a step is recorded: a preset preview still shown as it was ends,
  // one edited on adopts the edit.
  void settlePeekForCommit();

  // A document edit of the tools: stored, recorded at once or coalesced,
  // and rendered with analysis.
  void applyToolEdit(const bridge::EditDoc &next, const QString &label, bool commitNow);
  void applyCurveTarget(double dyFraction);

  QPointF viewportAnchor() const;
  static bool suppressesFraming(bridge::EditorDestination destination);
  // Physical display pixels per pixel of a picture of `shown` pixels, fitted.
  double fitScaleOf(QSize shown) const;
  void applyZoom(double zoomScale, QPointF anchor, bool animated);
  QPointF constrainedPan(QPointF pan, std::optional<double> zoomScale, bool rubberBand) const;
  void animateToFit();
  void refreshAccessibilityValue();

  std::shared_ptr<bridge::GradingEngine> engine_;
  const bridge::Recipe defaultRecipe_;
  ViewportState *viewport_;
  AnalysisState *analysis_;
  AIState *ai_;

  SessionLibrary *library_ = nullptr;
  QPointer<QObject> libraryLifetime_;

  std::unique_ptr<SessionComparison> comparison_;
  std::unique_ptr<MaskSpotEditing> maskSpots_;
  std::unique_ptr<VersionHistory> versionHistory_;

  bridge::EditorDestination lastTool_ = bridge::EditorDestination::Edit;
  std::optional<QString> photoId_{};
  std::optional<QString> photoPath_{};
  QString photoName_{};
  qint64 photoWidth_ = 0;
  qint64 photoHeight_ = 0;
  bool isRaw_ = false;
  std::optional<bridge::RawWhiteBalanceMetaM> rawWhiteBalanceMeta_{};
  std::optional<bridge::LensCorrectionMetaM> lensCorrectionMeta_{};
  bridge::EditDoc doc_{};
  std::optional<QImage> previewImage_{};
  QSize previewPictureSize_{};
  std::optional<QString> previewImagePhotoId_{};  // the photo previewImage_ was rendered from
  bool usingReadback_ = false;
  std::optional<QImage> openingPreview_{};
  std::optional<QString> pendingPhotoPath_{};
  std::optional<QString> requestedPhotoPath_{};
  int openGeneration_ = 0;
  bool openPreviewCleared_ = false;
  bool isRendering_ = false;
  bool metalSurfaceAttached_ = false;
  bool metalPresentDegraded_ = false;
  bool metalHasGradedFrame_ = false;
  bool metalAttachInFlight_ = false;
  std::weak_ptr<void> metalLayerForReattach_{};
  quint32 metalSurfaceWidth_ = 0;
  QSizeF canvasLogicalSize_{0, 0};
  std::optional<QPointF> latestCanvasCursor_{};
  struct ViewStash {
    double zoomScale = 0;
    QPointF panOffset{};
  };
  std::optional<ViewStash> temporaryActualStash_{};
  // The zoom and pan the canvas keeps on showing `destination`.
  ViewStash viewKeptFor(bridge::EditorDestination destination) const;
  // The view the photographer chose, apart from the fit it was chosen in:
  // physical display pixels per picture pixel and the frame point at the
  // canvas's centre. None at fit or before the canvas has a size.
  struct ChosenView {
    double scale = 1;
    QPointF frameAtCentre{};
  };
  std::optional<ChosenView> chosenView() const;
  // The zoom and pan that show the picture `crop` cuts on the canvas as it
  // is now at that view, within the limits.
  ViewStash viewShowing(const ChosenView &view, const bridge::CropM &crop) const;
  void measureCanvas(QSizeF logicalSize, quint32 surfaceWidth);
  quint64 renderRevision_ = 0;
  bool renderInFlight_ = false;
  bool renderPending_ = false;
  bool renderPendingIsViewportOnly_ = false;
  QTimer viewportRefineTimer_;
  MeasurementSlot histogramSlot_{this};
  MeasurementSlot waveformSlot_{this};
  MeasurementSlot preCurveHistogramSlot_{this};
  std::optional<bridge::Recipe> presetBaseRecipe_{};
  std::optional<bridge::CurvesM> presetBaseCurves_{};
  std::optional<bridge::PresetInfo> activePresetTarget_{};
  double presetStrength_ = 1.0;
  std::optional<bridge::EditDoc> peekBaseDoc_{};
  // The preview as shown: a commit while it is still the document ends the
  // preview rather than recording it as an edit.
  std::optional<bridge::EditDoc> peekDoc_{};
  std::optional<bridge::PresetInfo> peekedPreset_{};
  std::optional<RawWbStart> presetRawWbStart_{};
  std::optional<RawWbStart> aiRawWbStart_{};
  QString canvasAccessibilityValue_;
  CubeFileChooser cubeFileChooser_{};
  bridge::CurveChannel tatChannel_ = bridge::CurveChannel::Rgb;
  std::optional<qsizetype> tatPointIndex_{};
  double tatBaseY_ = 0;
  bool tatSampling_ = false;
  // Advanced when a drag ends and when a photo opens: a sample still on its
  // way then belongs to nothing.
  quint64 tatGen_ = 0;
};

template <class T, class Select>
kit::Binding<T> EditSession::maskBinding(Select select, T defaultValue) {
  const QPointer<EditSession> self(this);
  return {
      [self, select, defaultValue]() -> T {
        std::optional<bridge::LocalMaskM> mask = self ? self->selectedMask() : std::nullopt;
        return mask ? T(std::invoke(select, *mask)) : defaultValue;
      },
      [self, select](T value) {
        if (self) self->updateSelectedMask(false, [&](bridge::LocalMaskM &mask) { std::invoke(select, mask) = value; });
      },
  };
}

template <class T, class Select>
kit::Binding<T> EditSession::spotBinding(Select select, T defaultValue) {
  const QPointer<EditSession> self(this);
  return {
      [self, select, defaultValue]() -> T {
        std::optional<bridge::SpotHealM> spot = self ? self->selectedSpot() : std::nullopt;
        return spot ? T(std::invoke(select, *spot)) : defaultValue;
      },
      [self, select](T value) {
        if (self) self->updateSelectedSpot(false, [&](bridge::SpotHealM &spot) { std::invoke(select, spot) = value; });
      },
  };
}

}  // namespace vornel::session
