/*
 * Checks anchor pop-ups by opening them over a shown window and driving them with synthetic
 * clicks, keys and resizes. Each test first builds an Application, which installs the current
 * host, then opens the pop-up and hands it items through setAnchorDP(). Items follow open(), and
 * are given again after a reopening, because closing empties the list. Picks and closings are read
 * from the events Heard collects, as a screen using the pop-up would learn of them. Placement
 * tests compare exact pixels, so their numbers hold only for the window sizes they ask for.
 */
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/ui/ChoiceList.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/PickAnchorPopUp.h"
#include "protocol/ui/PopUpLayer.h"
#include "protocol/ui/PopUpSkinMobile.h"

#include <QLayout>
#include <QScrollBar>
#include <QToolButton>
#include "../app/Screenshots.h"
#include "PopUpTestApplication.h"

#include <QtTest>

#include <memory>

namespace {

using Application = PopUpTestApplication;

// The labels count from 0, so the number in a label is also its row: texts(3) gives "choix 0" to
// "choix 2", and texts(0) an empty list.
QVariantList texts(int count)
{
    QVariantList items;
    for (int i = 0; i < count; ++i)
        items << QString("choix %1").arg(i);
    return items;
}

// What the pop-up tells its listeners.
struct Heard {
    // Rows in the order they were picked; comparing the whole list also catches a pick reported
    // twice.
    QList<int> picks;
    int closed = 0;
    void listen(BasicAnchorPopUp& popUp)
    {
        // Both listeners keep a pointer to this object, so it must stay where it is for as long as
        // the pop-up can dispatch. The cast relies on CHANGE arriving as a ListChangeEvent.
        popUp.addEventListener(ListChangeEvent::CHANGE,
                               [this](Event& e) { picks << static_cast<ListChangeEvent&>(e).newIndex(); });
        popUp.addEventListener(BasicAnchorPopUp::CLOSED, [this](Event&) { ++closed; });
    }
};

void tapRow(ChoiceList* list, int row)
{
    // Scrolling comes first because visualItemRect() answers in viewport coordinates: row 9 of a
    // list showing seven starts below the visible part, and a click at its centre would miss the
    // viewport.
    list->scrollToRow(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

enum class Closing { CloseControl, BackKey, EscapeKey };

} // namespace

// Lets the enum travel through a test data column, which stores its values as QVariant. It has to
// stand at global scope, ahead of the first addColumn<Closing>().
Q_DECLARE_METATYPE(Closing)

class TestAnchorPopUp : public QObject {
    Q_OBJECT
private slots:
    void listShowsAtMostSevenRows_data();
    void listShowsAtMostSevenRows();
    void rowsShowLabels();
    void rowsHideWhatLiesUnder();
    void pickIsRedispatchedThenCloses();
    void closedOnceWhenThePickListenerClosesToo();
    void closesWithoutPick_data();
    void closesWithoutPick();
    void tapsOutsideDoNotCloseIt();
    void reopenedPopUpListensAgain();
    void centredPlacement_data();
    void centredPlacement();
    void ownerPlacedBoxWithArrow();
    void pickPopUpFillsTheScreen();
    void pickPopUpScrollsToItsItemAfterTheDelay();
    void pickPopUpWithUnknownItemDoesNotScroll();
};

// The expected count is the smaller of the item count and 7: one case above the limit, one exactly
// on it, one below it and an empty list.
void TestAnchorPopUp::listShowsAtMostSevenRows_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("rows");
    QTest::newRow("12 items") << 12 << 7;
    QTest::newRow("7 items") << 7 << 7;
    QTest::newRow("3 items") << 3 << 3;
    QTest::newRow("none") << 0 << 0;
}

void TestAnchorPopUp::listShowsAtMostSevenRows()
{
    QFETCH(int, items);
    QFETCH(int, rows);
    Application app;
    auto* popUp = new BasicAnchorPopUp;
    QVERIFY(popUp->open());
    popUp->setLabel("Editions");
    popUp->setAnchorDP(texts(items));
    ChoiceList* list = popUp->list();
    QCOMPARE(list->count(), items);
    QCOMPARE(list->requestedRowCount(), rows);
    // The height must be a whole number of rows, with no part of a further row showing; without
    // items it is 0.
    QCOMPARE(list->viewport()->height(), rows * list->rowHeight());
    // The box holds the whole list.
    QVERIFY(popUp->inside()->rect().contains(QRect(list->mapTo(popUp->inside(), QPoint()), list->size())));
    // The scroll bar's range may be settled only once pending layout events have run, so the long
    // list is polled. A list that fits must have nothing to scroll, seven items included.
    if (items > rows)
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
    else
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
}

void TestAnchorPopUp::rowsShowLabels()
{
    Application app;
    auto* popUp = new BasicAnchorPopUp;
    QVERIFY(popUp->open());
    // An item may be a plain string, shown as it is, or a map, whose "label" entry is shown.
    QVariantMap located{{"label", "Ma position"}, {"id", "myPosition"}};
    popUp->setAnchorDP({QString("texte"), located});
    QCOMPARE(popUp->list()->item(0)->text(), QString("texte"));
    QCOMPARE(popUp->list()->item(1)->text(), QString("Ma position"));
    // The function is set after the rows were made, so rows already in the list must be relabelled
    // without a new setAnchorDP().
    popUp->setLabelFunction([](const QVariant& item) { return "> " + ChoiceList::defaultLabel(item); });
    QCOMPARE(popUp->list()->item(1)->text(), QString("> Ma position"));
}

void TestAnchorPopUp::rowsHideWhatLiesUnder()
{
    // The same pop-up over a red screen and over a blue one: its box must
    // look the same, or the screen's text shows through its rows.
    QImage shown[2];
    const QColor under[2] = {Qt::red, Qt::blue};
    for (int i = 0; i < 2; ++i) {
        Application app;
        app.window.setAutoFillBackground(true);
        QPalette palette = app.window.palette();
        palette.setColor(QPalette::Window, under[i]);
        app.window.setPalette(palette);
        auto* popUp = new BasicAnchorPopUp;
        popUp->setLabel(QStringLiteral("Géolocalisation"));
        QVERIFY(popUp->open());
        popUp->setAnchorDP(texts(3));
        popUp->repositionMe();
        QTest::qWait(50);
        PopUpSkinMobile* inside = popUp->inside();
        // boxRect() is in the coordinates of the inside widget, while grab() below takes window
        // coordinates, hence the mapping.
        const QRect box = inside->boxRect().translated(inside->mapTo(&app.window, QPoint()));
        // Eight pixels are cut from each side, which leaves the edge of the box, where the screen
        // may show, out of the comparison.
        shown[i] = app.window.grab(box.adjusted(8, 8, -8, -8)).toImage();
        if (i == 0)
            writeScreenshot(&app.window, QStringLiteral("anchor_popup_over_red"));
        popUp->close();
    }
    QCOMPARE(shown[0].size(), shown[1].size());
    // Two null images compare equal, so without this check a failed grab would pass the last
    // comparison.
    QVERIFY(!shown[0].isNull());
    QVERIFY(shown[0] == shown[1]);
}

// Follows one pick through the pop-up: the click changes the list, the pop-up sends that change on
// to its own listeners, then closes. The pop-up is still read after closing, so closing must not
// delete it on the spot.
void TestAnchorPopUp::pickIsRedispatchedThenCloses()
{
    Application app;
    auto* popUp = new BasicAnchorPopUp;
    Heard heard;
    heard.listen(*popUp);
    QVERIFY(popUp->open());
    popUp->setAnchorDP(texts(12));
    tapRow(popUp->list(), 9);
    QCOMPARE(heard.picks, QList<int>({9}));
    QCOMPARE(heard.closed, 1);
    QVERIFY(!popUp->isOpen());
    QVERIFY(popUp->isHidden());
    QVERIFY(popUp->list()->items().isEmpty());
    QCOMPARE(popUp->list()->count(), 0);
    // It stops listening to its list until it is shown again.
    QVERIFY(!popUp->list()->hasEventListener(ListChangeEvent::CHANGE));
    QVERIFY(app.host->openPopUps().isEmpty());
}

void TestAnchorPopUp::closedOnceWhenThePickListenerClosesToo()
{
    Application app;
    auto* popUp = new PickAnchorPopUp;
    Heard heard;
    heard.listen(*popUp);
    // Runs inside the dispatch of the pick, so the pop-up is already closed when its own closing
    // after a pick comes round. Listeners must still hear CLOSED once, not twice.
    popUp->addEventListener(ListChangeEvent::CHANGE, [popUp](Event&) { popUp->close(); });
    QVERIFY(popUp->open());
    popUp->setAnchorDP(texts(3));
    tapRow(popUp->list(), 2);
    QCOMPARE(heard.picks, QList<int>({2}));
    QCOMPARE(heard.closed, 1);
}

void TestAnchorPopUp::closesWithoutPick_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::newRow("close control") << Closing::CloseControl;
    QTest::newRow("back key") << Closing::BackKey;
    QTest::newRow("escape key") << Closing::EscapeKey;
}

