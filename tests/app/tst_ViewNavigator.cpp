/*
 * Tests the screen stack of ViewNavigator together with its action bar, back key handling and
 * loading overlay, then LoadingOverlay and BackButton on their own. RecordingView stands in for
 * real screens: it writes each callback into a log owned by the test, so the order of calls can be
 * compared as one list. Views are handed over as unique pointers, and the tests keep only raw or
 * guarded pointers to them afterwards. The overlay's fade time and the button's permanent label
 * are static settings shared by all tests, so a test that changes one relies on it being reset.
 */
#include "app/widgets/BackButton.h"
#include "app/widgets/LoadingOverlay.h"
#include "app/shell/View.h"
#include "app/shell/ViewNavigator.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/util/MobileUtils.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/ProgressEvent.h"

#include "Screenshots.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// A screen that records what the navigator tells it.
class RecordingView : public View {
public:
    explicit RecordingView(const QString& title, QStringList* log = nullptr) : m_log(log) { setTitle(title); }
    // The answer backKeyPressed() gives: true means the view used the key itself and the navigator
    // must not pop it.
    bool takeBack = false;
    bool backKeyPressed() override
    {
        record(QStringLiteral("back"));
        return takeBack;
    }

protected:
    void activated() override { record(QStringLiteral("activated")); }
    void deactivated() override { record(QStringLiteral("deactivated")); }
    void dataChanged() override { record(QStringLiteral("data ") + data().toString()); }

private:
    void record(const QString& what)
    {
        if (m_log)
            m_log->append(title() + QStringLiteral(": ") + what);
    }
    // Not owned and may be null, which turns recording off. A log must outlive the views, so tests
    // declare it before the navigator.
    QStringList* m_log;
};

} // namespace

