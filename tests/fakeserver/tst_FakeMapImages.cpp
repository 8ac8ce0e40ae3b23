/*
 * Asks a fake server for maps as the client does, downloads the picture named in the answer and
 * checks its colours at known ground points. Each test row gets a new server, because hidden
 * layers and changed objects stay on the server between requests. The asking helper returns the
 * answer, the image and the extent together, and the extent is what turns a ground point into a
 * pixel. Views are mostly 2400 by 1800 units in 800 by 600 pixels, which is 3 units per pixel.
 */
#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeServer.h"
#include "GroundPainter.h"

#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

// A picture as the client gets it, with the extent the answer gives.
struct Picture {
    QByteArray answer;
    // Stays null when the command or the download times out.
    QImage image;
    // As answered, not as asked: a selection moves it. Its bottom() is the northern side, the
    // highest map y.
    QRectF extent;

    // Rounds down to the pixel that contains the point, counting rows from the north. In the
    // CENTRE view school 12 is 400 units from the left and 800 from the top, which at 3 units per
    // pixel gives (133, 266). The point must lie inside the extent: the right edge itself already
    // gives column 800, one past the last.
    QPoint pixelOf(const QPointF& ground) const
    {
        const double ux = extent.width() / image.width();
        const double uy = extent.height() / image.height();
        return QPoint(int(std::floor((ground.x() - extent.x()) / ux)),
                      int(std::floor((extent.bottom() - ground.y()) / uy)));
    }
    QColor at(const QPointF& ground) const { return image.pixelColor(pixelOf(ground)); }
};

// Alpha counts like the colours, so a transparent pixel is not near an opaque one of the same
// colour. Callers pass a wider tolerance for highlights, and to make sure that a colour is clearly
// absent.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Ground points of the sample and what the picture shows there, over a view of the centre.
const QRectF CENTRE(650800, 6860500, 2400, 1800);
// Has to be the centre of the school as shipped; the test that moves the school compares the two.
const QPointF SCHOOL_12(651200, 6861500);
const QPointF ON_RUE_DU_PARC(651700, 6860700);
const QPointF IN_PARCEL_1(651050, 6861050);
// Outside the CENTRE view, which ends at x 653200, so it can only be looked up in a view made
// around it.
const QPointF IN_A_FIELD(654000, 6865000);

} // namespace

class TestFakeMapImages : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before every data row, not just once, so each row starts with all its
    // layers shown and the ground as shipped.
    void init();
    void cleanup();

    void pictureDrawsTheGroundWhereItIs_data();
    void pictureDrawsTheGroundWhereItIs();
    void hiddenLayerIsNotDrawnUntilShownAgain_data();
    void hiddenLayerIsNotDrawnUntilShownAgain();
    void selectedObjectIsHighlighted_data();
    void selectedObjectIsHighlighted();
    void objectChangedInTheGroundMovesInTheNextPicture();
    void chequerOptionDrawsTheChequer();

private:
    // The items are appended to the ACTION text as they are, so each has to start with its own
    // "!".
    Picture ask(const QString& word, const QString& items, const QRectF& extent = CENTRE, const QSize& size = {800, 600});

    std::unique_ptr<FakeServer> m_server;
    // Made from *m_server, so it must go before the server does; the declaration order ensures
    // this as well as cleanup().
    std::unique_ptr<FakeMapImages> m_images;
    QNetworkAccessManager m_network;
};

void TestFakeMapImages::init()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    FakeCommandAnswers::install(*m_server);
    m_images = std::make_unique<FakeMapImages>(*m_server);
    m_images->install();
}

void TestFakeMapImages::cleanup()
{
    m_images.reset();
    m_server.reset();
}

// Makes two requests, the command and then the picture at the address in its answer. On a timeout
// it returns what it has so far, and the caller's checks have to notice.
Picture TestFakeMapImages::ask(const QString& word, const QString& items, const QRectF& extent, const QSize& size)
{
    // One decimal is enough to send the half units used here: a view around x 652400.5 starts at
    // 651200.5.
    const QString action = word + QStringLiteral("!EMPRISE=%1@%2@%3@%4!OUTPUTSIZE=%5@%6")
                                      .arg(extent.x(), 0, 'f', 1)
                                      .arg(extent.y(), 0, 'f', 1)
                                      .arg(extent.width(), 0, 'f', 1)
                                      .arg(extent.height(), 0, 'f', 1)
                                      .arg(size.width())
                                      .arg(size.height())
                           + items;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("USER"), QStringLiteral("demo!D3M0S3SS10N"));
    form.addQueryItem(QStringLiteral("ACTION"), action);
    QNetworkRequest request(m_server->commandUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    Picture picture;
    QNetworkReply* reply = m_network.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return picture;
    picture.answer = reply->readAll();
    reply->deleteLater();
    const QString text = QString::fromUtf8(picture.answer);
    const auto side = [&](const char* name) {
        return QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name))).match(text).captured(1).toDouble();
    };
    // Built from the lower left and upper right corners, which keeps the height positive although
    // map y grows upwards.
    picture.extent = QRectF(QPointF(side("LEFT"), side("BOTTOM")), QPointF(side("RIGHT"), side("TOP")));
    const QString src = QRegularExpression(QStringLiteral("<SRC>([^<]*)</SRC>")).match(text).captured(1);
    QNetworkReply* image = m_network.get(QNetworkRequest(QUrl(src)));
    if (!QTest::qWaitFor([image] { return image->isFinished(); }, 5000))
        return picture;
    picture.image = QImage::fromData(image->readAll(), "PNG").convertToFormat(QImage::Format_ARGB32);
    image->deleteLater();
    return picture;
}

