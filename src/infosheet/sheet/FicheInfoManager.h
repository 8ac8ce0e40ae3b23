#pragma once

#include "infosheet/sheet/FicheInfoManagerBase.h"

#include <QPointer>

class InfoSheetPersistorManager;
class ModifGeomEdition;
class ModifGeomEditionPersistor;
class ModifGeomPersistorManager;

// The manager the application uses: it asks the server while the network is
// there and the work is online, and otherwise reads the local stores (the
// model form of objects added offline, the selection stores, the sheet store
// of the work mode); it caches the answers it receives online and turns
// offline saves into pending edits.
class FicheInfoManager : public FicheInfoManagerBase {
    Q_OBJECT
public:
    // A local read hands its sheet on this long after the request, unless the
    // body already shows a sheet: then on the next turn.
    static constexpr int LOCAL_READ_DELAY_MS = 1000;

    static inline const QString OFFLINE_SHEET_MISSING_MESSAGE
        = QStringLiteral("Fiche d'information non disponible en mode hors-ligne");

    // Offline, without a pending-edit queue to hold the values.
    static inline const QString OFFLINE_NOT_SAVED_MESSAGE
        = QStringLiteral("La modification n'a pas pu être enregistrée hors-ligne : la file des envois en attente "
                         "n'est pas disponible. Vos saisies sont conservées.");

    explicit FicheInfoManager(QObject* parent = nullptr);
    ~FicheInfoManager() override;

    // The sheet stores and the pending-edit queue; none reads nothing and
    // stores nothing.
    InfoSheetPersistorManager* infoSheetPersistorManager() const;
    void setInfoSheetPersistorManager(InfoSheetPersistorManager* stores);
    ModifGeomPersistorManager* modifGeomPersistorManager() const;
    void setModifGeomPersistorManager(ModifGeomPersistorManager* stores);

    void removeMGEByHash(const QString& hash) override;
    // The image proxy is switched on for the parser in use, whichever it is.
    void setFicheInfoDataParser(IFicheInfoDataParser* parser) override;

    // Tests shorten the delay of local reads.
    void setLocalReadDelay(int ms) { m_localReadDelay = ms; }

    // Writes the saved values of a pending edit into the model form of an
    // object added offline, in place; the model is returned unchanged without
    // an edit, without values or without a model.
    static XmlAnswer mergeUpdateFieldsWithXML(const ModifGeomEdition* edit, const XmlAnswer& model);

protected:
    void getDataFromOrvik(FicheInfoEvent& event) override;
    void registerInfoSheet(const XmlAnswer& sheet, bool isEdition) override;
    bool canStoreOffline() const override;
    bool storeOfflinePostData(const QString& infoName, const QString& hash, const QString& alphaJ,
                              const QString& updateFields, std::function<void(bool ok)> written,
                              const QString& ident) override;

private:
    void readLocally(FicheInfoEvent& event);
    ModifGeomEditionPersistor* pendingEdits() const;
    // Runs `step` once the pending-edit queue has opened its table.
    static void whenReady(ModifGeomEditionPersistor* edits, std::function<void()> step);

    QPointer<InfoSheetPersistorManager> m_infoSheetPersistorManager;
    ModifGeomPersistorManager* m_modifGeomPersistorManager = nullptr;
    int m_localReadDelay = LOCAL_READ_DELAY_MS;
};
