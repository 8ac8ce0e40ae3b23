#include "JourneyRun.h"

#include "layers/NotStaticImage.h"
#include "layers/VYServerImageLayer.h"
#include "map/MapManager.h"
#include "mapcore/LayerManager.h"
#include "mapcore/MapContainer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGraphicsView>

// A field user's first start: the application list, the sample application
// added by its address, the login, then the map moved about, a base map
// switched and a layer of the legend hidden.
class tst_Journey1FirstStart : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey1FirstStart() : JourneyRun(QStringLiteral("journey1")) {}

private:
    QLineEdit* shownField() const
    {
        View* view = activeView<View>();
        if (!view)
            return nullptr;
        for (QLineEdit* field : view->findChildren<QLineEdit*>())
            if (field->isVisible())
                return field;
        return nullptr;
    }
    MapContainer* map() const
    {
        auto* maps = app() ? static_cast<MapManager*>(app()->mapManager) : nullptr;
        return maps ? maps->mapContainer() : nullptr;
    }
    QGraphicsView* mapWidget() const { return visibleWidget<QGraphicsView>(QStringLiteral("fxMapContainer")); }
    VYServerImageLayer* serverLayer() const
    {
        return map() ? dynamic_cast<VYServerImageLayer*>(map()->layerManager()->getLayerById(QStringLiteral("OrvikID")))
                     : nullptr;
    }
    bool imageShown() const
    {
        VYServerImageLayer* layer = serverLayer();
        return layer && layer->vyServerImage() && !layer->vyServerImage()->displayedImage().isNull();
    }
    // The picture the server drew is placed over the right ground: at most
    // pixels of a grid over the screen (markers and buttons cover a few), the
    // colour is the one of the ground there, give or take a pixel for the
    // chequer's edges.
    bool groundShownRight() const
    {
        QGraphicsView* widget = mapWidget();
        if (!widget || !map())
            return false;
        const QImage screen = window()->grab().toImage();
        int probes = 0;
        int matches = 0;
        for (int x = 30; x < WIDTH; x += 45)
            for (int y = 90; y < HEIGHT - 40; y += 45) {
                const QPoint at(x, y);
                const QPoint local = widget->viewport()->mapFrom(window(), at);
                ++probes;
                bool matched = false;
                for (int dx = -1; dx <= 1 && !matched; ++dx)
                    for (int dy = -1; dy <= 1 && !matched; ++dy) {
                        const std::optional<QPointF> ground = map()->convertViewToSys(QPointF(local + QPoint(dx, dy)));
                        matched = ground && screen.pixelColor(at) == FakeMapImages::colourAt(ground->x(), ground->y());
                    }
                matches += matched ? 1 : 0;
            }
        return matches >= probes * 8 / 10;
    }
    // The extent of a map picture asked: west, south, width, height.
    static QRectF askedExtent(const FakeRequest& request)
    {
        const QStringList parts = FakeCommandAnswers::actionItems(request)
                                      .value(QStringLiteral("EMPRISE"))
                                      .section(QLatin1Char('!'), 0, 0)
                                      .split(QLatin1Char('@'));
        return parts.size() == 4 ? QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                                          parts[3].toDouble())
                                 : QRectF();
    }
    // Waits for a new map picture after `before` were asked, and for it to be shown.
    void newPictureShown(int before, const QString& word = QStringLiteral("BuildMap"))
    {
        QVERIFY2(waitFor([&] { return commands(word).size() > before; }), "no picture asked");
        QVERIFY(waitFor([&] { return RequestManager::getInstance()->requestsLeft() == 0 && imageShown(); }));
        const bool right = waitFor([&] { return groundShownRight(); }, 3000);
        if (!right)
            shot(QStringLiteral("misplaced"));
        QVERIFY2(right, "the picture is not over its ground");
    }

    void openTheSampleByItsAddress()
    {
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("ApplicationPickerView"); }));
        QVERIFY(waitForText(QStringLiteral("Ouvrir")));
        shot(QStringLiteral("application_list"));
        tap(shownField());
        typeText(applicationUrl());
        tap(visibleText(QStringLiteral("Ouvrir")));
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("LoginView"); }));
        QVERIFY(waitForText(QStringLiteral("Se connecter")));
        QVERIFY(waitForIdle());
    }
    void logIn(const QString& name, const QString& password)
    {
        tap(visibleWidget(QStringLiteral("loginInput")));
        typeText(name);
        tap(visibleWidget(QStringLiteral("passInput")));
        typeText(password);
        shot(QStringLiteral("login_typed"));
        tap(visibleText(QStringLiteral("Se connecter")));
    }
    void waitForTheMap()
    {
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("MapView"); }));
        QVERIFY(waitFor([this] { return app()->loggedOnce() && imageShown(); }));
        QVERIFY(waitForIdle());
        QVERIFY(waitFor([this] { return groundShownRight(); }, 3000));
    }

