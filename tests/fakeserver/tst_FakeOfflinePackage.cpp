/*
 * Checks the package that FakeOfflinePackage makes, first as SQLite files written to a temporary
 * folder and then as a zip fetched over HTTP. The databases are written once, before the tests
 * run, and the database tests read them through named connections that are removed at the end.
 * Stored tiles and points are compared with what FakeTileService and SampleGround give for the
 * same ground.
 */
#include "FakeCommandAnswers.h"
#include "FakeOfflinePackage.h"
#include "FakeServer.h"
#include "FakeTileService.h"
#include "SampleGround.h"

#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

class TestFakeOfflinePackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void holdsThePlanTilesOverTheSampleExtent_data();
    void holdsThePlanTilesOverTheSampleExtent();
    void pointsOfInterestAreTheGroundsSchools();
    void isServedWhenAskedFor();

private:
    QSqlDatabase open(const QString& file);
    QTemporaryDir m_folder;
    QStringList m_connections;
};

void TestFakeOfflinePackage::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QString error;
    QVERIFY2(FakeOfflinePackage::writeDatabases(m_folder.path(), &error), qPrintable(error));
}

void TestFakeOfflinePackage::cleanupTestCase()
{
    // The QSqlDatabase copies used by the tests are out of scope by now, as removeDatabase needs
    // in order to drop a connection that nobody uses.
    for (const QString& name : std::as_const(m_connections))
        QSqlDatabase::removeDatabase(name);
}

// Adds one connection per file and reuses it for later data rows, since adding a name twice would
// replace the connection already registered.
QSqlDatabase TestFakeOfflinePackage::open(const QString& file)
{
    const QString name = QStringLiteral("package-") + file;
    if (!m_connections.contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_folder.filePath(file));
        m_connections << name;
    }
    // database() opens the connection if it is not open yet, which is why open() is never called
    // on it here.
    QSqlDatabase db = QSqlDatabase::database(name);
    return db;
}

void TestFakeOfflinePackage::holdsThePlanTilesOverTheSampleExtent_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QPointF>("ground");
    for (int level = 0; level < FakeOfflinePackage::TILE_LEVELS; ++level) {
        QTest::addRow("town centre, level %d", level) << level << QPointF(651700, 6861800);
        QTest::addRow("north-east corner, level %d", level) << level << QPointF(659990, 6871000);
    }
}

void TestFakeOfflinePackage::holdsThePlanTilesOverTheSampleExtent()
{
    QFETCH(int, level);
    QFETCH(QPointF, ground);
    // Ground length covered by a 256-pixel tile. Each level halves it: level 2 tiles are a quarter
    // as wide as level 0 tiles.
    const double side = 256 * FakeTileService::COARSEST / double(1 << level);
    // Rounded up, so a top row that the sample only partly fills still counts.
    const int rows = int(std::ceil(FakeTileService::SAMPLE_SIDE / side));
    const int column = int((ground.x() - FakeTileService::SAMPLE_ORIGIN.x()) / side);
    // Counted from the bottom, unlike the row in the key: with 4 rows, row 0 here is stored as row
    // 3.
    const int row = int((ground.y() - FakeTileService::SAMPLE_ORIGIN.y()) / side);
    // Keyed as the client's tile grid counts rows: from the top.
    const QString key = QString(QChar(u'a' + level)) + QStringLiteral("_%1_%2").arg(column).arg(rows - row - 1);
    QSqlDatabase db = open(QStringLiteral("tile_") + FakeOfflinePackage::TILE_LAYER + QStringLiteral(".sqlite"));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT bytes, w, h FROM images WHERE key = ?"));
    query.addBindValue(key);
    QVERIFY(query.exec());
    QVERIFY2(query.next(), qPrintable(key));
    const QImage tile = QImage::fromData(query.value(0).toByteArray(), "PNG");
    QCOMPARE(tile.size(), QSize(256, 256));
    QCOMPARE(query.value(1).toInt(), 256);
    // Drawn from the ground as shipped, as the online service draws it.
    QCOMPARE(tile, FakeTileService::groundTile(SampleGround::initial(), QStringLiteral("plan"), level, column, row));
}

void TestFakeOfflinePackage::pointsOfInterestAreTheGroundsSchools()
{
    QSqlDatabase db = open(QStringLiteral("app_poi.sqlite"));
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT champGeo, name, centerX, centerY FROM Ecoles")));
    // Keyed by champGeo, so two records with the same id would collapse into one and show up in
    // the size comparison below.
    QMap<QString, QPointF> stored;
    while (query.next())
        stored.insert(query.value(0).toString(), QPointF(query.value(2).toDouble(), query.value(3).toDouble()));
    const QList<GroundObject> schools = SampleGround::initial().objects(SampleGround::SCHOOLS);
    QCOMPARE(stored.size(), schools.size());
    // The stored centres are whole numbers with the fraction dropped, so 12.9 is expected as 12.
    for (const GroundObject& school : schools)
        QCOMPARE(stored.value(school.id), QPointF(qint64(school.centre().x()), qint64(school.centre().y())));
}

void TestFakeOfflinePackage::isServedWhenAskedFor()
{
    FakeServer server;
    FakeCommandAnswers::install(server);
    QVERIFY(server.listen());
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(server.url(FakeOfflinePackage::PATH)));
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/zip"));
    QCOMPARE(reply->readAll(), FakeOfflinePackage::zip());
    reply->deleteLater();
}

QTEST_MAIN(TestFakeOfflinePackage)
#include "tst_FakeOfflinePackage.moc"
