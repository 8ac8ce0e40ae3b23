/*
 * Shows messages and toasts through VyAlert over a real window and checks their placement,
 * lifetime and effect on input. Each test builds an Application, which installs a pop-up host as
 * the current one; VyAlert then shows its pop-ups there, and the test finds them through the host
 * or through lightPopUp(). Messages close for good and run their close handler once, while the
 * toast is a single object that hides and is shown again until its host goes. The hide delays are
 * static, so init() and cleanup() set them around every test.
 */
#include "protocol/ui/BasicLabel.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/ui/PopUpLayer.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/ui/VyAlert.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// Milliseconds. Long enough for a test to act on a message before it closes by itself, short
// enough to wait out.
constexpr int SHORT_DELAY = 150;

// A window standing in for the application, with a screen button in its top
// left corner and its own pop-up host installed.
struct Application {
    QWidget window;
    QPushButton* screenButton;
    std::unique_ptr<OverlayPopUpHost> host;
    int screenClicks = 0;

    explicit Application(QSize size = {480, 800})
    {
        window.resize(size);
        screenButton = new QPushButton("écran", &window);
        screenButton->setGeometry(0, 0, 100, 40);
        QObject::connect(screenButton, &QPushButton::clicked, [this] { ++screenClicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        host = std::make_unique<OverlayPopUpHost>(&window);
        IPopUpHost::setCurrent(host.get());
    }
    ~Application()
    {
        // The current host is cleared first, so nothing can reach it through IPopUpHost while it
        // is being destroyed. The host then goes explicitly, ahead of the window it was built on,
        // which is destroyed with the other members after this body.
        IPopUpHost::setCurrent(nullptr);
        host.reset();
    }

    // Gives the open pop-up at an index of the host's list, or null when the list is shorter or
    // the entry is not a BasicPopUp. Tests therefore check the result before using it.
    BasicPopUp* message(int i = 0) const
    {
        const QList<PopUpBase*> open = host->openPopUps();
        return i < open.size() ? qobject_cast<BasicPopUp*>(open.at(i)) : nullptr;
    }
    // Keys and taps go to the native window handle rather than to a chosen widget, so Qt works out
    // the receiver as it does for real input. Tests on who gets an event first depend on this.
    void press(int key) { QTest::keyClick(window.windowHandle(), Qt::Key(key)); }
    void tapWindow(QPoint at) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at); }
};

// The ways a message can end. Each one is a data row of closeHandlerRunsOnce() and must lead to
// the same single call of the handler.
enum class Closing { Countdown, TapOnPopUp, PressOnOverlay, PressBesideOnWindow, WheelOutside, BackKey, EscapeKey };

} // namespace

// QtTest stores column values in QVariant, so the enum must be known as a metatype for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(Closing)

class TestVyAlert : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void messageShowsTitleAndTextCentred();
    void defaultTitles_data();
    void defaultTitles();
    void messageClosesByItselfAfterItsDelay();
    void closeHandlerRunsOnce_data();
    void closeHandlerRunsOnce();
    void pressOnPopUpDoesNotCountAsOutside();
    void backKeyIsConsumedBeforeTheScreens();
    void oneBackPressClosesOneMessage();
    void pressBesideMessageReachesTheScreen();
    void messagesRecentreOnResize();
    void withoutHostNothingIsShownAndItIsLogged();

    void toastPlacement_data();
    void toastPlacement();
    void toastFollowsRotation();
    void secondToastReplacesTextAndRestartsCountdown();
    void toastTakesEachCallsDuration();
    void toastLetsTapsThrough();
    void toastIsRemadeForANewHost();
};

void TestVyAlert::init()
{
    // Messages take the short delay here, but the toast keeps its full default, since its tests
    // pass durations of their own or check that default.
    BasicPopUp::setDefaultHideDelay(SHORT_DELAY);
    LightPopUp::HIDE_DELAY = LightPopUp::DEFAULT_HIDE_DELAY;
}

