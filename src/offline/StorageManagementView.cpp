#include "offline/StorageManagementView.h"

#include "app/widgets/BackButton.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/menu/ExtrasManagerBase.h"
#include "app/widgets/ItemList.h"
#include "app/shell/ViewNavigator.h"
#include "layers/tiles/SQLLiteMapCacheManager.h"
#include "offline/OfflineData.h"
#include "offline/StoredDatabaseRow.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"
#include "storage/sql/TableStructure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* const BASE = "StorageManagementView";
}

StorageManagementView::StorageManagementView(Services services, QWidget* parent)
    : View(parent),
      m_services(services),
      m_list(new ItemList(this)),
      m_backButton(new BackButton),
      m_emptyAll(new BasicButton(this))
{
    setTitle(TITLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    m_emptyAll->setText(EMPTY_ALL_LABEL);
    layout->addWidget(m_emptyAll);
    m_list->setRowFactory([] { return new StoredDatabaseRow; });
    m_list->addEventListener(ClickableDecoratorEvent::ON_CLICK, this, &StorageManagementView::onListClick);
    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
    connect(m_emptyAll, &QPushButton::clicked, this, [this] {
        if (!m_rows.isEmpty())
            askToEmpty(nullptr);
    });
    listDatabases();
}

StorageManagementView::~StorageManagementView()
{
    // A screen popped during an emptying must not leave the application busy.
    ++m_run;
    stopBusy();
    // The question is created without a parent, so it is dismissed here rather than left to the
    // destruction of the screen.
    if (m_question && !m_question->isClosed())
        m_question->rightButton()->click();
}

// Units are decimal, and kilobytes are cut, not rounded: 999999 gives "999 Ko", 1234567 gives
// "1,23 Mo" and 500 gives "0 Ko". QString::number writes a point whatever the locale, hence the
// replacement by a comma.
QString StorageManagementView::getDisplayedSize(qint64 size)
{
    if (size < 1000000)
        return QString::number(size / 1000) + QStringLiteral(" Ko");
    return QString::number(double(size) / 1000000.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
        + QStringLiteral(" Mo");
}

// Exact names are tried before the two prefixes, whose labels end with the rest of the name. A
// null string means an unknown database, which listDatabases leaves out of the list and so out of
// any emptying.
QString StorageManagementView::labelFor(const QString& dbName)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("app_poi"), QStringLiteral("Points d'intérêt")},
        {QStringLiteral("app_infosheet"), QStringLiteral("Fiches d'information")},
        {QStringLiteral("app_infosheet_edition"), QStringLiteral("Fiche d'information en édition")},
        {QStringLiteral("app_application"), QStringLiteral("Données de l'application")},
        {QStringLiteral("app_assets"), QStringLiteral("Images")},
        {QStringLiteral("app_modifgeom"), QStringLiteral("Modification géométrique")},
        {QStringLiteral("app_modifgeom_edition"), QStringLiteral("Modification géométrique hors-ligne à sync.")},
        {QStringLiteral("app_layer"), QStringLiteral("Couches hors-ligne")},
    };
    if (labels.contains(dbName))
        return labels.value(dbName);
    if (dbName.startsWith(SQLLiteMapCacheManager::PREFIX_DBNAME))
        return QStringLiteral("Fond de plan : ") + dbName.mid(SQLLiteMapCacheManager::PREFIX_DBNAME.size());
    if (dbName.startsWith(ExtrasManagerBase::SELECTION_DB_PREFIX))
        return QStringLiteral("Sélection : ") + dbName.mid(ExtrasManagerBase::SELECTION_DB_PREFIX.size());
    return QString();
}

// Built from the application name and the pool type at each call, so it follows a change of
// either. The package marker is looked up in this same folder.
QString StorageManagementView::listedFolder()
{
    return StorageEnvironment::documentsRoot() + QLatin1Char('/') + PersistorBase::PREFIX_APPNAME + QLatin1Char('/')
        + ConnectionPool::CONNECTION_POOL_TYPE;
}

