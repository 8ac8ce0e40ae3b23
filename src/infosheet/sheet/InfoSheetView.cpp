/*
 * Shows one object's sheet: header lines, links, the sheet body and the buttons that act on it. On
 * first activation the screen starts listening to the sheet manager, then sends the request for
 * its object; when the manager asks for a view, the screen answers with its own body and asks for
 * the data. The body holds the editing state, and the buttons are refreshed from it each time data
 * is laid out. While another screen is on top this one stops listening, so that requests are not
 * answered by a hidden sheet. Closing pops the navigator, which may destroy the screen, so code
 * that runs after it works on local copies.
 */
#include "infosheet/sheet/InfoSheetView.h"

#include "app/shell/ActionEvent.h"
#include "app/config/ApplicationTheme.h"
#include "app/widgets/BackButton.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/ports/IProxSearchManager.h"
#include "app/config/InfoSheetConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/ViewNavigator.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/FicheInfoManagerBase.h"
#include "infosheet/sheet/UIFicheInfoLinkOpener.h"
#include "map/bubbles/InfoBubbleFicheInfoEvent.h"
#include "map/view/MapViewIcons.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/MGESearchResultModel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A header line: the label and a blank when there is one, then the value.
QString headerLine(const QString& label, const QString& value)
{
    // With label "Rue" and value "Haute" the line is "Rue Haute"; without a label it is "Haute". A
    // label without a value still gives a line that is not empty, so setSrm() shows it.
    return label.isEmpty() ? value : label + QLatin1Char(' ') + value;
}

} // namespace

// Several initialisers use an earlier one as parent, such as the layout of m_mainContainer. C++
// initialises members in the order the class declares them, not the order written here, so the
// header must keep containers ahead of what they hold.
InfoSheetView::InfoSheetView(Services services, QVariant context, QWidget* parent)
    : View(parent),
      m_services(std::move(services)),
      m_context(std::move(context)),
      m_mainContainer(new QWidget),
      m_mainLayout(new QVBoxLayout(m_mainContainer)),
      m_topContainer(new QWidget(m_mainContainer)),
      m_headerContainer(new QWidget(m_topContainer)),
      m_labelChamp1(new QLabel(m_headerContainer)),
      m_labelChamp2(new QLabel(m_headerContainer)),
      m_linkContainer(new QWidget(m_mainContainer)),
      m_linkLayout(new QVBoxLayout(m_linkContainer)),
      m_ficheInfo(new FicheInfo(m_mainContainer)),
      m_backButton(new BackButton),
      m_closeButton(MapViewIcons::iconButton(QStringLiteral("pin_map"), QStringLiteral("closeButton"), this)),
      m_editionButton(MapViewIcons::iconButton(QStringLiteral("pencil"), QStringLiteral("editionButton"), this)),
      m_deleteButton(MapViewIcons::iconButton(QStringLiteral("trash"), QStringLiteral("deleteButton"), this)),
      m_validButton(MapViewIcons::iconButton(QStringLiteral("checkmark"), QStringLiteral("validButton"), this)),
      m_cancelButton(MapViewIcons::iconButton(QStringLiteral("cancel"), QStringLiteral("cancelButton"), this))
{
    m_topContainer->setObjectName(QStringLiteral("topContainer"));
    m_headerContainer->setObjectName(QStringLiteral("headerContainer"));
    m_labelChamp1->setObjectName(QStringLiteral("labelChamp1"));
    m_labelChamp2->setObjectName(QStringLiteral("labelChamp2"));
    m_linkContainer->setObjectName(QStringLiteral("linkContainer"));
    m_mainContainer->setObjectName(QStringLiteral("mainContainer"));

    QFont strong = m_labelChamp1->font();
    strong.setBold(true);
    // Relative to the platform's font: 10 points become 11.5.
    strong.setPointSizeF(strong.pointSizeF() * 1.15);
    m_labelChamp1->setFont(strong);
    for (QLabel* line : {m_labelChamp1, m_labelChamp2}) {
        line->setWordWrap(true);
        // The lines show the object's own values; as plain text, a value containing "<b>" is
        // displayed literally instead of being read as markup.
        line->setTextFormat(Qt::PlainText);
    }
    auto* header = new QVBoxLayout(m_headerContainer);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(2);
    header->addWidget(m_labelChamp1);
    header->addWidget(m_labelChamp2);
    auto* top = new QVBoxLayout(m_topContainer);
    top->setContentsMargins(12, 10, 12, 10);
    top->addWidget(m_headerContainer);
    m_linkLayout->setContentsMargins(12, 0, 12, 0);
    // No object yet: both lines are empty.
    m_topContainer->hide();

    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(6);
    m_mainLayout->addWidget(m_topContainer);
    m_mainLayout->addWidget(m_linkContainer);
    m_mainLayout->addWidget(m_ficheInfo);
    // Takes up the spare height, so a short sheet stays at the top of the screen.
    m_mainLayout->addStretch(1);

    // The whole screen scrolls; its gradient shows through.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroller"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_mainContainer);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches this property on for its widget, so it has to be turned
    // off after that call. Set earlier, it would be overridden and the container would cover the
    // gradient.
    m_mainContainer->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    setNavigationContent({m_backButton});
    setActionContent({m_closeButton, m_editionButton, m_deleteButton, m_validButton, m_cancelButton});
    showButtons();

    connect(m_backButton, &QPushButton::clicked, this, &InfoSheetView::close);
    connect(m_closeButton, &QPushButton::clicked, this, &InfoSheetView::close);
    connect(m_editionButton, &QPushButton::clicked, this, &InfoSheetView::edit);
    connect(m_deleteButton, &QPushButton::clicked, this, &InfoSheetView::askDeletion);
    connect(m_validButton, &QPushButton::clicked, this, &InfoSheetView::validate);
    connect(m_cancelButton, &QPushButton::clicked, this, &InfoSheetView::cancel);
    // The flags behind the buttons depend on the loaded sheet, so they are read again after every
    // layout of new data.
    connect(m_ficheInfo, &FicheInfo::dataLaidOut, this, &InfoSheetView::showButtons);
    connect(m_ficheInfo, &FicheInfo::infoTitleChanged, this, &InfoSheetView::setTitle);
    m_ficheInfo->addEventListener(InfoBubbleFicheInfoEvent::ON_ADD_LINK, this, &InfoSheetView::onAddLink);
}

