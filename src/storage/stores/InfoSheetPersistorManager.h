#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class InfoSheetAsyncPersistor;
class InfoSheetSyncPersistor;
class ModifGeomEdition;
class PersistorBase;

// The single entry point to the stored information sheets: sheets answered
// online are stored, read back when the server cannot be asked, edited
// offline with a flag on the values waiting to be sent, and unflagged once
// the pending edit has been sent.
class InfoSheetPersistorManager : public QObject {
    Q_OBJECT
public:
    // Separates the items (field name, "=", value) of an update-fields text.
    static inline const QString UPDATE_FIELDS_SEPARATOR = QStringLiteral("__@@__");
    static inline const QString OFFLINE_LOG
        = QStringLiteral("Modification des valeurs de la fiche d'information hors-ligne pour consultation");

    explicit InfoSheetPersistorManager(QObject* parent = nullptr);
    ~InfoSheetPersistorManager() override;

    // The key comes from the sheet (INFO/ALPHAJ); `alphaJ` is not used.
    void putInfoSheet(const XmlAnswer& sheet, bool isEdition = false, const QString& alphaJ = QString());
    // Read at once from the work mode's folder.
    XmlAnswer getInfoSheet(const QString& infoName, const QString& alphaJ, bool isEdition = false);
    // Read at once from the "offline" folder, whatever the work mode and the
    // connections the pool holds.
    XmlAnswer getOfflineInfoSheet(const QString& infoName, const QString& alphaJ, bool isEdition = false);
    // From the stores of the downloaded selections, first found first.
    XmlAnswer getSelectionInfoSheet(const QString& infoName, const QString& alphaJ, bool isEdition = false);
    void addSelectionInfoSheetPersistor(const QString& tableName, InfoSheetSyncPersistor* store);
    // The queued consultation stores, then the synchronous consultation stores.
    QList<PersistorBase*> getPersistors() const;
    // Every queued store, consultation then edition.
    QList<InfoSheetAsyncPersistor*> queuedPersistors() const;

    // Writes the values edited offline into the consultation and edition
    // copies; true when the consultation copy changed. The callback then
    // runs once, after the next commit of that layer's consultation store.
    bool storeOfflineData(const QString& infoName, const QString& alphaJ, const QString& updateFields,
                          std::function<void()> callback = {}, bool setFlagToSync = true);
    // After a pending edit has been sent: every value of both copies of the
    // sheet of its infoName and alphaJ in the "offline" folder is marked as
    // sent; nothing when the edit names no sheet.
    void setInfoSheetSync(const ModifGeomEdition& edit);
    // The same for the sheet of that layer name and object id.
    void setInfoSheetSync(const QString& infoName, const QString& alphaJ);

    // The layer key of the queued stores: the exact layer name, since names
    // that differ only by spaces and "_" are different layers.
    static QString layerKey(const QString& infoName);

private:
    InfoSheetAsyncPersistor* asyncStore(const QString& key, bool isEdition);
    InfoSheetSyncPersistor* syncStore(const QString& infoName, bool isEdition);
    InfoSheetSyncPersistor* offlineStore(const QString& infoName, bool isEdition);
    bool applyOfflineEdit(const QString& infoName, const QString& alphaJ, const QString& updateFields,
                          const std::function<void()>& callback, bool setFlagToSync, bool isEdition);
    void listenForReload(const QString& infoName);
    void markSent(const QString& infoName, const QString& alphaJ, bool isEdition);

    QHash<QString, QPointer<InfoSheetAsyncPersistor>> m_asyncStores;
    QHash<QString, QPointer<InfoSheetAsyncPersistor>> m_asyncEditionStores;
    QHash<QString, QPointer<InfoSheetSyncPersistor>> m_syncStores;
    QHash<QString, QPointer<InfoSheetSyncPersistor>> m_syncEditionStores;
    // Fixed on the "offline" folder, whatever the work mode.
    QHash<QString, QPointer<InfoSheetSyncPersistor>> m_offlineStores;
    QHash<QString, QPointer<InfoSheetSyncPersistor>> m_offlineEditionStores;
    QHash<QString, QList<QPointer<InfoSheetSyncPersistor>>> m_selectionStores;
    QSet<QString> m_listened;
    std::function<void()> m_reloadCallback;
};
