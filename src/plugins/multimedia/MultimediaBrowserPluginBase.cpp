/*
 * Fetches the multimedia parameters, from the server when online or from a cached file otherwise,
 * and adds a media panel and a picture button to the sheets they name. The parameters have to be
 * stored before a sheet event can do anything, and the listener for those events is added once,
 * with the first usable answer. Each sheet event then derives a key from the sheet, which the
 * panel uses to find its files. The capture object and the panel's controller supply the state for
 * uploads. Subclasses replace the panel, the key and the steps after an upload.
 */
#include "plugins/multimedia/MultimediaBrowserPluginBase.h"

#include "plugins/multimedia/IMultimediaComponent.h"
#include "plugins/multimedia/MBController.h"
// Complete types of the capture's guarded members first.
#include "plugins/multimedia/MultimediaSender.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "plugins/multimedia/MediaCapture.h"
#include "plugins/multimedia/MultimediaComponent.h"
#include "plugins/multimedia/MultimediaComponentDB.h"
#include "plugins/multimedia/MultimediaListPersistor.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaPopUp.h"
#include "plugins/multimedia/MultimediaStoragePersistor.h"

#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/InfoSheetView.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/plugins/IPluginManager.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/ViewNavigator.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/ScreenDensity.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/model/User.h"
#include "protocol/util/XMLUtils.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/MGESearchResultModel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The value of the parameters element of that id; null without one.
QString parameterValue(const XmlAnswer& parameters, const QString& id)
{
    // Null means that no element has the id; an element without a value attribute gives an empty
    // string that is not null. offlineUploadDir() depends on that difference.
    if (!parameters.isXml())
        return QString();
    const QByteArray wanted = id.toUtf8();
    for (const pugi::xml_node& element : parameters.root().children("parameters")) {
        if (wanted == element.attribute("id").value())
            return QString::fromUtf8(element.attribute("value").value());
    }
    return QString();
}

// 48 pixels at 320 dpi, 32 at 240, 16 at any other density.
int pictureIconSide()
{
    switch (ScreenDensity::current()) {
    case ScreenDensity::DPI_320:
        return 48;
    case ScreenDensity::DPI_240:
        return 32;
    default:
        return 16;
    }
}

// A camera body with its lens, drawn at `side` pixels.
QIcon photoIcon(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x3D4545);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // The drawing is laid out on a 16 by 16 grid and scaled: at 48 pixels a unit is 3, so the body
    // starts at (3, 12) and measures 42 by 30.
    const qreal unit = side / 16.0;
    painter.drawRoundedRect(QRectF(unit, 4 * unit, 14 * unit, 10 * unit), unit, unit);
    painter.drawRect(QRectF(5 * unit, 2 * unit, 6 * unit, 2 * unit));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8 * unit, 9 * unit), 3.2 * unit, 3.2 * unit);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(8 * unit, 9 * unit), 2 * unit, 2 * unit);
    painter.end();
    return QIcon(pixmap);
}

QWidget* namedChild(QWidget* parent, const QString& name)
{
    // Only direct children count, so a widget of the same name deeper in the tree is not taken for
    // the plugin's own.
    return parent ? parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

// Which variant added a panel or a button: both plugins hook every sheet, and
// one must not take away what the other added for a sheet it configures.
const char* const OWNER_PROPERTY = "multimediaOwner";

} // namespace

MultimediaBrowserPluginBase::MultimediaBrowserPluginBase(OrvikMobileGP* application, QObject* parent)
    : AbstractPlugin(parent), m_application(application),
      m_multimediaStoragePersistor(new MultimediaStoragePersistor(QString(), {}, this)),
      m_multimediaListPersistor(new MultimediaListPersistor(QString(), {}, this)),
      m_capture(new MediaCapture(*this, application, nullptr, this))
{
    // Single shot, because one parameter request must lead to at most one timeout.
    m_parametersTimer.setSingleShot(true);
    connect(&m_parametersTimer, &QTimer::timeout, this, &MultimediaBrowserPluginBase::onParametersTimeout);
}

