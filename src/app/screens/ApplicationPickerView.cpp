/*
 * Shows either the list of stored applications or a first-use panel for typing an address,
 * depending on what the list store answers. A timer polls until the store can be read; each answer
 * goes through readList into onApplications, which fills the list and lets refreshPanels choose
 * the panel. Results of the edit pop-up go through changeStore, which writes and then reads the
 * list again, so m_listData is only ever set from a store answer. Rows, typed text, the
 * demonstration and the launch address all end in openApplication.
 */
#include "app/screens/ApplicationPickerView.h"

#include "app/shell/ApplicationEvent.h"
#include "app/screens/ApplicationPickerRow.h"
#include "app/shell/ApplicationUrl.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/screens/EditApplicationPopUp.h"
#include "app/widgets/ItemList.h"
#include "app/widgets/NoNewLineTextArea.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/ApplicationPersistor.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The initialisers rely on the declaration order in the class: m_appListGroup and m_addApp must
// exist before the widgets that take them as parent. The pop-up gets no parent, so the destructor
// has to delete it.
ApplicationPickerView::ApplicationPickerView(Services services, QWidget* parent)
    : View(parent),
      m_services(std::move(services)),
      m_appListGroup(new QWidget(this)),
      m_appList(new ItemList(m_appListGroup)),
      m_addApp(new QWidget(this)),
      m_webInput(new NoNewLineTextArea(m_addApp)),
      m_validateButton(new BasicButton(QStringLiteral("Ouvrir"), m_addApp)),
      m_demoButton(new BasicButton(QStringLiteral("Carte de démonstration"), m_addApp)),
      m_addApplicationButton(new QPushButton(QStringLiteral("Ajouter"))),
      m_editApplicationPopUp(new EditApplicationPopUp)
{
    setTitle(TITLE);
    m_appList->setRowFactory([] { return new ApplicationPickerRow; });
    auto* listLayout = new QVBoxLayout(m_appListGroup);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_appList);

    auto* welcome = new QLabel(QStringLiteral("Saisissez l'adresse d'une carte pour commencer."), m_addApp);
    welcome->setWordWrap(true);
    m_webInput->setPrompt(QStringLiteral("http://"));
    auto* firstUse = new QVBoxLayout(m_addApp);
    firstUse->setContentsMargins(16, 24, 16, 16);
    firstUse->setSpacing(12);
    firstUse->addWidget(welcome);
    firstUse->addWidget(m_webInput);
    firstUse->addWidget(m_validateButton);
    firstUse->addWidget(m_demoButton);
    firstUse->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_appListGroup, 1);
    layout->addWidget(m_addApp, 1);

    // Nothing is shown before the store answers.
    m_appListGroup->hide();
    m_addApp->hide();
    setActionContent({m_addApplicationButton});
    setContentVisible(m_addApplicationButton, false);

    m_appList->addEventListener(ClickableDecoratorEvent::ON_CLICK, this, &ApplicationPickerView::onListClick);
    connect(m_webInput, &QLineEdit::returnPressed, this, &ApplicationPickerView::openTypedUrl);
    connect(m_validateButton, &QPushButton::clicked, this, &ApplicationPickerView::openTypedUrl);
    connect(m_demoButton, &QPushButton::clicked, this, &ApplicationPickerView::openDemo);
    connect(m_addApplicationButton, &QPushButton::clicked, this, [this] { openEditPopUp(std::nullopt); });

    m_poll.setInterval(POLL_INTERVAL);
    connect(&m_poll, &QTimer::timeout, this, &ApplicationPickerView::tryReadStore);
    // Started before the first try because tryReadStore stops the timer when the store is ready.
    // The other way round, the timer would still be running after a successful try and the list
    // would be read a second time.
    m_poll.start();
    tryReadStore();
}

ApplicationPickerView::~ApplicationPickerView()
{
    // The QPointer is null if the pop-up has already been destroyed, and deleting null does
    // nothing.
    delete m_editApplicationPopUp.data();
}

