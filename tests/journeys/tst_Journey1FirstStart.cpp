#include "JourneyRun.h"


#include <QFile>

// A field user's first start: the application list, the sample application
// added by its address, the login, then the map moved about, a base map
// switched and a layer of the legend hidden.
class tst_Journey1FirstStart : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey1FirstStart() : JourneyRun(QStringLiteral("journey1")) {}

private:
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

    // The application asks for an encrypted password; after a restart it is
    // in the list, and the login screen remembers the user.
    void rsaLoginThenRestartFromTheList()
    {
        startServer(false);
        QFile sample(FakeServer::sampleRoot() + QStringLiteral("/demo/xml/config.xml"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QByteArray config = sample.readAll();
        config.replace(FakeServer::SERVER_URL_TOKEN, server()->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8());
        config.replace("authentificationMode=\"MD5\"", "authentificationMode=\"RSA\"");
        server()->setFile(QStringLiteral("/demo/xml/config.xml"), config, "text/xml");
        startClient();
        openTheSampleByItsAddress();
        logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        waitForTheMap();
        QCOMPARE(commands(QStringLiteral("GetConnectionPageRSA")).size(), 1);
        const QList<FakeRequest> logins = commands(QStringLiteral("ConnectRSAXML"));
        QCOMPARE(logins.size(), 1);
        const QHash<QString, QString> sent = FakeCommandAnswers::actionItems(logins.first());
        QCOMPARE(sent.value(QStringLiteral("IDRSA")), FakeCommandAnswers::RSA_KEY_ID);
        QCOMPARE(FakeCommandAnswers::rsaDecrypt(sent.value(QStringLiteral("PASSWORD"))), QStringLiteral("demo"));
        QVERIFY(sent.value(QStringLiteral("PASSWORD")) != QLatin1String("demo"));
        QVERIFY(commands(QStringLiteral("ConnectXML")).isEmpty());
        shot(QStringLiteral("rsa_map"));

        quitClient();
        server()->clearRequests();
        startClient();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("ApplicationPickerView"); }));
        QVERIFY(waitForIdle());
        View* list = activeView<View>();
        QWidget* row = nullptr;
        QVERIFY(waitFor([&] {
            for (IconItemRenderer* r : list->findChildren<IconItemRenderer*>())
                if (r->isVisible() && r->messageText().contains(applicationUrl()))
                    row = r;
            for (IconItemRenderer* r : list->findChildren<IconItemRenderer*>())
                if (!row && r->isVisible() && r->labelText().contains(QStringLiteral("127.0.0.1")))
                    row = r;
            return row != nullptr;
        }));
        shot(QStringLiteral("list_after_restart"));
        tap(row);
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("LoginView"); }));
        QVERIFY(waitForIdle());
        // The user name and the password kept in the device's protected store.
        QVERIFY(waitFor([this] {
            auto* name = visibleWidget<QLineEdit>(QStringLiteral("loginInput"));
            auto* password = visibleWidget<QLineEdit>(QStringLiteral("passInput"));
            return name && password && name->text() == QLatin1String("demo") && password->text() == QLatin1String("demo");
        }));
        shot(QStringLiteral("login_remembered"));
        tap(visibleText(QStringLiteral("Se connecter")));
        waitForTheMap();
        QCOMPARE(commands(QStringLiteral("ConnectRSAXML")).size(), 1);
    }
};

JOURNEY_MAIN(tst_Journey1FirstStart)
#include "tst_Journey1FirstStart.moc"
