/*
 * Puts markers in the map's offline group at the positions of the edits the store hands over, as
 * long as the extras list holds a geometry-editing item. The extras event switches an active flag:
 * turning it on loads the edits, at once if the store is ready or else after its ready event, and
 * turning it off empties the group. Change events of the store start delayed reloads. Timers and
 * store callbacks can arrive after the switch-off, so each of these steps tests the flag again.
 */
#include "offline/OfflineDataMarkerManager.h"

#include "app/menu/ExtrasManagerBase.h"
#include "app/menu/ExtrasManagerEvent.h"
#include "app/menu/MenuItem.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MultiMarkerManager.h"
#include "storage/stores/MGESearchResultModel.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/PersistorEvent.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {
// One value for the whole process: a new delay applies to every manager from the next queue change
// on, while timers already started keep theirs.
int g_reloadDelay = OfflineDataMarkerManager::RELOAD_DELAY_MS;
}

void OfflineDataMarkerManager::setReloadDelay(int ms)
{
    g_reloadDelay = ms > 0 ? ms : RELOAD_DELAY_MS;
}

int OfflineDataMarkerManager::reloadDelay()
{
    return g_reloadDelay;
}

OfflineDataMarkerManager::OfflineDataMarkerManager(QObject* parent) : ManagerBase(parent) {}

OfflineDataMarkerManager::~OfflineDataMarkerManager() = default;

void OfflineDataMarkerManager::setExtrasManager(ExtrasManagerBase* manager)
{
    // The old manager is left first, else its events would go on switching the markers. Passing
    // null just ends the listening.
    if (m_extrasManager)
        m_extrasManager->removeEventListener(ExtrasManagerEvent::ON_EXTRAS_ITEMS, this,
                                             &OfflineDataMarkerManager::onExtrasItems);
    m_extrasManager = manager;
    if (m_extrasManager)
        m_extrasManager->addEventListener(ExtrasManagerEvent::ON_EXTRAS_ITEMS, this,
                                          &OfflineDataMarkerManager::onExtrasItems);
}

void OfflineDataMarkerManager::setMultiMarkerManager(MultiMarkerManager* registry)
{
    m_multiMarkerManager = registry;
}

ModifGeomEditionPersistor* OfflineDataMarkerManager::store() const
{
    return m_stores ? m_stores->getModifGeomEditionPersistor() : nullptr;
}

QString OfflineDataMarkerManager::markerName(const QString& kind, const QDateTime& date)
{
    return kind + QStringLiteral(" le ") + date.toString(DATE_PATTERN);
}

QList<QPointF> OfflineDataMarkerManager::positionsOf(const QString& text)
{
    QList<QPointF> positions;
    static const QString CX = QStringLiteral("@cx=");
    static const QString CY = QStringLiteral("@cy=");
    if (text.contains(CX)) {
        const QStringList pieces = text.split(CX);
        // Piece 0 is the text before the first mark and is skipped. "@cx=1.5@cy=2.5@r=3" gives the
        // piece "1.5@cy=2.5@r=3": x is 1.5, and y, cut at the next @ or colon, is 2.5.
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            const QString& piece = pieces.at(i);
            const qsizetype cy = piece.indexOf(CY);
            if (cy < 0)
                continue;
            const QString x = piece.left(cy);
            QString y = piece.mid(cy + CY.size());
            static const QRegularExpression end(QStringLiteral("[@:]"));
            if (const qsizetype stop = y.indexOf(end); stop >= 0)
                y.truncate(stop);
            positions << QPointF(x.toDouble(), y.toDouble());
        }
        return positions;
    }
    if (!text.contains(QStringLiteral("POLYGONES:NOSHAPE")) && !text.contains(QStringLiteral("LIGNES:NOSHAPE")))
        return positions;
    // The vertices are the third @ piece, each "x,y" followed by a blank: "0,0 4,0 4,4 0,4 " gives
    // four vertices and the mean (2, 2). A text with fewer pieces gives an empty string here,
    // hence no position.
    const QStringList vertices = text.split(QLatin1Char('@')).value(2).split(QLatin1Char(' '));
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    // The last piece follows the last blank: it is no vertex.
    for (qsizetype i = 0; i + 1 < vertices.size(); ++i) {
        const QStringList xy = vertices.at(i).split(QLatin1Char(','));
        if (xy.size() < 2)
            continue;
        sumX += xy.at(0).toDouble();
        sumY += xy.at(1).toDouble();
        ++count;
    }
    if (count > 0)
        positions << QPointF(sumX / count, sumY / count);
    return positions;
}

