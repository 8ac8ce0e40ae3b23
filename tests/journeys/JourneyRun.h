#pragma once

#include "../app/Screenshots.h"
#include "../app/TempStorage.h"

#include "app/login/MemoryCredentialStore.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/widgets/IconItemRenderer.h"
#include "app/widgets/LoadingOverlay.h"
#include "app/shell/UrlMonitor.h"
#include "app/shell/View.h"
#include "app/shell/ViewNavigator.h"
#include "layers/images/NotStaticImage.h"
#include "layers/images/VYServerImageLayer.h"
#include "map/build/MapManager.h"
#include "map/view/MapView.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "plugins/ClientAssembly.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "storage/stores/QueuedPersistor.h"

#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "GroundPainter.h"
#include "map/markers/MarkerBitmapElement.h"
#include "FakeServer.h"
#include "FakeTileService.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <list>
#include <memory>

// Base of the journeys: the whole program against the sample application of
// the fake server, driven only as a field user does (taps, typing, the back
// key) and as the network does (the server stopped, restarted, faulty).
// Checks read the application object; they never act through it.
class JourneyRun : public QObject {
public:
    static constexpr int WIDTH = 400;
    static constexpr int HEIGHT = 760;
    static constexpr int WAIT_MS = 10000;

    // `journey` names the screenshots ("journey1" gives journey1_01_....png).
    explicit JourneyRun(const QString& journey, QObject* parent = nullptr)
        : QObject(parent), m_journey(journey)
    {
    }

