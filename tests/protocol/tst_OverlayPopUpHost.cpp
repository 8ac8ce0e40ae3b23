/*
 * Tests how OverlayPopUpHost stands between a window, the pop-ups above it and the widgets
 * beneath. Key presses and resizes go out to listeners on hostEvents(), while a mouse press ends
 * at the pop-up under it or at the widget below, and the other pop-ups are told of it. Tests that
 * need a window build an Application, which makes its host the current one, since a pop-up cannot
 * open without that. Clicks and keys are mainly sent to the native window, so Qt itself chooses
 * the receiver.
 */
#include "protocol/events/HostResizeEvent.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/PopUpBase.h"
#include "protocol/ui/PopUpLayer.h"
#include "protocol/ui/ScreenDensity.h"
#include "protocol/log/TraceLogger.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A widget that counts what reaches it.
struct Recorder : QWidget {
    using QWidget::QWidget;
    int presses = 0;
    int keyPresses = 0;
    int keyReleases = 0;
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        // An ignored press would go on to the parent widget.
        e->accept();
    }
    // The base class would ignore the key; not calling it leaves the key accepted here.
    void keyPressEvent(QKeyEvent*) override { ++keyPresses; }
    void keyReleaseEvent(QKeyEvent*) override { ++keyReleases; }
};

// A pop-up 100 pixels square that counts the presses it gets itself apart from the PRESS_OUTSIDE
// events it is sent for presses elsewhere.
struct Box : PopUpBase {
    int presses = 0;
    int outside = 0;
    Box()
    {
        resize(100, 100);
        addEventListener(PRESS_OUTSIDE, [this](Event&) { ++outside; });
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        e->accept();
    }
};

// A shown window filled by a recording widget, with a host on top. Pop-ups on the stack must be
// declared after it: they are then destroyed first, and the host never deletes a pop-up it doesn't
// own on the heap.
struct Application {
    QWidget window;
    // Owned by window, its parent.
    Recorder* screen;
    std::unique_ptr<OverlayPopUpHost> host;

    Application()
    {
        window.resize(480, 800);
        screen = new Recorder(&window);
        screen->setGeometry(window.rect());
        screen->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Keys sent to the window go to its focus widget, so the key counts depend on this.
        screen->setFocus();
        host = std::make_unique<OverlayPopUpHost>(&window);
        IPopUpHost::setCurrent(host.get());
    }
    ~Application()
    {
        // Withdrawn before it is deleted, so that current() does not point at a dead host. The
        // window outlives the host.
        IPopUpHost::setCurrent(nullptr);
        host.reset();
    }
    // Clicks at a point of the window, not on a chosen widget, so that stacking order and masks
    // decide who gets the press.
    void tap(QPoint at) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at); }
};

} // namespace

class TestOverlayPopUpHost : public QObject {
    Q_OBJECT
private slots:
    void keyPressesReachListenersByPriority();
    void consumedKeyNeverReachesTheWidgets();
    void unconsumedKeyReachesTheFocusedWidget();
    void resizeIsAnnouncedWithTheNewSize();
    void densityClasses_data();
    void densityClasses();
    void densityOverride();
    void pressesOnAPopUpStayOnItOthersGoBeneath();
    void popUpsStayAboveScreensAddedLater();
    void pressesOutsideAreReportedToEachOtherPopUp();
    void removedOrDeletedPopUpsAreForgotten();
    void hostTakesItsPopUpsWithIt();
    void openingWithoutHostFails();
};

void TestOverlayPopUpHost::keyPressesReachListenersByPriority()
{
    Application app;
    QStringList order;
    EventDispatcher& events = app.host->hostEvents();
    // Added in another order than the one they run in: default priority first, then KEY_PRIORITY,
    // then 10. The listener at 10 hears the key first, the pop-up second, and consume() there
    // keeps "screen" out of the list.
    events.addEventListener(KeyboardEvent::KEY_DOWN, [&](Event&) { order << "screen"; });
    events.addEventListener(
        KeyboardEvent::KEY_DOWN,
        [&](Event& e) {
            order << "pop-up";
            static_cast<KeyboardEvent&>(e).consume();
        },
        PopUpBase::KEY_PRIORITY);
    events.addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) {
        order << QString::number(static_cast<KeyboardEvent&>(e).keyCode(), 16);
    }, 10);
    QTest::keyClick(app.window.windowHandle(), Qt::Key_Back);
    QCOMPARE(order, QStringList({QString::number(Qt::Key_Back, 16), "pop-up"}));
}

