/*
 * Checks the screen that lists the local database files with their sizes and empties them on
 * request. The tests write real SQLite files into the listed folder, open the screen, tap a trash
 * zone or the button for all, and answer the confirmation. They then read the files through
 * separate connections to see what was really deleted. The folder follows the connection pool
 * type, so tests for offline packages switch that type before asking for the path. A counter fed
 * by the busy handlers has to return to zero however a run ends.
 */
#include "../app/Screenshots.h"
#include "../app/ShellTestSupport.h"
#include "../infosheet/LoggedLines.h"

#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/IconItemRenderer.h"
#include "app/widgets/ItemList.h"
#include "app/shell/MobileConstants.h"
#include "offline/OfflineInstaller.h"
#include "offline/StorageManagementView.h"
#include "offline/OfflineData.h"
#include "offline/OfflineDataManager.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/QueuedPersistor.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

namespace {

// A database file of the listed folder holding `rows` rows of text.
void writeDatabase(const QString& path, int rows, const QString& extraSql = {})
{
    {
        // The inner block destroys db and the query before removeDatabase is called. Qt requires
        // this, as a connection still referenced by an object cannot be removed properly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The space, apostrophe and accent in the name make sure that emptying quotes table names.
        // The plain second table shows that all tables are handled, not just the first.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"objets d'été\" (v TEXT)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE autres (v TEXT)")));
        // One transaction for all inserts spares SQLite a disk synchronisation per row.
        db.transaction();
        for (int i = 0; i < rows; ++i) {
            q.prepare(QStringLiteral("INSERT INTO \"objets d'été\" VALUES (?)"));
            q.addBindValue(QString(200, QLatin1Char('x')));
            q.exec();
            q.prepare(QStringLiteral("INSERT INTO autres VALUES (?)"));
            q.addBindValue(QString(200, QLatin1Char('y')));
            q.exec();
        }
        db.commit();
        // Runs after the commit, so a trigger passed here sees none of the inserts above.
        if (!extraSql.isEmpty())
            QVERIFY(q.exec(extraSql));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
}

int rowCount(const QString& path, const QString& table)
{
    // Stays at -1 when the query fails. A missing table or unreadable file thus cannot pass for an
    // emptied table, which gives 0.
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)) && q.next())
            count = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return count;
}

// The content is not a database. That is enough for listing, which goes by file name and size, but
// not for a file that is going to be emptied.
void writeBytes(const QString& path, int size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'b'));
}

}

class TestStorageManagementView : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        shell.setUp();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123456789abcdef0123456789abcdef");
        QueuedPersistor::setIntervals(20, 20, 20);
        busy = 0;
        // Counts up when a run starts and down when it ends, so 1 means busy, and a missing or
        // doubled end call leaves a value other than 0.
        StorageEnvironment::setBusyHandlers([this] { ++busy; }, [this] { --busy; });
        OfflineInstaller::install(*shell.app);
        // Asked for only after the application name prefix is set. A test that changes the pool
        // type must call listedFolder again, since this value is not updated.
        folder = StorageManagementView::listedFolder();
        QVERIFY(QDir().mkpath(folder));
    }
    void cleanup()
    {
        ConnectionPool::getInstance()->reset();
        PersistorBase::resetSharedValues();
        QueuedPersistor::resetIntervals();
        shell.tearDown();
    }

    void sizesAreWrittenInKoAndMo_data();
    void sizesAreWrittenInKoAndMo();
    void knownDatabasesOfTheWorkModeFolderAreListed();
    void trashZoneEmptiesOneDatabaseAndItsStoreForgetsItsKeys();
    void emptyingAllEmptiesEveryListedDatabase();
    void refusedDeleteStopsTheEmptying_data();
    void refusedDeleteStopsTheEmptying();
    void databaseThatCannotBeOpenedEndsTheEmptying();
    void emptyingAsksFirst_data();
    void emptyingAsksFirst();
    void emptiedPackageDataIsNoLongerShownAsDownloaded_data();
    void emptiedPackageDataIsNoLongerShownAsDownloaded();

