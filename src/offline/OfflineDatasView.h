#pragma once

#include "app/shell/View.h"
#include "offline/OfflineData.h"

#include <QList>

class BackButton;
class ClickableDecoratorEvent;
class Event;
class ItemList;
class OfflineDataManager;
class XmlAnswer;

// "Données hors-ligne": the server's packages of the current application,
// then the local application.zip of the documents folder; a tap asks to
// download, cancel or remove the package, and hands the answer to the
// package manager.
class OfflineDatasView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Données hors-ligne");
    static inline const QString LOCAL_LABEL = QStringLiteral("Données de l'application (local)");
    static inline const QString EXTENSION_NAME = QStringLiteral("MobileOstrel.action");
    static inline const QString LIST_PACKAGES = QStringLiteral("ListPackages");
    static inline const QString OFFLINE_ALERT
        = QStringLiteral("Vous devez être connecté à Internet pour consulter la liste des données à télécharger");
    static inline const QString CONFIRM_TITLE = QStringLiteral("Confirmation");
    static inline const QString DOWNLOAD_QUESTION = QStringLiteral(
        "Etes-vous sûr de vouloir télécharger ces données (%1)? Attention : pour éviter un surcoût il est préférable "
        "d'être en connectivité Wifi");
    static inline const QString CANCEL_QUESTION = QStringLiteral("Etes-vous sûr de vouloir annuler le téléchargement?");
    static inline const QString REMOVE_QUESTION = QStringLiteral("Etes-vous sûr de vouloir supprimer ces données?");

    explicit OfflineDatasView(OfflineDataManager* manager, QWidget* parent = nullptr);
    ~OfflineDatasView() override;

    // Below 1024 "bytes", then "Kb", "Mb", "Gb", each step dividing by 1024
    // and dropping the fraction; the bare number beyond.
    static QString formatFileSize(qint64 size);

    const QList<OfflineDataPtr>& packages() const { return m_packages; }
    ItemList* list() const { return m_list; }
    BackButton* backButton() const { return m_backButton; }

    // A tap on the row of that package.
    void onPackageTapped(const OfflineDataPtr& package);

private:
    void open();
    QList<OfflineDataPtr> localPackages() const;
    void setStateFromFolder(const OfflineDataPtr& package) const;
    void onPackageList(const XmlAnswer& answer);
    void show(const QList<OfflineDataPtr>& packages);
    void onListClick(ClickableDecoratorEvent& event);
    void onAnswer(const OfflineDataPtr& package, const QString& answer);
    void follow(const OfflineDataPtr& package);
    // The download ended on an error: the package can be asked for again.
    void onDownloadFailed(Event& event);

    OfflineDataManager* m_manager;
    ItemList* m_list;
    BackButton* m_backButton;
    QList<OfflineDataPtr> m_packages;
    QList<OfflineDataPtr> m_local;
};
