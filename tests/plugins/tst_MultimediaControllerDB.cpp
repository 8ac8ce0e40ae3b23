/*
 * Checks the controller that lists the photos registered in a database for one object. The merging
 * of pending photos into a cached list is a static function, so its cases are tested as plain
 * data, with no server or store. Two further tests run the controller itself: offline it has to
 * show an empty but valid list, and online it has to send the right command. Both set the
 * connection mode or open a session, which are shared by the process, so cleanup resets them after
 * each test.
 */
#include "plugins/multimedia/MBModelBase.h"
#include "plugins/multimedia/MultimediaControllerDB.h"
#include "plugins/multimedia/MultimediaPersitorEntity.h"

#include "protocol/net/RequestManager.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEdition.h"

#include "../layers/TestSession.h"
#include "FakeCommandAnswers.h"
#include "FakeMultimediaPlugin.h"
#include "FakeServer.h"

#include <QtTest>

namespace {

// The beginning of the hashes used here. A photo and its metadata record belong together when the
// photo's hash equals the record's identifier.
const QString PREFIX = QStringLiteral("ID_ADDITION_PREFIX_MULTIMEDIA_DB_");
// The list as it was last received. Its two files must stay first and in order, with the pending
// photos after them.
const QString CACHED = QStringLiteral("<root><status code=\"0\"/><admin>0</admin>"
                                      "<file localpath=\"a.jpg\" type=\"image\"/><file localpath=\"b.jpg\" "
                                      "type=\"image\"/></root>");

// The bytes play no part in the merging; only the hash and the key decide whether a photo is
// taken.
MultimediaPersitorEntity photo(const QString& hash, const QString& mkey)
{
    MultimediaPersitorEntity entity(mkey, QByteArray("jpeg"));
    entity.hash = hash;
    return entity;
}

ModifGeomEditionPtr record(const QString& alphaJ)
{
    auto edit = std::make_shared<ModifGeomEdition>();
    edit->setAlphaJ(alphaJ);
    edit->setInfoName(QStringLiteral("PhotosBancs"));
    edit->setUpdateFields(QStringLiteral("LEGENDE=Banc cassé__@@__"));
    return edit;
}

// Keeps the order of the list, so the comparisons also check where a pending photo was added.
QStringList localPaths(const XmlAnswer& list)
{
    QStringList paths;
    for (const pugi::xml_node& file : list.root().children("file"))
        paths << QString::fromUtf8(file.attribute("localpath").value());
    return paths;
}

} // namespace

// The database panel's controller: the image list online, and offline the
// cached list extended by the object's photos taken offline.
class tst_MultimediaControllerDB : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void pendingPhotosJoinTheCachedList_data();
    void pendingPhotosJoinTheCachedList();
    void pendingPhotoElementCarriesItsRecord();
    void offlineWithoutCacheOrPhotoShowsAnEmptyStrip();
    void onlineAsksTheImageListOfTheObject();
};

void tst_MultimediaControllerDB::cleanup()
{
    // Drops the request manager's instance, so a session opened by one test does not carry over to
    // the next.
    RequestManager::resetInstance();
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
}

void tst_MultimediaControllerDB::pendingPhotosJoinTheCachedList_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<MultimediaPersitorEntity>>("photos");
    QTest::addColumn<QList<ModifGeomEditionPtr>>("records");
    QTest::addColumn<QStringList>("paths");
    const QString h1 = PREFIX + "g1";
    const QString h2 = PREFIX + "g2";
    // The last part of the photo's key, after the final slash, is the object's key followed by the
    // suffix: "12" and "MULTIMEDIA_DB_". With a record of the same hash, the photo joins as the
    // third file.
    QTest::newRow("photo of the object, by its folder")
        << "12" << QList{photo(h1, "D:/mm/photos/12MULTIMEDIA_DB_")} << QList{record(h1)}
        << QStringList{"a.jpg", "b.jpg", h1};
    QTest::newRow("folder with a backslash")
        << "12" << QList{photo(h1, "D:\\mm\\photos\\12MULTIMEDIA_DB_")} << QList{record(h1)}
        << QStringList{"a.jpg", "b.jpg", h1};
    // The last part starts with 13, so the photo stays out although its record is there.
    QTest::newRow("photo of another object") << "12" << QList{photo(h1, "D:\\mm\\photos\\13MULTIMEDIA_DB_")}
                                             << QList{record(h1)} << QStringList{"a.jpg", "b.jpg"};
    // An object added offline has no number, so nothing stands before the suffix in the photo's
    // key. The shared ending "g1" of the object's key and the photo's hash links them.
    QTest::newRow("object added offline, by its hash")
        << "ID_ADDITION_PREFIX_g1" << QList{photo(h1, "D:\\mm\\photos\\MULTIMEDIA_DB_")} << QList{record(h1)}
        << QStringList{"a.jpg", "b.jpg", h1};
    QTest::newRow("photo without its record") << "12" << QList{photo(h1, "D:\\mm\\photos\\12MULTIMEDIA_DB_")}
                                              << QList{record(h2)} << QStringList{"a.jpg", "b.jpg"};
    // The identifier "g1" equals only the end of the hash, and that is not enough: the whole
    // value, prefix included, has to match.
    QTest::newRow("record without the prefix is never used")
        << "12" << QList{photo(h1, "D:\\mm\\photos\\12MULTIMEDIA_DB_")} << QList{record("g1")}
        << QStringList{"a.jpg", "b.jpg"};
    // Both photos match the same record, but it is used up by the first, so h1 is listed once.
    QTest::newRow("one record serves one photo")
        << "12" << QList{photo(h1, "D:\\mm\\12MULTIMEDIA_DB_"), photo(h1, "D:\\mm\\12MULTIMEDIA_DB_")}
        << QList{record(h1)} << QStringList{"a.jpg", "b.jpg", h1};
    // A null hash matches no record, even when the folder part names the right object.
    QTest::newRow("photo without hash") << "12" << QList{photo(QString(), "D:\\mm\\12MULTIMEDIA_DB_")}
                                        << QList{record(h1)} << QStringList{"a.jpg", "b.jpg"};
}