private:
    // Goes through the view name, so the screen is created the way the installer registered it.
    StorageManagementView* openScreen() { return shell.open<StorageManagementView>(MobileConstants::STORAGE_MANAGEMENT_VIEW); }
    QStringList rowTexts(StorageManagementView* screen) const
    {
        QStringList texts;
        for (int i = 0; i < screen->list()->rowCount(); ++i)
            texts << screen->list()->row(i)->labelText() + " | " + screen->list()->row(i)->messageText();
        return texts;
    }
    // A tap in the trash zone of the row.
    void tapTrash(StorageManagementView* screen, int row)
    {
        // Builds the event by hand with the row's data and the zone. The test does not depend on
        // pixel positions or on the rows being laid out.
        ClickableDecoratorEvent tap(ClickableDecoratorEvent::ON_CLICK, screen->list()->dataProvider().at(row),
                                    ClickableDecoratorEvent::DECORATOR_ZONE);
        screen->list()->dispatchEvent(tap);
    }

    // Answers the question the screen asked.
    void answer(StorageManagementView* screen, bool ok)
    {
        // The left button confirms and the right one cancels. QVERIFY leaves the function when
        // there is no question, so the click below cannot run on a null pointer.
        SimpleConfirmPopUp* question = screen->question();
        QVERIFY(question && question->isVisible() && !question->isClosed());
        (ok ? question->leftButton() : question->rightButton())->click();
    }

    ShellFixture shell;
    QString folder;
    int busy = 0;
};

void TestStorageManagementView::sizesAreWrittenInKoAndMo_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    // Under a million, the size is divided by 1000 and cut, not rounded: 3500 gives 3 and 999999
    // gives 999, never "1000 Ko".
    QTest::newRow("3500 bytes") << qint64(3500) << "3 Ko";
    QTest::newRow("just under a million") << qint64(999999) << "999 Ko";
    // From a million on, two decimals are rounded and written with a comma: 2.345678 becomes 2,35.
    QTest::newRow("millions") << qint64(2345678) << "2,35 Mo";
    // Larger than a signed 32-bit integer can hold, so a size narrowed to int on the way would
    // show a wrong text.
    QTest::newRow("beyond 2 GiB") << qint64(5000000000) << "5000,00 Mo";
}

void TestStorageManagementView::sizesAreWrittenInKoAndMo()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(StorageManagementView::getDisplayedSize(size), text);
}

void TestStorageManagementView::knownDatabasesOfTheWorkModeFolderAreListed()
{
    // At 3500 bytes this file is listed, while the next one with 3499 is absent from the expected
    // rows.
    writeBytes(folder + "/app_poi.sqlite", 3500);
    writeBytes(folder + "/app_layer.sqlite", 3499);
    writeBytes(folder + "/tile_plan.sqlite", 2345678);
    // The part after "selection_" becomes the name in the label, just as "tile_plan" is shown as
    // "plan".
    writeBytes(folder + "/selection_Rues.sqlite", 8000);
    writeBytes(folder + "/inconnue.sqlite", 8000);
    writeBytes(folder + "/application.zip", 0);
    // The offline folder sits beside the listed one. Its file must stay out of the first list and
    // be the only one in the second.
    const QString offline = StorageEnvironment::documentsRoot() + "/" + PersistorBase::PREFIX_APPNAME + "/offline";
    QDir().mkpath(offline);
    writeBytes(offline + "/app_infosheet.sqlite", 12000);

    StorageManagementView* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->title(), QStringLiteral("Gestion des données"));
    // The order is that of the file names, app_poi, selection_Rues, tile_plan, and not that of the
    // labels.
    QCOMPARE(rowTexts(screen), (QStringList{"Points d'intérêt | 3 Ko", "Sélection : Rues | 8 Ko",
                                            "Fond de plan : plan | 2,35 Mo"}));
    QVERIFY(!loggedLines(DebugMessage::WARN).filter("DB inconnue inconnue").isEmpty());
    writeScreenshot(screen, QStringLiteral("storage_management"));

    // Offline work lists the downloaded packages.
    shell.navigator()->popView();
    // The type is read when a screen is opened, so the first screen is left and a new one created
    // after the switch.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    screen = openScreen();
    QCOMPARE(rowTexts(screen), QStringList{"Fiches d'information | 12 Ko"});
}

