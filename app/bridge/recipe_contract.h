#pragma once

#include "document/json_fwd.h"

#include <QList>
#include <QString>

namespace vornel::bridge {

// The engine's list of grading parameters, read once at start-up. The
// application never hard-codes it.

struct ParamSpec {
  QString name{};  // the recipe key; also the identity
  QString label{};
  QString group{};  // one of the contract's parameterGroups
  QString doc{};    // help text
  double min = 0;
  double max = 0;
  double step = 0;
  double defaultValue = 0;  // JSON key "default"

  const QString &id() const { return name; }

  bool operator==(const ParamSpec &) const = default;
};

struct HslMeta {
  QList<QString> bands{};   // display order, such as "Red"
  QList<double> centers{};  // hue centre of each band, degrees

  bool operator==(const HslMeta &) const = default;
};

// Slider order per platform; carried with the contract.
struct SliderSets {
  qint64 schemaVersion = 0;
  QList<QString> macos{};
  QList<QString> windows{};
  QList<QString> ios{};
  QList<QString> android{};

  bool operator==(const SliderSets &) const = default;
};

struct RecipeContract {
  qint64 schemaVersion = 0;
  QList<QString> parameterGroups{};
  HslMeta hsl{};
  QList<ParamSpec> parameters{};  // display order
  SliderSets sliderSets{};

  bool operator==(const RecipeContract &) const = default;
};

// Every key is written and required; unknown keys (such as each parameter's
// "domain") are dropped.
void to_json(Json &out, const ParamSpec &spec);
void from_json(const Json &in, ParamSpec &spec);
void to_json(Json &out, const HslMeta &hsl);
void from_json(const Json &in, HslMeta &hsl);
void to_json(Json &out, const SliderSets &sets);
void from_json(const Json &in, SliderSets &sets);
void to_json(Json &out, const RecipeContract &contract);
void from_json(const Json &in, RecipeContract &contract);

}  // namespace vornel::bridge