void TestVyAlert::cleanup()
{
    // Both delays outlive a test. Without this, a value set by one test would change how long the
    // pop-ups of later code stay open.
    BasicPopUp::setDefaultHideDelay(BasicPopUp::HIDE_DELAY);
    LightPopUp::HIDE_DELAY = LightPopUp::DEFAULT_HIDE_DELAY;
    TraceLogger::setSink({});
}

void TestVyAlert::messageShowsTitleAndTextCentred()
{
    Application app;
    VyAlert::info("Le point a été ajouté", "Edition");
    BasicPopUp* popUp = app.message();
    QVERIFY(popUp);
    QCOMPARE(popUp->label(), QString("Edition"));
    QCOMPARE(popUp->alertText(), QString("Le point a été ajouté"));
    QVERIFY(popUp->isVisible());
    QCOMPARE(popUp->parentWidget(), app.host->layer());
    // Two thirds of the application, centred on it.
    QCOMPARE(popUp->width(), 320);
    // On the 480 wide window this is (480 - 320) / 2 = 80. The height depends on the text and
    // font, so the next check computes y from the actual height.
    QCOMPARE(popUp->x(), 80);
    QCOMPARE(popUp->y(), (800 - popUp->height()) / 2);
    QVERIFY(popUp->height() > 0);
    QCOMPARE(popUp->hideDelay(), SHORT_DELAY);
}

void TestVyAlert::defaultTitles_data()
{
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("title");
    QTest::newRow("info") << false << "Information...";
    QTest::newRow("error") << true << "Erreur...";
}

void TestVyAlert::defaultTitles()
{
    QFETCH(bool, isError);
    QFETCH(QString, title);
    Application app;
    if (isError)
        VyAlert::error("Le serveur ne répond pas");
    else
        VyAlert::info("Le serveur ne répond pas");
    QVERIFY(app.message());
    QCOMPARE(app.message()->label(), title);
}

void TestVyAlert::messageClosesByItselfAfterItsDelay()
{
    Application app;
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    // Stays at -1 until the handler runs, so a message that never closed could not pass the check
    // on elapsed time.
    qint64 closedAfter = -1;
    VyAlert::info("texte", VyAlert::INFO_TITLE, [&](PopUpCloseEvent& e) {
        ++calls;
        closedAfter = clock.elapsed();
        // Closing by countdown is not a confirmation: the event carries no commit and no data.
        QVERIFY(!e.commit());
        QVERIFY(e.data().isNull());
    });
    // A guarded pointer, because the pop-up is deleted some time after it closes and the end of
    // the test has to observe that.
    QPointer<BasicPopUp> popUp = app.message();
    QVERIFY(popUp);
    QCOMPARE(calls, 0);
    // Runs the event loop until the handler has been called, which the countdown timer needs in
    // order to fire. With a delay of 150 the lower bound checked next is 135.
    QTRY_COMPARE(calls, 1);
    // Coarse timers may fire up to 5 % early.
    QVERIFY(closedAfter >= SHORT_DELAY * 9 / 10);
    QVERIFY(app.host->openPopUps().isEmpty());
    // Gone for good once closed.
    QTRY_VERIFY(popUp.isNull());
}

void TestVyAlert::closeHandlerRunsOnce_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::newRow("countdown") << Closing::Countdown;
    QTest::newRow("tap on the pop-up") << Closing::TapOnPopUp;
    QTest::newRow("press on the overlay beside it") << Closing::PressOnOverlay;
    QTest::newRow("press on the window beside it") << Closing::PressBesideOnWindow;
    QTest::newRow("wheel outside") << Closing::WheelOutside;
    QTest::newRow("back key") << Closing::BackKey;
    QTest::newRow("escape key") << Closing::EscapeKey;
}