void TestStorageManagementView::trashZoneEmptiesOneDatabaseAndItsStoreForgetsItsKeys()
{
    // A live store works on the same file that the screen empties, which is what makes its
    // remembered keys go stale unless it is told.
    ModifGeomEditionPersistor store;
    QTRY_VERIFY(store.keysLoaded());
    QList<ModifGeomEditionPtr> edits;
    // Forty names of 300 characters put at least 12,000 characters into the file. Sizes are shown
    // in whole thousands, so the file has to shrink by enough for the text to change.
    for (int i = 0; i < 40; ++i) {
        auto edit = std::make_shared<ModifGeomEdition>();
        edit->setLayerName(QString(300, QLatin1Char('p')));
        edit->setDate(QDateTime::currentDateTime());
        edits << edit;
    }
    store.addMGE(edits);
    QTRY_VERIFY(!store.hasUnwrittenObjects());
    QCOMPARE(store.keysInDB().size(), 40);
    const QString path = store.sqlConnection()->filePath();
    // Ties the store's file to the folder the screen lists; without this match the row looked for
    // below could not exist.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // Sorts before the store's file, so it takes row 0 and the store takes row 1. It also serves
    // as the neighbour that must keep its rows.
    writeDatabase(folder + "/app_assets.sqlite", 30);

    StorageManagementView* screen = openScreen();
    QCOMPARE(screen->rows().size(), 2);
    const QString before = rowTexts(screen).at(1);
    QVERIFY(before.startsWith("Modification géométrique hors-ligne à sync. | "));
    // A tap left of the trash zone does nothing.
    ClickableDecoratorEvent mainTap(ClickableDecoratorEvent::ON_CLICK, screen->list()->dataProvider().at(1),
                                    ClickableDecoratorEvent::MAIN_ZONE);
    screen->list()->dispatchEvent(mainTap);
    QVERIFY(!screen->isEmptying());

    tapTrash(screen, 1);
    answer(screen, true);
    // Checked without waiting: the run has to be announced as busy within the click that confirms
    // it.
    QCOMPARE(busy, 1);
    QTRY_VERIFY(!screen->isEmptying());
    QCOMPARE(busy, 0);
    QCOMPARE(rowCount(path, "editions"), 0);
    // The store keeps its keys in memory, so an empty table alone is not enough; keys left over
    // would name rows that no longer exist.
    QVERIFY(store.keysInDB().isEmpty());
    // Compacted: the file shrank, and its row says so.
    QVERIFY(rowTexts(screen).at(1) != before);
    QCOMPARE(rowTexts(screen).at(1), "Modification géométrique hors-ligne à sync. | "
                                         + StorageManagementView::getDisplayedSize(QFileInfo(path).size()));
    QCOMPARE(rowCount(folder + "/app_assets.sqlite", "autres"), 30);
}

void TestStorageManagementView::emptyingAllEmptiesEveryListedDatabase()
{
    // Both files are written with the same tables and row count, so their compacted sizes agree
    // and one measured size serves for both expected rows below.
    writeDatabase(folder + "/app_assets.sqlite", 60);
    writeDatabase(folder + "/selection_Rues.sqlite", 60);
    const qint64 before = QFileInfo(folder + "/app_assets.sqlite").size();
    StorageManagementView* screen = openScreen();
    QCOMPARE(screen->rows().size(), 2);
    screen->emptyAllButton()->click();
    answer(screen, true);
    QTRY_VERIFY(!screen->isEmptying());
    QCOMPARE(busy, 0);
    for (const QString& name : {QStringLiteral("app_assets"), QStringLiteral("selection_Rues")}) {
        QCOMPARE(rowCount(folder + "/" + name + ".sqlite", "objets d'été"), 0);
        QCOMPARE(rowCount(folder + "/" + name + ".sqlite", "autres"), 0);
    }
    // Both rows stay, with the sizes of their compacted files.
    const qint64 after = QFileInfo(folder + "/app_assets.sqlite").size();
    QVERIFY(after < before);
    QCOMPARE(rowTexts(screen), (QStringList{"Images | " + StorageManagementView::getDisplayedSize(after),
                                            "Sélection : Rues | " + StorageManagementView::getDisplayedSize(after)}));
}