// Stores are collected for two databases only; the other rows get an empty list, and finish then
// has nothing to reset for them. The pointers are guarded because a store may be destroyed while
// the screen is open.
QList<QPointer<PersistorBase>> StorageManagementView::storesOf(const QString& dbName) const
{
    QList<QPointer<PersistorBase>> stores;
    if (dbName == QLatin1String("app_poi") && m_services.poiPersistorMaster)
        for (const QPointer<POIPersistor>& store : m_services.poiPersistorMaster->getPOIList())
            stores << QPointer<PersistorBase>(store.data());
    if (dbName == QLatin1String("app_infosheet") && m_services.infoSheetPersistorManager)
        for (PersistorBase* store : m_services.infoSheetPersistorManager->getPersistors())
            stores << QPointer<PersistorBase>(store);
    return stores;
}

// Meant to run once, from the constructor: m_rows is only appended to, so a second call would hold
// each database twice.
void StorageManagementView::listDatabases()
{
    const QDir folder(listedFolder());
    // Without an application name the path would point at a different folder, so nothing is
    // listed.
    if (PersistorBase::PREFIX_APPNAME.isEmpty() || !folder.exists())
        return;
    QVariantList shown;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
        if (file.size() < MIN_LISTED_SIZE)
            continue;
        QString dbName = file.fileName();
        if (const qsizetype suffix = dbName.indexOf(ConnectionPool::FILE_SUFFIX); suffix >= 0)
            dbName.remove(suffix, ConnectionPool::FILE_SUFFIX.size());
        const QString label = labelFor(dbName);
        if (label.isNull()) {
            DebugLogger::warn(QStringLiteral("DB inconnue ") + dbName, BASE, "listDatabases");
            continue;
        }
        // The same shared record goes into m_rows and into the list's data, so what finish changes
        // in it belongs to the row on screen.
        auto row = std::make_shared<InfoStoredData>();
        row->label = label;
        row->dbName = dbName;
        row->filePath = file.absoluteFilePath();
        row->persistors = storesOf(dbName);
        row->setDetails(getDisplayedSize(file.size()));
        m_rows << row;
        shown << QVariant::fromValue(row);
    }
    m_list->setDataProvider(shown);
}

void StorageManagementView::onListClick(ClickableDecoratorEvent& event)
{
    if (event.idx() == ClickableDecoratorEvent::DECORATOR_ZONE)
        if (const auto row = event.data().value<InfoStoredDataPtr>())
            askToEmpty(row);
}

void StorageManagementView::askToEmpty(const InfoStoredDataPtr& row)
{
    // One question at a time: the data is gone for good once emptied.
    if (m_question && !m_question->isClosed())
        return;
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setAlertTitle(CONFIRM_TITLE);
    popUp->setTextContent(row ? CONFIRM_ONE.arg(row->label) : CONFIRM_ALL);
    popUp->setDeleteWhenClosed(true);
    QPointer<StorageManagementView> self(this);
    // The row is captured by value, which keeps its record alive until the answer. Any answer
    // other than DATA_CANCEL starts the emptying.
    popUp->addEventListener(PopUpCloseEvent::CLOSE, this, [self, row](Event& closed) {
        if (!self || static_cast<PopUpCloseEvent&>(closed).data() == ConfirmPopUpBase::DATA_CANCEL)
            return;
        if (row)
            self->emptyOne(row);
        else
            self->emptyAll();
    });
    // A pop-up that never opened will not close either, so it would not delete itself. m_question
    // is set only after a successful opening, so that a failed one does not block the next
    // question.
    if (!popUp->open()) {
        delete popUp;
        DebugLogger::warn(QStringLiteral("Confirmation du vidage impossible à afficher"), BASE, "askToEmpty");
        return;
    }
    popUp->repositionMe();
    popUp->setKeepCentred(true);
    m_question = popUp;
}

void StorageManagementView::startBusy()
{
    // The flag keeps the application's loading calls in pairs: a second start adds none, and the
    // stop in the destructor does nothing when no emptying is under way.
    if (!m_busy)
        StorageEnvironment::setLoading();
    m_busy = true;
}

void StorageManagementView::stopBusy()
{
    if (m_busy)
        StorageEnvironment::setNotLoading();
    m_busy = false;
}