void TestVyAlert::closeHandlerRunsOnce()
{
    QFETCH(Closing, closing);
    Application app;
    int calls = 0;
    VyAlert::error("Session expirée", VyAlert::ERROR_TITLE, [&](PopUpCloseEvent&) { ++calls; });
    BasicPopUp* popUp = app.message();
    QVERIFY(popUp);
    // The point (5, 700) serves as the outside position in the cases below, so it must really lie
    // beside the message.
    QVERIFY(!popUp->geometry().contains(5, 700));

    switch (closing) {
    case Closing::Countdown:
        QTRY_COMPARE(calls, 1);
        break;
    case Closing::TapOnPopUp:
        QTest::mouseClick(popUp, Qt::LeftButton);
        break;
    case Closing::PressOnOverlay:
        // The press goes straight to the overlay widget here, while the next case sends the same
        // position through the window and lets Qt find the target.
        QTest::mouseClick(app.host->layer(), Qt::LeftButton, {}, QPoint(5, 700));
        break;
    case Closing::PressBesideOnWindow:
        app.tapWindow(QPoint(5, 700));
        break;
    case Closing::WheelOutside: {
        const QPointF at(5, 700);
        // A wheel event needs both the local and the global position. The angle delta of 120 is
        // one notch of an ordinary wheel.
        QWheelEvent wheel(at, app.host->layer()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(app.host->layer(), &wheel);
        break;
    }
    case Closing::BackKey:
        app.press(Qt::Key_Back);
        break;
    case Closing::EscapeKey:
        app.press(Qt::Key_Escape);
        break;
    }
    // No waiting here: apart from the countdown case, the message must have closed and run its
    // handler before the input call returned.
    QCOMPARE(calls, 1);
    QVERIFY(app.host->openPopUps().isEmpty());
    // Its countdown would have ended by now: nothing more happens.
    QTest::qWait(SHORT_DELAY + 100);
    QCOMPARE(calls, 1);
}

void TestVyAlert::pressOnPopUpDoesNotCountAsOutside()
{
    Application app;
    VyAlert::info("texte");
    BasicPopUp* popUp = app.message();
    QVERIFY(popUp);
    // A wheel turn over the message is neither a tap nor a press outside it.
    const QPointF at = popUp->rect().center();
    QWheelEvent wheel(at, popUp->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(popUp, &wheel);
    // reportPress() takes a global position. The centre of the message is inside it, so the
    // message has to stay open.
    app.host->reportPress(popUp->mapToGlobal(popUp->rect().center()));
    QCOMPARE(app.host->openPopUps().size(), 1);
}

void TestVyAlert::backKeyIsConsumedBeforeTheScreens()
{
    Application app;
    int screenBackKeys = 0;
    // A screen's own back-key handling: the default priority, after the pop-ups.
    app.host->hostEvents().addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) {
        if (static_cast<KeyboardEvent&>(e).isBackKey())
            ++screenBackKeys;
    });
    int widgetKeys = 0;
    // Counts the key presses that reach the focused widget, which shows whether the pop-up took
    // the key before normal widget delivery.
    struct KeyWidget : QWidget {
        int* count;
        void keyPressEvent(QKeyEvent*) override { ++*count; }
    };
    auto* focused = new KeyWidget;
    focused->count = &widgetKeys;
    focused->setParent(&app.window);
    focused->setFocusPolicy(Qt::StrongFocus);
    focused->show();
    focused->setFocus();

    VyAlert::info("texte");
    QVERIFY(app.message());
    app.press(Qt::Key_Back);
    QVERIFY(app.host->openPopUps().isEmpty());
    // Both counters must still be zero: the press that closed the message reached neither the
    // later listener on the host nor the focused widget.
    QCOMPARE(screenBackKeys, 0);
    QCOMPARE(widgetKeys, 0);

    // With the message gone the next press reaches the screens as usual.
    app.press(Qt::Key_Back);
    QCOMPARE(screenBackKeys, 1);
}

void TestVyAlert::oneBackPressClosesOneMessage()
{
    Application app;
    QStringList closed;
    VyAlert::info("premier", "1", [&](PopUpCloseEvent&) { closed << "premier"; });
    VyAlert::info("second", "2", [&](PopUpCloseEvent&) { closed << "second"; });
    QCOMPARE(app.host->openPopUps().size(), 2);
    // One press closes a single message, and the one opened first goes first, so two presses are
    // needed to empty the host.
    app.press(Qt::Key_Escape);
    QCOMPARE(closed, QStringList({"premier"}));
    app.press(Qt::Key_Escape);
    QCOMPARE(closed, QStringList({"premier", "second"}));
}

