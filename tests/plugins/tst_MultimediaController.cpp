/*
 * Runs the folder panel's controller against a fake server and follows its chain of requests: the
 * object's key asks for the directory list, the first nested folder gives the content request, and
 * the files found there fill the strip. The fixture holds the server, the panel and the records of
 * actions, alerts and logs, and is set up again for each test. Answers arrive asynchronously, so a
 * test waits for an action or an entry before it compares. Where nothing should be sent, it first
 * lets the queue empty or a short pause pass. One test does without the server and feeds a bare
 * controller's model by hand.
 */
#include "plugins/multimedia/IMBThumbnailList.h"
#include "plugins/multimedia/MBModelBase.h"
#include "plugins/multimedia/MultimediaController.h"
#include "plugins/multimedia/MultimediaImageRenderer.h"
#include "plugins/multimedia/MultimediaSender.h"

#include <QBuffer>

#include "MultimediaFixture.h"

namespace {

// Put before each hand-written answer, so that only the root element has to be spelled out in the
// test.
const QByteArray XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Counts what the controller hands to its strip.
struct CountingStrip : IMBThumbnailList {
    // Keeps the text of each content in order, repeats included, so the number of rebuilds can be
    // counted.
    void setDataProvider(const XmlAnswer& content) override { contents << content.toString(); }
    QStringList contents;
};

} // namespace

class tst_MultimediaController : public QObject {
    Q_OBJECT
private slots:
    // The counts below, such as exactly one directory request, rely on a fixture that starts each
    // test with no recorded request.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void sampleObjectShowsTheFilesOfItsFirstFolder();
    void failedDirectoryListHidesThePanelWithItsMessage_data();
    void failedDirectoryListHidesThePanelWithItsMessage();
    void directoryListAnswers_data();
    void directoryListAnswers();
    void offlinePanelOnlyRemembersTheKey();
    void emptyKeyAsksNothing();
    void deletion_data();
    void deletion();
    void sameContentTwiceRebuildsTheStripTwice();
    void uploadedPhotoShowsAfterTheRefresh();

private:
    // Answers the directory list with `answer` and every content with no file.
    void answerDirectoriesWith(const QByteArray& answer)
    {
        // The earlier handler is kept and copied into the new one, which passes on the actions it
        // does not answer itself. This has to be called before the panel is created, as that
        // already asks for the list.
        const FakeServer::Handler previous = f.server->handler(QStringLiteral("Plugin"));
        f.server->setHandler(QStringLiteral("Plugin"), [answer, previous](const FakeRequest& request) {
            const QString action = request.value(QStringLiteral("PLUGIN_ACTION"));
            if (action == QLatin1String("GetDirectories"))
                return FakeResponse{200, XML_HEAD + answer};
            if (action == QLatin1String("GetDirectoryContent"))
                return FakeResponse{200, XML_HEAD + "<RESPONSE/>"};
            return previous(request);
        });
    }

    MultimediaFixture f;
};

void tst_MultimediaController::sampleObjectShowsTheFilesOfItsFirstFolder()
{
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    // The panel stays hidden until a directory list has been accepted.
    QVERIFY(!panel->isVisible());
    QVERIFY(f.waitForActions(MBController::GET_REPERTORY_CONTENT, 1));
    QTRY_COMPARE(panel->coverflow()->entries().size(), 3);

    const QList<FakeRequest> lists = f.actions(MBController::GET_REPERTORIES_ACTION);
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first().value(QStringLiteral("idMultimedia")), QStringLiteral("Ecoles/12"));
    // The content is asked with the relative path, while the path kept for uploads, checked below,
    // is the full one on the server's disk.
    QCOMPARE(f.actions(MBController::GET_REPERTORY_CONTENT).first().value(QStringLiteral("directoryPath")),
             QStringLiteral("Ecoles/12/photos"));
    QVERIFY(panel->isVisible());
    MBController* controller = panel->controller();
    QVERIFY(controller->isAdmin());
    // The part of the key before the slash: "Ecoles/12" gives "Ecoles".
    QCOMPARE(controller->getInfoName(), QStringLiteral("Ecoles"));
    QCOMPARE(controller->latestSelectedRepertoryPath(), FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12/photos"));
    QCOMPARE(panel->coverflow()->stripHeight(), MultimediaImageCarousel::THUMBNAIL_SIZE);
    QVERIFY(f.logged(DebugMessage::INFO, MBController::ASKING_LOG + QStringLiteral("Ecoles/12")));
    QVERIFY(f.logged(DebugMessage::INFO, MBControllerBase::ADMIN_MODE_LOG + QStringLiteral("true")));
}

void tst_MultimediaController::failedDirectoryListHidesThePanelWithItsMessage_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << 3 << MBControllerBase::NO_LOCAL_FOLDER_TEXT;
    QTest::newRow("server write") << 2 << MBControllerBase::SERVER_WRITE_FAILED_TEXT;
    // Code 7 has no text of its own and falls back to the default message.
    QTest::newRow("other code") << 7 << MBControllerBase::DEFAULT_ERROR_MESSAGE;
}