MultimediaBrowserPluginBase::~MultimediaBrowserPluginBase()
{
    // Both registrations name this object as receiver, so they are withdrawn before it goes. The
    // flag and the remembered manager tell which of them were made.
    if (m_listeningToNetwork)
        EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this,
                                 &MultimediaBrowserPluginBase::onNetworkChange);
    if (m_listenedManager)
        m_listenedManager->removeEventListener(FicheInfoEvent::DATA_RECEIVED, this,
                                               &MultimediaBrowserPluginBase::ficheInfoDataReceivedHandler);
}

PluginKind MultimediaBrowserPluginBase::multimediaKind(
    std::function<std::unique_ptr<MultimediaBrowserPluginBase>()> create)
{
    PluginKind made;
    // The given function returns the base type; the wrapper turns its result into the plugin
    // interface and passes ownership on.
    made.create = [create] { return std::unique_ptr<IPlugin>(create()); };
    made.kept = true;
    // Runs when the kept object is loaded again. Offline, the parameters it already holds stay in
    // use; online they are requested again and replaced when the answer comes.
    made.resume = [](IPlugin& plugin) {
        auto* multimedia = qobject_cast<MultimediaBrowserPluginBase*>(&plugin);
        if (!multimedia)
            return;
        if (RequestManager::IS_ONLINE)
            multimedia->getMultimediaParameters();
        else
            multimedia->moduleInitialized();
    };
    return made;
}

void MultimediaBrowserPluginBase::addPluginEventListeners()
{
    addEventListener(DEFAULT_ACTION, this, [this](Event& event) { defaultActionHandler(&event); });
}

QString MultimediaBrowserPluginBase::cacheKey()
{
    // The user's name is part of the key, so each user has a parameter cache of their own. Without
    // a builder or a user that part is empty.
    IFormatterFactory* builder = FormatterFactory::getInstance();
    const std::shared_ptr<User> user = builder ? builder->user() : nullptr;
    return PersistorBase::PREFIX_APPNAME + QLatin1Char('_') + (user ? user->name() : QString())
           + CONFIG_KEY_SUFFIX;
}

void MultimediaBrowserPluginBase::defaultActionHandler(Event*)
{
    if (RequestManager::IS_ONLINE) {
        getMultimediaParameters();
        return;
    }
    // The action can come more than once while offline; the flag prevents a second subscription.
    if (!m_listeningToNetwork) {
        EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this,
                               &MultimediaBrowserPluginBase::onNetworkChange);
        m_listeningToNetwork = true;
    }
    // The cache bridges the time until the network returns, when onNetworkChange() asks the
    // server.
    readCachedParameters();
}

void MultimediaBrowserPluginBase::readCachedParameters()
{
    FilePersistor* store = m_application ? m_application->filePersistor() : nullptr;
    // Every way out of this read that finds no usable parameters still calls moduleInitialized(),
    // so that a start without a cache comes to an end too.
    if (!store) {
        moduleInitialized();
        return;
    }
    const QString key = cacheKey();
    // The file may be delivered after this object is destroyed, so the callback checks the guarded
    // pointer before it touches anything.
    const QPointer<MultimediaBrowserPluginBase> self(this);
    store->getFile(key, [self, key](const QString& storedKey, const QString& value) {
        if (!self)
            return;
        const QString method = QStringLiteral("defaultActionHandler");
        if (storedKey.isNull() || value.isEmpty()) {
            DebugLogger::warn(CACHE_READ_WARNING + key, self.data(), method);
            self->moduleInitialized();
            return;
        }
        QString error;
        const XmlAnswer cached = XmlAnswer::parseText(value, &error);
        if (!cached.isXml()) {
            DebugLogger::warn(CACHE_PARSE_WARNING + key + QStringLiteral(" (") + error + QLatin1Char(')'),
                              self.data(), method);
            self->moduleInitialized();
            return;
        }
        // Cached parameters take the same route as a server answer, so the listener and the photo
        // store are set up offline as well.
        self->getMultimediaParameterHandler(cached);
    });
}