void TestStorageManagementView::refusedDeleteStopsTheEmptying_data()
{
    // Decides which of the two files is ready first. The outcome must be the same in both cases,
    // since the run follows the list and not the order of opening.
    QTest::addColumn<bool>("firstOpensLast");
    QTest::newRow("files open in order") << false;
    QTest::newRow("first file opens last") << true;
}

void TestStorageManagementView::refusedDeleteStopsTheEmptying()
{
    QFETCH(bool, firstOpensLast);
    // The trigger aborts any DELETE on this table, and SQLite then undoes the statement, so all 30
    // rows survive. The file itself opens normally, which sets this case apart from one that
    // cannot be opened.
    writeDatabase(folder + "/app_assets.sqlite", 30,
                  "CREATE TRIGGER garde BEFORE DELETE ON \"objets d'été\" BEGIN SELECT RAISE(ABORT, 'non'); END");
    writeDatabase(folder + "/selection_Rues.sqlite", 30);
    StorageManagementView* screen = openScreen();
    // Another hand on the first file holds its opening back for a while.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(folder + "/app_assets.sqlite");
    QVERIFY(holder.open());
    if (firstOpensLast) {
        // An exclusive transaction keeps other connections out of the first file, so the second
        // one is available earlier.
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // Fires from the event loop, which the wait below keeps running. After 400 ms the lock is
        // released and the first file can be used.
        QTimer::singleShot(400, [&holder] { QSqlQuery(holder).exec(QStringLiteral("COMMIT")); });
    }
    screen->emptyAllButton()->click();
    answer(screen, true);
    // Longer than the default limit of five seconds, to leave room for the time spent on the
    // locked file.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isEmptying(), 10000);
    holder.close();
    // Assigning an empty object drops the last reference to the connection, which must happen
    // before removeDatabase.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QCOMPARE(busy, 0);
    QVERIFY(!loggedLines(DebugMessage::ERROR).filter("Erreur lors de la suppression").isEmpty());
    // The first database stopped the run: the second one is left as it was.
    QCOMPARE(rowCount(folder + "/app_assets.sqlite", "objets d'été"), 30);
    // Thirty rows here show that the run did not start on the second file before the first one had
    // succeeded.
    QCOMPARE(rowCount(folder + "/selection_Rues.sqlite", "autres"), 30);
}

void TestStorageManagementView::databaseThatCannotBeOpenedEndsTheEmptying()
{
    writeDatabase(folder + "/app_assets.sqlite", 30);
    StorageManagementView* screen = openScreen();
    QCOMPARE(screen->rows().size(), 1);
    // The file gave way to a folder after it was listed.
    QVERIFY(QFile::remove(folder + "/app_assets.sqlite"));
    // SQLite cannot open a directory as a database, so the failure comes at opening, before any
    // DELETE is tried.
    QVERIFY(QDir().mkpath(folder + "/app_assets.sqlite"));
    tapTrash(screen, 0);
    answer(screen, true);
    QTRY_VERIFY(!screen->isEmptying());
    // The failed opening must pass through the same ending as a normal run, or the application
    // would stay busy for good.
    QCOMPARE(busy, 0);
    QVERIFY(!loggedLines(DebugMessage::ERROR).filter("Vidage interrompu").isEmpty());
}

void TestStorageManagementView::emptyingAsksFirst_data()
{
    // One flag covers both ways to start. The question names the database when a single row is
    // emptied and speaks of all listed data otherwise.
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("text");
    QTest::newRow("one database")
        << false << QStringLiteral("Vider les données de « Images » ? Elles ne pourront pas être récupérées.");
    QTest::newRow("every database")
        << true << QStringLiteral("Vider toutes les données listées ? Elles ne pourront pas être récupérées.");
}

