/*
 * Takes a geometry edit from the menu request to its validation or cancellation, on top of the
 * state kept by the base class. Loading asks the server, or the local store when offline, and both
 * ways end in startEditing. Validation goes through the report pop-up to confirmValidation, whose
 * event comes back through the base class to validateModGeom. That method reports through two
 * flags, m_validationInFlight and m_keepEditAfterValidation, which confirmValidation reads after
 * the dispatch to choose between waiting, returning to the edit and unloading it.
 */
#include "map/editing/ModifGeomManager.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/login/LoginManager.h"
#include "app/menu/MenuOrvikEvent.h"
#include "map/editing/ModifGeomEvent.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/editing/ModifGeomManagerEvent.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/UserValidationEvent.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/exchange/ModifGeomReport.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/util/Guid.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/util/StringUtils.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"

#include <QDateTime>
#include <QPointer>

namespace {

const QString LOAD_LOG = QStringLiteral("Chargement de la modification géométrique: ");
const QString NO_EDIT_STORE_LOG = QStringLiteral("Aucun stockage des couches éditables");
const QString NO_PENDING_STORE_LOG = QStringLiteral("Aucun stockage des modifications en attente");
const QString VALIDATION_FAILED_LOG = QStringLiteral("La validation de la modification géométrique n'a pas abouti: ");
// The priority that puts the resumption before the application's own "loginFinished".
constexpr int LOGIN_FINISHED_PRIORITY = 3;

// Rides in the callback of "EditionTool": the request queue drops the
// callback without calling it after an ERROR answer or exchanges given up, so
// a callback that goes unanswered tells the manager the validation failed.
class ValidationWatch {
public:
    // The request callback holds the watch through a shared pointer, so the destructor runs when
    // the last copy of the callback goes, whichever way the request ended.
    explicit ValidationWatch(ModifGeomManager* manager)
        : m_manager(manager)
    {
    }
    ~ValidationWatch()
    {
        // Silent after an answer, and when the manager has been destroyed in the meantime.
        if (m_answered || !m_manager)
            return;
        // Reported on a later turn: the queue is still ending the request.
        QPointer<ModifGeomManager> manager = m_manager;
        // The guarded pointer is tested again inside the call, since the manager can be destroyed
        // before the queued turn comes.
        QMetaObject::invokeMethod(
            manager.data(), [manager] { if (manager) manager->onValidationFailed(); }, Qt::QueuedConnection);
    }
    void answered() { m_answered = true; }

private:
    QPointer<ModifGeomManager> m_manager;
    bool m_answered = false;
};

}

ModifGeomManager::ModifGeomManager(QObject* parent)
    : ModifGeomManagerBase(parent)
{
    // These three subscriptions are undone one by one in the destructor, so a new one needs its
    // counterpart there.
    EventBroker::subscribe(MenuOrvikEvent::ON_MODIF_GEOM_REQUESTED, this, &ModifGeomManager::onModifGeomRequested);
    EventBroker::subscribe(UserValidationEvent::ON_VALIDATION_MOD_GEOM, this, &ModifGeomManager::onValidationModGeom);
    EventBroker::subscribe(UserValidationEvent::ON_CANCEL_MOD_GEOM, this, &ModifGeomManager::onCancelModGeom);
}

ModifGeomManager::~ModifGeomManager()
{
    EventBroker::unsubscribe(MenuOrvikEvent::ON_MODIF_GEOM_REQUESTED, this, &ModifGeomManager::onModifGeomRequested);
    EventBroker::unsubscribe(UserValidationEvent::ON_VALIDATION_MOD_GEOM, this, &ModifGeomManager::onValidationModGeom);
    EventBroker::unsubscribe(UserValidationEvent::ON_CANCEL_MOD_GEOM, this, &ModifGeomManager::onCancelModGeom);
    // The login listener exists only while a forced login is pending, hence the flag.
    if (m_listensToLogin && loginManager())
        loginManager()->removeEventListener(LoginManagerBase::LOGIN_FINISHED, this, &ModifGeomManager::onLoginFinished);
    // The guarded pointer is null once the pop-up has deleted itself, and deleting null does
    // nothing.
    delete m_reportPopUp.data();
    // Before the events it listens to are gone.
    delete m_modifGeomMarkerManager;
}