void MultimediaBrowserPluginBase::onNetworkChange(SyncManagerEvent& event)
{
    if (!event.available())
        return;
    // One return of the network is enough: the subscription ends here, and the cleared flag lets a
    // later offline start subscribe again.
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &MultimediaBrowserPluginBase::onNetworkChange);
    m_listeningToNetwork = false;
    getMultimediaParameters();
}

void MultimediaBrowserPluginBase::getMultimediaParameters()
{
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder) {
        moduleInitialized();
        return;
    }
    const QString body = builder->createPluginCommand(m_getParametersInstanceName, {{PLUGIN_ACTION, GET_PARAMETERS}});
    // Started before the request is sent, so the handler finds it running and can stop it however
    // soon the answer comes. Starting it again while active restarts the wait.
    m_parametersTimer.start(s_parametersTimeout);
    const QPointer<MultimediaBrowserPluginBase> self(this);
    RequestManager::getInstance()->sendRequest(body, [self](const XmlAnswer& answer) {
        if (self)
            self->getMultimediaParameterHandler(answer);
    });
}

void MultimediaBrowserPluginBase::onParametersTimeout()
{
    DebugLogger::warn(PARAMETERS_TIMEOUT_LOG + m_getParametersInstanceName, this,
                      QStringLiteral("getMultimediaParameters"));
    // The start goes on without new parameters. The request is not cancelled here: if its answer
    // still comes, the handler stores it and calls moduleInitialized() once more.
    moduleInitialized();
}

void MultimediaBrowserPluginBase::endStart()
{
    // The timer is stopped first; otherwise it would fire later and report a timeout for a request
    // already answered.
    m_parametersTimer.stop();
    moduleInitialized();
}

void MultimediaBrowserPluginBase::getMultimediaParameterHandler(const XmlAnswer& answer)
{
    const QString method = QStringLiteral("getMultimediaParameterHandler");
    // An unreadable answer leaves the previous parameters in m_paramXML and the cache file
    // untouched, but still ends the start.
    if (!answer.isXml()) {
        DebugLogger::warn(CACHE_PARSE_WARNING + m_getParametersInstanceName, this, method);
        endStart();
        return;
    }
    // Written only while online, so that parameters just read from the cache offline are not
    // written back to it.
    if (RequestManager::IS_ONLINE) {
        if (FilePersistor* store = m_application ? m_application->filePersistor() : nullptr)
            store->putFile(cacheKey(), answer.toString());
    }
    // Later answers merely replace the parameters. Adding the listener again would have each sheet
    // event handled more than once.
    if (!m_initialised) {
        m_initialised = true;
        if (IFicheInfoManager* manager = sheetManager()) {
            manager->addEventListener(FicheInfoEvent::DATA_RECEIVED, this,
                                      &MultimediaBrowserPluginBase::ficheInfoDataReceivedHandler);
            // Remembered so that the destructor removes the listener from this same manager.
            m_listenedManager = manager;
        }
        // One pending-photo store for both variants.
        if (m_application && !m_application->multimediaPersistor)
            m_application->multimediaPersistor = new MultimediaPersistor(QString(), {}, m_application);
    }
    // From here on sheet events find a configuration; until then ficheInfoDataReceivedHandler()
    // returns early.
    m_paramXML = answer;
    endStart();
}

IFicheInfoManager* MultimediaBrowserPluginBase::sheetManager() const
{
    IPluginManager* host = getManager();
    return host ? host->ficheInfoManager() : nullptr;
}

InfoSheetView* MultimediaBrowserPluginBase::currentInfoSheetView() const
{
    ViewNavigator* navigator = m_application ? m_application->viewNavigator() : nullptr;
    // Null without an application or a navigator, and also when the active view is of another
    // type; callers have to test for it.
    return navigator ? qobject_cast<InfoSheetView*>(navigator->activeView()) : nullptr;
}

QString MultimediaBrowserPluginBase::attributeText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

QString MultimediaBrowserPluginBase::layerNameOf(const pugi::xml_node& answer)
{
    return XMLUtils::textContent(answer.child("COUCHE").child("NAME"));
}

