/*
 * Drives the offline data screen against a fake server through listing, download, cancelling,
 * removal and failure. init serves a list with one zip and one tile file, then brings the client
 * to the map. A test opens the screen through the navigator, taps a row by calling its handler,
 * answers the confirmation and compares row texts, package states and files in the offline folder.
 * Server answers and the online flag are changed before the screen opens, because opening it
 * requests the list. The last test also empties a tile database in the storage management screen
 * and expects the package to be offered again.
 */
#include "../app/Screenshots.h"
#include "../map/SampleClientRunTest.h"

#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/IconItemRenderer.h"
#include "app/widgets/ItemList.h"
#include "app/widgets/LoadingOverlay.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/ViewNavigator.h"
#include "offline/OfflineDataManager.h"
#include "offline/OfflineDatasView.h"
#include "offline/OfflineInstaller.h"
#include "offline/StorageManagementView.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <zip.h>

namespace {

// Builds the archive in a temporary folder that is deleted on return, so only the bytes leave this
// function.
QByteArray zipOf(const QString& name, const QByteArray& content)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.zip");
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // The 0 given to zip_source_buffer leaves the buffer with the caller. libzip reads it only in
    // zip_close, so content must stay alive until then.
    zip_file_add(archive, name.toUtf8().constData(),
                 zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0), ZIP_FL_ENC_UTF_8);
    // The archive is written to disk only here, so the file has to be read back after this call.
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A tile database as the server builds one: `count` encoded tiles.
QByteArray tileDatabase(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tiles.sqlite");
    {
        // The inner block destroys db and q before removeDatabase, since Qt expects no object to
        // use a connection that is being removed. The connection has its own name, which keeps it
        // apart from the default one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tiles"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE images (key TEXT PRIMARY KEY, bytes BLOB)"));
        // One transaction around the loop spares a separate commit for every inserted row.
        db.transaction();
        for (int i = 0; i < count; ++i) {
            q.prepare(QStringLiteral("INSERT INTO images VALUES (?, ?)"));
            // Only the middle number changes, from 12_0_7 to 12_99_7 for 100 tiles, so the primary
            // key never repeats.
            q.addBindValue(QStringLiteral("12_%1_7").arg(i));
            // A tile is 500 equal letters, starting again at a after z: i = 27 gives b. A count of
            // 100 thus stores 50,000 bytes of tile data.
            q.addBindValue(QByteArray(500, char('a' + i % 26)));
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tiles"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}

class TestOfflineDatasView : public SampleClientRunTest {
    Q_OBJECT
private slots:
    void init()
    {
        // This comes first because the Plugin handler copied below has to exist by then. The copy
        // still answers every action except ListPackages.
        setUpRun(false);
        // The sample's package list, answered through the mobile extension.
        const FakeServer::Handler plugins = m_server->handler("Plugin");
        m_server->setHandler("Plugin", [this, plugins](const FakeRequest& request) {
            if (request.value("PLUGIN_ACTION") != QLatin1String("ListPackages"))
                return plugins(request);
            const QString base = m_server->baseUrl().toString();
            // arg replaces both %1 marks with the same base address. The two packs cover both
            // forms of the list: a zip attribute, and type 1 with a data element.
            return FakeResponse{200, QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<RESPONSE><status code="0"/>
<pack label="Écoles de la commune" size="2 Mo" zip="%1/demo/offline/ecoles.zip"/>
<pack label="Fond de plan" type="1" size="6 Ko"><data>%1/demo/offline/plan.sqlite</data></pack>
</RESPONSE>)").arg(base).toUtf8()};
        });
        // The size in the list is plain text and need not match the file: the row says 2 Mo
        // although the unpacked file has 60,000 bytes.
        m_server->setFile("/demo/offline/ecoles.zip", zipOf("Ecoles.bin", QByteArray(60000, 'e')));
        // This is filler, not a database; the test that needs real tiles builds them with
        // tileDatabase.
        m_server->setFile("/demo/offline/plan.sqlite", QByteArray(6000, 't'));
        runToMap([](OrvikMobileGP& app) { OfflineInstaller::install(app); });
    }
    void cleanup() { tearDownRun(); }

    void fileSizesAreWrittenInWholeUnits_data();
    void fileSizesAreWrittenInWholeUnits();
    void serverPackagesComeBeforeTheLocalOne();
    void packageIsDownloadedThenRemovedThroughConfirmations();
    void runningDownloadIsCancelledOnlyByOk();
    void failedDownloadIsToldAndOfferedAgain();
    void offlineWithNothingLocalSaysSo();
    void tilePackageEmptiedInTheStorageManagementIsOfferedAgain();

private:
    OfflineDatasView* openScreen()
    {
        // The active view is read right after the event, so navigation must be complete when
        // dispatchEvent returns. Another kind of view gives null. The package list may still be on
        // its way, so callers poll for its size.
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::OFFLINE_DATAS_VIEW);
        m_run->app->navigator()->dispatchEvent(go);
        return qobject_cast<OfflineDatasView*>(m_run->app->viewNavigator()->activeView());
    }
    QStringList rowTexts(OfflineDatasView* screen) const
    {
        QStringList texts;
        for (int i = 0; i < screen->list()->rowCount(); ++i)
            texts << screen->list()->row(i)->labelText() + " | " + screen->list()->row(i)->messageText();
        return texts;
    }
    SimpleConfirmPopUp* question() const
    {
        // Popups already closed but still among the window's children are passed over, so null
        // means that no question is waiting.
        for (SimpleConfirmPopUp* popUp : m_run->window.findChildren<SimpleConfirmPopUp*>())
            if (popUp->isVisible() && !popUp->isClosed())
                return popUp;
        return nullptr;
    }
    QStringList alerts() const
    {
        QStringList texts;
        for (BasicPopUp* popUp : m_run->window.findChildren<BasicPopUp*>())
            if (popUp->isVisible())
                texts << popUp->alertText();
        return texts;
    }
    // Taps the row, checks the question and answers it.
    void answer(OfflineDatasView* screen, int row, const QString& text, bool ok)
    {
        // The row counts from 0 in screen order. The popup is looked up without polling, so the
        // tap has to open it before returning.
        screen->onPackageTapped(screen->packages().at(row));
        SimpleConfirmPopUp* popUp = question();
        QVERIFY(popUp);
        QCOMPARE(popUp->alertTitle(), QStringLiteral("Confirmation"));
        QCOMPARE(popUp->textContent(), text);
        (ok ? popUp->leftButton() : popUp->rightButton())->click();
        // The left button confirms and the right one cancels. Waiting for the popup to close keeps
        // the next call from finding this one again.
        QTRY_VERIFY(!question());
    }
    // The busy indicator gone, as the user sees the screen.
    void waitUntilIdle() const
    {
        // The loading flag has to clear first, then every overlay found has to be hidden; having
        // no overlay at all passes too. Screenshots taken after this show the rows, not the busy
        // indicator.
        QTRY_VERIFY(!m_run->app->isLoading());
        const auto overlays = m_run->window.findChildren<LoadingOverlay*>();
        QTRY_VERIFY(std::none_of(overlays.begin(), overlays.end(), [](LoadingOverlay* o) { return o->isVisible(); }));
    }
    static QString downloadQuestion(const QString& size)
    {
        // The size is the text from the package list, so callers pass "6 Ko" even when the served
        // file is larger.
        return "Etes-vous sûr de vouloir télécharger ces données (" + size
            + ")? Attention : pour éviter un surcoût il est préférable d'être en connectivité Wifi";
    }
    QString offlineFile(const QString& name) const { return OfflineDataManager::offlineDataRepository() + "/" + name; }
};

void TestOfflineDatasView::fileSizesAreWrittenInWholeUnits_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << qint64(1023) << "1023 bytes";
    // 1536 / 1024 is 1.5; the fraction is dropped, not shown.
    QTest::newRow("one and a half Kb") << qint64(1536) << "1 Kb";
    QTest::newRow("one Mb") << qint64(1024 * 1024) << "1 Mb";
    // Starting from qint64 keeps the product in 64 bits: 3,221,225,472 does not fit in a 32-bit
    // int.
    QTest::newRow("three Gb") << qint64(3) * 1024 * 1024 * 1024 << "3 Gb";
    // 2048 Gb is past the last unit, and the expected text is the bare number.
    QTest::newRow("beyond Gb") << qint64(2048) * 1024 * 1024 * 1024 << "2048";
}

void TestOfflineDatasView::fileSizesAreWrittenInWholeUnits()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(OfflineDatasView::formatFileSize(size), text);
}