int ModifGeomManager::geometryTypeForCodes(const std::optional<QList<int>>& geometryTypes)
{
    // Only the first code counts: {2, 1} gives LINESTRING, while no list, an empty list or {0}
    // gives POINT.
    if (!geometryTypes || geometryTypes->isEmpty())
        return GeometryType::POINT;
    switch (geometryTypes->first()) {
    case 1:
        return GeometryType::POLYGON;
    case 2:
        return GeometryType::LINESTRING;
    default:
        return GeometryType::POINT;
    }
}

ModifGeomEditionPersistor* ModifGeomManager::modifGeomEditionPersistor() const
{
    return m_modifGeomPersistorManager ? m_modifGeomPersistorManager->getModifGeomEditionPersistor() : nullptr;
}

// --- Starting an edit ---

void ModifGeomManager::onModifGeomRequested(MenuOrvikEvent& event)
{
    LoginManager* login = loginManager();
    if (!login) {
        DebugLogger::error(NO_LOGIN_MANAGER_LOG, this, QStringLiteral("onModifGeomRequested"));
        return;
    }
    if (!event.menuItem())
        return;
    const QString layerName = event.menuItem()->label();
    const QList<int> codes = event.menuItem()->geometryTypes();
    // Either setting is enough to let an anonymous user edit without the forced login.
    const bool anonymousAllowed = canEditAsAnonymous() || CapabilitiesConfig::canEditAsAnonymousStatic;
    if (!anonymousAllowed && login->isUserLoggedAsAnonymous()) {
        // The request is parked until the login ends; a second request made meanwhile replaces the
        // first.
        m_latestModGeomToLoad = layerName;
        m_latestGeometryTypes = codes;
        login->getActualLogin();
        // The flag keeps repeated requests from registering the listener twice, which would resume
        // the edit twice.
        if (!m_listensToLogin) {
            m_listensToLogin = true;
            login->addEventListener(LoginManagerBase::LOGIN_FINISHED, this, &ModifGeomManager::onLoginFinished,
                                    LOGIN_FINISHED_PRIORITY);
        }
        return;
    }
    // The codes are passed on directly here, so those of an earlier parked request are dropped.
    m_latestGeometryTypes.reset();
    tryLoadModifGeom(layerName, codes);
}

void ModifGeomManager::onLoginFinished(Event&)
{
    LoginManager* login = loginManager();
    if (login) {
        // Listens for one login only: left in place, the listener would start an edit at each
        // later login.
        login->removeEventListener(LoginManagerBase::LOGIN_FINISHED, this, &ModifGeomManager::onLoginFinished);
        login->removeLoginWindow();
    }
    m_listensToLogin = false;
    // The parked name is passed by reference to the member itself; tryLoadModifGeom clears it only
    // once loadModifGeom has returned.
    tryLoadModifGeom(m_latestModGeomToLoad, m_latestGeometryTypes);
}

void ModifGeomManager::tryLoadModifGeom(const QString& layerName, const std::optional<QList<int>>& geometryTypes,
                                        const std::optional<SpecificCommands>& specificCommands)
{
    // A refusal returns before the parked name is cleared, so unloadModGeom can still load that
    // edit when the current one ends.
    if (isEditing()) {
        DebugLogger::error(ALREADY_EDITING_LOG, this, QStringLiteral("tryLoadModifGeom"));
        return;
    }
    loadModifGeom(layerName, geometryTypes, specificCommands);
    // Cleared last, because layerName may refer to this very member.
    m_latestModGeomToLoad = QString();
    m_latestSpecificCommands.reset();
}

