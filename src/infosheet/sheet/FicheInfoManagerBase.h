#pragma once

#include "app/ports/IFicheInfoManager.h"
#include "app/ports/IProxSearchManager.h"
#include "protocol/net/RequestFormatter.h"
#include "storage/stores/InfoSheetPersistorManager.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ApplicationTheme;
class Event;
class IFicheInfoDataParser;
class IFicheInfoFactory;

// The chain of sheet requests, each a FicheInfoEvent dispatched on the
// manager itself ("openInfo", "openEmptyInfo", "getView", "getData", the
// exports and "getEditionPostData"), the online request of a sheet, the
// handling of its answer, and the validation and saving of edited sheets.
// Listeners with a higher priority (the shown sheet screen, the plugins)
// may take a request first. The manager keeps no state about requests: each
// request travels with its own event, so any number may be under way.
class FicheInfoManagerBase : public IFicheInfoManager {
    Q_OBJECT
public:
    // Separates the saved values (name "=" value) of a sheet.
    static inline const QString& UPDATE_FIELDS_SEPARATOR = InfoSheetPersistorManager::UPDATE_FIELDS_SEPARATOR;
    // The saved value naming the user, always last.
    static inline const QString USER_FIELD = QStringLiteral("UTILISATEUR_SAISIE");
    static inline const QString SELECTION_PREFIX = QStringLiteral("selection_");
    static inline const QString MODEL_EMPTY_ADD = QStringLiteral("MODEL_EMPTY_ADD");
    static inline const QString DEFAULT_MAP_SIZE = QStringLiteral("600@400");
    // Announces a save the server accepted; nothing listens to it here.
    static inline const QString UPDATE_SUCCESS = QStringLiteral("updateSuccess");
    static inline const QString OFFLINE_SAVED_SHORT_MESSAGE = QStringLiteral("Modification enregistrée");
    static inline const QString OFFLINE_SAVED_MESSAGE
        = QStringLiteral("Modification enregistrée. Rendez-vous dans Paramètres > Travail hors-ligne > Envois en "
                         "attente une fois connecté pour effectuer la synchronisation");

    // A save refused by the server: the form stays open with the entries.
    static inline const QString SAVE_REFUSED_MESSAGE
        = QStringLiteral("Le serveur a refusé l'enregistrement de la fiche. Vos saisies sont conservées : "
                         "corrigez-les ou réessayez plus tard.");

    // A save the queue dropped without a usable answer: the form stays open with the entries.
    static inline const QString SAVE_NOT_ANSWERED_MESSAGE
        = QStringLiteral("L'enregistrement de la fiche n'a pas abouti : le serveur n'a pas donné de réponse "
                         "exploitable. Vos saisies sont conservées : réessayez plus tard.");

    // An offline save that could not be written on the device.
    static inline const QString OFFLINE_WRITE_FAILED_MESSAGE
        = QStringLiteral("La modification n'a pas pu être enregistrée sur l'appareil. Vos saisies sont "
                         "conservées : réessayez.");

    explicit FicheInfoManagerBase(QObject* parent = nullptr);
    ~FicheInfoManagerBase() override;

    IApplicationManager* applicationManager() const override;
    void setApplicationManager(IApplicationManager* manager);
    IPluginManager* pluginManager() const override;
    void setPluginManager(IPluginManager* manager);
    // Highlights the proximity marker of an object saved offline; not owned.
    IProxSearchManager* proxSearchManager() const { return m_proxSearchManager; }
    void setProxSearchManager(IProxSearchManager* manager) { m_proxSearchManager = manager; }
    // Not owned; none until set.
    IFicheInfoFactory* ficheInfoFactory() const { return m_ficheInfoFactory; }
    void setFicheInfoFactory(IFicheInfoFactory* factory) { m_ficheInfoFactory = factory; }
    // The manager's own parser unless another one (not owned) is set; none
    // sets the own one back.
    IFicheInfoDataParser* ficheInfoDataParser() const;
    virtual void setFicheInfoDataParser(IFicheInfoDataParser* parser) { m_externalParser = parser; }
    // The theme's interface options and capabilities; none reads as defaults.
    ApplicationTheme* applicationTheme() const;
    void setApplicationTheme(ApplicationTheme* theme);

    // The picture size of a sheet: the configuration's infoMapSize, "600@400"
    // without one.
    QString mapSize() const;

    // IFicheInfoManager.
    void openInfo(const SearchResultModelPtr& result, IFicheInfo* ficheInfo) override;
    void openInfoSheet(const SearchResultModelPtr& result, bool isEdition) override;
    void getDataFromOrvikHandler(const XmlAnswer& sheet, FicheInfoEvent* event) override;
    void validateEntries(const QList<std::shared_ptr<IUIFicheInfoElement>>& elements,
                         const SearchResultModelPtr& srm, IFicheInfo* ficheInfo) override;
    void validateEntriesHandler(const XmlAnswer& answer, IFicheInfo* ficheInfo) override;
    void removeMGEByHash(const QString& hash) override;
    bool removeSRM(const SearchResultModelPtr& srm, std::function<void()> done) override;