void TestOfflineDatasView::serverPackagesComeBeforeTheLocalOne()
{
    const QString docs = StorageEnvironment::documentsRoot();
    // Two spellings of the name and a copy in a subfolder must add just one local row: 2 from the
    // server + 1 = 3. Where the file system ignores case, the second write simply replaces the
    // first file.
    for (const QString& name : {QStringLiteral("application.zip"), QStringLiteral("Application.zip")}) {
        QFile file(docs + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(zipOf("Local.sqlite", QByteArray(3000, 'l')));
    }
    // QFile::copy creates no folders, so the target folder has to be there first.
    QDir(docs).mkpath("sous");
    QFile::copy(docs + "/application.zip", docs + "/sous/application.zip");

    OfflineDatasView* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->title(), QStringLiteral("Données hors-ligne"));
    QTRY_COMPARE(screen->packages().size(), 3);
    // Server rows repeat the size text of the list, while the local row shows the file's real size
    // through formatFileSize. It is therefore computed here instead of being written out.
    const qint64 localSize = QFileInfo(docs + "/application.zip").size();
    QCOMPARE(rowTexts(screen), (QStringList{"Écoles de la commune | Non téléchargé (2 Mo)",
                                            "Fond de plan | Non téléchargé (6 Ko)",
                                            "Données de l'application (local) | Non téléchargé ("
                                                + OfflineDatasView::formatFileSize(localSize) + ")"}));
    QCOMPARE(m_server->commands("Plugin").last().value("PLUGIN_ACTION"), QStringLiteral("ListPackages"));
    waitUntilIdle();
    writeScreenshot(screen, QStringLiteral("offline_datas"));
}