void ModifGeomManager::loadModifGeom(const QString& layerName, const std::optional<QList<int>>& geometryTypes,
                                     const std::optional<SpecificCommands>& specificCommands)
{
    DebugLogger::info(LOAD_LOG + layerName, this, QStringLiteral("loadModifGeom"));
    // Recorded before the layer arrives, since the answer handler falls back on this name and the
    // toast depends on it. The edit itself counts as started only in startEditing.
    setCurrentEditedLayer(layerName);
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE) {
        loadOfflineModifGeom(layerName, geometryTypes);
        return;
    }
    if (!mapManager()) {
        DebugLogger::error(QStringLiteral("Aucun MapManager pour la modification géométrique"), this,
                           QStringLiteral("loadModifGeom"));
        return;
    }
    IFormatterFactory::Pairs extras;
    // The fields of all the records are joined, in order, into one flat list for the command.
    if (specificCommands)
        for (const RequestFormatter::Record& fields : *specificCommands)
            extras += fields;
    const QString command = FormatterFactory::getInstance()->createEditLayer(
        layerName, mapManager()->currentExtentFormattedOrvik(), mapManager()->outputSize(), false, false, QString(),
        extras);
    // The answer can come after the manager is destroyed; the guarded pointer then turns the
    // callback into a no-op. The layer name and the codes travel as parameters 0 and 1, the
    // positions loadModifGeomHandler reads.
    QPointer<ModifGeomManager> self = this;
    RequestManager::getInstance()->sendRequest(
        command,
        [self](const XmlAnswer& answer, const QVariantList& params) {
            if (self)
                self->loadModifGeomHandler(answer, params);
        },
        QVariantList{layerName, codesParameter(geometryTypes)});
}

void ModifGeomManager::loadOfflineModifGeom(const QString& layerName, const std::optional<QList<int>>& geometryTypes)
{
    if (!m_modifGeomPersistorManager) {
        DebugLogger::error(NO_EDIT_STORE_LOG, this, QStringLiteral("loadModifGeom"));
        return;
    }
    // The store's callback receives only the layer options, so the codes wait in this member for
    // loadOfflineFeaturesHandler.
    m_offlineGeometryTypes = geometryTypes;
    QPointer<ModifGeomManager> self = this;
    m_modifGeomPersistorManager->loadFeatures(layerName, [self](MapTypeOptions& options) {
        if (self)
            self->loadOfflineFeaturesHandler(options);
    });
}

void ModifGeomManager::loadOfflineFeaturesHandler(MapTypeOptions& options)
{
    if (!mapContainer()) {
        DebugLogger::error(QStringLiteral("Aucune carte pour la modification géométrique"), this,
                           QStringLiteral("loadOfflineFeaturesHandler"));
        return;
    }
    // The options must be complete before the factory call below, which builds the layer from
    // them.
    options.put(MapTypeOptions::MOD_GEOM_LAYER, true);
    // Without codes the option is left out rather than set to an empty list.
    if (m_offlineGeometryTypes && !m_offlineGeometryTypes->isEmpty())
        options.put(MapTypeOptions::GEOMETRY_TYPES, codesParameter(m_offlineGeometryTypes).toList());
    options.put(MapTypeOptions::RENDERER, RendererConstants::EVENT_RENDERER);
    VectorLayerFactory::createFactory()->createNewMapLayer(mapContainer(), MapType::DRAW_VECTOR, options);
    // Comes after the layer is created, as the edit state and markers apply to a layer already on
    // the map. The name is the one in the options.
    startEditing(options.getValue(MapTypeOptions::NAME).toString(), m_offlineGeometryTypes);
}

void ModifGeomManager::sendValidationModGeomToast()
{
    // With no current layer the base version only logs a warning, and the user sees no tip.
    if (currentEditedLayer().isNull()) {
        ModifGeomManagerBase::sendValidationModGeomToast();
        return;
    }
    VyAlert::infoLight(USER_MESSAGE, USER_MESSAGE_DURATION_MS);
}