// Gives the row a connection to its file, then calls done. An error from the pool is not final, as
// the file is then opened directly; done gets false only when that fails too. It is not called
// once the screen is gone or the run has changed, which is why the callers use their pointer to
// the screen without testing it.
void StorageManagementView::acquire(const InfoStoredDataPtr& row, std::function<void(bool ok)> done)
{
    QPointer<StorageManagementView> self(this);
    const quint64 run = m_run;
    auto alive = [self, run] { return self && self->m_run == run; };
    // The pool's connection when it is on the listed file, so the stores on
    // it stay in step; otherwise one of the screen's own on that file.
    auto openListedFile = [row, done, alive] {
        ConnectionPtr own = CustomSQLConnection::create(true);
        // The callback holds the connection as well, which keeps it alive until the opening is
        // answered.
        own->openAsync(row->filePath, [row, own, done, alive](bool ok, const SQLError& error) {
            if (!alive())
                return;
            if (!ok)
                DebugLogger::error(QStringLiteral("Ouverture impossible de ") + row->filePath + QStringLiteral(" : ")
                                       + error.message,
                                   BASE, "acquire");
            else
                row->sqlConnection = own;
            done(ok);
        });
    };
    ConnectionPool::getInstance()->getAsyncConnection(
        row->dbName,
        [row, done, alive, openListedFile](const ConnectionPtr& connection) {
            if (!alive())
                return;
            // The pool goes by database name and could be on a file in another folder. Both paths
            // are made absolute so that the same file compares equal.
            if (connection && QFileInfo(connection->filePath()).absoluteFilePath() == row->filePath) {
                row->sqlConnection = connection;
                done(true);
                return;
            }
            openListedFile();
        },
        [alive, openListedFile](const SQLError&) {
            if (alive())
                openListedFile();
        });
}

void StorageManagementView::emptyOne(const InfoStoredDataPtr& row)
{
    if (!row)
        return;
    startBusy();
    m_running = true;
    m_single = true;
    QPointer<StorageManagementView> self(this);
    acquire(row, [self, row](bool ok) {
        if (!ok) {
            self->abandon(QStringLiteral("base impossible à ouvrir : ") + row->dbName);
            return;
        }
        self->m_single = false;
        self->enqueue(row);
        self->processQueue();
    });
}

void StorageManagementView::emptyAll()
{
    if (m_rows.isEmpty())
        return;
    startBusy();
    m_running = true;
    m_awaited += int(m_rows.size());
    QPointer<StorageManagementView> self(this);
    const QList<InfoStoredDataPtr> listed = m_rows;
    for (const InfoStoredDataPtr& row : listed) {
        acquire(row, [self, row, listed](bool ok) {
            if (!ok) {
                self->abandon(QStringLiteral("base impossible à ouvrir : ") + row->dbName);
                return;
            }
            if (--self->m_awaited != 0)
                return;
            // The files open in any order; they are emptied in the listed one.
            for (const InfoStoredDataPtr& next : listed)
                self->enqueue(next);
            self->processQueue();
        });
    }
}

void StorageManagementView::enqueue(const InfoStoredDataPtr& row)
{
    m_queue << row;
}

// Takes one database at a time. A call made while one is in progress returns at once, and the
// queued rows are picked up when nextTable comes back here after the last table. An empty queue
// ends the run.
void StorageManagementView::processQueue()
{
    if (m_processing)
        return;
    if (m_queue.isEmpty()) {
        finish();
        return;
    }
    m_processing = true;
    m_current = m_queue.takeFirst();
    readTables();
}

void StorageManagementView::readTables()
{
    QPointer<StorageManagementView> self(this);
    const quint64 run = m_run;
    execute(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
            [self, run](const std::optional<SQLResult>& result) {
                if (!self || self->m_run != run)
                    return;
                QStringList tables;
                if (result)
                    for (const QVariantMap& row : result->data)
                        tables << row.value(QStringLiteral("name")).toString();
                self->m_tables = tables;
                self->nextTable();
            });
}

