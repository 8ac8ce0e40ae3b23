/*
 * Connects validated geometry edits to geocoding. An edit's XML answer, or one requested from the
 * server, is loaded into the controller's queue, and the listeners set up in the constructor react
 * to each list written. For the first added shape, the manager opens an information sheet if the
 * menu entry of its edition names one, and otherwise has the controller ask for its fields.
 * Offline the queue is bypassed and only the sheet can open.
 */
#include "infosheet/geocoding/GeocodingManagerBase.h"

#include "infosheet/geocoding/MobileGeocodingController.h"

#include "app/menu/ExtrasManagerBase.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/menu/MenuItem.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/editing/ModifGeomEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/SearchResultModel.h"
#include "storage/sql/ConnectionPool.h"

#include <QVariantMap>

GeocodingManagerBase::GeocodingManagerBase(QObject* parent)
    : ManagerBase(parent)
    , m_controller(new MobileGeocodingController(this))
{
    // The controller reports valid and failed editions through this pointer; without it no event
    // would be sent.
    m_controller->setManager(this);
    GeocodingElementsModel& queue = m_controller->model();
    // Registered before anything is loaded, as the model notifies at the moment of the write and a
    // later listener would miss it.
    queue.addEventListener(GeocodingElementsModel::DATA_PROVIDER_ADDED_CHANGE, this,
                           &GeocodingManagerBase::onAddedChange);
    queue.addEventListener(GeocodingElementsModel::DATA_PROVIDER_MODIFIED_CHANGE, this,
                           &GeocodingManagerBase::onModifiedChange);
    queue.addEventListener(GeocodingElementsModel::DATA_PROVIDER_DELETED_CHANGE, this,
                           &GeocodingManagerBase::onDeletedChange);
}

GeocodingManagerBase::~GeocodingManagerBase() = default;

void GeocodingManagerBase::setExtrasManager(ExtrasManagerBase* manager)
{
    m_extrasManager = manager;
}

ExtrasManagerBase* GeocodingManagerBase::extrasManager() const
{
    return m_extrasManager;
}

void GeocodingManagerBase::setFicheInfoManager(IFicheInfoManager* manager)
{
    m_ficheInfoManager = manager;
}

void GeocodingManagerBase::onModifGeomValidated(ModifGeomEvent& event)
{
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE) {
        // Offline there is no geocoding form: only the sheet of the addition.
        if (event.isAdd()) {
            const QString sheet = sheetOfEdition(event.editionName());
            // An edition without a sheet opens nothing; the object id is the prefix followed by
            // the hash of the addition.
            if (!sheet.isEmpty())
                openInfoSheetForAddition(ID_ADDITION_PREFIX + event.additionHash(), sheet);
        }
        return;
    }
    if (event.xmlReturned().isNull()) {
        DebugLogger::warn(NO_XML_LOG, this, QStringLiteral("onModifGeomValidated"));
        return;
    }
    displayGeoCodeNewShapesBackCallback(event.xmlReturned());
}

void GeocodingManagerBase::displayGeoCodeNewShapesBack()
{
    // Guards against the manager being deleted before the answer arrives.
    QPointer<GeocodingManagerBase> self = this;
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createGeoCodeCommand(),
                                               [self](const XmlAnswer& answer, const QVariantList&) {
                                                   if (self)
                                                       self->displayGeoCodeNewShapesBackCallback(answer);
                                               });
}

void GeocodingManagerBase::displayGeoCodeNewShapesBackCallback(const XmlAnswer& answer)
{
    // Looks for an element, so an absent ADDED or one holding only text stops here. The queue then
    // keeps its lists, and updated or deleted shapes in the same answer are not loaded.
    if (!answer.root().child("ADDED").find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; })) {
        DebugLogger::error(NOTHING_TO_GEOCODE_LOG, this, QStringLiteral("displayGeoCodeNewShapesBackCallback"));
        return;
    }
    m_controller->loadXML(answer);
}

void GeocodingManagerBase::validateCurrentGeocoding()
{
    m_controller->validateEntries();
}

void GeocodingManagerBase::openInfoSheetForAddition(const QString& objectId, const QString& sheetName)
{
    // Without a navigator the sheet cannot be reached, so the request is logged and dropped.
    if (!m_navigator) {
        DebugLogger::error(NO_NAVIGATOR_LOG, this, QStringLiteral("openInfoSheetForAddition"));
        return;
    }
    // The sheet screen receives a search result that holds only the object id and the sheet name,
    // with the edition flag passed beside it.
    auto object = std::make_shared<SearchResultModel>();
    object->setChampGeo(objectId);
    object->setInfoName(sheetName);
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, QVariant::fromValue(object),
                       QVariantMap{{IS_EDITION, true}});
    m_navigator->dispatchEvent(go);
}

QString GeocodingManagerBase::sheetOfEdition(const QString& editionName) const
{
    if (!m_extrasManager)
        return QString();
    // The first geometry-edit item whose label equals the edition name and that names a sheet
    // wins; a matching item without a sheet does not end the search. An empty result means no
    // sheet.
    for (const MenuItemPtr& item : m_extrasManager->getExtrasItems()) {
        if (item && item->itemType() == OrvikFunctionType::MODIF_GEOM && item->label() == editionName
            && !item->infoName().isEmpty())
            return item->infoName();
    }
    return QString();
}

void GeocodingManagerBase::onAddedChange(Event&)
{
    const QString method = QStringLiteral("onDataProviderAddedChange");
    DebugLogger::info(NEW_FEATURES_LOG, this, method);
    const GeocodingShapeList& added = m_controller->model().dataProviderAdded();
    // This is also how the queue ends: with A and B added, validating A writes [B] and B is asked,
    // then validating B writes an empty list and the chain stops here.
    if (added.isEmpty()) {
        DebugLogger::warn(NO_ADDED_FEATURES_LOG, this, method);
        return;
    }
    // Copied out of the list, because the calls below may lead to the list being written again
    // while the reference still points at it.
    const GeocodingShapePtr shape = added.first();
    // A null shape gets no sheet name and so goes to getInformationGeo, which logs it and returns.
    const QString sheet = shape ? sheetOfEdition(shape->editionName()) : QString();
    if (!sheet.isEmpty())
        openInfoSheetForAddition(QString::number(shape->id()), sheet);
    else
        m_controller->getInformationGeo(shape);
}

void GeocodingManagerBase::onModifiedChange(Event&)
{
    // Changes to the modified and deleted lists are only logged; they start no geocoding.
    DebugLogger::info(MODIFIED_FEATURES_LOG, this, QStringLiteral("onDataProviderModifiedChange"));
}

void GeocodingManagerBase::onDeletedChange(Event&)
{
    DebugLogger::info(DELETED_FEATURES_LOG, this, QStringLiteral("onDataProviderDeletedChange"));
}