void ModifGeomManager::prepareModifGeomMarkers(const QString& layerName,
                                               const std::optional<QList<int>>& geometryTypes)
{
    // Without a registry the edit goes on, but with no vertex markers.
    MultiMarkerManager* registry = multiMarkerManager();
    if (!registry)
        return;
    // Search markers are emptied for good, while the other managers are only hidden until
    // unloadModGeom shows them again.
    registry->emptyMarkerManager(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID);
    registry->refresh(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID);
    registry->temporaryHideMarkerManagers();
    // Built at the first edit and reused, so the markers container, the drag listeners and the map
    // manager are taken once; a factory set later does not reach it.
    if (!m_modifGeomMarkerManager) {
        m_modifGeomMarkerManager = new ModifGeomMarkerManager(this, this);
        if (m_markerManagerFactory)
            m_modifGeomMarkerManager->setMarkersContainer(m_markerManagerFactory->markersContainer());
        for (const QString& type : {ModifGeomManagerEvent::ON_START_DRAGGING, ModifGeomManagerEvent::ON_STOP_DRAGGING,
                                    ModifGeomManagerEvent::ON_DRAGGING_IN_DELETE_ZONE,
                                    ModifGeomManagerEvent::ON_DRAGGING_OUT_DELETE_ZONE})
            m_modifGeomMarkerManager->addEventListener(type, this, &ModifGeomManager::relayDragEvent);
        m_modifGeomMarkerManager->setMapManager(mapManager());
        registry->addMarkerManager(MODIF_GEOM_MARKER_MANAGER_ID, m_modifGeomMarkerManager);
    }
    // Name and shape kind change with each edit and are set before init, which starts the manager
    // for that edit.
    m_modifGeomMarkerManager->setId(layerName);
    m_modifGeomMarkerManager->setGeometryType(geometryTypeForCodes(geometryTypes));
    m_modifGeomMarkerManager->init();
}

void ModifGeomManager::relayDragEvent(Event& event)
{
    // The event received belongs to the marker manager's own dispatch, so a clone is sent on; it
    // keeps the concrete type for this manager's listeners.
    std::unique_ptr<Event> copy = event.clone();
    dispatchEvent(*copy);
}

// --- Validation ---

void ModifGeomManager::onValidationModGeom(UserValidationEvent&)
{
    // A second tap before the answer would send the same changes twice.
    if (m_validationInFlight) {
        DebugLogger::warn(QStringLiteral("Validation déjà envoyée, en attente de la réponse"), this,
                          QStringLiteral("onValidationModGeom"));
        return;
    }
    int count = 0;
    std::shared_ptr<ModifGeomReport> report;
    // The call is made here for the report it leaves in the formatter; the texts are only tested
    // for presence, and validateModGeom formats them again when sending.
    if (mapContainer() && mapContainer()->getModGeomFeaturesWithOrvikFormat(currentEditedLayer())) {
        report = OrvikGeometryFormatter::latestModifGeoReport;
        // For example 2 added, 1 edited and 0 deleted give 3 and open the report; a total of 0
        // skips it.
        if (report)
            count = report->added().total() + report->edited().total() + report->deleted().total();
    }
    if (count < 1) {
        // With nothing to report the user is not asked, but the validation still runs so that the
        // edit ends.
        confirmValidation();
        return;
    }
    // Replaces a report left open by an earlier tap, so that two never confirm the same edit.
    delete m_reportPopUp.data();
    m_reportPopUp = new ModifGeomReportPopUp();
    m_reportPopUp->setPinPictures(ModifGeomMarkerManager::ADDED_MARKER_BITMAP_DATA(),
                                  ModifGeomMarkerManager::EDITED_MARKER_BITMAP_DATA(),
                                  ModifGeomMarkerManager::DELETED_MARKER_BITMAP_DATA());
    m_reportPopUp->setAlertTitle(CONFIRM_MESSAGE);
    m_reportPopUp->setReport(report);
    m_reportPopUp->setKeepCentred(true);
    m_reportPopUp->setDeleteWhenClosed(true);
    m_reportPopUp->addEventListener(PopUpCloseEvent::CLOSE, this, &ModifGeomManager::onReportClosed);
    m_reportPopUp->open();
}

void ModifGeomManager::onReportClosed(PopUpCloseEvent& event)
{
    if (m_reportPopUp)
        m_reportPopUp->removeEventListener(PopUpCloseEvent::CLOSE, this, &ModifGeomManager::onReportClosed);
    // Only the pointer is dropped: the pop-up was told to delete itself when closed.
    m_reportPopUp = nullptr;
    // Any other way of closing leaves the edit as it was, ready to be validated again.
    if (event.data() == ConfirmPopUpBase::DEFAULT_DATA_OK)
        confirmValidation();
}