void OfflineDataMarkerManager::onExtrasItems(Event& event)
{
    const auto& extras = static_cast<ExtrasManagerEvent&>(event);
    // An absent item list counts as one without geometry editing, and so clears the markers.
    bool offersEditing = false;
    if (extras.items())
        for (const MenuItemPtr& item : *extras.items())
            if (item && item->itemType() == OrvikFunctionType::MODIF_GEOM)
                offersEditing = true;
    if (offersEditing)
        activate();
    else
        deactivate();
}

void OfflineDataMarkerManager::activate()
{
    if (m_active)
        return;
    m_active = true;
    ModifGeomEditionPersistor* edits = store();
    if (!edits)
        return;
    if (edits->isInit()) {
        load();
        return;
    }
    // Still set when the markers were switched off and on again during the wait: the listener of
    // the first activation is in place and will do the load, so no second one is added.
    if (m_waitingForStore)
        return;
    m_waitingForStore = true;
    QPointer<OfflineDataMarkerManager> self(this);
    QPointer<ModifGeomEditionPersistor> watched(edits);
    // Acts on one ready event: it clears the waiting flag, then takes itself off the store. The
    // extras list may have changed during the wait, so the active flag at that moment decides
    // whether to load.
    m_readyListener = edits->addEventListener(PersistorEvent::PERSISTOR_READY, this, [self, watched](Event&) {
        if (!self || !self->m_waitingForStore)
            return;
        self->m_waitingForStore = false;
        if (watched)
            watched->removeEventListener(PersistorEvent::PERSISTOR_READY, self->m_readyListener);
        if (self->m_active)
            self->load();
    });
}

void OfflineDataMarkerManager::deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_multiMarkerManager)
        m_multiMarkerManager->emptyMarkerManager(MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID);
}

void OfflineDataMarkerManager::load()
{
    if (m_multiMarkerManager)
        m_multiMarkerManager->emptyMarkerManager(MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID);
    if (!m_active)
        return;
    ModifGeomEditionPersistor* edits = store();
    if (!edits)
        return;
    // Registered at the first load and kept through deactivation. Adding it again at later loads
    // would start several timers for one change.
    if (!m_listening) {
        m_listening = true;
        edits->addEventListener(PersistorEvent::ON_UPDATE, this, &OfflineDataMarkerManager::onQueueChanged);
    }
    QPointer<OfflineDataMarkerManager> self(this);
    edits->loadMGEs([self](const QList<ModifGeomEditionPtr>& list) {
        if (self)
            self->onEdits(list);
    });
}

void OfflineDataMarkerManager::onQueueChanged(Event&)
{
    if (!m_active)
        return;
    // Each change asks for its own reload; each reload empties the set first.
    QTimer::singleShot(reloadDelay(), this, &OfflineDataMarkerManager::load);
}

void OfflineDataMarkerManager::onEdits(const QList<ModifGeomEditionPtr>& edits)
{
    MultiMarkerManager* registry = m_multiMarkerManager;
    if (!registry)
        return;
    const QString group = MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID;
    // Loads can overlap when changes come close together, and each hands over its own list;
    // emptying again here keeps the later one from adding to the markers of the earlier.
    registry->emptyMarkerManager(group);
    if (!m_active)
        return;
    for (const ModifGeomEditionPtr& edit : edits) {
        if (!edit)
            continue;
        // A shape drawn offline has no object id until its attributes are
        // entered; it is pending all the same, under an id of its row.
        const QString markerId = edit->alphaJ().isEmpty() ? PENDING_ROW_ID_PREFIX + QString::number(edit->id())
                                                          : edit->alphaJ();
        // The markers of one edit share one id, for example MGE_12 for row 12 without object id.
        // An edit with both an added and an edited text gets markers from both calls below.
        const auto add = [&](const QString& kind, const QString& text) {
            for (const QPointF& at : positionsOf(text)) {
                auto result = MGESearchResultModel::forEdition(edit, at.x(), at.y());
                result->setName(markerName(kind, edit->date()));
                result->setDisplay1(result->name());
                registry->addMarker(group, MarkerModel(result), markerId);
            }
        };
        add(ADD, edit->added());
        add(EDIT, edit->edited());
    }
    registry->refresh(group);
}