void TestVyAlert::pressBesideMessageReachesTheScreen()
{
    Application app;
    VyAlert::info("texte");
    QVERIFY(app.message());
    // Not modal: the tap closes the message and works the button beneath.
    app.tapWindow(app.screenButton->geometry().center());
    QVERIFY(app.host->openPopUps().isEmpty());
    QCOMPARE(app.screenClicks, 1);
}

void TestVyAlert::messagesRecentreOnResize()
{
    Application app;
    VyAlert::info("premier");
    VyAlert::info("second");
    // The size is swapped with both messages open, and the positions are checked at once, so
    // recentring has to happen during the resize itself.
    app.window.resize(800, 480);
    for (PopUpBase* popUp : app.host->openPopUps()) {
        // Two thirds of 800 is 533.33, cut to 533. The left edge is then 267 / 2 = 133, also
        // rounded down.
        QCOMPARE(popUp->width(), 533);
        QCOMPARE(popUp->x(), (800 - 533) / 2);
        QCOMPARE(popUp->y(), (480 - popUp->height()) / 2);
    }
    QCOMPARE(app.host->openPopUps().size(), 2);
}

void TestVyAlert::withoutHostNothingIsShownAndItIsLogged()
{
    QStringList console;
    // The sink refers to a local list, so cleanup() has to remove it before anything else logs.
    TraceLogger::setSink([&](const QString& line) { console << line; });
    IPopUpHost::setCurrent(nullptr);
    bool called = false;
    VyAlert::info("perdu", VyAlert::INFO_TITLE, [&](PopUpCloseEvent&) { called = true; });
    VyAlert::infoLight("perdu aussi");
    QVERIFY(!called);
    QVERIFY(!VyAlert::lightPopUp());
    // One line for each of the two calls. The text is in the first line, so a lost message can
    // still be read in the log.
    QCOMPARE(console.size(), 2);
    QVERIFY(console.at(0).contains("perdu"));
    QVERIFY(console.at(0).startsWith("WARN"));
}

void TestVyAlert::toastPlacement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("bottomGap");
    // The margin is the total width left free, split over both sides. For 480 by 800 the toast is
    // 480 - 15 = 465 wide, starts at x = 7 and ends 60 above the bottom edge.
    QTest::newRow("portrait") << QSize(480, 800) << 15 << 60;
    QTest::newRow("landscape") << QSize(800, 480) << 40 << 40;
    // Only a window wider than it is high uses the landscape values; equal sides fall on the
    // portrait side.
    QTest::newRow("square counts as portrait") << QSize(600, 600) << 15 << 60;
}

void TestVyAlert::toastPlacement()
{
    QFETCH(QSize, screen);
    QFETCH(int, margin);
    QFETCH(int, bottomGap);
    Application app(screen);
    VyAlert::infoLight("Fonctionnalité non disponible hors connexion");
    LightPopUp* toast = VyAlert::lightPopUp();
    QVERIFY(toast);
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->parentWidget(), app.host->passThroughLayer());
    QCOMPARE(toast->alertText(), QString("Fonctionnalité non disponible hors connexion"));
    QCOMPARE(toast->width(), screen.width() - margin);
    // Integer division: a margin of 15 gives 7 on the left, leaving 8 on the right.
    QCOMPARE(toast->x(), margin / 2);
    QCOMPARE(toast->y(), screen.height() - toast->height() - bottomGap);
    QVERIFY(toast->height() > 0);
    QCOMPARE(toast->mainContainer()->geometry(), toast->rect());
}

void TestVyAlert::toastFollowsRotation()
{
    Application app;
    VyAlert::infoLight("texte");
    LightPopUp* toast = VyAlert::lightPopUp();
    QVERIFY(toast);
    app.window.resize(800, 480);
    // The landscape margin now applies: 800 - 40 = 760 wide, starting at 40 / 2 = 20.
    QCOMPARE(toast->width(), 760);
    QCOMPARE(toast->x(), 20);
    QCOMPARE(toast->y(), 480 - toast->height() - 40);
}