void ModifGeomManager::confirmValidation()
{
    // The base class listens to this event and calls validateModGeom, so the two flags tested
    // below are set during the dispatch; this order relies on the dispatch being synchronous.
    ModifGeomEvent validation(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, {currentEditedLayer()});
    dispatchEvent(validation);
    if (m_keepEditAfterValidation) {
        // Reset before returning to the edit, so that the next validation is judged on its own
        // outcome.
        m_keepEditAfterValidation = false;
        returnToEdit(PENDING_STORE_MISSING_MESSAGE);
        return;
    }
    // A sent validation keeps its edit until the server has taken it.
    if (!m_validationInFlight)
        unloadCurrentModGeom();
}

void ModifGeomManager::validateModGeom(const QString& layerName)
{
    // Undone by returnToEdit when the validation fails, or by startEditing at the next edit.
    listenToFeatureComplete(false);
    const std::optional<QStringList> texts =
        mapContainer() ? mapContainer()->getModGeomFeaturesWithOrvikFormat(layerName) : std::nullopt;
    // The three texts are, in order, added, edited and deleted. With fewer, neither flag is set
    // and confirmValidation goes on to unload the edit.
    if (!texts || texts->size() < 3)
        return;
    const QString extent = mapManager() ? mapManager()->currentExtentFormattedOrvik() : QString();
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE) {
        validateOffline(layerName, texts->at(0), texts->at(1), texts->at(2), extent);
        return;
    }
    const QString command = FormatterFactory::getInstance()->createEditionToolCommand(
        currentEditedLayer(), texts->at(0), texts->at(1), texts->at(2), extent);
    // Shared rather than unique because the callback that captures it has to stay copyable.
    auto watch = std::make_shared<ValidationWatch>(this);
    QPointer<ModifGeomManager> self = this;
    // Raised before sending, so that an answer or a failure arriving during the call finds it set.
    m_validationInFlight = true;
    // The single parameter makes the base handler unload this layer once the answer is in.
    RequestManager::getInstance()->sendRequest(
        command,
        [self, watch](const XmlAnswer& answer, const QVariantList& params) {
            // Marked even when the manager is gone, and before the handler runs, so that the
            // callback's destruction is not taken for a failure.
            watch->answered();
            if (self)
                self->validateModGeomHandler(answer, params);
        },
        QVariantList{layerName});
}

void ModifGeomManager::validateModGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams)
{
    // Lowered before the base handler dispatches the validated event, so that its listeners no
    // longer see a validation in flight.
    m_validationInFlight = false;
    ModifGeomManagerBase::validateModGeomHandler(answer, callbackParams);
}

void ModifGeomManager::onValidationFailed()
{
    // The report is queued, so it is ignored if the validation has been settled by the time it
    // runs.
    if (!m_validationInFlight)
        return;
    m_validationInFlight = false;
    DebugLogger::error(VALIDATION_FAILED_LOG + currentEditedLayer(), this, QStringLiteral("onValidationFailed"));
    returnToEdit(VALIDATION_FAILED_MESSAGE);
}

void ModifGeomManager::returnToEdit(const QString& message)
{
    // The edit may have ended meanwhile, for instance because its layer was deleted; there is then
    // nothing to return to.
    if (!isEditing())
        return;
    // The edit is still on the map: back to the edit state, to validate it again.
    VyAlert::error(message);
    // validateModGeom had stopped this listening before it tried to send.
    listenToFeatureComplete(true);
    showMapView(MODIF_GEOM_VIEW_DATA);
}