void MultimediaBrowserPluginBase::ficheInfoDataReceivedHandler(FicheInfoEvent& event)
{
    const QString method = QStringLiteral("ficheInfoDataReceivedHandler");
    IFicheInfo* sheet = event.view();
    if (!sheet)
        return;
    if (!m_paramXML.isXml()) {
        DebugLogger::debug(NO_CONFIG_LOG, this, method);
        return;
    }
    const SearchResultModelPtr srm = sheet->srm();
    // A record added on the device has a model of this type and is named by it; for other sheets
    // the name is the layer in the answer.
    const auto added = std::dynamic_pointer_cast<MGESearchResultModel>(srm);
    const pugi::xml_node answer = sheet->sourceXML().root();
    const QString name = added ? added->infoName() : layerNameOf(answer);

    if (!isInfoNameInConfig(name)) {
        DebugLogger::debug(NOT_CONFIGURED_LOG + name, this, method);
        // A sheet that is not configured may still hold widgets from an earlier one. Only those of
        // this variant are removed, and the button stays while a pop-up is open.
        removeOwnChild(sheet->mainContentComponent(), MULTIMEDIA_COMPONENT_NAME);
        InfoSheetView* view = currentInfoSheetView();
        if (view && !MultimediaPopUp::IS_POPUP_OPENED)
            removeOwnChild(view->mainContainer(), MM_PICTURE_BUTTON_NAME);
        return;
    }

    // A pending addition is keyed by the prefix and its hash, without asking getMultimediaID().
    // Other sheets get the key of the variant in use, and an empty key means no panel, though the
    // button is still added.
    const QString key = added && added->mge() ? MobileConstants::ID_ADDITION_PREFIX + added->mge()->additionHash()
                                              : getMultimediaID(srm, answer);
    if (!key.isEmpty())
        addMultimediaComponentToFicheInfo(sheet, key);

    InfoSheetView* view = currentInfoSheetView();
    if (!view) {
        DebugLogger::error(NOT_INFO_SHEET_VIEW_LOG, this, method);
        return;
    }
    // The button is shared by both variants: whichever handles the sheet first adds it, and the
    // other leaves it alone.
    if (namedChild(view->mainContainer(), MM_PICTURE_BUTTON_NAME)) {
        DebugLogger::debug(BUTTON_EXISTS_LOG, this, method);
        return;
    }
    addPictureButton(*view);
}

void MultimediaBrowserPluginBase::removeOwnChild(QWidget* parent, const QString& name) const
{
    // Deleting the widget at once also takes it out of its parent and layout, so a lookup by name
    // right afterwards no longer finds it.
    QWidget* child = namedChild(parent, name);
    if (child && child->property(OWNER_PROPERTY).toString() == m_getParametersInstanceName)
        delete child;
}

void MultimediaBrowserPluginBase::addPictureButton(InfoSheetView& view)
{
    auto* button = new BasicButton(PICTURE_BUTTON_LABEL, view.mainContainer());
    button->setObjectName(MM_PICTURE_BUTTON_NAME);
    button->setProperty(OWNER_PROPERTY, m_getParametersInstanceName);
    const int side = pictureIconSide();
    button->setIcon(photoIcon(side));
    button->setIconSize(QSize(side, side));
    connect(button, &QPushButton::clicked, this, [this] { promptCameraChoiceList(); });
    // Index 1 puts the button second in the layout, after the first item.
    view.mainContainerLayout()->insertWidget(1, button);
}

