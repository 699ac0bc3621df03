#pragma once

// The open photo's masks and heal spots as the tools edit them, with the
// brush and spot settings new strokes and spots take. The edits land in the
// session's document through its tool-edit path; the settings' change
// signals are the session's.

#include "document/local_mask.h"
#include "document/spot_heal.h"
#include "kit/binding.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace vornel::session {

class EditSession;

class MaskSpotEditing {
 public:
  explicit MaskSpotEditing(EditSession &session) : session_(session) {}

  double brushSize() const { return brushSize_; }
  double brushSoft() const { return brushSoft_; }
  bool brushErase() const { return brushErase_; }
  double spotRadius() const { return spotRadius_; }
  double spotFeather() const { return spotFeather_; }
  void setBrushSize(double size);
  void setBrushSoft(double softness);
  void setBrushErase(bool erase);
  void setSpotRadius(double radius);
  void setSpotFeather(double feather);

  // ---- masks and brush strokes ----
  void addMask(const QString &kind);
  void deleteMask(qsizetype index);
  void clearMasks();
  void selectMask(std::optional<qsizetype> index);
  std::optional<bridge::LocalMaskM> selectedMask() const;
  void updateSelectedMask(bool commitNow, const std::function<void(bridge::LocalMaskM &)> &change);
  kit::ValueBinding maskDeltaBinding(const QString &name);
  void beginBrushStroke(QPointF point);
  void appendBrushPoint(QPointF point);
  void endBrushStroke();
  void clearBrushStrokes();
  void pickMaskColor(QPointF point);
  static double hueDegrees(double red, double green, double blue);

  // ---- heal spots ----
  void addSpot(QPointF point);
  void setSpotSource(QPointF point);
  void deleteSpot(qsizetype index);
  void clearSpots();
  void selectSpot(std::optional<qsizetype> index);
  std::optional<bridge::SpotHealM> selectedSpot() const;
  void updateSelectedSpot(bool commitNow, const std::function<void(bridge::SpotHealM &)> &change);

 private:
  EditSession &session_;
  double brushSize_ = 0.18;
  double brushSoft_ = 0.5;
  bool brushErase_ = false;
  double spotRadius_ = 0.03;
  double spotFeather_ = 0.5;
};

}  // namespace vornel::session