void ModifGeomManager::validateOffline(const QString& layerName, const QString& added, const QString& edited,
                                       const QString& deleted, const QString& extent)
{
    const QString empty = OrvikGeometryFormatter::EMPTY_TEXT;
    // The added and edited texts mark emptiness with EMPTY_TEXT, while the deleted one is a plain
    // comma list that is simply empty.
    if (added == empty && edited == empty && deleted.isEmpty()) {
        // Nothing is queued; the single parameter lets the base handler unload the layer and
        // dispatch the validated event without a hash.
        validateModGeomHandler(XmlAnswer(), QVariantList{layerName});
        return;
    }
    // Checked before the local stores are touched, so a missing queue leaves them unchanged.
    ModifGeomEditionPersistor* pending = modifGeomEditionPersistor();
    if (!pending) {
        // Nowhere to keep it: the edit stays on the map rather than being lost.
        DebugLogger::error(NO_PENDING_STORE_LOG, this, QStringLiteral("validateOffline"));
        // Read by confirmValidation after the dispatch, which then skips the unloading.
        m_keepEditAfterValidation = true;
        return;
    }
    auto edition = std::make_shared<ModifGeomEdition>();
    edition->setLayerName(currentEditedLayer());
    edition->setAdded(added);
    edition->setEdited(edited);
    edition->setDeleted(deleted);
    edition->setDate(QDateTime::currentDateTime());
    edition->setBounds(extent);
    // Only such additions get a hash; for the others it stays null, and the validated event is
    // then not marked as an addition.
    if (StringUtils::countOf(added, QStringLiteral("NOSHAPE")) > 0)
        edition->setAdditionHash(Guid::GetGuid());

    // The geometries are used only within this call, before confirmValidation unloads the edit; no
    // container or no result gives an empty list.
    const QList<Geometry*> editedGeometries =
        mapContainer() ? mapContainer()->getEditedFeatures(layerName).value_or(QList<Geometry*>()) : QList<Geometry*>();
    QStringList deletedIds;
    // "12_3,15_1" gives two ids. An empty text splits into one empty string, which the test drops.
    for (const QString& id : deleted.split(QLatin1Char(',')))
        if (!id.isEmpty())
            deletedIds.append(id);

    // Brings the local copy of the layer in line with the edit. Without that store the edit is
    // still queued below.
    if (m_modifGeomPersistorManager) {
        for (Geometry* geometry : editedGeometries)
            m_modifGeomPersistorManager->updateCoordinates(layerName, geometry);
        for (const QString& id : deletedIds)
            m_modifGeomPersistorManager->removeGeometry(layerName, id);
    } else {
        DebugLogger::error(NO_EDIT_STORE_LOG, this, QStringLiteral("validateOffline"));
    }
    movePointsOfInterest(editedGeometries, deletedIds);

    pending->addMGE({edition});

    const QString hash = edition->additionHash();
    // Three parameters keep the base handler from unloading the layer: confirmValidation does it
    // afterwards. A null hash travels as an invalid variant, which the handler reads as no
    // addition.
    validateModGeomHandler(XmlAnswer(),
                           QVariantList{layerName, hash.isNull() ? QVariant() : QVariant(hash), currentEditedLayer()});
}

void ModifGeomManager::movePointsOfInterest(const QList<Geometry*>& editedGeometries, const QStringList& deletedIds)
{
    if (!m_poiPersistorMaster)
        return;
    for (const QPointer<POIPersistor>& store : m_poiPersistorMaster->getPOIList()) {
        // The list holds guarded pointers, so a store destroyed since is seen as null.
        if (!store)
            continue;
        for (Geometry* geometry : editedGeometries) {
            Feature* feature = geometry->parentFeature();
            // Points of interest are keyed by feature id, so a geometry without a feature has none
            // to move.
            if (feature && store->hasKey(QString::number(feature->id())))
                store->updatePOIPosition(*geometry);
        }
        for (const QString& id : deletedIds) {
            // Keeps the part before the first underscore: "12_3" gives "12", the feature's key; an
            // id without an underscore is used whole.
            const QString objectId = id.section(QLatin1Char('_'), 0, 0);
            if (store->hasKey(objectId))
                store->removePOI(objectId);
        }
    }
}

// --- Cancellation ---

void ModifGeomManager::onCancelModGeom(UserValidationEvent&)
{
    // A validation already sent needs its edit until the answer, and cancelling would unload it.
    if (m_validationInFlight)
        return;
    ModifGeomEvent cancellation(ModifGeomEvent::ON_MODIF_GEOM_CANCELLATION, {currentEditedLayer()});
    // The unloading is done by the base class, which listens to this event.
    dispatchEvent(cancellation);
}