    // Fresh storage and run-wide settings, then the sample server with its
    // answers, map pictures and tile services.
    void startServer(bool withTiles = true)
    {
        m_storage = std::make_unique<TempStorage>();
        m_settings = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings->path());
        m_credentials = std::make_unique<MemoryCredentialStore>();
        DebugLogger::reset();
        resetProcessState();
        UrlMonitor::setPollInterval(50);
        BasicPopUp::setDefaultHideDelay(60000);
        // The run does not depend on the machine's screen or system.
        MapView::multiTouchOverride = false;
        MapView::operatingSystemOverride = QStringLiteral("Debian GNU/Linux");
        m_withTiles = withTiles;
        m_server = std::make_unique<FakeServer>(FakeServer::sampleRoot());
        FakeCommandAnswers::install(*m_server);
        m_images = std::make_unique<FakeMapImages>(*m_server);
        m_images->install();
        listen();
        if (withTiles)
            for (const QString& name : FakeTileService::SAMPLE_NAMES)
                m_tiles.emplace_back(*m_server, FakeTileService::SAMPLE_LEVELS, name, u'/' + FakeServer::SAMPLE_APPLICATION);
    }
    FakeServer* server() const { return m_server.get(); }
    FakeMapImages* mapImages() const { return m_images.get(); }
    QString applicationUrl() const { return m_server->applicationUrl().toString(); }

    // The network: the server goes away and comes back on the same port,
    // with its answers and record.
    void stopServer()
    {
        m_port = m_server->port();
        m_tiles.clear();
        m_images.reset();
        auto stopped = std::make_unique<FakeServer>(FakeServer::sampleRoot());
        m_stoppedRecord = m_server->requests();
        m_server = std::move(stopped);
    }
    void restartServer()
    {
        FakeCommandAnswers::install(*m_server);
        m_images = std::make_unique<FakeMapImages>(*m_server);
        m_images->install();
        QVERIFY2(m_server->listen(m_port), "the port of the stopped server was taken");
        if (m_withTiles)
            for (const QString& name : FakeTileService::SAMPLE_NAMES)
                m_tiles.emplace_back(*m_server, FakeTileService::SAMPLE_LEVELS, name, u'/' + FakeServer::SAMPLE_APPLICATION);
    }
    // What the server received before it was last stopped.
    const QList<FakeRequest>& recordBeforeStop() const { return m_stoppedRecord; }

    // The whole program as it starts on a device, in a phone-sized window.
    void startClient(const QStringList& launchArguments = {})
    {
        m_window = std::make_unique<QWidget>();
        m_window->setObjectName(QStringLiteral("orvikMobileWindow"));
        m_window->resize(WIDTH, HEIGHT);
        m_app = std::make_unique<OrvikMobileGP>(m_window.get());
        // The platform's protected store, kept for the whole run.
        m_app->credentialStore = m_credentials.get();
        m_app->setExitHandler([this] { m_exitAsked = true; });
        ClientAssembly::start(*m_app, launchArguments);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (ViewNavigator* screens = m_app->viewNavigator())
            screens->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
                m_views << static_cast<NavigationEvent&>(e).viewId();
            }, 10);
    }
    // The user quits: what was being written reaches the files, and the
    // storage stays for the next start.
    void quitClient()
    {
        QVERIFY(QueuedPersistor::finishPendingWrites());
        m_app.reset();
        m_window.reset();
        TempStorage::closeDatabases();
        resetProcessState();
        m_views.clear();
    }
    OrvikMobileGP* app() const { return m_app.get(); }
    QWidget* window() const { return m_window.get(); }
    MemoryCredentialStore* credentials() const { return m_credentials.get(); }
    bool exitAsked() const { return m_exitAsked; }
    // Every view the program asked for since it started.
    const QStringList& requestedViews() const { return m_views; }

    // The class of the screen on top ("LoginView", "MapView"...); empty when none.
    QString activeViewId() const
    {
        View* view = m_app && m_app->viewNavigator() ? m_app->viewNavigator()->activeView() : nullptr;
        return view ? QString::fromLatin1(view->metaObject()->className()) : QString();
    }
    template <class V>
    V* activeView() const
    {
        return m_app && m_app->viewNavigator() ? qobject_cast<V*>(m_app->viewNavigator()->activeView()) : nullptr;
    }
    bool busy() const { return m_app && m_app->viewNavigator() && m_app->viewNavigator()->isBusy(); }
    // The busy overlay is gone: the screen takes taps again.
    bool waitForIdle(int timeoutMs = WAIT_MS) const
    {
        return waitFor([this] {
            ViewNavigator* screens = m_app ? m_app->viewNavigator() : nullptr;
            return screens && !screens->isBusy()
                   && !(screens->loadingOverlay() && screens->loadingOverlay()->isVisible());
        }, timeoutMs);
    }

    // Runs the event loop until done() or the time is up.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = WAIT_MS)
    {
        return QTest::qWaitFor(done, timeoutMs);
    }

    // A finger on the screen: press and lift on a widget's middle or at a
    // point of the window.
    void tap(QWidget* widget)
    {
        QVERIFY2(widget && widget->isVisible(), "tapped a widget that is not shown");
        // A finger waits for the loading overlay and the screen's slide to end: both take
        // the tap, and on a slow machine they may still be there after what the step waited for.
        ViewNavigator* screens = m_app ? m_app->viewNavigator() : nullptr;
        if (!screens || !screens->loadingOverlay() || !screens->loadingOverlay()->isAncestorOf(widget))
            waitForIdle();
        tap(widget->mapTo(m_window.get(), widget->rect().center()));
    }
    void tap(QPoint at)
    {
        QTest::mousePress(windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, {}, at, 40);
        settle();
    }
    // A finger held still, as for a map query.
    void hold(QPoint at, int ms = 900)
    {
        QTest::mousePress(windowHandle(), Qt::LeftButton, {}, at);
        QTest::qWait(ms);
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, {}, at);
        settle();
    }
    // A finger held still until something answers it (at most `ms`).
    void holdUntil(QPoint at, const std::function<bool()>& answered, int ms = 3000)
    {
        QTest::mousePress(windowHandle(), Qt::LeftButton, {}, at);
        waitFor(answered, ms);
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, {}, at);
        settle();
    }
    // A finger slid from one point of the window to another; on a touch
    // screen, as touches.
    void drag(QPoint from, QPoint to, int steps = 10)
    {
        if (s_touchScreen) {
            QWidget* target = m_window->childAt(from);
            QVERIFY2(target, "no widget under the finger");
            const auto local = [&](QPoint p) { return target->mapFrom(m_window.get(), p); };
            QTest::touchEvent(target, touchScreen()).press(0, local(from));
            for (int i = 1; i <= steps; ++i) {
                QTest::qWait(10);
                QTest::touchEvent(target, touchScreen()).move(0, local(from + (to - from) * i / steps));
            }
            QTest::touchEvent(target, touchScreen()).release(0, local(to));
            settle();
            return;
        }
        QTest::mousePress(windowHandle(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(10);
            QTest::mouseMove(windowHandle(), from + (to - from) * i / steps);
        }
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, {}, to, 10);
        settle();
    }
    // Two fingers around `center`, from `fromGap` to `toGap` pixels apart
    // (spread apart to zoom in). Needs a touch screen: see useTouchScreen().
    void pinch(QPoint center, int fromGap, int toGap, int steps = 8)
    {
        QWidget* target = m_window->childAt(center);
        QVERIFY2(target, "no widget under the pinch");
        const QPoint c = target->mapFrom(m_window.get(), center);
        const auto points = [c](int gap) { return std::pair{c - QPoint(gap / 2, 0), c + QPoint(gap / 2, 0)}; };
        auto [a, b] = points(fromGap);
        QTest::touchEvent(target, touchScreen()).press(0, a).press(1, b);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(10);
            std::tie(a, b) = points(fromGap + (toGap - fromGap) * i / steps);
            QTest::touchEvent(target, touchScreen()).move(0, a).move(1, b);
        }
        QTest::touchEvent(target, touchScreen()).release(0, a).release(1, b);
        settle();
    }
    // The device is a phone with a multi-touch screen (before startClient).
    static void useTouchScreen()
    {
        s_touchScreen = true;
        MapView::multiTouchOverride = true;
        MapView::operatingSystemOverride = QStringLiteral("Android 13");
    }

    // The keyboard: into the field that has the focus.
    void typeText(const QString& text)
    {
        QWidget* field = QApplication::focusWidget();
        QVERIFY2(field, "no field has the focus");
        QTest::keyClicks(field, text);
        settle();
    }
    void pressReturn()
    {
        QWidget* field = QApplication::focusWidget();
        QVERIFY2(field, "no field has the focus");
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    // The device's back key, as the platform delivers it to the window.
    void pressBack()
    {
        QTest::keyClick(windowHandle(), Qt::Key_Back);
        settle();
    }

    // The shown widget (label, button, field, list row) whose text is exactly
    // `text`; the topmost one when several are.
    QWidget* visibleText(const QString& text) const
    {
        if (!m_window)
            return nullptr;
        QWidget* found = nullptr;
        const QList<QWidget*> all = m_window->findChildren<QWidget*>();
        for (QWidget* widget : all) {
            if (!widget->isVisible() || widget->visibleRegion().isEmpty())
                continue;
            if (auto* row = dynamic_cast<IconItemRenderer*>(widget)) {
                if (row->labelText() == text)
                    found = widget;
                continue;
            }
            const QVariant shown = widget->property("text");
            if (shown.isValid() && shown.toString() == text)
                found = widget;
        }
        return found;
    }
    // Where that text shows, in the window: a widget's middle, or the row of
    // a list that shows it; (-1, -1) when nowhere.
    QPoint visibleTextPoint(const QString& text) const
    {
        if (QWidget* widget = visibleText(text))
            return widget->mapTo(m_window.get(), widget->rect().center());
        if (!m_window)
            return {-1, -1};
        for (QAbstractItemView* list : m_window->findChildren<QAbstractItemView*>()) {
            if (!list->isVisible() || !list->model())
                continue;
            const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                               Qt::MatchExactly);
            if (!found.isEmpty())
                return list->viewport()->mapTo(m_window.get(), list->visualRect(found.first()).center());
        }
        return {-1, -1};
    }
    bool waitForText(const QString& text, int timeoutMs = WAIT_MS) const
    {
        return waitFor([&] { return visibleTextPoint(text) != QPoint(-1, -1); }, timeoutMs);
    }
    // The shown field of that object name.
    template <class W = QWidget>
    W* visibleWidget(const QString& objectName) const
    {
        if (!m_window)
            return nullptr;
        for (W* widget : m_window->findChildren<W*>(objectName))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // The texts of the pop-ups open now, as "title: text".
    QStringList openAlerts() const
    {
        QStringList texts;
        if (m_window)
            for (BasicPopUp* popUp : m_window->findChildren<BasicPopUp*>())
                if (popUp->isOpen())
                    texts << popUp->label() + QStringLiteral(": ") + popUp->alertText();
        return texts;
    }

    // The map screen's parts, to check what it shows.
    // The first shown text field of the screen on top.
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

    // The picture the server drew is placed over the right ground: the
    // pixels where the last picture drew a street are, on the screen, where
    // the street is on the ground, give or take a pixel, where no button or
    // marker covers the map. With the chequer option, the
    // colour of the ground over a grid of the whole screen.
    // Nothing of the client's own (a button, a pin) covers the map at that point of the window.
    bool shownOverTheMap(const QPoint& at) const
    {
        QGraphicsView* widget = mapWidget();
        if (window()->childAt(at) != widget->viewport())
            return false;
        const QPoint local = widget->viewport()->mapFrom(window(), at);
        const QPointF scene = widget->mapToScene(local);
        for (QGraphicsItem* item : widget->items(local)) {
            // The pins of a marker set are drawn in one bitmap over the whole map.
            const auto* pins = qobject_cast<const MarkerBitmapElement*>(item->toGraphicsObject());
            if (!pins || !pins->image() || pins->image()->isNull())
                continue;
            const QRectF bounds = pins->boundingRect();
            const QPointF p = pins->mapFromScene(scene) - bounds.topLeft();
            const QImage& image = *pins->image();
            const double sx = image.width() / std::max(1.0, bounds.width());
            const double sy = image.height() / std::max(1.0, bounds.height());
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy) {
                    const QPoint q(int((p.x() + dx) * sx), int((p.y() + dy) * sy));
                    if (image.valid(q) && qAlpha(image.pixel(q)) > 0)
                        return false;
                }
        }
        return true;
    }

    bool groundShownRight() const
    {
        QGraphicsView* widget = mapWidget();
        if (!widget || !map() || !m_images)
            return false;
        const QImage screen = window()->grab().toImage();
        const auto inside = [](const QPoint& at) { return at.x() >= 1 && at.x() < WIDTH - 1 && at.y() >= 90 && at.y() < HEIGHT - 40; };
        const auto seenAround = [&](const QPoint& at, const QColor& colour) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (screen.pixelColor(at + QPoint(dx, dy)) == colour)
                        return true;
            return false;
        };
        int probes = 0;
        int matches = 0;
        if (m_server->chequer()) {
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
        const QImage picture = m_images->lastPicture();
        const QRectF extent = m_images->lastExtent();
        if (picture.isNull() || extent.isEmpty())
            return false;
        const double ux = extent.width() / picture.width();
        const double uy = extent.height() / picture.height();
        // Marks: a pixel of a mark's colour whose neighbours on one axis have it too.
        for (int y = 1; y < picture.height() - 1; y += 3)
            for (int x = 1; x < picture.width() - 1; x += 3) {
                const QColor colour = picture.pixelColor(x, y);
                // Streets are thin: a picture off by two pixels misses them.
                if (colour != GroundPainter::STREET_FILL)
                    continue;
                const bool alongX = picture.pixelColor(x - 1, y) == colour && picture.pixelColor(x + 1, y) == colour;
                const bool alongY = picture.pixelColor(x, y - 1) == colour && picture.pixelColor(x, y + 1) == colour;
                if (!alongX && !alongY)
                    continue;
                const QPointF ground(extent.x() + (x + 0.5) * ux, extent.bottom() - (y + 0.5) * uy);
                const std::optional<QPointF> view = map()->convertSysToView(ground);
                if (!view)
                    continue;
                const QPoint at = widget->viewport()->mapTo(window(), view->toPoint());
                if (!inside(at) || !shownOverTheMap(at))
                    continue;
                ++probes;
                matches += seenAround(at, colour) ? 1 : 0;
            }
        // A view without streets has nothing to place.
        return probes == 0 || matches >= probes * 8 / 10;
    }

    // The user's way in: the sample's address typed in the list, then the
    // login screen, then the map.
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

    void logInToTheSample(const QString& name = QStringLiteral("demo"), const QString& password = QStringLiteral("demo"))
    {
        openTheSampleByItsAddress();
        if (QTest::currentTestFailed())
            return;
        logIn(name, password);
        waitForTheMap();
    }

    // From the map, the settings' offline part.
    void openOfflineSettings()
    {
        tap(visibleWidget(QStringLiteral("parametersButton")));
        QVERIFY(waitForText(QStringLiteral("Paramètres hors ligne")));
        tap(visibleText(QStringLiteral("Paramètres hors ligne")));
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("OfflineSettingsView"); }));
    }

    // build/screenshots/journeys/<journey>_<nn>_<step>.png
    QString shot(const QString& step)
    {
        settle();
        const QString name = QStringLiteral("journeys/%1_%2_%3")
                                 .arg(m_journey)
                                 .arg(++m_shots, 2, 10, QLatin1Char('0'))
                                 .arg(step);
        return writeScreenshot(m_window.get(), name);
    }

    // The commands the server received, of one word or all.
    QList<FakeRequest> commands(const QString& word = QString()) const { return m_server->commands(word); }

    // A failed journey shows the run's log; everything goes, storage too.
    // Each journey calls it from its cleanup().
    void endRun()
    {
        if (QTest::currentTestFailed())
            for (const DebugMessage& m : DebugLogger::cacheLog())
                qInfo().noquote() << m.message();
        if (m_app)
            QueuedPersistor::finishPendingWrites(1000);
        m_app.reset();
        m_window.reset();
        keepRecord();
        m_tiles.clear();
        m_images.reset();
        m_server.reset();
        resetProcessState();
        UrlMonitor::resetIntervals();
        BasicPopUp::setDefaultHideDelay(BasicPopUp::HIDE_DELAY);
        MapView::multiTouchOverride.reset();
        MapView::operatingSystemOverride = QString();
        s_touchScreen = false;
        m_storage.reset();
        m_credentials.reset();
        m_settings.reset();
        m_views.clear();
        m_exitAsked = false;
    }