void MultimediaBrowserPluginBase::addMultimediaComponentToFicheInfo(IFicheInfo* sheet, const QString& key)
{
    const QString method = QStringLiteral("addMultimediaComponentToFicheInfo");
    QWidget* content = sheet ? sheet->mainContentComponent() : nullptr;
    if (!content) {
        DebugLogger::error(NO_CONTENT_LOG, this, method);
        return;
    }
    // One panel per content, whichever variant added it; a repeated data event for the same sheet
    // stops here.
    if (namedChild(content, MULTIMEDIA_COMPONENT_NAME)) {
        DebugLogger::debug(COMPONENT_EXISTS_LOG, this, method);
        return;
    }
    std::unique_ptr<IMultimediaComponent> panel = getMultimediaComponent(sheet);
    if (!panel)
        return;
    QWidget* widget = panel->asWidget();
    // The name lets getActualMultimediaComponent() find the panel later, and the owner mark lets
    // removeOwnChild() recognise it.
    widget->setObjectName(MULTIMEDIA_COMPONENT_NAME);
    widget->setProperty(OWNER_PROPERTY, m_getParametersInstanceName);
    // Key and edit state are set before init(), so the panel has both when it starts.
    panel->setChampGeo(key);
    panel->setCanAdd(sheet->isEdition());
    // Until the panel is in the layout the unique pointer owns it, so returning early destroys it.
    auto* layout = qobject_cast<QBoxLayout*>(content->layout());
    // An empty content gets no panel.
    if (!layout || layout->count() == 0)
        return;
    // Adding the widget makes it a child of the content, which deletes it from then on. The unique
    // pointer has to let go, or the panel would be deleted twice.
    layout->addWidget(widget);
    IMultimediaComponent* shown = panel.release();
    shown->init();
}

std::unique_ptr<IMultimediaComponent> MultimediaBrowserPluginBase::getMultimediaComponent(IFicheInfo*)
{
    // The default is no panel, in which case addMultimediaComponentToFicheInfo() adds nothing.
    return nullptr;
}

IMultimediaComponent* MultimediaBrowserPluginBase::getActualMultimediaComponent() const
{
    // The panel is looked up on each call instead of being stored, because the sheet can change or
    // close in between. A missing view, sheet, content or panel gives null.
    InfoSheetView* view = currentInfoSheetView();
    FicheInfo* sheet = view ? view->ficheInfo() : nullptr;
    QWidget* content = sheet ? sheet->mainContentComponent() : nullptr;
    return dynamic_cast<IMultimediaComponent*>(namedChild(content, MULTIMEDIA_COMPONENT_NAME));
}

QStringList MultimediaBrowserPluginBase::getInfoNames() const
{
    if (!m_paramXML.isXml())
        return {};
    QString value = parameterValue(m_paramXML, INFO_NAMES_ID);
    // Splitting an empty text gives a list with one empty entry, not an empty list.
    return (value.isNull() ? QStringLiteral("") : value).split(QLatin1Char(','));
}

QString MultimediaBrowserPluginBase::getDiskPath() const
{
    return parameterValue(m_paramXML, DISK_PATH_ID);
}

bool MultimediaBrowserPluginBase::isInfoNameInConfig(const QString& name) const
{
    // An entry is a sheet name, optionally followed by the separator and a field; only the part
    // before the first separator is compared.
    for (const QString& entry : getInfoNames()) {
        if (entry.section(SPECIFIC_FIELD_SEPARATOR, 0, 0) == name)
            return true;
    }
    return false;
}

QString MultimediaBrowserPluginBase::getSpecificFieldFromInfoName(const QString& infoName) const
{
    // An entry for this sheet without a field is logged and the search goes on, so a later entry
    // with the same name can still supply one. Null when none does.
    for (const QString& entry : getInfoNames()) {
        const QStringList parts = entry.split(SPECIFIC_FIELD_SEPARATOR);
        if (parts.first() != infoName)
            continue;
        if (parts.size() > 1 && !parts.at(1).isEmpty())
            return parts.at(1);
        DebugLogger::warn(SEPARATOR_WARNING + entry, this, QStringLiteral("getSpecificFieldFromInfoName"));
    }
    return QString();
}