void TestStorageManagementView::emptyingAsksFirst()
{
    QFETCH(bool, all);
    QFETCH(QString, text);
    writeDatabase(folder + "/app_assets.sqlite", 30);
    StorageManagementView* screen = openScreen();
    // Used twice on the same screen, first to refuse and then to accept, which shows that a
    // refusal does not block a later request.
    auto ask = [&] {
        if (all)
            screen->emptyAllButton()->click();
        else
            tapTrash(screen, 0);
    };
    ask();
    QVERIFY(screen->question());
    QCOMPARE(screen->question()->alertTitle(), QStringLiteral("Confirmation"));
    QCOMPARE(screen->question()->textContent(), text);
    // Nothing is touched before the answer.
    QVERIFY(!screen->isEmptying());
    QCOMPARE(busy, 0);
    writeScreenshot(screen, all ? QStringLiteral("storage_management_confirm_all")
                                : QStringLiteral("storage_management_confirm_one"));
    answer(screen, false);
    // Leaves time for a run started by mistake to show itself, as there is no event to wait for
    // when nothing should happen.
    QTest::qWait(50);
    QVERIFY(!screen->isEmptying());
    QCOMPARE(rowCount(folder + "/app_assets.sqlite", "autres"), 30);

    ask();
    answer(screen, true);
    QTRY_VERIFY(!screen->isEmptying());
    QCOMPARE(rowCount(folder + "/app_assets.sqlite", "autres"), 0);
}

void TestStorageManagementView::emptiedPackageDataIsNoLongerShownAsDownloaded_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("address");
    // Data packages share a marker; a tile package is its database; a
    // selection's marker is its own database when the zip holds it.
    QTest::newRow("data") << int(OfflineDataType::DATA) << "app_assets.sqlite" << OfflineData::APPLICATION_ZIP
                          << "http://127.0.0.1/paquets/donnees.zip";
    QTest::newRow("tiles") << int(OfflineDataType::TILES) << "tile_plan.sqlite" << QString()
                           << "http://127.0.0.1/paquets/tile_plan.sqlite";
    QTest::newRow("selection") << int(OfflineDataType::SELECTION) << "selection_7.sqlite" << QString()
                               << "http://127.0.0.1/paquets/selection_7.sqlite";
}

void TestStorageManagementView::emptiedPackageDataIsNoLongerShownAsDownloaded()
{
    QFETCH(int, type);
    QFETCH(QString, database);
    QFETCH(QString, marker);
    QFETCH(QString, address);
    // A downloaded package: its database and, for data, the shared marker.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    const QString offline = StorageManagementView::listedFolder();
    // The storage screen and the package manager must mean the same folder; otherwise the package
    // written below would be visible to only one of them.
    QCOMPARE(offline, OfflineDataManager::offlineDataRepository());
    writeDatabase(offline + "/" + database, 30);
    if (!marker.isEmpty())
        writeBytes(offline + "/" + marker, 0);
    auto package = std::make_shared<OfflineData>();
    package->type = type;
    // A data package is described by its zip address, the other kinds by a list of file addresses.
    if (type == OfflineDataType::DATA)
        package->zip = address;
    else
        package->datas = {address};
    // The same object answers before and after the emptying, so a remembered answer would make the
    // last check fail.
    OfflineDataManager packages;
    // Proves the starting point: without it, the final check would also pass for a package that
    // never counted as downloaded.
    QVERIFY(packages.isOfflineDataDownloaded(package));

    StorageManagementView* screen = openScreen();
    QCOMPARE(screen->rows().size(), 1);
    tapTrash(screen, 0);
    answer(screen, true);
    QTRY_VERIFY(!screen->isEmptying());
    QCOMPARE(rowCount(offline + "/" + database, "autres"), 0);
    // The emptied file stays, larger than a tile file must be.
    QVERIFY(QFileInfo(offline + "/" + database).size() >= OfflineDataManager::MIN_TILES_FILE_SIZE);
    // The packages screen offers it again.
    QVERIFY(!packages.isOfflineDataDownloaded(package));
    // The pool type is static, so it is put back for whatever runs next.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
}

QTEST_MAIN(TestStorageManagementView)
#include "tst_StorageManagementView.moc"
