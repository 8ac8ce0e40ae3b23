/*
 * Shows an ItemList holding a single ApplicationPickerRow and drives it with simulated input,
 * watching the decorator event that comes out at the list. One test taps two spots of the row by
 * touch and expects the click index to tell them apart while the model travels along as the
 * event's data. The other replaces the list's data inside the click handler, so the row is rebuilt
 * while its own click is still being handled.
 */
#include "app/screens/ApplicationPickerRow.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"
#include "protocol/model/ApplicationModel.h"

#include <QPointingDevice>
#include <memory>
#include <QtTest>

// Taps of a finger on list rows (kept apart from the mouse tests).
class tst_TouchRows : public QObject {
    Q_OBJECT

private slots:
    void fingerTapsOpenOrEditAnEntry_data()
    {
        QTest::addColumn<bool>("onDecorator");
        QTest::addColumn<int>("idx");
        QTest::newRow("main zone") << false << 0;
        QTest::newRow("pencil") << true << 1;
    }
    void fingerTapsOpenOrEditAnEntry()
    {
        QFETCH(bool, onDecorator);
        QFETCH(int, idx);
        // Static, so both data rows share one registered touch device.
        static QPointingDevice* finger = QTest::createTouchDevice();
        ItemList list;
        list.setRowFactory([] { return new ApplicationPickerRow; });
        ApplicationModel model;
        model.setId(3);
        model.setName("Voirie");
        model.setUrl("http://carto.fr/voirie/");
        list.setDataProvider({QVariant::fromValue(model)});
        list.resize(480, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        IconItemRenderer* row = list.row(0);
        QList<int> clicks;
        int id = 0;
        list.addEventListener(ClickableDecoratorEvent::ON_CLICK, [&](Event& e) {
            auto& click = static_cast<ClickableDecoratorEvent&>(e);
            clicks << click.idx();
            id = click.data().value<ApplicationModel>().id();
        });
        // With a row 480 wide the pencil tap lands at x = 470, the main one at x = 30.
        const QPoint at = row->mapTo(&list, QPoint(onDecorator ? row->width() - 10 : 30, row->height() / 2));
        QTest::touchEvent(&list, finger).press(0, at, &list);
        QTest::touchEvent(&list, finger).release(0, at, &list);
        // Comparing the whole list checks index and count together: {1, 1} would fail against {1}.
        QTRY_COMPARE(clicks, QList<int>{idx});
        QCOMPARE(id, 3);
    }

    // A tap whose handler rebuilds the list (a ticked row shown again) must
    // not touch its row, which is gone, after the handler.
    void tapThatRebuildsTheListEndsCleanly()
    {
        auto list = std::make_unique<ItemList>();
        list->setRowFactory([] { return new ApplicationPickerRow; });
        ApplicationModel model;
        model.setName("Voirie");
        list->setDataProvider({QVariant::fromValue(model)});
        list->resize(480, 400);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        IconItemRenderer* row = list->row(0);
        int clicks = 0;
        list->addEventListener(ClickableDecoratorEvent::ON_CLICK, [&](Event&) {
            ++clicks;
            list->setDataProvider({QVariant::fromValue(model)});
        });
        // `row` may dangle once this returns, so the list is asked for its row again below.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
        QCOMPARE(clicks, 1);
        QVERIFY(list->row(0) != nullptr);
    }
};

QTEST_MAIN(tst_TouchRows)
#include "tst_TouchRows.moc"