// The expected colours come from the painter's own constants, so a change of palette needs no
// change here.
void TestFakeMapImages::pictureDrawsTheGroundWhereItIs_data()
{
    QTest::addColumn<QPointF>("ground");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("a school") << SCHOOL_12 << GroundPainter::SCHOOL_FILL;
    QTest::newRow("on a street") << ON_RUE_DU_PARC << GroundPainter::STREET_FILL;
    QTest::newRow("in a parcel") << IN_PARCEL_1 << GroundPainter::PARCEL_FILL;
    // Only the base map shows the fields: the picture lets it be seen.
    QTest::newRow("where the legend has nothing") << IN_A_FIELD << QColor(0, 0, 0, 0);
}

void TestFakeMapImages::pictureDrawsTheGroundWhereItIs()
{
    QFETCH(QPointF, ground);
    QFETCH(QColor, expected);
    // Puts the point in the middle of a view with the picture's own 4:3 proportions, so the server
    // has nothing to widen and the extent must come back exactly as asked.
    const QRectF around(ground - QPointF(1200, 900), QSizeF(2400, 1800));
    // Both commands have to draw the same picture.
    for (const QString& word : {QStringLiteral("BuildMap"), QStringLiteral("UpdateLegende")}) {
        const Picture picture = ask(word, QStringLiteral("!SHOWLEGENDE=0"), around);
        QCOMPARE(picture.image.size(), QSize(800, 600));
        QCOMPARE(picture.extent, around);
        // The colour under a fully transparent pixel means nothing, so there only the alpha is
        // compared.
        const QColor seen = expected.alpha() == 0 ? QColor(0, 0, 0, picture.at(ground).alpha()) : picture.at(ground);
        QVERIFY2(near(seen, expected), qPrintable(word + QLatin1String(": ") + describe(picture.at(ground))));
    }
}

// "gone" is a point that only the hidden layer covers, "kept" one that another layer covers, which
// shows that the rest is still drawn.
void TestFakeMapImages::hiddenLayerIsNotDrawnUntilShownAgain_data()
{
    QTest::addColumn<QString>("hide");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QPointF>("gone");
    QTest::addColumn<QPointF>("kept");
    QTest::newRow("streets") << "!LEGEND=Voirie=0" << "!LEGEND=Voirie=1" << ON_RUE_DU_PARC << SCHOOL_12;
    QTest::newRow("parcels") << "!LEGEND=Parcelles=0" << "!LEGEND=Parcelles=1" << IN_PARCEL_1 << ON_RUE_DU_PARC;
    // Names the legend group and not the layer: hiding the group has to hide the schools in it.
    QTest::newRow("schools by their group") << "!LEGEND=Equipements=0" << "!LEGEND=Equipements=1" << SCHOOL_12
                                            << IN_PARCEL_1;
    // The same switch written without the LEGEND key in front.
    QTest::newRow("older command form") << "!Voirie=0" << "!Voirie=1" << ON_RUE_DU_PARC << IN_PARCEL_1;
}

// Four requests to one server: before, hidden, still hidden, shown again. The first check makes
// sure that something was drawn at the point, or its absence later would prove nothing.
void TestFakeMapImages::hiddenLayerIsNotDrawnUntilShownAgain()
{
    QFETCH(QString, hide);
    QFETCH(QString, show);
    QFETCH(QPointF, gone);
    QFETCH(QPointF, kept);
    const Picture before = ask(QStringLiteral("BuildMap"), QStringLiteral("!SHOWLEGENDE=0"));
    QVERIFY(before.at(gone).alpha() > 0);

    const Picture hidden = ask(QStringLiteral("UpdateLegende"), QStringLiteral("!SHOWLEGENDE=1") + hide);
    QCOMPARE(hidden.at(gone).alpha(), 0);
    QVERIFY(hidden.at(kept).alpha() > 0);
    // The legend sent back says so, and the next map keeps the layer hidden.
    const QString name = hide.section(QLatin1Char('='), -2, -2).section(QLatin1Char('!'), -1);
    // The name is cut out of the command, so both forms work: "!LEGEND=Voirie=0" and "!Voirie=0"
    // each give Voirie. The style must directly follow the opening tag with that label, so a
    // hidden neighbour can't match.
    QVERIFY2(QRegularExpression(QStringLiteral("libelle=\"%1\"[^>]*>\\s*<STYLE iVisible=\"0\"").arg(name))
                 .match(QString::fromUtf8(hidden.answer))
                 .hasMatch(),
             qPrintable(name));
    // Carries no legend item at all, so the layer can only be missing because the server remembers
    // it.
    QCOMPARE(ask(QStringLiteral("BuildMap"), QStringLiteral("!SHOWLEGENDE=0")).at(gone).alpha(), 0);

    const Picture shown = ask(QStringLiteral("UpdateLegende"), QStringLiteral("!SHOWLEGENDE=1") + show);
    // An exact match is fair here, since the extent and size are the same as in the first picture.
    QCOMPARE(shown.at(gone), before.at(gone));
}

