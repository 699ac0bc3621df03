#pragma once

// One run of the AI preset agent: the exchange with the web API for one
// prompt. A replaced or cancelled run keeps going only until it notices its
// flag, and then touches nothing: only the agent's current run may change
// what the agent shows.

#include "document/recipe.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

class QNetworkReply;

namespace vornel::session {
class EditSession;
}

namespace vornel::presets {

class PresetAgentSession;

class AIRun : public QObject {
 public:
  AIRun(PresetAgentSession &agent, session::EditSession &session, QString prompt, bridge::Recipe recipe,
        std::optional<QString> photoPath, int variationDepth);

  // Starts the exchange on a later turn of the event loop.
  void start();
  // Stops the run where it is; the reply in flight is aborted.
  void cancel();

  const QString &prompt() const { return prompt_; }
  const bridge::Recipe &recipe() const { return recipe_; }
  const std::optional<QString> &photoPath() const { return photoPath_; }
  session::EditSession *session() const;

 private:
  bool stopped() const;
  void build();
  void send(const std::optional<QString> &token);
  void receive(QNetworkReply *reply);

  QPointer<PresetAgentSession> agent_;
  QPointer<session::EditSession> session_;
  QString prompt_;
  bridge::Recipe recipe_;
  std::optional<QString> photoPath_;
  int variationDepth_;
  bool cancelled_ = false;
  bool sentToken_ = false;
  std::string recipeText_;
  QByteArray body_;
  QPointer<QNetworkReply> reply_;
};

}  // namespace vornel::presets