void TestOfflineDatasView::packageIsDownloadedThenRemovedThroughConfirmations()
{
    OfflineDatasView* screen = openScreen();
    QTRY_COMPARE(screen->packages().size(), 2);
    answer(screen, 0,
           downloadQuestion("2 Mo"),
           true);
    QTRY_COMPARE(rowTexts(screen).first(), QStringLiteral("Écoles de la commune | Téléchargé (2 Mo)"));
    // Ecoles.bin is the entry inside the zip, so its full 60,000 bytes show that the archive was
    // unpacked and not just saved.
    QCOMPARE(QFileInfo(offlineFile("Ecoles.bin")).size(), 60000);
    writeScreenshot(screen, QStringLiteral("offline_datas_downloaded"));

    // A new opening reads the state from the folder.
    m_run->app->viewNavigator()->popView();
    screen = openScreen();
    QTRY_COMPARE(screen->packages().size(), 2);
    QCOMPARE(screen->packages().first()->state(), OfflineDataState::DOWNLOADED);

    // The same tap now asks about removal, because the package is in the downloaded state. The row
    // is compared without polling, so the removal has to be done once the popup has closed.
    answer(screen, 0, "Etes-vous sûr de vouloir supprimer ces données?", true);
    QCOMPARE(rowTexts(screen).first(), QStringLiteral("Écoles de la commune | Non téléchargé (2 Mo)"));
    QVERIFY(!QFileInfo::exists(offlineFile("application.zip")));

    // "Annuler" changes nothing.
    answer(screen, 1,
           downloadQuestion("6 Ko"),
           false);
    QCOMPARE(screen->packages().at(1)->state(), OfflineDataState::AVAILABLE);
    QVERIFY(!m_run->app->offlineDataManager->isDownloading());
}

void TestOfflineDatasView::runningDownloadIsCancelledOnlyByOk()
{
    // 200,000 bytes in chunks of 2,000 make 100 pieces, so the download is still running when the
    // row is tapped twice. The 6,000 bytes from init would be gone after 3.
    m_server->setFile("/demo/offline/plan.sqlite", QByteArray(200000, 't'));
    m_server->setChunkSize(2000);
    m_server->setChunkInterval(10);
    OfflineDatasView* screen = openScreen();
    QTRY_COMPARE(screen->packages().size(), 2);
    answer(screen, 1,
           downloadQuestion("6 Ko"),
           true);
    // The percentage keeps changing during the download, so only the text before and after it is
    // compared.
    QTRY_VERIFY(rowTexts(screen).at(1).startsWith("Fond de plan | Téléchargement en cours : "));
    QVERIFY(rowTexts(screen).at(1).endsWith("% (6 Ko)"));
    waitUntilIdle();
    writeScreenshot(screen, QStringLiteral("offline_datas_downloading"));

    answer(screen, 1, "Etes-vous sûr de vouloir annuler le téléchargement?", false);
    // Refusing leaves the download running, which is why the second tap meets the same question.
    QVERIFY(m_run->app->offlineDataManager->isDownloading());
    answer(screen, 1, "Etes-vous sûr de vouloir annuler le téléchargement?", true);
    QVERIFY(!m_run->app->offlineDataManager->isDownloading());
    QCOMPARE(rowTexts(screen).at(1), QStringLiteral("Fond de plan | Non téléchargé (6 Ko)"));
    // No part of the file may stay behind, because the state is read from the folder at the next
    // opening.
    QVERIFY(!QFileInfo::exists(offlineFile("plan.sqlite")));
}