void TestVyAlert::secondToastReplacesTextAndRestartsCountdown()
{
    Application app;
    // The waits are built around this value. The second text arrives at 400, and the check at
    // about 700 lies past the first end at 600 but before the second end at 1000.
    constexpr int duration = 600;
    VyAlert::infoLight("premier", duration);
    LightPopUp* toast = VyAlert::lightPopUp();
    QVERIFY(toast);
    QTest::qWait(400);
    VyAlert::infoLight("second", duration);
    QCOMPARE(VyAlert::lightPopUp(), toast);
    QCOMPARE(toast->alertText(), QString("second"));
    QCOMPARE(toast->textField()->text(), QString("second"));
    // Only a restarted countdown can exceed 500 here; the first one would have about 200 left.
    QVERIFY(toast->remainingTime() > duration - 100);
    // Past the first call's end, the second text is still shown.
    QTest::qWait(300);
    QVERIFY(toast->isVisible());
    QTRY_VERIFY(!toast->isVisible());
    // A remaining time of -1 means that no countdown is running.
    QCOMPARE(toast->remainingTime(), -1);
    // Hidden, never closed: the next call shows it again.
    VyAlert::infoLight("troisième", duration);
    QCOMPARE(VyAlert::lightPopUp(), toast);
    QVERIFY(toast->isVisible());
}

void TestVyAlert::toastTakesEachCallsDuration()
{
    Application app;
    VyAlert::infoLight("court");
    LightPopUp* toast = VyAlert::lightPopUp();
    // Coarse timers may fire up to 5 % early.
    QVERIFY(toast->remainingTime() > LightPopUp::DEFAULT_HIDE_DELAY * 9 / 10);
    VyAlert::infoLight("long", 10000);
    QVERIFY(toast->remainingTime() > 9000);
    // The duration of a call is written to the static HIDE_DELAY, which is why this test depends
    // on init() and cleanup() resetting it.
    QCOMPARE(LightPopUp::HIDE_DELAY, 10000);
    VyAlert::infoLight("bref", 50);
    // A shorter duration must also replace the 10000 still running, instead of waiting for the
    // longer countdown to end.
    QVERIFY(toast->remainingTime() < 1000);
    QTRY_VERIFY(!toast->isVisible());
}

void TestVyAlert::toastLetsTapsThrough()
{
    Application app;
    // The button is moved to the bottom strip, from 680 to 800, because the toast ends 60 above
    // the lower edge, at 740, and the two have to overlap.
    app.screenButton->setGeometry(0, 680, 480, 120);
    VyAlert::infoLight("texte");
    LightPopUp* toast = VyAlert::lightPopUp();
    QVERIFY(toast->geometry().intersects(app.screenButton->geometry()));
    const QPoint onToast = toast->geometry().center();
    QVERIFY(app.screenButton->geometry().contains(onToast));
    app.tapWindow(onToast);
    QCOMPARE(app.screenClicks, 1);
    // Unlike a message, the toast stays visible after a tap on it: the click goes to the button
    // and does not count as a reason to hide.
    QVERIFY(toast->isVisible());
}

void TestVyAlert::toastIsRemadeForANewHost()
{
    // The inner block ends the first Application while this guarded pointer lives on, so it can
    // show that the toast was deleted with its host.
    QPointer<LightPopUp> first;
    {
        Application app;
        VyAlert::infoLight("un");
        first = VyAlert::lightPopUp();
        QVERIFY(first);
    }
    QVERIFY(first.isNull());
    // VyAlert must forget the deleted toast and answer null, otherwise the next call would reuse a
    // dead object instead of making one for the new host.
    QVERIFY(!VyAlert::lightPopUp());
    Application app;
    VyAlert::infoLight("deux");
    QVERIFY(VyAlert::lightPopUp());
    QCOMPARE(VyAlert::lightPopUp()->host(), app.host.get());
}

QTEST_MAIN(TestVyAlert)
#include "tst_VyAlert.moc"
