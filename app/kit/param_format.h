#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vornel::bridge {
struct ParamSpec;
}

namespace vornel::kit {

// How one value is shown as text and read back from typed text. Percentages,
// hues and EV write a negative value with the minus sign U+2212, the
// printf-style cases with a hyphen; reading takes both. Texts use "." as the
// decimal point whatever the locale; only kelvin groups by the locale.
class ParamFormat {
 public:
  enum class Kind { Grade, Integer, Signed, Decimal, Degrees, Kelvin, ExposureEV };

  ParamFormat() = default;  // signed
  static ParamFormat grade(const QString &name, double min, double max);
  static ParamFormat integer() { return ParamFormat(Kind::Integer); }
  static ParamFormat signedValue() { return ParamFormat(Kind::Signed); }
  static ParamFormat decimal() { return ParamFormat(Kind::Decimal); }
  static ParamFormat degrees() { return ParamFormat(Kind::Degrees); }
  static ParamFormat kelvin() { return ParamFormat(Kind::Kelvin); }
  static ParamFormat exposureEV() { return ParamFormat(Kind::ExposureEV); }
  // EV for "exposure", otherwise a grade over the parameter's name and range.
  // Defined beside the contract (bridge/recipe_contract.cpp): a caller links
  // the engine client, the kit does not.
  static ParamFormat forSpec(const bridge::ParamSpec &spec);

  Kind kind() const { return kind_; }
  const QString &name() const { return name_; }
  double min() const { return min_; }
  double max() const { return max_; }

  QString string(double value) const;
  // None for a text that is not a number in this format; a not-a-number
  // text is refused too, so it can never reach a value.
  std::optional<double> parse(QStringView text) const;

  bool operator==(const ParamFormat &) const = default;

 private:
  explicit ParamFormat(Kind kind) : kind_(kind) {}
  enum class GradeRule { HueLike, Monochrome, Plain, Percent };
  GradeRule gradeRule() const;

  Kind kind_ = Kind::Signed;
  QString name_{};
  double min_ = 0;
  double max_ = 0;
};

}  // namespace vornel::kit
