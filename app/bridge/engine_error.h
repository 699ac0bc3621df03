#pragma once

#include <QString>

#include <utility>

namespace vornel::bridge {

// The one error of the engine bridge, with the text shown for it.
class EngineError {
 public:
  enum class Kind { FfiNull, Engine, BadResponse, GpuInitFailed, NoSession };

  // The engine function gave no answer text at all.
  static EngineError ffiNull(QString operation) { return {Kind::FfiNull, std::move(operation)}; }
  // The engine's own message, or the bridge's on its behalf.
  static EngineError engine(QString message) { return {Kind::Engine, std::move(message)}; }
  // The answer did not have the expected shape.
  static EngineError badResponse(QString operation) { return {Kind::BadResponse, std::move(operation)}; }
  static EngineError gpuInitFailed() { return {Kind::GpuInitFailed, {}}; }
  static EngineError noSession() { return {Kind::NoSession, {}}; }

  Kind kind() const { return kind_; }
  // The operation's name or the engine's message; empty for the last two kinds.
  const QString &detail() const { return detail_; }
  QString description() const;

  bool operator==(const EngineError &) const = default;

 private:
  EngineError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  QString detail_;
};

}  // namespace vornel::bridge