void tst_MultimediaControllerDB::pendingPhotosJoinTheCachedList()
{
    QFETCH(QString, key);
    QFETCH(QList<MultimediaPersitorEntity>, photos);
    QFETCH(QList<ModifGeomEditionPtr>, records);
    QFETCH(QStringList, paths);
    const XmlAnswer list =
        MultimediaControllerDB::withPendingPhotos(XmlAnswer::parseText(CACHED), key, photos, records);
    QCOMPARE(localPaths(list), paths);
}

void tst_MultimediaControllerDB::pendingPhotoElementCarriesItsRecord()
{
    const QString hash = PREFIX + "g1";
    const XmlAnswer list = MultimediaControllerDB::withPendingPhotos(
        XmlAnswer::parseText(MultimediaControllerDB::EMPTY_ROOT), "12", {photo(hash, "D:\\mm\\12MULTIMEDIA_DB_")},
        {record(hash)});
    const pugi::xml_node file = list.root().child("file");
    QStringList attributes;
    for (const pugi::xml_attribute& attribute : file.attributes())
        attributes << QString::fromUtf8(attribute.name()) + "=" + QString::fromUtf8(attribute.value());
    // The attributes are compared in order. The hash fills localpath, metaFieldIdValue,
    // remoteThumbPath and remotepath, since the photo has no file on a server, while the sheet
    // name and updateFields come from the record.
    QCOMPARE(attributes, (QStringList{"label=", "localpath=" + hash, "updateFields=LEGENDE=Banc cassé__@@__",
                                      "metaFieldIdValue=" + hash, "metaInfoName=PhotosBancs", "refValue=",
                                      "remoteThumbPath=" + hash, "remotepath=" + hash, "type=image"}));
    // Starting from EMPTY_ROOT the admin element is 1, whereas the cached list above has 0.
    QCOMPARE(QString::fromUtf8(list.root().child("admin").text().get()), QStringLiteral("1"));
}

void tst_MultimediaControllerDB::offlineWithoutCacheOrPhotoShowsAnEmptyStrip()
{
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    MultimediaControllerDB controller;
    int shown = 0;
    controller.addEventListener(QStringLiteral("DisplayComponent"), [&](Event&) { ++shown; });
    controller._infoName = QStringLiteral("Bancs");
    controller.getRepertoriesFromServer(QStringLiteral("12"));
    // The display event is sent during the call itself, before the list is known; the list needs
    // the wait below.
    QCOMPARE(shown, 1);
    QVERIFY(QTest::qWaitFor([&] { return controller.model()->selectedRepertory().isXml(); }, 2000));
    // The strip gets a real answer with a status and no file, which differs from having received
    // nothing.
    QVERIFY(controller.model()->selectedRepertory().root().child("status"));
    QVERIFY(!controller.model()->selectedRepertory().root().child("file"));
    QCOMPARE(controller.latestMultimediaKey, QStringLiteral("12"));
}

void tst_MultimediaControllerDB::onlineAsksTheImageListOfTheObject()
{
    FakeServer server;
    FakeCommandAnswers::install(server);
    QVERIFY(server.listen());
    // The answers are installed and the server is listening before the session opens, and the
    // session has to exist before the controller asks.
    openTestSession(server);
    MultimediaControllerDB controller;
    controller._infoName = FakeMultimediaPlugin::DB_SHEET;
    controller.getRepertoriesFromServer(QStringLiteral("CP A"));
    QVERIFY(QTest::qWaitFor([&] { return controller.model()->selectedRepertory().isXml(); }, 5000));
    const FakeRequest sent = server.commands(QStringLiteral("Plugin")).last();
    // The action's name travels among the action items, while the values checked next are read
    // directly from the request.
    QCOMPARE(FakeCommandAnswers::actionItems(sent).value("NAME"), MultimediaControllerDB::EXTENSION_ACTION_DB);
    QCOMPARE(sent.value("PLUGIN_ACTION"), QStringLiteral("DBGetImageList"));
    QCOMPARE(sent.value("infoName"), FakeMultimediaPlugin::DB_SHEET);
    QCOMPARE(sent.value("refValue"), QStringLiteral("CP A"));
}

QTEST_MAIN(tst_MultimediaControllerDB)
#include "tst_MultimediaControllerDB.moc"