    // The exports: extension points that do nothing here.
    virtual void getPDFExport(FicheInfoEvent& event);
    virtual void getWordExport(FicheInfoEvent& event);
    virtual void getHtmlExport(FicheInfoEvent& event);

    // An object added offline whose addition is still pending.
    static bool isAddition(const SearchResultModel& srm);
    // A result of a selection kept in the local selection stores.
    static bool isSelection(const SearchResultModel& srm);
    // The addition hash of an object id: the id without the addition prefix
    // and without the model marker; null when the id holds no prefix.
    static QString additionHash(const QString& champGeo);
    // True when the save answer's root has one child only (blank text aside),
    // a CODE (or code) whose text is "1".
    static bool isSaveAccepted(const XmlAnswer& answer);
    // The saved values whose field holds something else in the sheet the form
    // was loaded from (a field it does not hold counts as changed), and the user.
    static RequestFormatter::Record changedValues(const RequestFormatter::Record& values,
                                                 const XmlAnswer& loaded);
    // The saved values as one text: name "=" value, joined by the separator.
    static QString updateFieldsText(const RequestFormatter::Record& values);

protected:
    // Fetches the sheet of a "getData" request; here, from the server.
    virtual void getDataFromOrvik(FicheInfoEvent& event);
    // Caches an answer; nothing here.
    virtual void registerInfoSheet(const XmlAnswer& sheet, bool isEdition);
    // False when an offline save would be lost: the user is told and the form stays.
    virtual bool canStoreOffline() const { return true; }
    // Stores an offline save; true when `written` will run, on a later turn,
    // with true once the pending edit and the sheet copies are committed, false
    // when a write failed. Nothing is stored here.
    virtual bool storeOfflinePostData(const QString& infoName, const QString& hash, const QString& alphaJ,
                                      const QString& updateFields, std::function<void(bool ok)> written,
                                      const QString& ident);

    // Ends the busy state of a request that stops before reaching the queue.
    static void releaseApplication();
    // Hands a sheet read locally to getDataFromOrvikHandler after `delayMs`,
    // with its own copy of the request.
    void handOnLater(const XmlAnswer& sheet, const FicheInfoEvent& event, int delayMs);
    // The request of that body is over (answered or not): a body the factory
    // made may go once a newer one is made.
    void settleFactoryView(const IFicheInfo* view);

private:
    void openInfoHandler(FicheInfoEvent& event);
    void openEmptyInfoHandler(FicheInfoEvent& event);
    void getViewHandler(FicheInfoEvent& event);
    void getDataHandler(FicheInfoEvent& event);
    void getPDFHandler(FicheInfoEvent& event);
    void getWordHandler(FicheInfoEvent& event);
    void getHtmlHandler(FicheInfoEvent& event);
    void getEditionPostDataHandler(FicheInfoEvent& event);
    void exportHandler(FicheInfoEvent& event, void (FicheInfoManagerBase::*exporter)(FicheInfoEvent&), const QString& method);
    void offlineSave(FicheInfoEvent& event, const QString& infoName, const QString& ident);
    void offlineSaveWritten(bool ok, IFicheInfo* view, bool added, const SearchResultModelPtr& srm);
    bool continuesAfterJoinedAddition(const QString& infoName) const;
    // A save the queue ended without calling back: the form keeps the entries.
    void saveNotAnswered(IFicheInfo* ficheInfo);
    // A pop-up body of the view's class for a view that is not one itself.
    IFicheInfo* popUpFor(const IFicheInfo& view);

    QPointer<IApplicationManager> m_applicationManager;
    QPointer<IPluginManager> m_pluginManager;
    QPointer<IProxSearchManager> m_proxSearchManager;
    IFicheInfoFactory* m_ficheInfoFactory = nullptr;
    std::unique_ptr<IFicheInfoDataParser> m_ownParser;
    IFicheInfoDataParser* m_externalParser = nullptr;
    // Bodies the factory made, on no screen. One whose request is still under
    // way is kept; one that got its sheet (or whose request ended) goes when
    // a newer one is made, so the latest one is kept.
    struct FactoryView {
        std::unique_ptr<IFicheInfo> view;
        bool settled = false;
    };
    void keepFactoryView(IFicheInfo* view, bool settled);
    std::vector<FactoryView> m_factoryViews;
    QPointer<ApplicationTheme> m_applicationTheme;
};