void StorageManagementView::nextTable()
{
    if (m_tables.isEmpty()) {
        m_current.reset();
        m_processing = false;
        processQueue();
        return;
    }
    const QString table = m_tables.takeFirst();
    const ConnectionPtr connection = m_current->sqlConnection;
    PersistorBase* registered = PersistorBase::allPersistorInstance().value(m_current->dbName + QStringLiteral("||") + table);
    m_registeredStore = registered && registered->sqlConnection() == connection ? registered : nullptr;
    QPointer<StorageManagementView> self(this);
    const quint64 run = m_run;
    auto deleted = [self, run](bool success) {
        if (!self || self->m_run != run)
            return;
        if (!success) {
            DebugLogger::error(QStringLiteral("Erreur lors de la suppression"), BASE, "nextTable");
            self->abandon(QStringLiteral("suppression refusée"));
            return;
        }
        if (self->m_current && !self->m_emptied.contains(self->m_current->dbName))
            self->m_emptied << self->m_current->dbName;
        self->compact([self, run] {
            if (!self || self->m_run != run)
                return;
            if (auto* queued = qobject_cast<QueuedPersistor*>(self->m_registeredStore.data()))
                queued->clearKeysInDB();
            self->nextTable();
        });
    };
    if (m_registeredStore) {
        m_registeredStore->doDelete(PredicatePrinter(), deleted);
        return;
    }
    // A table no store owns keeps its own name, whatever characters it holds.
    execute(QStringLiteral("DELETE FROM ") + TableStructure::quoteIdentifier(table),
            [deleted](const std::optional<SQLResult>& result) { deleted(result.has_value()); });
}

void StorageManagementView::execute(const QString& sql, std::function<void(const std::optional<SQLResult>&)> done)
{
    QPointer<StorageManagementView> self(this);
    // Back on a turn of its own, out of the connection's queue.
    auto answer = [self, done](const std::optional<SQLResult>& result) {
        QTimer::singleShot(0, self, [done, result] { done(result); });
    };
    const ConnectionPtr connection = m_current->sqlConnection;
    StatementPool* statements = StatementPool::getInstance();
    if (connection && connection->isAsync()) {
        // Run on the connection's own thread, like the stores' statements:
        // a deletion or a compaction syncs the disk.
        statements->processStatement(connection, sql, {}, answer);
        return;
    }
    answer(statements->processStatement(connection, sql));
}

void StorageManagementView::compact(std::function<void()> done)
{
    // A compaction that fails leaves the rows deleted all the same.
    execute(QStringLiteral("VACUUM"), [done](const std::optional<SQLResult>&) { done(); });
}

// Goes over all listed rows, emptied or not: stores that still exist are reset, and sizes are
// taken from the files as they now are on disk.
void StorageManagementView::finish()
{
    for (const InfoStoredDataPtr& row : std::as_const(m_rows)) {
        for (const QPointer<PersistorBase>& store : std::as_const(row->persistors))
            if (store)
                store->reset();
        row->setDetails(getDisplayedSize(QFileInfo(row->filePath).size()));
    }
    forgetEmptiedPackages();
    m_running = false;
    stopBusy();
}

void StorageManagementView::forgetEmptiedPackages()
{
    // The list is taken and cleared in one step, ahead of the early returns, so that no name is
    // carried into the next run.
    const QStringList emptied = std::exchange(m_emptied, {});
    if (ConnectionPool::CONNECTION_POOL_TYPE != ConnectionPool::OFFLINE)
        return;
    // The application's databases came with its data packages, which share
    // one marker: without it the packages screen offers them again.
    const bool applicationData = std::any_of(emptied.begin(), emptied.end(), [](const QString& name) {
        return name.startsWith(QLatin1String("app_"));
    });
    const QString marker = QDir(listedFolder()).filePath(OfflineData::APPLICATION_ZIP);
    if (!applicationData || !QFileInfo::exists(marker))
        return;
    if (QFile::remove(marker))
        DebugLogger::info(QStringLiteral("Données hors-ligne vidées : le paquet n'est plus marqué téléchargé"), BASE,
                          "forgetEmptiedPackages");
    else
        DebugLogger::error(QStringLiteral("Impossible de supprimer le fichier: ") + marker, BASE,
                           "forgetEmptiedPackages");
}

// Stops the emptying after a failure and puts the state back to where a new one can start. Raising
// the run number makes callbacks still under way return without acting on the cleared state.
void StorageManagementView::abandon(const QString& reason)
{
    DebugLogger::error(QStringLiteral("Vidage interrompu : ") + reason, BASE, "abandon");
    ++m_run;
    m_queue.clear();
    m_current.reset();
    m_tables.clear();
    m_processing = false;
    m_single = false;
    m_awaited = 0;
    m_running = false;
    // What was emptied before the stop is gone all the same.
    forgetEmptiedPackages();
    stopBusy();
}