void TestOverlayPopUpHost::consumedKeyNeverReachesTheWidgets()
{
    Application app;
    app.host->hostEvents().addEventListener(KeyboardEvent::KEY_DOWN,
                                            [](Event& e) { static_cast<KeyboardEvent&>(e).consume(); });
    QTest::keyClick(app.window.windowHandle(), Qt::Key_Escape);
    QCOMPARE(app.screen->keyPresses, 0);
    // The release of a taken key is taken too, as a platform acts on it.
    QCOMPARE(app.screen->keyReleases, 0);
    // The result tells whether a listener consumed the key: true here, false in the next test,
    // where the listener only counts.
    QVERIFY(app.host->deliverKeyDown(Qt::Key_A));
}

void TestOverlayPopUpHost::unconsumedKeyReachesTheFocusedWidget()
{
    Application app;
    int heard = 0;
    app.host->hostEvents().addEventListener(KeyboardEvent::KEY_DOWN, [&](Event&) { ++heard; });
    QTest::keyClick(app.window.windowHandle(), Qt::Key_Escape);
    QCOMPARE(heard, 1);
    QCOMPARE(app.screen->keyPresses, 1);
    QCOMPARE(app.screen->keyReleases, 1);
    QVERIFY(!app.host->deliverKeyDown(Qt::Key_A));
}

void TestOverlayPopUpHost::resizeIsAnnouncedWithTheNewSize()
{
    Application app;
    QList<QSize> announced;
    app.host->hostEvents().addEventListener(HostResizeEvent::RESIZE, [&](Event& e) {
        auto& resize = static_cast<HostResizeEvent&>(e);
        // The host reports the new size to the listeners already.
        QCOMPARE(app.host->hostWidth(), resize.width());
        announced << QSize(resize.width(), resize.height());
    });
    app.window.resize(800, 480);
    // The same size again announces nothing more, so the list keeps one entry.
    app.window.resize(800, 480);
    QCOMPARE(announced, QList<QSize>({QSize(800, 480)}));
    QCOMPARE(app.host->hostHeight(), 480);
    QCOMPARE(app.host->layer()->geometry(), QRect(0, 0, 800, 480));
    QCOMPARE(app.host->passThroughLayer()->geometry(), QRect(0, 0, 800, 480));
}

// The class changes at 200 and at 280, and each limit belongs to the class above it. A density
// that is not a number falls in the lowest class.
void TestOverlayPopUpHost::densityClasses_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("densityClass");
    QTest::newRow("desktop 96") << 96.0 << 160;
    QTest::newRow("just below 200") << 199.9 << 160;
    QTest::newRow("200") << 200.0 << 240;
    QTest::newRow("just below 280") << 279.9 << 240;
    QTest::newRow("280") << 280.0 << 320;
    QTest::newRow("480") << 480.0 << 320;
    QTest::newRow("unknown") << std::nan("") << 160;
}

void TestOverlayPopUpHost::densityClasses()
{
    QFETCH(double, dpi);
    QFETCH(int, densityClass);
    QCOMPARE(ScreenDensity::classify(dpi), densityClass);
}

void TestOverlayPopUpHost::densityOverride()
{
    Application app;
    // Without an override the host gives the class of its window's screen.
    // ScreenDensity::current() follows the current host, and the primary screen once there is
    // none.
    QCOMPARE(app.host->screenDensity(), ScreenDensity::ofScreen(app.window.screen()));
    app.host->setScreenDensity(240);
    QCOMPARE(app.host->screenDensity(), 240);
    QCOMPARE(ScreenDensity::current(), 240);
    IPopUpHost::setCurrent(nullptr);
    QCOMPARE(ScreenDensity::current(), ScreenDensity::ofScreen(QGuiApplication::primaryScreen()));
}