class tst_ViewNavigator : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function. A zero fade lets tests check that the overlay is hidden
    // right after leaving the loading state, and it also undoes the longer fade that one test
    // sets.
    void init() { LoadingOverlay::FADE_DURATION = 0; }

    void pushAndPopActivateTheViewsInTurnAndDeleteThePoppedOne()
    {
        QStringList log;
        ViewNavigator navigator;
        navigator.pushView(std::make_unique<RecordingView>("A", &log), QStringLiteral("init"));
        // A guarded pointer, because the navigator owns the view and deletes it after the pop; it
        // turns null at that moment.
        QPointer<View> b = navigator.pushView(std::make_unique<RecordingView>("B", &log), 7);
        QCOMPARE(navigator.length(), 2);
        QCOMPARE(navigator.activeView(), b.data());
        QCOMPARE(navigator.titleLabel()->text(), QStringLiteral("B"));
        QVERIFY(navigator.popView());
        QCOMPARE(navigator.titleLabel()->text(), QStringLiteral("A"));
        // Polled, since the deletion may come only after popView() has returned, once the event
        // loop runs.
        QTRY_VERIFY(b.isNull());
        // The old view is deactivated before the new one gets its data, and data arrives before
        // activation. On the way back A is only activated: its data is not delivered a second
        // time.
        QCOMPARE(log, QStringList({"A: data init", "A: activated", "A: deactivated", "B: data 7", "B: activated",
                                   "B: deactivated", "A: activated"}));
        // The first screen stays.
        QVERIFY(!navigator.popView());
        QCOMPARE(navigator.length(), 1);
    }

    void replaceTakesThePlaceOfTheActiveView()
    {
        ViewNavigator navigator;
        navigator.pushView(std::make_unique<RecordingView>("A"));
        QPointer<View> b = navigator.pushView(std::make_unique<RecordingView>("B"));
        navigator.replaceView(std::make_unique<RecordingView>("C"), 3);
        // Still 2: B's slot is reused by C, with A untouched below it.
        QCOMPARE(navigator.length(), 2);
        QCOMPARE(navigator.activeView()->title(), QStringLiteral("C"));
        QCOMPARE(navigator.activeView()->data().toInt(), 3);
        QTRY_VERIFY(b.isNull());
    }

    void actionBarShowsOnlyTheActiveViewsContent()
    {
        ViewNavigator navigator;
        navigator.resize(480, 800);
        navigator.show();
        auto first = std::make_unique<RecordingView>("A");
        auto* add = new QPushButton("+");
        auto* hidden = new QPushButton("x");
        first->setActionContent({add, hidden});
        // The flag is set before the push and has to survive B covering A: after the pop, `add`
        // comes back while `hidden` stays out of sight.
        first->setContentVisible(hidden, false);
        View* a = navigator.pushView(std::move(first));
        QVERIFY(add->isVisible());
        QVERIFY(!hidden->isVisible());
        QVERIFY(navigator.actionBar()->isAncestorOf(add));

        navigator.pushView(std::make_unique<RecordingView>("B"));
        QVERIFY(!add->isVisible());
        navigator.popView();
        QVERIFY(add->isVisible());
        QVERIFY(!hidden->isVisible());
        // On the active view a change of the flag shows at once, without another push or pop.
        a->setContentVisible(hidden, true);
        QVERIFY(hidden->isVisible());
        // The title stays centred on the bar, and the buttons over it take the taps.
        QTRY_COMPARE(navigator.titleLabel()->geometry().center().x(), navigator.actionBar()->rect().center().x());
        QCOMPARE(navigator.actionBar()->childAt(add->geometry().center()), static_cast<QWidget*>(add));
    }

    void backKeyGoesToTheActiveViewThenPops()
    {
        ViewNavigator navigator;
        navigator.pushView(std::make_unique<RecordingView>("A"));
        // This overload builds the view itself from the data and the constructor arguments, and
        // returns the concrete type, so `takeBack` can be reached.
        auto* b = navigator.pushView<RecordingView>(QVariant(), "B");
        b->takeBack = true;
        QVERIFY(navigator.backKeyPressed());
        // Both key presses return true, so only the length tells them apart: 2 when B kept the
        // key, 1 after the navigator popped it.
        QCOMPARE(navigator.length(), 2);
        b->takeBack = false;
        QVERIFY(navigator.backKeyPressed());
        QCOMPARE(navigator.length(), 1);
        // Nothing under the first screen: the key is left to others.
        QVERIFY(!navigator.backKeyPressed());
    }

    void hostBackKeyPopsAndIsConsumed()
    {
        QWidget window;
        window.resize(480, 800);
        ViewNavigator* navigator = new ViewNavigator(&window);
        // Declared after the window, so it is destroyed first, while the navigator, a child of the
        // window, still exists.
        OverlayPopUpHost host(&window);
        navigator->listenToKeys(&host);
        navigator->pushView(std::make_unique<RecordingView>("A"));
        navigator->pushView(std::make_unique<RecordingView>("B"));
        QVERIFY(host.deliverKeyDown(Qt::Key_Back));
        QCOMPARE(navigator->length(), 1);
        // With A alone on the stack the key is not consumed, and the host reports it as unhandled.
        QVERIFY(!host.deliverKeyDown(Qt::Key_Back));
        QVERIFY(!host.deliverKeyDown(Qt::Key_A));
    }

    void loadingStateShowsTheOverlayOverEverything()
    {
        ViewNavigator navigator;
        navigator.resize(360, 640);
        navigator.pushView(std::make_unique<RecordingView>("Mes cartes"));
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        LoadingOverlay* overlay = navigator.loadingOverlay();
        QVERIFY(!overlay->isVisible());
        navigator.setCurrentState(ViewNavigator::LOADING_STATE);
        QVERIFY(navigator.isBusy());
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), navigator.rect());
        navigator.resize(640, 360);
        // Goes from 360x640 to 640x360 while the overlay is up, as in a rotation; polled because
        // the new geometry may arrive with a later event.
        QTRY_COMPARE(overlay->geometry(), navigator.rect());
        // A tap on the busy screen reaches the overlay, not the action bar.
        QCOMPARE(navigator.childAt(10, 10), static_cast<QWidget*>(overlay));
        // Must come before the return to the base state, while the overlay is still on screen.
        writeScreenshot(&navigator, QStringLiteral("LoadingOverlay"));
        navigator.setCurrentState(ViewNavigator::BASE_STATE);
        QVERIFY(!overlay->isVisible());
    }

    void overlayFadesOutBeforeItHides()
    {
        // A fade that takes time makes the state between hideOverlay() and the real hiding
        // observable.
        LoadingOverlay::FADE_DURATION = 30;
        QWidget parent;
        parent.resize(200, 200);
        parent.show();
        LoadingOverlay overlay(&parent);
        overlay.showOverlay();
        overlay.hideOverlay();
        // isShown() follows the request at once, whereas isVisible() stays true until the fade has
        // ended.
        QVERIFY(!overlay.isShown());
        QVERIFY(overlay.isVisible());
        QTRY_VERIFY(!overlay.isVisible());
        // Shown again during a fade out: it stays.
        overlay.showOverlay();
        overlay.hideOverlay();
        overlay.showOverlay();
        // Twice the fade time, so a hide left over from the interrupted fade would have struck by
        // now.
        QTest::qWait(60);
        QVERIFY(overlay.isVisible());
    }

    void overlayProgress_data()
    {
        QTest::addColumn<qint64>("loaded");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("label");
        QTest::newRow("rounded down") << qint64(1) << qint64(3) << "33%";
        QTest::newRow("rounded up") << qint64(2) << qint64(3) << "67%";
        // 1 of 200 is exactly 0.5 percent, which pins the rounding of halves.
        QTest::newRow("half rounds up") << qint64(1) << qint64(200) << "1%";
        QTest::newRow("done") << qint64(10) << qint64(10) << "100%";
        QTest::newRow("no total") << qint64(5) << qint64(0) << "";
        QTest::newRow("unknown total") << qint64(5) << qint64(-1) << "";
    }
    void overlayProgress()
    {
        QFETCH(qint64, loaded);
        QFETCH(qint64, total);
        QFETCH(QString, label);
        QWidget parent;
        LoadingOverlay overlay(&parent);
        ProgressEvent progress(ProgressEvent::PROGRESS, loaded, total);
        overlay.onProgress(progress);
        QCOMPARE(overlay.progressLabel()->text(), label);
        // isHidden() is used because the parent is never shown, so isVisible() would be false
        // whatever the overlay did.
        QCOMPARE(!overlay.progressLabel()->isHidden(), !label.isEmpty());
    }

    void progressWithoutTotalKeepsTheLastPercentage()
    {
        QWidget parent;
        LoadingOverlay overlay(&parent);
        ProgressEvent half(ProgressEvent::PROGRESS, 50, 100);
        overlay.onProgress(half);
        // 70 of 0 gives no percentage, so the label keeps the 50% from 50 of 100 until completion
        // hides it.
        ProgressEvent unknown(ProgressEvent::PROGRESS, 70, 0);
        overlay.onProgress(unknown);
        QCOMPARE(overlay.progressLabel()->text(), QStringLiteral("50%"));
        Event complete(QStringLiteral("complete"));
        overlay.onComplete(complete);
        QVERIFY(overlay.progressLabel()->isHidden());
    }

    void backButtonShowsItsArrowOrThePermanentLabel()
    {
        if (MobileUtils::isIOS())
            QSKIP("desktop platform only");
        {
            BackButton button;
            QVERIFY(button.text().isEmpty());
            QVERIFY(button.hasArrow());
        }
        BackButton::PERMANENT_LABEL = QStringLiteral("Fermer");
        BackButton labelled;
        // Reset before the checks, so a failing one cannot leak the label into other tests. The
        // button still reads "Fermer" because it took the text when it was built.
        BackButton::PERMANENT_LABEL = QString();
        QCOMPARE(labelled.text(), QStringLiteral("Fermer"));
        QVERIFY(labelled.hasArrow());
    }
};

QTEST_MAIN(tst_ViewNavigator)
#include "tst_ViewNavigator.moc"