void TestAnchorPopUp::closesWithoutPick()
{
    QFETCH(Closing, closing);
    Application app;
    int screenKeys = 0;
    // Stands for the screen beneath the pop-up: a key the pop-up takes must not arrive here as
    // well, or one press of Back would act twice.
    app.host->hostEvents().addEventListener(KeyboardEvent::KEY_DOWN, [&](Event&) { ++screenKeys; });
    auto* popUp = new BasicAnchorPopUp;
    Heard heard;
    heard.listen(*popUp);
    QVERIFY(popUp->open());
    popUp->setAnchorDP(texts(3));
    switch (closing) {
    case Closing::CloseControl:
        QTest::mouseClick(popUp->closeControl(), Qt::LeftButton);
        break;
    case Closing::BackKey:
        app.press(Qt::Key_Back);
        break;
    case Closing::EscapeKey:
        app.press(Qt::Key_Escape);
        break;
    }
    QCOMPARE(heard.closed, 1);
    QVERIFY(heard.picks.isEmpty());
    QCOMPARE(screenKeys, 0);
    // Closing a closed pop-up does nothing.
    popUp->close();
    QCOMPARE(heard.closed, 1);
}

void TestAnchorPopUp::tapsOutsideDoNotCloseIt()
{
    Application app;
    auto* popUp = new BasicAnchorPopUp;
    QVERIFY(popUp->open());
    popUp->setAnchorDP(texts(3));
    // Makes sure the point really lies outside the pop-up; otherwise the clicks below would prove
    // nothing.
    QVERIFY(!popUp->geometry().contains(5, 5));
    // The first click goes straight to the host's layer; the second enters through the window, so
    // that Qt itself finds the widget under the point.
    QTest::mouseClick(app.host->layer(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(app.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(20);
    QVERIFY(popUp->isOpen());
}

void TestAnchorPopUp::reopenedPopUpListensAgain()
{
    // A screen keeps one pop-up for all its menus and shows it again each time.
    Application app;
    // A local object, owned by the test: closing must leave it usable, and being declared after
    // the Application it is destroyed before the window and host.
    BasicAnchorPopUp popUp;
    Heard heard;
    heard.listen(popUp);
    QVERIFY(popUp.open());
    popUp.setAnchorDP(texts(3));
    tapRow(popUp.list(), 0);
    QCOMPARE(heard.closed, 1);

    QVERIFY(popUp.open());
    // The first pick emptied the list and dropped its CHANGE listener; opening again has to
    // restore the listener, and the caller the items.
    popUp.setAnchorDP(texts(5));
    QVERIFY(popUp.list()->hasEventListener(ListChangeEvent::CHANGE));
    app.window.resize(800, 480);
    // A width of 800 less 20 would give 780, which the limit cuts to 750, leaving 25 on either
    // side. No events are processed in between, so the pop-up must follow within the resize
    // itself.
    QCOMPARE(popUp.width(), 750);
    QCOMPARE(popUp.x(), 25);
    app.press(Qt::Key_Back);
    QCOMPARE(heard.closed, 2);
    QVERIFY(!popUp.isOpen());
    // Closed, it no longer follows resizes.
    app.window.resize(480, 800);
    // A pop-up still following its host would now be 460 wide.
    QCOMPARE(popUp.width(), 750);
}

// The width is the screen's less 20, up to 750: 480 gives 460, while 1280 would give 1260 and is
// cut to 750.
void TestAnchorPopUp::centredPlacement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("width");
    QTest::newRow("phone") << QSize(480, 800) << 460;
    QTest::newRow("tablet, at most 750") << QSize(1280, 800) << 750;
}

void TestAnchorPopUp::centredPlacement()
{
    QFETCH(QSize, screen);
    QFETCH(int, width);
    Application app(screen);
    auto* popUp = new BasicAnchorPopUp;
    QVERIFY(popUp->open());
    popUp->setLabel("Sélection");
    popUp->setAnchorDP(texts(4));
    QCOMPARE(popUp->width(), width);
    QCOMPARE(popUp->x(), (screen.width() - width) / 2);
    // The two halves are cut separately, which matters for odd heights: 301 on a screen of 800
    // gives 400 - 150 = 250, whereas (800 - 301) / 2 would give 249.
    QCOMPARE(popUp->y(), screen.height() / 2 - popUp->height() / 2);
    QCOMPARE(popUp->inside()->width(), width - 2 * BasicAnchorPopUp::INSIDE_MARGIN);
}

void TestAnchorPopUp::ownerPlacedBoxWithArrow()
{
    // As a screen hangs its menu under its action bar, pointing at a button.
    Application app(QSize(800, 480));
    auto* popUp = new BasicAnchorPopUp;
    popUp->setCenterMe(false);
    QVERIFY(popUp->open());
    popUp->setMaxWidth(450);
    popUp->move(0, 0);
    popUp->resize(800, popUp->height());
    popUp->setPaddingTop(55);
    const int buttonCentre = 700;
    // The offset counts from the right edge of the box, not of the window. The button's centre is
    // 100 from the window's right, and the box ends insideRight() before it; the 90 expected below
    // means a gap of 10.
    popUp->setArrowOffset((800 - buttonCentre) - popUp->insideRight());
    popUp->setAnchorDP(texts(3));

    PopUpSkinMobile* inside = popUp->inside();
    QCOMPARE(inside->width(), 450);
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge.
    QCOMPARE(inside->geometry().right() + 1, 800 - popUp->insideRight());
    QCOMPARE(inside->arrowOffset(), 90);
    QCOMPARE(inside->boxRect().top() + inside->y(), 55);
    // The arrow's tip points at the button.
    const QPointF tip = PopUpSkinMobile::outlinePath(inside->width(), 100, 0, inside->arrowOffset()).elementAt(2);
    // The box spans 340 to 790, and its tip lies 450 - 90 = 360 into it: 340 + 360 = 700.
    QCOMPARE(inside->x() + tip.x(), qreal(buttonCentre));
    // Without centring, a resize gives it the host's width and leaves it in place.
    app.window.resize(1000, 480);
    QCOMPARE(popUp->width(), 1000);
    QCOMPARE(popUp->pos(), QPoint(0, 0));
}

void TestAnchorPopUp::pickPopUpFillsTheScreen()
{
    Application app;
    auto* popUp = new PickAnchorPopUp;
    popUp->setLabel("Sélection");
    QVERIFY(popUp->open());
    popUp->setAnchorDP(texts(60));
    // The inside widget is placed relative to the pop-up; adding the pop-up's position makes it
    // comparable with the screen.
    const QRect box = popUp->inside()->geometry().translated(popUp->pos());
    QCOMPARE(box.size(), QSize(450, 750));
    QCOMPARE(box.center(), QRect(0, 0, 480, 800).center());
    // No row limit: the list takes the box's height.
    QCOMPARE(popUp->list()->requestedRowCount(), -1);
    QVERIFY(popUp->list()->viewport()->height() > BasicAnchorPopUp::MAX_ROWS * popUp->list()->rowHeight());
    app.window.resize(800, 480);
    // The box keeps 30 off the width and 50 off the height in both orientations: 450 x 750 before,
    // 770 x 430 now.
    QCOMPARE(popUp->inside()->size(), QSize(770, 430));
}

void TestAnchorPopUp::pickPopUpScrollsToItsItemAfterTheDelay()
{
    Application app;
    constexpr int delay = 150;
    auto* popUp = new PickAnchorPopUp(delay);
    // Pins the default delay, while the test itself runs with a shorter one.
    QCOMPARE(PickAnchorPopUp::SCROLL_DELAY, 300);
    const QVariantList items = texts(60);
    // Given before there are any items; the pop-up looks for it when setAnchorDP() delivers them.
    popUp->setItemToSelect(items.at(40));
    QVERIFY(popUp->open());
    popUp->setAnchorDP(items);
    QCOMPARE(popUp->list()->selectedIndex(), 40);
    // Selecting happens at once and scrolling later: row 40 is already selected here but still out
    // of sight, and must remain so at half the delay.
    QVERIFY(!popUp->list()->isRowVisible(40));
    QTest::qWait(delay / 2);
    QVERIFY(!popUp->list()->isRowVisible(40));
    QTRY_VERIFY(popUp->list()->isRowVisible(40));
}

void TestAnchorPopUp::pickPopUpWithUnknownItemDoesNotScroll()
{
    Application app;
    constexpr int delay = 20;
    auto* popUp = new PickAnchorPopUp(delay);
    popUp->setItemToSelect(QString("absent"));
    QVERIFY(popUp->open());
    popUp->setAnchorDP(texts(60));
    QCOMPARE(popUp->list()->selectedIndex(), -1);
    // Four times the delay, so a scroll wrongly scheduled would have run by now and moved row 0
    // out of view.
    QTest::qWait(delay * 4);
    QVERIFY(popUp->list()->isRowVisible(0));
}

QTEST_MAIN(TestAnchorPopUp)
#include "tst_AnchorPopUp.moc"