// The body is a child widget that Qt deletes after this destructor, so it can still be used here.
// Detaching from the manager comes first, so no sheet request reaches a screen being torn down.
InfoSheetView::~InfoSheetView()
{
    listen(false);
    m_ficheInfo->disposeElements();
}

// Packs the object together with the sheet that opens it, under the two keys creationComplete()
// reads. A caller without an opener may pass the bare object as navigation data instead.
QVariant InfoSheetView::navigationData(const SearchResultModelPtr& srm, IFicheInfo* opener)
{
    QVariantMap data;
    data.insert(DATA_SRM, QVariant::fromValue(srm));
    data.insert(DATA_OPENER, QVariant::fromValue(opener));
    return data;
}

// Asked anew at each call; null when the service is unset or has no manager to give.
IFicheInfoManager* InfoSheetView::manager() const
{
    return m_services.ficheInfoManager ? m_services.ficheInfoManager() : nullptr;
}

void InfoSheetView::activated()
{
    // The first activation does the whole set-up, which itself starts listening, hence the early
    // return. Later activations must not send the sheet request again, as that would reload a form
    // the user may have been filling in.
    if (!m_created) {
        creationComplete();
        return;
    }
    // Back on top after a joined record's screen: the sheet requests are ours again.
    listen(true);
}

// Detaching leaves the getView requests to the screen now on top. Still registered, this hidden
// one could take the request and load the other object into its own body.
void InfoSheetView::deactivated()
{
    listen(false);
}

void InfoSheetView::creationComplete()
{
    m_created = true;
    m_ficheInfo->creationComplete();
    m_ficheInfo->setNavigator(navigator());

    // Without a theme or a sheet configuration the gradient keeps the colours the members already
    // hold.
    const ApplicationTheme* theme = m_services.applicationTheme ? m_services.applicationTheme() : nullptr;
    if (const InfoSheetConfig* colours = theme ? theme->infoSheetConfig() : nullptr) {
        m_gradientColor1 = QColor::fromRgb(colours->gradientColor1);
        m_gradientColor2 = QColor::fromRgb(colours->gradientColor2);
    }
    // Must precede the GET_INFO_SHEET action below: that request can lead the manager to ask for a
    // view before dispatchEvent() returns, and this screen has to be registered by then to supply
    // its body.
    listen(true);
    resetLinks();

    SearchResultModelPtr object;
    // Two forms are accepted: the object itself, or the map made by navigationData(). Anything
    // else converts to an empty map, giving a null opener and a null object, and then no request
    // is sent.
    if (data().canConvert<SearchResultModelPtr>()) {
        object = data().value<SearchResultModelPtr>();
    } else {
        const QVariantMap record = data().toMap();
        m_ficheInfo->setOpener(record.value(DATA_OPENER).value<IFicheInfo*>());
        object = record.value(DATA_SRM).value<SearchResultModelPtr>();
    }
    setSrm(object);
    // The sheet's own title replaces it once the sheet is there.
    if (object)
        setTitle(object->infoName());
    if (object && navigator()) {
        ActionEvent open(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_INFO_SHEET, QVariant::fromValue(object),
                         m_context);
        navigator()->dispatchEvent(open);
    }
    if (!INFO_EDIT_ICON_OVERRIDE.isNull())
        m_editionButton->setIcon(INFO_EDIT_ICON_OVERRIDE);
    showButtons();
}