void tst_MultimediaController::failedDirectoryListHidesThePanelWithItsMessage()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    // Set before panelOf, because creating the panel sends the request.
    f.media->setDirectoriesStatus(code);
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    QVERIFY(f.waitForActions(MBController::GET_REPERTORIES_ACTION, 1));
    // An alert is noted as its title, a colon and its text. Waiting for it also means the failed
    // answer was handled before the checks below look for what must not have happened.
    QTRY_COMPARE(f.alerts(), QStringList{MBControllerBase::DEFAULT_ERROR_HEADER_TEXT + QStringLiteral(": ") + message});
    QVERIFY(!panel->isVisible());
    QVERIFY(f.actions(MBController::GET_REPERTORY_CONTENT).isEmpty());
    QVERIFY(f.logged(DebugMessage::ERROR, MBControllerBase::PLUGIN_ERROR_LOG + QStringLiteral("<RESPONSE")));
}

void tst_MultimediaController::directoryListAnswers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("admin");
    // Null: no content asked.
    QTest::addColumn<QString>("contentPath");
    QTest::addColumn<QString>("uploadPath");

    // The content path is the key's first segment joined with relativepath: "Ecoles/12" and
    // "12/photos" give "Ecoles/12/photos". The upload path is the path attribute as it stands.
    const QByteArray nested = "<dir><dir relativepath=\"12/photos\" path=\"/d/Ecoles/12/photos\"/></dir>";
    QTest::newRow("no status counts as success")
        << "Ecoles/12" << "<R><admin>1</admin>" + nested + "</R>" << true << "Ecoles/12/photos" << "/d/Ecoles/12/photos";
    QTest::newRow("admin 0") << "Ecoles/12" << "<R><status code=\"0\"/><admin>0</admin>" + nested + "</R>" << false
                             << "Ecoles/12/photos" << "/d/Ecoles/12/photos";
    QTest::newRow("only the first admin counts")
        << "Ecoles/12" << "<R><admin>0</admin><admin>1</admin>" + nested + "</R>" << false << "Ecoles/12/photos"
        << "/d/Ecoles/12/photos";
    // Folder "a" has nothing nested, so the search goes on to "b" and takes its first child, b1;
    // b2 is not asked for.
    QTest::newRow("first nested dir across top-level dirs")
        << "Ecoles/12"
        << QByteArray("<R><admin>1</admin><dir name=\"a\"/><dir name=\"b\"><dir relativepath=\"12/b1\" path=\"/d/b1\"/>"
                      "<dir relativepath=\"12/b2\" path=\"/d/b2\"/></dir></R>")
        << true << "Ecoles/12/b1" << "/d/b1";
    // With no slash the whole key, "Ecoles", is the segment put in front of "x/photos". The answer
    // also has no admin element, which counts as not being admin.
    QTest::newRow("key without slash is its own first segment")
        << "Ecoles" << QByteArray("<R><dir><dir relativepath=\"x/photos\" path=\"/d/x\"/></dir></R>") << false
        << "Ecoles/x/photos" << "/d/x";
    // The content path must stay a null string here, not an empty one: the test uses isNull to
    // tell that no content request is expected.
    QTest::newRow("no nested dir shows the panel and asks nothing")
        << "Ecoles/12" << QByteArray("<R><admin>1</admin><dir name=\"a\"/></R>") << true << QString() << QString("");
}

void tst_MultimediaController::directoryListAnswers()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, answer);
    QFETCH(bool, admin);
    QFETCH(QString, contentPath);
    QFETCH(QString, uploadPath);
    answerDirectoriesWith(answer);
    MultimediaComponent* panel = f.panelOf(key);
    QVERIFY(f.waitForActions(MBController::GET_REPERTORIES_ACTION, 1));
    QTRY_VERIFY(panel->isVisible());
    if (!contentPath.isNull())
        QVERIFY(f.waitForActions(MBController::GET_REPERTORY_CONTENT, 1));
    // Only with no request left can an absent or single content request be taken as final.
    QTRY_COMPARE(RequestManager::getInstance()->requestsLeft(), 0);
    QCOMPARE(panel->controller()->isAdmin(), admin);
    const QList<FakeRequest> contents = f.actions(MBController::GET_REPERTORY_CONTENT);
    if (contentPath.isNull()) {
        QVERIFY(contents.isEmpty());
    } else {
        QCOMPARE(contents.size(), 1);
        QCOMPARE(contents.first().value(QStringLiteral("directoryPath")), contentPath);
    }
    QCOMPARE(panel->controller()->latestSelectedRepertoryPath(), uploadPath);
    QVERIFY(f.alerts().isEmpty());
}

void tst_MultimediaController::offlinePanelOnlyRemembersTheKey()
{
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    // Nothing signals that a request was not sent, so a short pause gives a wrong one time to
    // arrive.
    QTest::qWait(50);
    QCOMPARE(f.server->commands(QStringLiteral("Plugin")).size(), 0);
    QVERIFY(!panel->isVisible());
    QCOMPARE(panel->controller()->latestMultimediaKey, QStringLiteral("Ecoles/12"));
}