private:
    // With ORVIK_JOURNEY_RECORD naming a folder, each run leaves there what the
    // server received and the tables of every database it made, so that two
    // builds can be compared (what a change must not alter).
    void keepRecord() const
    {
        const QString folder = qEnvironmentVariable("ORVIK_JOURNEY_RECORD");
        if (folder.isEmpty() || !m_server || !m_storage)
            return;
        QFile out(folder + u'/' + m_journey + u'_' + QString::fromLatin1(QTest::currentTestFunction())
                  + QStringLiteral(".txt"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        for (const FakeRequest& request : m_server->requests())
            out.write(request.method.toUtf8() + ' ' + request.path.toUtf8() + '\n' + request.body + "\n\n");
        const QString root = m_storage->dir.path();
        QStringList files;
        for (QDirIterator it(root, {QStringLiteral("*.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        files.sort();
        for (const QString& file : std::as_const(files)) {
            out.write("== " + file.mid(root.size()).toUtf8() + '\n');
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("record"));
                db.setDatabaseName(file);
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
                if (db.open()) {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")))
                        while (q.next())
                            out.write(q.value(0).toString().toUtf8() + ' ' + q.value(1).toString().toUtf8() + ": "
                                      + q.value(2).toString().toUtf8() + '\n');
                    if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
                        out.write("journal_mode " + q.value(0).toString().toUtf8() + '\n');
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("record"));
        }
    }

    QWindow* windowHandle() const { return m_window->windowHandle(); }
    static void settle() { QTest::qWait(30); }
    static QPointingDevice* touchScreen()
    {
        // Qt keeps the devices it registered until the process ends.
        static QPointingDevice* device = QTest::createTouchDevice();
        return device;
    }
    // What a new process starts without.
    static void resetProcessState()
    {
        RequestManager::resetInstance();
        FormatterFactory::reset();
        ServerConfig::resetRunState();
    }
    void listen() { QVERIFY(m_server->listen()); }

    static inline bool s_touchScreen = false;
    QString m_journey;
    int m_shots = 0;
    bool m_withTiles = true;
    bool m_exitAsked = false;
    quint16 m_port = 0;
    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<MemoryCredentialStore> m_credentials;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeMapImages> m_images;
    std::list<FakeTileService> m_tiles;
    QList<FakeRequest> m_stoppedRecord;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OrvikMobileGP> m_app;
    QStringList m_views;
};

// The program's own start: the mouse acts as a finger.
#define JOURNEY_MAIN(TestClass)                                                       \
    int main(int argc, char** argv)                                                   \
    {                                                                                 \
        QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents); \
        QApplication app(argc, argv);                                                 \
        QApplication::setApplicationName(QStringLiteral("orvik-mobile"));             \
        TestClass test;                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                    \
        return QTest::qExec(&test, argc, argv);                                       \
    }