// Leaves the manager it registered with, which may differ from the one the service returns now,
// before joining the current one. Calling it twice with true therefore does not register the
// handlers twice. The priority on GET_VIEW places this screen ahead of the manager's own handler.
void InfoSheetView::listen(bool on)
{
    if (m_listenedManager) {
        m_listenedManager->removeEventListener(FicheInfoEvent::GET_VIEW, this, &InfoSheetView::onGetView);
        m_listenedManager->removeEventListener(NavigationEvent::GO_TO_VIEW, this, &InfoSheetView::onGoToView);
    }
    m_listenedManager = on ? manager() : nullptr;
    m_listening = m_listenedManager;
    if (m_listenedManager) {
        m_listenedManager->addEventListener(FicheInfoEvent::GET_VIEW, this, &InfoSheetView::onGetView,
                                            GET_VIEW_PRIORITY);
        m_listenedManager->addEventListener(NavigationEvent::GO_TO_VIEW, this, &InfoSheetView::onGoToView);
    }
}

// A null object leaves the previous header and object in place. The second line falls back on
// value() when display2() is empty, and the whole header block is hidden when both lines are.
void InfoSheetView::setSrm(const SearchResultModelPtr& srm)
{
    if (!srm)
        return;
    m_srm = srm;
    const QString line1 = headerLine(srm->labelField1(), srm->display1());
    const QString line2
        = headerLine(srm->labelField2(), srm->display2().isEmpty() ? srm->value() : srm->display2());
    m_labelChamp1->setText(line1);
    m_labelChamp2->setText(line2);
    m_labelChamp2->setVisible(!line2.isEmpty());
    m_topContainer->setVisible(!line1.isEmpty() || !line2.isEmpty());
    emit srmChanged();
}

void InfoSheetView::onGetView(FicheInfoEvent& event)
{
    // Ends the request here, so that lower listeners, the manager's own included, do not supply
    // another body for it.
    event.stopImmediatePropagation();
    event.stopPropagation();
    event.setView(m_ficheInfo);
    IFicheInfoManager* sheets = m_listenedManager;
    if (!sheets)
        return;
    // The next step of the chain goes back to the same manager, with the edit flag and the join
    // parameters carried over. Losing them would open an edit request as a plain consultation or
    // drop the link to the parent record.
    FicheInfoEvent getData(FicheInfoEvent::GET_DATA, event.srm(), m_ficheInfo, event.isEdition(),
                           event.joinParams());
    sheets->dispatchEvent(getData);
}

// Turns the manager's request into one for the navigator, which is what pushes screens. Only the
// data is passed on; the target is the sheet screen whatever view the event names.
void InfoSheetView::onGoToView(NavigationEvent& event)
{
    if (!navigator())
        return;
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, event.data());
    navigator()->dispatchEvent(go);
}

void InfoSheetView::close()
{
    if (ViewNavigator* stack = navigator())
        stack->popView();
}

void InfoSheetView::edit()
{
    m_ficheInfo->edit();
}

void InfoSheetView::validate()
{
    m_ficheInfo->validate();
}

void InfoSheetView::askDeletion()
{
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setAlertTitle(DELETE_TITLE);
    popUp->setTextContent(DELETE_TEXT);
    popUp->setDeleteWhenClosed(true);
    popUp->addEventListener(PopUpCloseEvent::CLOSE, this, [this](Event& event) {
        // The cast relies on CLOSE being dispatched with a PopUpCloseEvent; its data tells which
        // button was pressed.
        onDeletionAnswer(static_cast<PopUpCloseEvent&>(event).data());
    });
    // Deletion on closing does not help a pop-up that was not opened, so it is deleted by hand.
    if (!popUp->open()) {
        delete popUp;
        return;
    }
    popUp->repositionMe();
    popUp->setKeepCentred(true);
}