QString ApplicationPickerView::demoUrl()
{
    return QStringLiteral("http://") + DEMO_HOST + QStringLiteral("/plan/");
}

void ApplicationPickerView::tryReadStore()
{
    ApplicationPersistor* store = applicationStore();
    // A store that cannot use its file answers with no list: the first-use
    // panel then still lets the user type an address.
    if (!store || !store->answersReads())
        return;
    // Polling ends as soon as the store can be read, without waiting for the list itself.
    m_poll.stop();
    readList();
}

void ApplicationPickerView::readList()
{
    ApplicationPersistor* store = applicationStore();
    if (!store)
        return;
    // The callback holds a QPointer instead of `this`, so an answer that comes after the screen is
    // destroyed is ignored.
    QPointer<ApplicationPickerView> self(this);
    store->getApplications([self](const std::optional<QList<ApplicationModel>>& applications) {
        if (self)
            self->onApplications(applications);
    });
}

void ApplicationPickerView::onApplications(const std::optional<QList<ApplicationModel>>& applications)
{
    // No list counts as an empty one. From here on m_listData has a value, which is what lets
    // refreshPanels show the address form.
    m_listData = applications.value_or(QList<ApplicationModel>());
    QVariantList rows;
    for (const ApplicationModel& model : *m_listData)
        rows.append(QVariant::fromValue(model));
    m_appList->setDataProvider(rows);

    // The launch address is considered once, at the first answer. The flag is cleared first
    // because the readList below leads back into this method, which would otherwise store and open
    // the same application again.
    if (m_launchCheck) {
        m_launchCheck = false;
        std::optional<ApplicationModel> launched =
            m_services.initialApplicationModel ? m_services.initialApplicationModel() : std::nullopt;
        ApplicationPersistor* store = applicationStore();
        if (launched && store) {
            // Stored first, so that the list shows it; then opened.
            auto model = std::make_shared<ApplicationModel>(*launched);
            // The callback shares ownership of the model, since `launched` is gone once this
            // method returns.
            QPointer<ApplicationPickerView> self(this);
            store->putApplication(*model, [self, model] {
                if (!self)
                    return;
                self->readList();
                self->openApplication(*model);
            });
            // The panels wait for the second read, whose answer skips this branch and reaches
            // refreshPanels with the launched entry stored.
            return;
        }
    }
    refreshPanels();
}

void ApplicationPickerView::activated()
{
    m_activated = true;
    refreshPanels();
}

// Needs both the activation and a first store answer, which can come in either order; each calls
// this method and the later one takes effect. After that just one panel is visible: with one entry
// or more the list and the add button, with none the address form.
void ApplicationPickerView::refreshPanels()
{
    if (!m_activated || !m_listData)
        return;
    const bool any = !m_listData->isEmpty();
    m_appListGroup->setVisible(any);
    setContentVisible(m_addApplicationButton, any);
    m_addApp->setVisible(!any);
}

// The main zone opens the entry and the decorator zone edits it; a click with another index does
// nothing.
void ApplicationPickerView::onListClick(ClickableDecoratorEvent& event)
{
    const ApplicationModel model = event.data().value<ApplicationModel>();
    if (event.idx() == ClickableDecoratorEvent::MAIN_ZONE)
        openApplication(model);
    else if (event.idx() == ClickableDecoratorEvent::DECORATOR_ZONE)
        openEditPopUp(model);
}

void ApplicationPickerView::openApplication(const ApplicationModel& model)
{
    // Calling an empty std::function would throw, so a screen built without this service logs the
    // address instead.
    if (!m_services.connectToWeb) {
        DebugLogger::error(QStringLiteral("Aucune route pour ouvrir ") + model.url(), this,
                           QStringLiteral("openApplication"));
        return;
    }
    m_services.connectToWeb(model);
}