void TestOfflineDatasView::failedDownloadIsToldAndOfferedAgain()
{
    m_server->failPath("/demo/offline/ecoles.zip", FakeFault::truncated(), 1);
    OfflineDatasView* screen = openScreen();
    QTRY_COMPARE(screen->packages().size(), 2);
    answer(screen, 0,
           downloadQuestion("2 Mo"),
           true);
    QTRY_COMPARE(rowTexts(screen).first(), QStringLiteral("Écoles de la commune | Non téléchargé (2 Mo)"));
    // filter matches part of a text, which leaves the reason after the colon open. The alert is
    // polled on its own because it may come after the row has changed.
    QTRY_VERIFY(!alerts().filter("Le téléchargement de « Écoles de la commune » a échoué : ").isEmpty());
    QVERIFY(!QFileInfo::exists(offlineFile("Ecoles.bin")));
}

void TestOfflineDatasView::offlineWithNothingLocalSaysSo()
{
    // The flag is cleared before the screen opens, and this test places no local zip, so neither
    // source can supply a row.
    RequestManager::IS_ONLINE = false;
    OfflineDatasView* screen = openScreen();
    QTRY_VERIFY(alerts().contains(
        "Vous devez être connecté à Internet pour consulter la liste des données à télécharger"));
    QCOMPARE(screen->list()->rowCount(), 0);
}

void TestOfflineDatasView::tilePackageEmptiedInTheStorageManagementIsOfferedAgain()
{
    // This is the handler set by init, so other actions pass through it to the sample's own
    // handler.
    const FakeServer::Handler plugins = m_server->handler("Plugin");
    m_server->setHandler("Plugin", [this, plugins](const FakeRequest& request) {
        if (request.value("PLUGIN_ACTION") != QLatin1String("ListPackages"))
            return plugins(request);
        return FakeResponse{200, QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<RESPONSE><status code="0"/>
<pack label="Fond de plan" type="1" size="60 Ko"><data>%1/demo/offline/tile_plan.sqlite</data></pack>
</RESPONSE>)").arg(m_server->baseUrl().toString()).toUtf8()};
    });
    // The storage management screen works on this file as a database, so it needs real rows.
    m_server->setFile("/demo/offline/tile_plan.sqlite", tileDatabase(100));
    OfflineDatasView* screen = openScreen();
    QTRY_COMPARE(screen->packages().size(), 1);
    answer(screen, 0, downloadQuestion("60 Ko"), true);
    QTRY_COMPARE(rowTexts(screen), QStringList{"Fond de plan | Téléchargé (60 Ko)"});
    m_run->app->viewNavigator()->popView();

    // Offline work lists the packages' databases; the tile one is emptied.
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::STORAGE_MANAGEMENT_VIEW);
    m_run->app->navigator()->dispatchEvent(go);
    auto* storage = qobject_cast<StorageManagementView*>(m_run->app->viewNavigator()->activeView());
    QVERIFY(storage);
    // The package's database, beside the caches the map's base layers opened.
    qsizetype package = -1;
    // Exactly one row may match. With one match at index 3, package goes from -1 to 3; a second
    // match turns it into -2, so the check below fails for none and for two.
    for (qsizetype i = 0; i < storage->rows().size(); ++i)
        if (storage->rows().at(i)->label == QLatin1String("Fond de plan : plan"))
            package = package < 0 ? i : -2;
    QVERIFY(package >= 0);
    // The click is aimed at the row's decorator, not at the row itself. The index found in rows()
    // is used for the data provider too, so both must keep the same order.
    ClickableDecoratorEvent trash(ClickableDecoratorEvent::ON_CLICK, storage->list()->dataProvider().at(package),
                                  ClickableDecoratorEvent::DECORATOR_ZONE);
    storage->list()->dispatchEvent(trash);
    QVERIFY(storage->question());
    storage->question()->leftButton()->click();
    QTRY_VERIFY(!storage->isEmptying());
    // Emptied, the file still has the size of a usable tile file.
    QVERIFY(QFileInfo(offlineFile("tile_plan.sqlite")).size() >= OfflineDataManager::MIN_TILES_FILE_SIZE);
    m_run->app->viewNavigator()->popView();

    screen = openScreen();
    QTRY_COMPARE(screen->packages().size(), 1);
    QCOMPARE(screen->packages().first()->state(), OfflineDataState::AVAILABLE);
    QCOMPARE(rowTexts(screen), QStringList{"Fond de plan | Non téléchargé (60 Ko)"});
    // Tapped, it is offered for download again.
    answer(screen, 0, downloadQuestion("60 Ko"), false);
    // The pool is one shared instance, so its mode is put back for whatever runs next, and the
    // wait lets the switch end before cleanup tears the run down.
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::ONLINE);
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
}

QTEST_MAIN(TestOfflineDatasView)
#include "tst_OfflineDatasView.moc"