void TestOverlayPopUpHost::pressesOnAPopUpStayOnItOthersGoBeneath()
{
    Application app;
    Box box;
    QVERIFY(box.open());
    box.move(100, 100);
    QCOMPARE(box.parentWidget(), app.host->layer());
    // The mask follows the box after its move and covers 100 to 199 both ways. A press at (150,
    // 150) falls on the box; (300, 500) lies outside the mask and goes through to the screen.
    QCOMPARE(app.host->layer()->mask(), QRegion(100, 100, 100, 100));

    app.tap(QPoint(150, 150));
    QCOMPARE(box.presses, 1);
    QCOMPARE(app.screen->presses, 0);
    QCOMPARE(box.outside, 0);

    app.tap(QPoint(300, 500));
    QCOMPARE(app.screen->presses, 1);
    QCOMPARE(box.outside, 1);
}

void TestOverlayPopUpHost::popUpsStayAboveScreensAddedLater()
{
    Application app;
    Box box;
    QVERIFY(box.open());
    // Qt stacks a new child above its siblings, so this one would cover the overlay if the layer
    // were not brought to the front again.
    auto* later = new Recorder(&app.window);
    later->setGeometry(app.window.rect());
    later->show();
    QCoreApplication::processEvents();
    app.tap(box.geometry().center());
    QCOMPARE(box.presses, 1);
    QCOMPARE(later->presses, 0);
}

void TestOverlayPopUpHost::pressesOutsideAreReportedToEachOtherPopUp()
{
    Application app;
    Box left;
    Box right;
    QVERIFY(left.open());
    QVERIFY(right.open());
    // The boxes are apart, 0 to 99 and 300 to 399 across, so the tap at x = 50 is on the left one
    // and outside the right one.
    left.move(0, 300);
    right.move(300, 300);
    QCOMPARE(app.host->openPopUps(), QList<PopUpBase*>({&left, &right}));
    app.tap(QPoint(50, 350));
    QCOMPARE(left.presses, 1);
    QCOMPARE(left.outside, 0);
    QCOMPARE(right.outside, 1);
    // A press the overlay itself gets counts as one beside every pop-up.
    QTest::mouseClick(app.host->layer(), Qt::LeftButton, {}, QPoint(200, 700));
    QCOMPARE(left.outside, 1);
    QCOMPARE(right.outside, 2);
}

void TestOverlayPopUpHost::removedOrDeletedPopUpsAreForgotten()
{
    Application app;
    auto box = std::make_unique<Box>();
    Box other;
    QVERIFY(box->open());
    QVERIFY(other.open());
    // Removing hides the pop-up but leaves it alive, so its counter can still show that it hears
    // nothing. The other box is deleted while open; after both, the layer must hide and let the
    // tap through.
    app.host->removePopUp(&other);
    QVERIFY(other.isHidden());
    box.reset();
    QVERIFY(app.host->openPopUps().isEmpty());
    QVERIFY(app.host->layer()->isHidden());
    app.tap(QPoint(10, 10));
    QCOMPARE(other.outside, 0);
    QCOMPARE(app.screen->presses, 1);
}

void TestOverlayPopUpHost::hostTakesItsPopUpsWithIt()
{
    Application app;
    // On the heap because the host deletes it. QPointer becomes null at that moment, so the check
    // does not touch freed memory.
    QPointer<Box> box = new Box;
    QVERIFY(box->open());
    app.host.reset();
    QVERIFY(box.isNull());
    // A host that is destroyed also stops being the current one.
    QVERIFY(!IPopUpHost::current());
}

void TestOverlayPopUpHost::openingWithoutHostFails()
{
    QStringList console;
    TraceLogger::setSink([&](const QString& line) { console << line; });
    IPopUpHost::setCurrent(nullptr);
    Box box;
    QVERIFY(!box.open());
    QVERIFY(!box.isOpen());
    // The sink refers to the local list, so it is taken out before the list goes.
    TraceLogger::setSink({});
    QCOMPARE(console.size(), 1);
    QVERIFY(console.first().startsWith("ERROR"));
}

QTEST_MAIN(TestOverlayPopUpHost)
#include "tst_OverlayPopUpHost.moc"