// At 3 units per pixel, the school's probe is nine pixels west of its centre.
void TestFakeMapImages::selectedObjectIsHighlighted_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QPointF>("probe");
    // Beside the school's mark (on the side away from its label), inside its highlight.
    QTest::newRow("a school found by a search") << "!SELECT=Adresse!ALPHAJ=13" << QPointF(652400.5, 6862250)
                                                << QPointF(652400.5 - 9 * 3, 6862250);
    // The probe is two pixels north of y 6862300, which is 150 units above the centre.
    QTest::newRow("a parcel") << "!SELECT=Parcelles!ALPHAJ=2@" << QPointF(652150, 6862150)
                              << QPointF(652150, 6862300 + 2 * 3);
}

void TestFakeMapImages::selectedObjectIsHighlighted()
{
    QFETCH(QString, selection);
    QFETCH(QPointF, centre);
    QFETCH(QPointF, probe);
    // Asked around the expected centre, so that the probe falls on the same pixel as in the
    // selected picture. It must not show the highlight colour yet.
    const Picture plain = ask(QStringLiteral("BuildMap"), QStringLiteral("!SHOWLEGENDE=0"),
                              QRectF(centre - QPointF(1200, 900), QSizeF(2400, 1800)));
    QVERIFY(!near(plain.at(probe), GroundPainter::SELECTION, 30));
    // Asked elsewhere, the map comes centred on the selection.
    const Picture selected = ask(QStringLiteral("BuildMap"), QStringLiteral("!SHOWLEGENDE=0") + selection);
    // The default view is centred on 652000, 6861400, so this holds only if the selection moved
    // the map.
    QCOMPARE(selected.extent.center(), centre);
    QVERIFY2(near(selected.at(probe), GroundPainter::SELECTION, 30), qPrintable(describe(selected.at(probe))));
}

// The same request is sent before and after the change, so a drawing kept from the first would
// fail the second half.
void TestFakeMapImages::objectChangedInTheGroundMovesInTheNextPicture()
{
    const QPointF moved(652000, 6860900);
    const Picture before = ask(QStringLiteral("BuildMap"), QStringLiteral("!SHOWLEGENDE=0"));
    QVERIFY(near(before.at(SCHOOL_12), GroundPainter::SCHOOL_FILL));
    QVERIFY(!near(before.at(moved), GroundPainter::SCHOOL_FILL, 40));

    // object() returns a copy, so the new position counts only once replace() has put it back
    // under the same layer and id.
    GroundObject school = m_server->ground().object(SampleGround::SCHOOLS, QStringLiteral("12")).value();
    school.parts = {{moved}};
    QVERIFY(m_server->ground().replace(school));
    const Picture after = ask(QStringLiteral("BuildMap"), QStringLiteral("!SHOWLEGENDE=0"));
    QVERIFY(near(after.at(moved), GroundPainter::SCHOOL_FILL));
    QVERIFY(!near(after.at(SCHOOL_12), GroundPainter::SCHOOL_FILL, 40));
    // The sample as shipped is not changed.
    QCOMPARE(SampleGround::initial().object(SampleGround::SCHOOLS, QStringLiteral("12"))->centre(), SCHOOL_12);
}

// The option is switched on after init() has installed the pictures, so it has to be read when a
// picture is drawn.
void TestFakeMapImages::chequerOptionDrawsTheChequer()
{
    m_server->setChequer(true);
    const Picture picture = ask(QStringLiteral("BuildMap"), QStringLiteral("!SHOWLEGENDE=0"));
    const double unit = picture.extent.width() / picture.image.width();
    // Both opposite corners and a point between them, taken at pixel centres: (0, 0) is 1.5 units
    // inside the north-west corner, at 650801.5, 6862298.5.
    for (const QPoint& p : {QPoint(0, 0), QPoint(799, 599), QPoint(270, 7)})
        QCOMPARE(picture.image.pixelColor(p), FakeMapImages::colourAt(picture.extent.x() + (p.x() + 0.5) * unit,
                                                                      picture.extent.bottom() - (p.y() + 0.5) * unit));
}

// The town's labels need fonts, so these tests run with a GUI application.
QTEST_MAIN(TestFakeMapImages)
#include "tst_FakeMapImages.moc"
