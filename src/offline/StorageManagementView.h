#pragma once

#include "storage/sql/SQLResult.h"
#include "app/shell/View.h"
#include "offline/InfoStoredData.h"
#include "protocol/ui/SimpleConfirmPopUp.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class BackButton;
class BasicButton;
class ClickableDecoratorEvent;
class InfoSheetPersistorManager;
class ItemList;
class POIPersistorMaster;
class PersistorBase;

// "Gestion des données": the local databases of the current application in
// the folder of the current work mode, with their sizes. The trash zone of a
// row empties that database, the button empties them all: every row of every
// table is deleted, the file compacted, and the stores concerned forget what
// they knew of it. The file emptied is the one listed.
class StorageManagementView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Gestion des données");
    static inline const QString EMPTY_ALL_LABEL = QStringLiteral("Tout vider");
    // Asked before anything is emptied (titled as the packages screen's
    // questions): %1 is the row's label.
    static inline const QString CONFIRM_TITLE = QStringLiteral("Confirmation");
    static inline const QString CONFIRM_ONE
        = QStringLiteral("Vider les données de « %1 » ? Elles ne pourront pas être récupérées.");
    static inline const QString CONFIRM_ALL
        = QStringLiteral("Vider toutes les données listées ? Elles ne pourront pas être récupérées.");
    // Smaller files (the marker files of offline packages) are not databases.
    static constexpr qint64 MIN_LISTED_SIZE = 3500;

    struct Services {
        POIPersistorMaster* poiPersistorMaster = nullptr;
        InfoSheetPersistorManager* infoSheetPersistorManager = nullptr;
    };

    explicit StorageManagementView(Services services, QWidget* parent = nullptr);
    ~StorageManagementView() override;

    // Below 1,000,000 bytes whole "Ko" (of 1000 bytes), then "Mo" with two decimals and a comma.
    static QString getDisplayedSize(qint64 size);
    // The French label of a database; null for a database the screen does not list.
    static QString labelFor(const QString& dbName);
    // The folder listed: documents / application prefix / work mode.
    static QString listedFolder();

    const QList<InfoStoredDataPtr>& rows() const { return m_rows; }
    ItemList* list() const { return m_list; }
    BasicButton* emptyAllButton() const { return m_emptyAll; }
    bool isEmptying() const { return m_running; }

    // Asks first; "OK" empties the row's database, or every listed one without a row.
    void askToEmpty(const InfoStoredDataPtr& row);
    SimpleConfirmPopUp* question() const { return m_question; }
    void emptyOne(const InfoStoredDataPtr& row);
    void emptyAll();

private:
    void listDatabases();
    QList<QPointer<PersistorBase>> storesOf(const QString& dbName) const;
    void onListClick(ClickableDecoratorEvent& event);
    void startBusy();
    // The connection of the listed file; `done` hears whether one was had.
    void acquire(const InfoStoredDataPtr& row, std::function<void(bool ok)> done);
    void enqueue(const InfoStoredDataPtr& row);
    void processQueue();
    void readTables();
    void nextTable();
    void compact(std::function<void()> done);
    // Runs one statement on the current database, answered on a later turn
    // (no result when it failed).
    void execute(const QString& sql, std::function<void(const std::optional<SQLResult>&)> done);
    void finish();
    // A downloaded package whose databases were emptied is no longer present.
    void forgetEmptiedPackages();
    // Stops the emptying: the rest of the queue is left as it is.
    void abandon(const QString& reason);
    void stopBusy();

    Services m_services;
    ItemList* m_list;
    BackButton* m_backButton;
    BasicButton* m_emptyAll;
    QList<InfoStoredDataPtr> m_rows;
    QList<InfoStoredDataPtr> m_queue;
    InfoStoredDataPtr m_current;
    QStringList m_tables;
    QStringList m_emptied;
    QPointer<SimpleConfirmPopUp> m_question;
    QPointer<PersistorBase> m_registeredStore;
    bool m_single = false;
    bool m_running = false;
    bool m_processing = false;
    bool m_busy = false;
    // Rows still to arrive before emptying all starts.
    int m_awaited = 0;
    // Ends a run: answers of an abandoned one are dropped.
    quint64 m_run = 0;
};
