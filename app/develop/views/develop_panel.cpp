/*
 * Builds a scrolling sidebar with two stacked pages, one for when no photo is open and one holding
 * the versions and history sections. The session's photoIdChanged signal drives followPhoto(),
 * which picks the page. Both sections share one dialogs object, and the history section asks for a
 * version name through the panel, which passes the request on to the versions section.
 */
#include "develop/views/develop_panel.h"

#include "develop/views/history_section.h"
#include "develop/views/panel_unavailable_state.h"
#include "develop/views/versions_section.h"
#include "develop/views/widget_develop_panel_dialogs.h"
#include "kit/views/collapsible_section.h"
#include "session/edit_session.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vornel::develop {

namespace {

constexpr int inset = 14;

}  // namespace

DevelopPanel::DevelopPanel(session::EditSession &session, std::function<void()> saveAsPreset,
                           std::shared_ptr<DevelopPanelDialogs> dialogs, QWidget *parent)
    : QWidget(parent),
      session_(session),
      dialogs_(dialogs ? std::move(dialogs) : std::make_shared<WidgetDevelopPanelDialogs>(this)) {
  setObjectName(QStringLiteral("developPanel"));

  unavailable_ = new QWidget;
  auto *unavailableColumn = new QVBoxLayout(unavailable_);
  // The top margin is 14 + 42 = 56, so the note starts lower than the sections do.
  unavailableColumn->setContentsMargins(inset, inset + 42, inset, inset);
  unavailableColumn->addWidget(new PanelUnavailableState(
      QStringLiteral("No edit history"), QStringLiteral("Versions and history appear after you open a photo."),
      QStringLiteral("clock.arrow.circlepath")));
  unavailableColumn->addStretch(1);

  // The sections are handed the dialogs object itself, not the shared pointer, so dialogs_ is what
  // keeps it alive for them.
  versions_ = new VersionsSection(session, *dialogs_, std::move(saveAsPreset));
  history_ = new HistorySection(session, *dialogs_, [this] { promptForVersionName(); });
  sections_ = new QWidget;
  auto *column = new QVBoxLayout(sections_);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(14);
  column->addWidget(new kit::CollapsibleSection(QStringLiteral("Versions"), versions_,
                                                {.systemImage = QStringLiteral("camera.aperture")}));
  column->addWidget(new kit::CollapsibleSection(
      QStringLiteral("History"), history_,
      {.systemImage = QStringLiteral("clock.arrow.circlepath"), .initiallyExpanded = false}));
  column->addStretch(1);

  auto *scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the page follow the viewport's size; the stretch at the end of each page then takes the
  // spare height.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto *pagesHost = new QWidget;
  pagesHost->setAutoFillBackground(false);
  pages_ = new QStackedLayout(pagesHost);
  pages_->addWidget(unavailable_);
  pages_->addWidget(sections_);
  scroll->setWidget(pagesHost);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  connect(&session_, &session::EditSession::photoIdChanged, this, &DevelopPanel::followPhoto);
  // The signal reports only later changes, so the first page has to be chosen here.
  followPhoto();
}

DevelopPanel::~DevelopPanel() = default;

void DevelopPanel::promptForVersionName() { versions_->promptForVersionName(); }

// Only the presence of an id counts, so moving from one photo to another keeps the sections page
// up.
void DevelopPanel::followPhoto() { pages_->setCurrentWidget(session_.photoId() ? sections_ : unavailable_); }

}  // namespace vornel::develop