void ApplicationPickerView::openTypedUrl()
{
    QString text = m_webInput->text().trimmed();
    if (!ApplicationUrl::isAcceptable(text)) {
        VyAlert::info(ApplicationUrl::INVALID_MESSAGE);
        return;
    }
    text = ApplicationUrl::withTrailingSlash(ApplicationUrl::withoutTypedLineBreaks(text));
    ApplicationModel model;
    // The address doubles as the name, since the user types nothing else. The entry is opened
    // directly and this method does not write it to the store.
    model.setUrl(text);
    model.setName(text);
    openApplication(model);
}

void ApplicationPickerView::openDemo()
{
    ApplicationModel model;
    model.setName(DEMO_NAME);
    model.setUrl(demoUrl());
    openApplication(model);
}

void ApplicationPickerView::openEditPopUp(const std::optional<ApplicationModel>& application)
{
    // The pop-up can be destroyed independently of this screen; the QPointer then reads null and a
    // new one is built.
    if (!m_editApplicationPopUp)
        m_editApplicationPopUp = new EditApplicationPopUp;
    EditApplicationPopUp* popUp = m_editApplicationPopUp;
    popUp->setLabel(application ? EditApplicationPopUp::EDIT_LABEL : EditApplicationPopUp::ADD_LABEL);
    popUp->setApplication(application);
    // stopListeningToPopUp takes off these same three listeners, so one added here needs its
    // counterpart there.
    popUp->addEventListener(ApplicationEvent::APPLICATION_ADDED, this, &ApplicationPickerView::onApplicationAdded);
    popUp->addEventListener(ApplicationEvent::APPLICATION_UPDATED, this,
                            &ApplicationPickerView::onApplicationUpdated);
    popUp->addEventListener(ApplicationEvent::APPLICATION_DELETED, this,
                            &ApplicationPickerView::onApplicationDeleted);
    if (popUp->open())
        popUp->place(popUp->hostWidth(), popUp->hostHeight());
}

void ApplicationPickerView::stopListeningToPopUp()
{
    if (!m_editApplicationPopUp)
        return;
    m_editApplicationPopUp->removeEventListener(ApplicationEvent::APPLICATION_ADDED, this,
                                                &ApplicationPickerView::onApplicationAdded);
    m_editApplicationPopUp->removeEventListener(ApplicationEvent::APPLICATION_UPDATED, this,
                                                &ApplicationPickerView::onApplicationUpdated);
    m_editApplicationPopUp->removeEventListener(ApplicationEvent::APPLICATION_DELETED, this,
                                                &ApplicationPickerView::onApplicationDeleted);
}

void ApplicationPickerView::onApplicationAdded(ApplicationEvent& event)
{
    ApplicationModel model = event.application();
    // Capturing the local model by reference works because changeStore runs the change before it
    // returns.
    changeStore([&model](ApplicationPersistor& store, auto done) { store.putApplication(model, done); });
}

void ApplicationPickerView::onApplicationUpdated(ApplicationEvent& event)
{
    const ApplicationModel model = event.application();
    changeStore([&model](ApplicationPersistor& store, auto done) { store.updateApplication(model, done); });
}

void ApplicationPickerView::onApplicationDeleted(ApplicationEvent& event)
{
    const int id = event.application().id();
    changeStore([id](ApplicationPersistor& store, auto done) { store.deleteApplication(id, done); });
}

// The common path for adding, updating and deleting: the caller says which store call to make, and
// this method supplies the callback that reads the list again. Deleting the last entry, for
// example, leads to an empty answer, and refreshPanels then swaps the list for the address form.
void ApplicationPickerView::changeStore(
    const std::function<void(ApplicationPersistor&, std::function<void()>)>& change)
{
    // One result per opening of the pop-up; the list is then read again.
    stopListeningToPopUp();
    ApplicationPersistor* store = applicationStore();
    if (!store)
        return;
    QPointer<ApplicationPickerView> self(this);
    change(*store, [self] {
        if (self)
            self->readList();
    });
}

ApplicationPersistor* ApplicationPickerView::applicationStore() const
{
    // Asked for at each use and not kept, as the store may appear later. Null means no getter or
    // no store, and callers must check for it.
    return m_services.applicationPersistor ? m_services.applicationPersistor() : nullptr;
}
