#pragma once

#include "storage/stores/LayerPersistor.h"
#include "storage/stores/PersistorRegistry.h"
#include "storage/stores/SelectionCompanionStores.h"
#include "storage/stores/SelectionLayerPersistor.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

class IPersistorMapManager;
class IPersistorMarkerManager;
class IPersistorProxSearchManager;

// Entry point of the downloaded selections: one geometry store per selection,
// made on first use, and the registration, once each, of a selection's point
// file (points-of-interest store, marker group, local proximity search) and
// sheet file (offline sheet store). Companion files are registered by full
// path, so a file of the same name under another application is registered
// for that application too.
class SelectionLayerPersistorManager {
public:
    static inline const QString SELECTION_PREFIX = QStringLiteral("selection_");
    static inline const QString SELECTION_POI_PREFIX = QStringLiteral("selectionpoi_");
    static inline const QString SELECTION_INFOSHEET_PREFIX = QStringLiteral("selectioninfosheet_");
    static inline const QString NO_POI_FILE = QStringLiteral("Impossible de trouver la base POI pour la sélection ");
    static inline const QString NO_INFOSHEET_FILE =
        QStringLiteral("Impossible de trouver la base infosheet pour la sélection ");

    SelectionLayerPersistorManager() = default;

    IPersistorMapManager* mapManager() const { return m_mapManager; }
    // None or the same manager changes nothing. Not owned, like the others.
    void setMapManager(IPersistorMapManager* mapManager);
    void setMarkerManager(IPersistorMarkerManager* markers) { m_markers = markers; }
    void setProxSearchManager(IPersistorProxSearchManager* prox) { m_prox = prox; }
    // Where the companion files become stores: the points-of-interest master
    // and the sheet stores (not owned), through the manager's own registrar.
    void setPOIPersistorMaster(POIPersistorMaster* master) { m_ownCompanions.setPOIPersistorMaster(master); }
    void setInfoSheetPersistorManager(InfoSheetPersistorManager* manager)
    {
        m_ownCompanions.setInfoSheetPersistorManager(manager);
    }
    // Another registrar in place of the manager's own (not owned); none gives the own one back.
    void setCompanionStores(ISelectionCompanionStores* stores) { m_companions = stores ? stores : &m_ownCompanions; }
    ISelectionCompanionStores* companionStores() const { return m_companions; }

    // The selection's geometries in the map's current extent (taken now);
    // the answer's NAME and MAPID are the name as given.
    void loadFeatures(const QString& name, LayerPersistor::LoadHandler handler);
    // Registers, once each, the selection's point file and then its sheet file.
    void loadSelectionPois(const QString& name);
    // Hide and show the marker group of the selection's points, once registered.
    void unloadSelectionPois(const QString& name);
    void reloadSelectionPois(const QString& name);

    // The companion names of a selection id: its first "selection_" replaced.
    static QString poiDatabaseName(const QString& selectionId);
    static QString infoSheetDatabaseName(const QString& selectionId);
    // Where the stores open those files.
    static QString poiFilePath(const QString& selectionId);
    static QString infoSheetFilePath(const QString& selectionId);
    // The first table of a companion file's main database, escaped for use as
    // a name; null when the file cannot be read or holds none.
    static QString readFirstTableName(const QString& path);

    SelectionLayerPersistor* persistor(const QString& selectionId) const { return m_stores.find(selectionId); }
    // The table remembered for a registered point file, or null.
    QString poiTableName(const QString& selectionId) const;

private:
    // A file that could not be read is tried again only once it has changed.
    bool failedBefore(const QString& path) const;
    void rememberFailure(const QString& path);
    void registerPoiFile(const QString& selectionId, const QString& path);
    void registerInfoSheetFile(const QString& selectionId, const QString& path);
    void setGroupVisibility(const QString& name, bool visible);

    IPersistorMapManager* m_mapManager = nullptr;
    IPersistorMarkerManager* m_markers = nullptr;
    IPersistorProxSearchManager* m_prox = nullptr;
    SelectionCompanionStores m_ownCompanions;
    ISelectionCompanionStores* m_companions = &m_ownCompanions;
    PersistorRegistry<SelectionLayerPersistor> m_stores;
    QSet<QString> m_registeredPoiFiles;
    QSet<QString> m_registeredInfoSheetFiles;
    // Point file path -> its table name.
    QHash<QString, QString> m_poiTables;
    QHash<QString, QDateTime> m_failedFiles;
};