QString MultimediaBrowserPluginBase::getMultimediaID(const SearchResultModelPtr& srm, const pugi::xml_node& answer)
{
    const QString method = QStringLiteral("getMultimediaID");
    const QString layer = layerNameOf(answer);
    // The configured field chooses the source: the identifier field takes the model's champGeo, no
    // field takes the first value of the answer, and any other field is logged and gives no value.
    const QString field = getSpecificFieldFromInfoName(srm ? srm->infoName() : QString());
    QString value;
    if (field == SPECIFIC_FIELD_IDENT) {
        value = srm ? srm->champGeo() : QString();
    } else if (!field.isEmpty()) {
        DebugLogger::warn(SPECIFIC_FIELD_WARNING + field, this, method);
    } else {
        value = XMLUtils::textContent(
            answer.child("INFO").child("VALEUR_INFO").child("COL_VALEUR").child("VAL"));
    }
    if (value.isEmpty()) {
        DebugLogger::info(NO_ELEMENTS_LOG, this, method);
        return QString();
    }
    // The layer becomes the first part of a path-like key. For layer "Réseau" and value "A:12" the
    // result is "Reseau/A 12".
    return replaceSpecialCharacters(layer + QLatin1Char('/') + value);
}

QString MultimediaBrowserPluginBase::replaceSpecialCharacters(const QString& text)
{
    // Each pair lists characters and what replaces any one of them: accented letters lose their
    // accent, and characters Windows forbids in file names become a space. The slash is not
    // listed, so the separator inside a key survives.
    static const QList<std::pair<QString, QString>> replacements = {
        {QStringLiteral("éèëê"), QStringLiteral("e")}, {QStringLiteral("àâä"), QStringLiteral("a")},
        {QStringLiteral("ôöò"), QStringLiteral("o")},  {QStringLiteral("ùüû"), QStringLiteral("u")},
        {QStringLiteral("ïîì"), QStringLiteral("i")},  {QStringLiteral("ñ"), QStringLiteral("n")},
        {QStringLiteral("*?|<>:\\\""), QStringLiteral(" ")},
    };
    QString result = text;
    for (const auto& [characters, replacement] : replacements) {
        // Every replacement is one character for one, so the length stays the same, but different
        // texts can end up equal: "é1" and "è1" both give "e1".
        for (const QChar character : characters)
            result.replace(character, replacement);
    }
    return result;
}

void MultimediaBrowserPluginBase::promptCameraChoiceList(Event*)
{
    m_capture->promptCameraChoiceList();
}

MultimediaSender* MultimediaBrowserPluginBase::currentSender() const
{
    return m_capture->currentSender();
}

QString MultimediaBrowserPluginBase::latestMultimediaKey() const
{
    // Read from the controller of the panel on screen, so the key is null once the sheet is closed
    // or when it has no panel.
    IMultimediaComponent* panel = getActualMultimediaComponent();
    MBController* controller = panel ? panel->controller() : nullptr;
    return controller ? controller->latestMultimediaKey : QString();
}

QString MultimediaBrowserPluginBase::offlineUploadDir(const QString& middle) const
{
    // A missing disk path is passed on as null. Adding the middle part to it would yield a path
    // made of that part alone and hide that nothing is configured.
    const QString diskPath = getDiskPath();
    return MediaCapture::offlineUploadDir(diskPath.isNull() ? diskPath : diskPath + middle, latestMultimediaKey());
}

QString MultimediaBrowserPluginBase::getUploadDir()
{
    // Offline the folder comes from the disk path and the latest key; online it is the directory
    // last selected in the panel, or null when there is none.
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE)
        return offlineUploadDir(QString());
    IMultimediaComponent* panel = getActualMultimediaComponent();
    MBController* controller = panel ? panel->controller() : nullptr;
    const QString path = controller ? controller->latestSelectedRepertoryPath() : QString();
    return path.isEmpty() ? QString() : path;
}

void MultimediaBrowserPluginBase::onUploadComplete()
{
    // Looked up again after the upload, since the sheet may have changed meanwhile; asking for the
    // list again makes the new file appear in the panel.
    IMultimediaComponent* panel = getActualMultimediaComponent();
    auto* directoryPanel = dynamic_cast<MultimediaComponent*>(panel);
    // The database panel has a controller of its own and is not asked again.
    if (directoryPanel && !dynamic_cast<MultimediaComponentDB*>(panel) && directoryPanel->controller())
        directoryPanel->controller()->getRepertoriesFromServer(directoryPanel->getChampGeo());
}

// Does nothing by default; the database variant overrides it to open the metadata sheet.
void MultimediaBrowserPluginBase::onMultimediaSaved(const QString&) {}