void InfoSheetView::onDeletionAnswer(const QString& answer)
{
    if (answer != SimpleConfirmPopUp::DEFAULT_DATA_OK)
        return;
    IFicheInfoManager* sheets = m_ficheInfo->ficheInfoManager();
    // The removal may finish after the user has left the screen. The callback holds this guarded
    // pointer, which turns null with the screen, and then does nothing.
    QPointer<InfoSheetView> self(this);
    const bool carriedOut = sheets && sheets->removeSRM(m_ficheInfo->srm(), [self] {
        if (!self)
            return;
        // The removed object must leave the proximity markers too.
        if (IProxSearchManager* searches = self->m_services.proxSearchManager ? self->m_services.proxSearchManager()
                                                                               : nullptr)
            searches->reset(true);
        // Last step of the callback, because the pop may delete the screen whose services were
        // just used.
        self->close();
    });
    // Reached when there is no manager or when removeSRM() returns false; the user is told and the
    // sheet stays open.
    if (!carriedOut) {
        DebugLogger::warn(DELETE_UNAVAILABLE_TEXT, this, QStringLiteral("onDeletionAnswer"));
        VyAlert::infoLight(DELETE_UNAVAILABLE_TEXT);
    }
}

void InfoSheetView::cancel()
{
    // Cancelling the edit of an existing object keeps the screen and reloads its sheet, which
    // drops the entries.
    if (!m_ficheInfo->isForAdding()) {
        m_ficheInfo->reload();
        return;
    }
    // The manager outlives the screen that the pop takes away.
    IFicheInfoManager* sheets = m_ficheInfo->ficheInfoManager();
    // Copied before the pop, since m_srm may be gone with the screen; from close() onwards only
    // locals are used.
    const SearchResultModelPtr object = m_srm;
    close();
    // An MGESearchResultModel keeps its stored entry: cancelling just closes its screen.
    if (!object || std::dynamic_pointer_cast<MGESearchResultModel>(object) || !sheets)
        return;
    // The hash is null for an id without the addition prefix, and nothing is removed then.
    // Otherwise the pending record of the abandoned addition is deleted, so that it does not
    // remain after its form.
    const QString hash = FicheInfoManagerBase::additionHash(object->champGeo());
    if (!hash.isEmpty())
        sheets->removeMGEByHash(hash);
}

// While the cancel button is shown, the back key acts as that button and returns true to mark the
// key as handled. Otherwise false leaves the key to the caller.
bool InfoSheetView::backKeyPressed()
{
    if (!isContentVisible(m_cancelButton))
        return false;
    cancel();
    return true;
}

// Copies the body's flags to the buttons and keeps no state of its own, so it can be called at any
// moment. The hidden override wins over the body's flag for the edit button.
void InfoSheetView::showButtons()
{
    setContentVisible(m_editionButton, m_ficheInfo->showEditionButton() && !INFO_ICON_HIDDEN_OVERRIDE);
    setContentVisible(m_deleteButton, m_ficheInfo->showDeleteButton());
    setContentVisible(m_validButton, m_ficheInfo->showValidButton());
    setContentVisible(m_cancelButton, m_ficheInfo->showCancelButton());
}

void InfoSheetView::resetLinks()
{
    while (QLayoutItem* item = m_linkLayout->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted. takeAt(0) returns null once
        // the layout is empty, which ends the loop.
        delete item->widget();
        delete item;
    }
}

void InfoSheetView::addLink(const QString& link, const QString& label)
{
    auto* button = new BasicButton(label.isEmpty() ? DEFAULT_LINK_LABEL : label, m_linkContainer);
    m_linkLayout->addWidget(button);
    // The link is captured by value because the button outlives this call. A button with an empty
    // link is shown but does nothing when pressed.
    connect(button, &QPushButton::clicked, this, [this, link] {
        if (!link.isEmpty())
            openLink(link);
    });
}

void InfoSheetView::openLink(const QString& link)
{
    // Links come from sheet data, so the opener's check runs before either way of opening. A
    // refused link is logged and goes no further.
    if (!UIFicheInfoLinkOpener::isAccepted(link)) {
        DebugLogger::warn(UIFicheInfoLinkOpener::REFUSED_LOG + link, this, QStringLiteral("openLink"));
        return;
    }
    if (m_services.openLink)
        m_services.openLink(link);
    else
        UIFicheInfoLinkOpener::openInBrowser(link);
}

void InfoSheetView::onAddLink(Event& event)
{
    // Events of another type are ignored.
    if (auto* added = dynamic_cast<InfoBubbleFicheInfoEvent*>(&event))
        addLink(added->link(), added->linkLabel());
}

void InfoSheetView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Built from the current height at each paint, so the second colour stays at the bottom edge
    // after a resize or a rotation.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_gradientColor1);
    gradient.setColorAt(1, m_gradientColor2);
    painter.fillRect(rect(), gradient);
    View::paintEvent(event);
}