private slots:
    void cleanup() { endRun(); }

    void firstStartLogsInAndMovesAboutTheMap()
    {
        startServer();
        useTouchScreen();
        startClient();
        openTheSampleByItsAddress();
        shot(QStringLiteral("login"));
        logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        waitForTheMap();
        shot(QStringLiteral("first_extent"));

        // The password went as its digest, and only once.
        const QList<FakeRequest> logins = commands(QStringLiteral("ConnectXML"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(FakeCommandAnswers::actionItems(logins.first()).value(QStringLiteral("PASSWORD")).toLower(),
                 FakeCommandAnswers::md5(QStringLiteral("demo")));
        QVERIFY(commands(QStringLiteral("GetConnectionPageRSA")).isEmpty());
        // The first picture is the whole map at the map widget's size.
        const QHash<QString, QString> first = FakeCommandAnswers::actionItems(commands(QStringLiteral("BuildMap")).first());
        QCOMPARE(first.value(QStringLiteral("EMPRISE")), QStringLiteral("ALL"));
        const QSize shown = mapWidget()->viewport()->size();
        QCOMPARE(first.value(QStringLiteral("OUTPUTSIZE")), QStringLiteral("%1@%2").arg(shown.width()).arg(shown.height()));

        // A finger slid left and up: the map follows and the server draws the new place.
        int asked = commands(QStringLiteral("BuildMap")).size();
        const QPointF centreBefore = *map()->getCenter();
        const double resolution = map()->getZoom();
        drag(QPoint(250, 450), QPoint(150, 350));
        newPictureShown(asked);
        if (QTest::currentTestFailed())
            return;
        const QPointF centreAfter = *map()->getCenter();
        // The map moves with the finger once it has gone 15 pixels.
        const QPointF moved = (centreAfter - centreBefore) / resolution;
        QVERIFY2(moved.x() > 60 && moved.x() <= 100 && moved.y() < -60 && moved.y() >= -100,
                 qPrintable(QStringLiteral("moved %1, %2").arg(moved.x()).arg(moved.y())));
        const QRectF panned = askedExtent(commands(QStringLiteral("BuildMap")).last());
        QVERIFY(qAbs(panned.center().x() - centreAfter.x()) < 2 * resolution);
        shot(QStringLiteral("panned"));

        // Two fingers spread apart: closer in, and a new picture of a smaller extent.
        asked = commands(QStringLiteral("BuildMap")).size();
        const double zoomBefore = map()->getZoom();
        pinch(QPoint(200, 400), 60, 260);
        QVERIFY(waitFor([&] { return map()->getZoom() < zoomBefore; }));
        newPictureShown(asked);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(askedExtent(commands(QStringLiteral("BuildMap")).last()).width() < panned.width());
        shot(QStringLiteral("pinched"));

        tap(visibleWidget(QStringLiteral("extrasButton")));
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("ExtrasView"); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("layers"));

        // Another base map: its tiles are asked and it is the one shown.
        QCOMPARE(map()->getVisibleTMS(), QStringLiteral("Plan"));
        const int before = server()->requestCount();
        tap(visibleText(QStringLiteral("Orthophoto")));
        QVERIFY(waitFor([this] { return map()->getVisibleTMS() == QLatin1String("Orthophoto"); }));
        const auto orthoTiles = [this, before] {
            const QList<FakeRequest> all = server()->requests();
            return std::count_if(all.cbegin() + before, all.cend(), [](const FakeRequest& r) {
                return r.path.startsWith(QLatin1String("/demo/tms/ortho/"));
            });
        };
        QVERIFY(waitFor([&] { return orthoTiles() > 0; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("orthophoto_chosen"));

        // A layer of the legend hidden: the server draws the place again without it.
        const int legendChanges = commands(QStringLiteral("UpdateLegende")).size();
        tap(visibleText(QStringLiteral("Voirie")));
        QVERIFY(waitFor([&] { return commands(QStringLiteral("UpdateLegende")).size() > legendChanges; }));
        const QHash<QString, QString> change
            = FakeCommandAnswers::actionItems(commands(QStringLiteral("UpdateLegende")).last());
        QCOMPARE(change.value(QStringLiteral("LEGEND")), QStringLiteral("Voirie=0"));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("voirie_hidden"));
        pressBack();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("MapView"); }));
        QVERIFY(waitForIdle());
        QVERIFY(waitFor([this] { return imageShown() && groundShownRight(); }));
        shot(QStringLiteral("back_on_the_map"));
    }
};

JOURNEY_MAIN(tst_Journey1FirstStart)
#include "tst_Journey1FirstStart.moc"
