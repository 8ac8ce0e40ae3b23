#pragma once

#include "protocol/events/EventDispatcher.h"
#include "protocol/events/ManagerBase.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

class Event;
class ExtrasManagerBase;
class ModifGeomEditionPersistor;
class ModifGeomPersistorManager;
class MultiMarkerManager;

// Shows a marker at each shape added or edited offline that waits to be
// sent, while the extras list offers geometry editing; the markers are
// reloaded a second after every change of the pending-edit queue.
class OfflineDataMarkerManager : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString ADD = QStringLiteral("Ajout");
    static inline const QString EDIT = QStringLiteral("Edition");
    static inline const QString DATE_PATTERN = QStringLiteral("dd.MM.yyyy 'à' HH:mm:ss");
    static constexpr int RELOAD_DELAY_MS = 1000;
    // Marker id of an edit without object id: this prefix and the row's id.
    static inline const QString PENDING_ROW_ID_PREFIX = QStringLiteral("MGE_");
    // Tests shorten it; 0 or less restores the constant.
    static void setReloadDelay(int ms);
    static int reloadDelay();

    explicit OfflineDataMarkerManager(QObject* parent = nullptr);
    ~OfflineDataMarkerManager() override;

    void setExtrasManager(ExtrasManagerBase* manager);
    void setMultiMarkerManager(MultiMarkerManager* registry);
    void setModifGeomPersistorManager(ModifGeomPersistorManager* stores) { m_stores = stores; }

    bool isActive() const { return m_active; }

    // The marker positions of a geometry text, in map units: every point or
    // ellipse centre; else the mean of the first polygon's (or line's) vertices.
    static QList<QPointF> positionsOf(const QString& geometryText);
    // "Ajout le 05.03.2024 à 14:07:09".
    static QString markerName(const QString& kind, const QDateTime& date);

private:
    void onExtrasItems(Event& event);
    void activate();
    void deactivate();
    void load();
    void onEdits(const QList<ModifGeomEditionPtr>& edits);
    void onQueueChanged(Event& event);
    ModifGeomEditionPersistor* store() const;

    QPointer<ExtrasManagerBase> m_extrasManager;
    QPointer<MultiMarkerManager> m_multiMarkerManager;
    ModifGeomPersistorManager* m_stores = nullptr;
    bool m_active = false;
    bool m_listening = false;
    bool m_waitingForStore = false;
    ListenerId m_readyListener;
};
