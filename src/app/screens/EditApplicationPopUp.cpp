/*
 * Edits a copy of one application entry in a panel centred on a pop-up that spans the host, and
 * reports the outcome as an ApplicationEvent. setApplication decides the mode: with an entry the
 * result is an update or a deletion, without one it is an addition. Validating and deleting
 * dispatch their event first and then close, while a tap beside the panel or the back key closes
 * without one. The layout is computed in place, at opening and again at each host resize.
 */
#include "app/screens/EditApplicationPopUp.h"

#include "app/shell/ApplicationEvent.h"
#include "app/shell/ApplicationUrl.h"
#include "app/widgets/NoNewLineTextArea.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicLabel.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/ui/VyAlert.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

EditApplicationPopUp::EditApplicationPopUp(QWidget* parent)
    : PopUpBase(parent),
      m_inside(new QFrame(this)),
      m_title(new BasicLabel(m_inside)),
      m_webName(new QLineEdit(m_inside)),
      m_webInput(new NoNewLineTextArea(m_inside)),
      m_validButton(new BasicButton(QStringLiteral("Valider"), m_inside)),
      m_deleteButton(new BasicButton(QStringLiteral("Supprimer"), m_inside)),
      m_buttonsGroup(new QBoxLayout(QBoxLayout::TopToBottom))
{
    // The pop-up itself is the close area: transparent, over the whole application.
    setAttribute(Qt::WA_TranslucentBackground);
    m_inside->setObjectName(QStringLiteral("inside"));
    m_inside->setFrameShape(QFrame::StyledPanel);
    // The pop-up behind is translucent, so the panel has to paint its own background.
    m_inside->setAutoFillBackground(true);
    QPalette panel = m_inside->palette();
    panel.setColor(QPalette::Window, QColor(0x3D4545));
    panel.setColor(QPalette::WindowText, Qt::white);
    m_inside->setPalette(panel);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);

    m_webName->setPlaceholderText(QStringLiteral("Nom de la carte"));
    m_webName->setMinimumHeight(NoNewLineTextArea::MIN_HEIGHT);
    m_webInput->setPrompt(QStringLiteral("Adresse de la carte"));
    m_buttonsGroup->addWidget(m_validButton);
    m_buttonsGroup->addWidget(m_deleteButton);

    auto* layout = new QVBoxLayout(m_inside);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(m_webName);
    layout->addWidget(m_webInput);
    layout->addLayout(m_buttonsGroup);

    connect(m_validButton, &QPushButton::clicked, this, &EditApplicationPopUp::validate);
    connect(m_deleteButton, &QPushButton::clicked, this, &EditApplicationPopUp::deleteApplication);
    connect(m_webInput, &QLineEdit::returnPressed, this, &EditApplicationPopUp::validate);
    // Starts in add mode, so the fields and the delete button are consistent even before a caller
    // chooses an entry.
    setApplication(std::nullopt);
}

void EditApplicationPopUp::setLabel(const QString& label)
{
    m_labelText = label;
    m_title->setText(label);
}

void EditApplicationPopUp::setApplication(const std::optional<ApplicationModel>& application)
{
    // This copy is kept beside the fields because validate takes the id from it and its presence
    // tells an update from an addition.
    m_application = application;
    if (application) {
        m_webName->setText(application->name());
        m_webInput->setText(application->url());
    } else {
        m_webName->clear();
        m_webInput->setText(QStringLiteral("http://"));
    }
    m_deleteButton->setVisible(application.has_value());
}

void EditApplicationPopUp::validate()
{
    // A closed pop-up has no result to give.
    if (!isOpen())
        return;
    const QString url = m_webInput->text().trimmed();
    if (!ApplicationUrl::isAcceptable(url)) {
        VyAlert::info(ApplicationUrl::INVALID_MESSAGE);
        return;
    }
    ApplicationModel model;
    // An edited entry keeps its id, so that the update can be matched to it; a new one carries
    // NEW_ID.
    model.setId(m_application ? m_application->id() : ApplicationModel::NEW_ID);
    model.setUrl(ApplicationUrl::withTrailingSlash(url));
    const QString name = m_webName->text().trimmed();
    // A name made only of spaces is empty after trimming, and the URL then takes its place.
    model.setName(name.isEmpty() ? model.url() : name);
    ApplicationEvent event(m_application ? ApplicationEvent::APPLICATION_UPDATED : ApplicationEvent::APPLICATION_ADDED,
                           model);
    dispatchEvent(event);
    closePopUp();
}

void EditApplicationPopUp::deleteApplication()
{
    if (!isOpen() || !m_application)
        return;
    // Sends the entry as it was given to setApplication, so text changed in the fields before the
    // tap has no effect on the deletion.
    ApplicationEvent event(ApplicationEvent::APPLICATION_DELETED, *m_application);
    dispatchEvent(event);
    closePopUp();
}

void EditApplicationPopUp::closePopUp()
{
    if (isOpen())
        takeOffHost();
}

void EditApplicationPopUp::opened()
{
    place(hostWidth(), hostHeight());
    listenToHost(KeyboardEvent::KEY_DOWN, &EditApplicationPopUp::onKeyDown, KEY_PRIORITY);
    listenToHost(HostResizeEvent::RESIZE, &EditApplicationPopUp::onHostResize);
    m_webInput->setFocus();
}

void EditApplicationPopUp::place(int hostWidth, int hostHeight)
{
    // A square host counts as landscape, since only a greater height gives portrait.
    m_state = hostHeight > hostWidth ? PORTRAIT : LANDSCAPE;
    m_buttonsGroup->setDirection(m_state == PORTRAIT ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    setGeometry(0, 0, hostWidth, hostHeight);
    // On a 1000 by 600 host the panel is min(970, 700) = 700 wide and starts at x = 150; on a 400
    // by 800 host it is 370 wide and starts at x = 15. A host narrower than the margin gives 0,
    // not a negative width.
    const int panelWidth = std::max(0, std::min(hostWidth - HOST_MARGIN, MAX_WIDTH));
    // Renewed before setGeometry, which Qt limits to the maximum size: after the host grows, the
    // old maximum would keep the panel too small.
    m_inside->setMaximumSize(std::max(0, hostWidth - HOST_MARGIN), std::max(0, hostHeight - HOST_MARGIN));
    const int panelHeight = std::min(boxHeightForWidth(m_inside, panelWidth), std::max(0, hostHeight - HOST_MARGIN));
    m_inside->setGeometry((hostWidth - panelWidth) / 2, (hostHeight - panelHeight) / 2, panelWidth, panelHeight);
}

void EditApplicationPopUp::mouseReleaseEvent(QMouseEvent* event)
{
    // The panel is a direct child, so its geometry and the event position are both in the pop-up's
    // coordinates and compare without mapping.
    if (!m_inside->geometry().contains(event->position().toPoint()))
        closePopUp();
    PopUpBase::mouseReleaseEvent(event);
}

void EditApplicationPopUp::onKeyDown(KeyboardEvent& event)
{
    // Other keys are left unconsumed, and so is the back key while the pop-up is not visible.
    if (event.isBackKey() && isVisible()) {
        event.consume();
        closePopUp();
    }
}

void EditApplicationPopUp::onHostResize(HostResizeEvent& event)
{
    place(event.width(), event.height());
}
