/*
 * Clicks and fills rows of an ItemList and checks what ClickableDecoratorItemRendererAS reports
 * and shows. A row comes from the list's row factory, takes its texts from a data map and, if it
 * has a decorator, answers a tap with a ClickableDecoratorEvent that the list's listeners receive.
 * The event tells the main zone (0) from the decorator zone (1) and carries the row's data. The
 * list has to be shown before geometry is checked, because widths settle only then.
 */
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ClickableDecoratorItemRendererAS.h"
#include "app/widgets/ItemList.h"

#include <QtTest>

class tst_ClickableDecoratorItemRendererAS : public QObject {
    Q_OBJECT

private slots:
    // With a 32-pixel decorator the boundary is 480 - 64 - 40 = 376, so x 375 is still main and
    // 376 is decorator. With 48 pixels it is 480 - 96 - 40 = 344. The value -2 is this table's own
    // sign for "no event" and differs from -1, the index of an event made without one.
    void zoneOfATap_data()
    {
        QTest::addColumn<int>("decorator");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("idx");
        QTest::newRow("last main pixel") << 32 << 375 << 0;
        QTest::newRow("first decorator pixel") << 32 << 376 << 1;
        QTest::newRow("left edge") << 32 << 0 << 0;
        QTest::newRow("on the decorator") << 32 << 470 << 1;
        QTest::newRow("wider decorator") << 48 << 343 << 0;
        QTest::newRow("wider decorator, its zone") << 48 << 344 << 1;
        QTest::newRow("no decorator") << 0 << 470 << -2;
        QTest::newRow("no decorator, main zone") << 0 << 10 << -2;
    }
    // A 480-pixel row: its boundary is the width minus twice the decorator
    // minus 40; a row without a decorator sends nothing.
    void zoneOfATap()
    {
        QFETCH(int, decorator);
        QFETCH(int, x);
        QFETCH(int, idx);
        ItemList list;
        // Set before the data, because the rows are made as soon as the data provider is set.
        list.setRowFactory([decorator] {
            auto* row = new ClickableDecoratorItemRendererAS;
            if (decorator > 0) {
                QPixmap image(decorator, decorator);
                image.fill(Qt::black);
                row->setDecorator(image);
            }
            return row;
        });
        list.setDataProvider({QVariantMap{{"label", "Voirie"}}});
        list.resize(480, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto* row = static_cast<ClickableDecoratorItemRendererAS*>(list.row(0));
        // The boundary is counted from the row's own width, which the list's frame could make
        // smaller than 480. Fixing it keeps the numbers of the table exact.
        row->setFixedWidth(480);
        QCOMPARE(row->width(), 480);

        QList<int> clicks;
        QVariant data;
        list.addEventListener(ClickableDecoratorEvent::ON_CLICK, [&](Event& e) {
            auto& click = static_cast<ClickableDecoratorEvent&>(e);
            clicks << click.idx();
            data = click.data();
        });
        // The click is delivered before the call returns, so the results can be compared without
        // waiting.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(x, row->height() / 2));
        // A row without a decorator stays silent in its main zone too.
        if (idx < 0) {
            QVERIFY(clicks.isEmpty());
            return;
        }
        // Comparing the whole list also proves that one tap sends a single event.
        QCOMPARE(clicks, QList<int>{idx});
        QCOMPARE(data.toMap().value("label").toString(), QStringLiteral("Voirie"));
    }

    // The factory names the keys for both texts in place of the default "label". The second record
    // has no "details", which gives an empty message and no failure.
    void rowShowsTheFieldsItIsToldOf()
    {
        ItemList list;
        list.setRowFactory([] {
            auto* row = new ClickableDecoratorItemRendererAS;
            row->setLabelField("name");
            row->setMessageField("details");
            return row;
        });
        list.setDataProvider({QVariantMap{{"name", "Cadastre"}, {"details", "12 Mo"}}, QVariantMap{{"name", "Eau"}}});
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.row(0)->labelText(), QStringLiteral("Cadastre"));
        QCOMPARE(list.row(0)->messageText(), QStringLiteral("12 Mo"));
        QCOMPARE(list.row(1)->messageText(), QString());
        // New data replaces every row.
        list.setDataProvider({});
        QCOMPARE(list.rowCount(), 0);
    }

    // A long URL must not push the pencil out of a phone-wide list.
    void longTextKeepsTheDecoratorInView()
    {
        ItemList list;
        list.setRowFactory([] {
            auto* row = new ClickableDecoratorItemRendererAS;
            row->setMessageField("url");
            QPixmap image(32, 32);
            image.fill(Qt::black);
            row->setDecorator(image);
            return row;
        });
        // The address is 16 + 300 + 1 = 317 characters long, far wider than the list.
        const QString url = QStringLiteral("http://carto.fr/") + QString(300, QLatin1Char('a')) + QLatin1Char('/');
        list.setDataProvider({QVariantMap{{"label", url}, {"url", url}}});
        list.resize(480, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The layout may settle a little after the window appears, hence the waiting check.
        QTRY_VERIFY(list.row(0)->width() <= list.viewport()->width());
        // The row keeps the full text and shortens only what is drawn, so code that reads the
        // message gets the whole address.
        QCOMPARE(list.row(0)->messageText(), url);
        // Shown shortened in its middle: the end of the address stays readable.
        QTRY_VERIFY(list.row(0)->shownMessageText().size() < url.size());
        QVERIFY(list.row(0)->shownMessageText().endsWith(QStringLiteral("aaa/")));
        QVERIFY(list.row(0)->shownMessageText().startsWith(QStringLiteral("http://carto")));
    }

    void copyKeepsDataAndIndex()
    {
        ClickableDecoratorEvent event(ClickableDecoratorEvent::ON_CLICK, QStringLiteral("x"), 1);
        auto copy = event.clone();
        // The copy comes back as the base type. The cast succeeds only if clone made the derived
        // class, without which index and data would be lost.
        auto* typed = dynamic_cast<ClickableDecoratorEvent*>(copy.get());
        QVERIFY(typed);
        QCOMPARE(typed->idx(), 1);
        QCOMPARE(typed->data().toString(), QStringLiteral("x"));
        QCOMPARE(ClickableDecoratorEvent(ClickableDecoratorEvent::ON_CLICK).idx(), -1);
    }
};

QTEST_MAIN(tst_ClickableDecoratorItemRendererAS)
#include "tst_ClickableDecoratorItemRendererAS.moc"