void tst_MultimediaController::emptyKeyAsksNothing()
{
    MultimediaComponent* panel = f.panelOf(QString());
    QTest::qWait(50);
    QCOMPARE(f.server->commands(QStringLiteral("Plugin")).size(), 0);
    QVERIFY(!panel->isVisible());
    // The missing key is logged as a warning and leads neither to a request nor to a visible
    // panel.
    QVERIFY(f.logged(DebugMessage::WARN, MBController::NO_KEY_LOG));
}

void tst_MultimediaController::deletion_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<int>("entriesAfter");
    QTest::addColumn<QStringList>("alerts");
    // The sample folder has three files. An accepted delete asks for the content again and leaves
    // two.
    QTest::newRow("accepted delete reloads the folder") << true << 0 << 1 << 2 << QStringList();
    // The request goes out once, but a status other than 0 leaves the three entries alone and
    // shows an alert.
    QTest::newRow("refused delete keeps the strip")
        << true << 4 << 1 << 3 << QStringList{VyAlert::ERROR_TITLE + QStringLiteral(": ") + MBController::DELETE_ERROR};
    QTest::newRow("no network does nothing") << false << 0 << 0 << 3 << QStringList();
}

void tst_MultimediaController::deletion()
{
    QFETCH(bool, network);
    QFETCH(int, status);
    QFETCH(int, deletes);
    QFETCH(int, entriesAfter);
    QFETCH(QStringList, alerts);
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    QTRY_COMPARE(panel->coverflow()->entries().size(), 3);
    f.media->setDeleteStatus(status);
    // Switched only after the three entries have loaded, since loading them needs the network.
    RequestManager::IS_ONLINE = network;

    // A copy, because a reload replaces the strip's entries while the deletion is still being
    // followed.
    const XmlAnswer file = panel->coverflow()->entries().first().data;
    panel->controller()->removeElement(file);
    if (deletes)
        QVERIFY(f.waitForActions(MBController::DELETE_IMAGE, 1));
    // The first content request came from opening the panel; the second is the reload that follows
    // an accepted delete.
    if (deletes && !status)
        QVERIFY(f.waitForActions(MBController::GET_REPERTORY_CONTENT, 2));
    QTest::qWait(50);
    const QList<FakeRequest> sent = f.actions(MBController::DELETE_IMAGE);
    QCOMPARE(sent.size(), deletes);
    if (deletes)
        QCOMPARE(sent.first().value(QStringLiteral("imagePath")),
                 FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12/photos/cour.png"));
    QTRY_COMPARE(panel->coverflow()->entries().size(), entriesAfter);
    QCOMPARE(f.alerts(), alerts);
    // The switch is static, so it is put back for the rows and tests that follow.
    RequestManager::IS_ONLINE = true;
}

void tst_MultimediaController::sameContentTwiceRebuildsTheStripTwice()
{
    MultimediaController controller;
    CountingStrip strip;
    controller.setThumbnailListView(&strip);
    const XmlAnswer content = XmlAnswer::parseText(QStringLiteral("<R><file type=\"image\"/></R>"));
    controller.model()->setSelectedRepertory(content);
    // The second call passes an equal content and must still reach the strip: the model does not
    // drop a content for being unchanged.
    controller.model()->setSelectedRepertory(content);
    // The directory list itself never reaches the strip.
    controller.model()->setRepertories(content);
    QCOMPARE(strip.contents.size(), 2);
}

void tst_MultimediaController::uploadedPhotoShowsAfterTheRefresh()
{
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/13"));
    QTRY_COMPARE(panel->coverflow()->entries().size(), 1);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "JPG"));

    bool sent = false;
    // The sender works in the background and reports through the callback, so it stays in scope
    // until the flag is set.
    MultimediaSender sender(panel->controller()->latestSelectedRepertoryPath(), jpeg, [&sent] { sent = true; });
    QTRY_VERIFY_WITH_TIMEOUT(sent, 10000);
    // The list is asked for again by hand, as the sender here is used on its own. The folder then
    // goes from one file to two.
    panel->controller()->getRepertoriesFromServer(panel->getChampGeo());
    QTRY_COMPARE(panel->coverflow()->entries().size(), 2);
    const MultimediaCarouselEntry& added = panel->coverflow()->entries().last();
    QVERIFY(added.attribute("label").startsWith(QStringLiteral("photos_")));
    QVERIFY(added.attribute("label").endsWith(QStringLiteral(".jpg")));
    // The entry appears before its picture has been fetched, so the picture has a wait of its own.
    QTRY_VERIFY(!panel->coverflow()->renderer(1)->picture().isNull());
    // The size matches the image drawn above, which shows that the uploaded picture came back at
    // its full size.
    QCOMPARE(panel->coverflow()->renderer(1)->picture().size(), QSize(64, 48));
}

QTEST_MAIN(tst_MultimediaController)
#include "tst_MultimediaController.moc"
