#pragma once

#include "app/shell/View.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QList>

#include <functional>

class BackButton;
class BasicButton;
class ClickableDecoratorEvent;
class Event;
class IOfflineMultimedia;
class IProxSearchManager;
class InfoSheetPersistorManager;
class ItemList;
class ModifGeomPersistorManager;
class OfflineSyncManager;
class PendingEditRow;
class QLabel;
class QPushButton;

// "Envois en attente": the pending edits, then the photos and videos of the
// multimedia store, waiting to be sent after offline work. The user sends
// the selected item or everything, removes the selected item (at once, as
// nothing is asked), reloads the list, and opens the changed values of an
// attribute edit through its information icon.
class OfflineSyncView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Envois en attente");
    static inline const QString SEND_ALL_LABEL = QStringLiteral("Tout envoyer");
    static inline const QString LOADING_LABEL = QStringLiteral("Chargement ...");
    static inline const QString EMPTY_LABEL = QStringLiteral("Aucun envoi en attente");
    static inline const QString TIED_TO_ADDITION_INFO = QStringLiteral(
        "Cet élément multimédia sera automatiquement envoyé lorsque le POI correspondant (ajout) sera synchronisé");

    struct Services {
        ModifGeomPersistorManager* modifGeomPersistorManager = nullptr;
        OfflineSyncManager* offlineSyncManager = nullptr;
        IProxSearchManager* proxSearchManager = nullptr;
        // Read by the changed-values screen.
        InfoSheetPersistorManager* infoSheetPersistorManager = nullptr;
        // Starts a sending run; the sync manager's own without one.
        std::function<void(const QList<ModifGeomEditionPtr>& items, std::function<void()> onComplete)> sync;
    };

    explicit OfflineSyncView(Services services, QWidget* parent = nullptr);
    ~OfflineSyncView() override;

    // A multimedia item that goes only with the offline addition it belongs to.
    static bool isTiedToAddition(const ModifGeomEdition& item);
    // The pending row that registers a database multimedia item; never listed.
    static bool isMultimediaRecordRow(const ModifGeomEdition& item);

    const QList<ModifGeomEditionPtr>& items() const { return m_items; }
    ModifGeomEditionPtr selectedItem() const { return m_items.value(m_selected); }
    int selectedIndex() const { return m_selected; }
    // The row of that item, or none.
    PendingEditRow* rowAt(int index) const;

    ItemList* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    BasicButton* sendAllButton() const { return m_sendAllButton; }
    QPushButton* reloadButton() const { return m_reloadButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* sendButton() const { return m_sendButton; }

    void loadAll();
    void onRemoveClick();
    void onSyncClick();
    void onSyncAllClick();

private:
    IOfflineMultimedia* multimediaStore() const;
    void onLoadMGEsHandler(quint64 load, const QList<ModifGeomEditionPtr>& rows);
    void onLoadMultimedia(quint64 load, const QList<ModifGeomEditionPtr>& multimedia);
    void show(const QList<ModifGeomEditionPtr>& items);
    void setButtonsEnabled(bool enabled);
    void select(PendingEditRow* row);
    void send(const QList<ModifGeomEditionPtr>& items);
    // What follows a removal or a completed run, also once the screen is gone.
    std::function<void()> completionHandler();
    void onItemRendererClick(ClickableDecoratorEvent& event);
    void onReloadOfflineSync(Event& event);

    Services m_services;
    ItemList* m_list;
    QLabel* m_emptyLabel;
    BasicButton* m_sendAllButton;
    BackButton* m_backButton;
    QPushButton* m_reloadButton;
    QPushButton* m_removeButton;
    QPushButton* m_sendButton;
    QList<ModifGeomEditionPtr> m_rows;
    QList<ModifGeomEditionPtr> m_items;
    int m_selected = -1;
    // Answers of a load that another one followed are dropped.
    quint64 m_load = 0;
};
