/*
 * Drives the list row renderers, the icon image and the category header on a plain window with an
 * overlay pop-up host and temporary storage. Row tests wrap a menu entry in a variant, hand it to
 * setData() and read back the decorator, padding, colour, label or click result. Icon tests set a
 * source path and wait for the image, while a label table decides which paths the offline store
 * answers for. The online flag, row colours and check lists are static settings shared by the
 * whole process, so init() and cleanup() put them back around the tests.
 */
#include "app/config/CapabilitiesConfig.h"
#include "app/widgets/CategoryHeader.h"
#include "app/widgets/CheckItemRenderer.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"
#include "app/widgets/ListAndCheckItemRenderer.h"
#include "app/menu/ProxSearch.h"
#include "app/widgets/SyncBitmapImage.h"
#include "AppTestSupport.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/IIconLabelSource.h"
#include "storage/stores/ImageSyncManager.h"
#include "TempStorage.h"

#include <QWidget>

namespace {

// QPixmap has no equality of its own, so both sides go through QImage. They are brought to one
// format first because QImage treats images of different formats as unequal even when they look
// the same.
bool samePixels(const QPixmap& a, const QPixmap& b)
{
    return a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

MenuItemPtr entry(const QString& label, bool toggled = false, bool withChild = false)
{
    auto item = std::make_shared<ProxSearch>();
    item->setLabel(label);
    item->setToggled(toggled);
    // One blank child is enough to turn the entry into a parent row.
    if (withChild)
        item->setChildren({std::make_shared<ProxSearch>()});
    return item;
}

// Names the entry that shows each icon, as the search and extras managers do.
struct IconLabels : IIconLabelSource {
    QHash<QString, QString> labels;
    // A path missing from the table gives a null string, which is how a test says that no entry
    // shows the icon.
    QString labelForIconPath(const QString& path) const override { return labels.value(path); }
};

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so a row
// cannot inherit the density or check lists of the row before it.
class tst_ItemRenderers : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_storage = std::make_unique<TempStorage>();
        DebugLogger::reset();
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 800);
        // The host must exist before setDensity() below, which writes into it.
        m_host = std::make_unique<OverlayPopUpHost>(m_window.get());
        IPopUpHost::setCurrent(m_host.get());
        setDensity(160);
        RequestManager::IS_ONLINE = true;
        ImageSyncManager::reset();
        ImageSyncManager::setProxSearchSource(&m_labels);
        // The table is a member of the test object, which outlives a single test, so labels added
        // by an earlier test have to be dropped here.
        m_labels.labels.clear();
    }

    void cleanup()
    {
        ImageSyncManager::reset();
        // The current host is a plain pointer, so it is cleared before the host it points to is
        // destroyed. The host then goes before the window it was built on, and the storage goes
        // last.
        IPopUpHost::setCurrent(nullptr);
        m_host.reset();
        m_window.reset();
        CapabilitiesConfig::resetShared();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        CheckItemRenderer::HIERARCHY_1_BG_COLOR = QString();
        CheckItemRenderer::HIERARCHY_2_BG_COLOR = QString();
        RequestManager::IS_ONLINE = false;
        m_storage.reset();
    }

    // Size is the decorator's width in pixels: 16 at 160 dpi, 32 at 240, 48 at 320, and 0 where no
    // decorator is expected.
    void theDecoratorFollowsTheEntryAndTheDensity_data()
    {
        QTest::addColumn<int>("density");
        QTest::addColumn<bool>("toggled");
        QTest::addColumn<bool>("checkList");
        QTest::addColumn<QString>("decorator");
        QTest::addColumn<int>("size");
        QTest::newRow("on") << 160 << true << false << "check" << 16;
        QTest::newRow("off") << 160 << false << false << "none" << 0;
        QTest::newRow("on in a check list") << 240 << true << true << "selected" << 32;
        QTest::newRow("off in a check list") << 320 << false << true << "unselected" << 48;
        QTest::newRow("another density counts as 160") << 120 << true << false << "check" << 16;
    }

    void theDecoratorFollowsTheEntryAndTheDensity()
    {
        QFETCH(int, density);
        QFETCH(bool, toggled);
        QFETCH(bool, checkList);
        QFETCH(QString, decorator);
        QFETCH(int, size);
        setDensity(density);
        // The label is matched against this list. With "Ecoles" in it the row is a check list and
        // shows a box even when off; without it, an entry that is off shows nothing.
        if (checkList)
            CapabilitiesConfig::poiListsStatic = {"Ecoles"};
        ListAndCheckItemRenderer row;
        row.setData(MenuItem::toVariant(entry("Ecoles", toggled)));
        QCOMPARE(row.isCheckList(), checkList);
        QCOMPARE(row.hasDecorator(), decorator != "none");
        if (decorator == "check")
            QVERIFY(samePixels(row.decorator(), CheckItemRenderer::checkMark(size)));
        else if (decorator == "selected")
            QVERIFY(samePixels(row.decorator(), CheckItemRenderer::listCheckSelected(size)));
        else if (decorator == "unselected")
            QVERIFY(samePixels(row.decorator(), CheckItemRenderer::listCheckUnselected(size)));
        // Size 0 stands for the row without decorator, which has no width to compare.
        if (size)
            QCOMPARE(row.decorator().width(), size);
        QCOMPARE(row.labelText(), QString("Ecoles"));
    }

    // An invalid variant carries no entry, and the row then keeps what the last entry gave it
    // instead of clearing itself.
    void aRowWithoutEntryKeepsItsDecorator()
    {
        CheckItemRenderer row;
        row.setData(MenuItem::toVariant(entry("A", true)));
        QVERIFY(row.hasDecorator());
        row.setData(QVariant());
        QVERIFY(row.hasDecorator());
    }

    // Padding depends on both level and density: a child gets 20 at 160 dpi and 30 at 240, while
    // the parent at 320 gets 10.
    void parentRowsAreSetApart_data()
    {
        QTest::addColumn<int>("density");
        QTest::addColumn<bool>("withChild");
        QTest::addColumn<bool>("underlined");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("parent at 320 dpi") << 320 << true << true << 10 << QColor(0x112233);
        QTest::newRow("child at 240 dpi") << 240 << false << false << 30 << QColor(0x445566);
        QTest::newRow("child at 160 dpi") << 160 << false << false << 20 << QColor(0x445566);
    }

    void parentRowsAreSetApart()
    {
        QFETCH(int, density);
        QFETCH(bool, withChild);
        QFETCH(bool, underlined);
        QFETCH(int, padding);
        QFETCH(QColor, colour);
        setDensity(density);
        // The two colours are written in different notations on purpose of the check: both
        // "0x112233" and "#445566" must parse to the colour of the same digits.
        CheckItemRenderer::HIERARCHY_1_BG_COLOR = "0x112233";
        CheckItemRenderer::HIERARCHY_2_BG_COLOR = "#445566";
        CapabilitiesConfig::poiListsStatic = {"Groupe"};
        ListAndCheckItemRenderer row;
        row.setData(MenuItem::toVariant(entry("Groupe", true, withChild)));
        QCOMPARE(row.labelUnderlined(), underlined);
        QCOMPARE(row.leftPadding(), padding);
        QCOMPARE(row.rowColor(), colour);
        // A parent switched on in a check list shows the selected list check.
        QVERIFY(samePixels(row.decorator(), CheckItemRenderer::listCheckSelected(CheckItemRenderer::decoratorSize(density))));
    }

    void theRowHeightComesFromTheDensity_data()
    {
        QTest::addColumn<int>("density");
        QTest::addColumn<int>("height");
        QTest::newRow("320") << 320 << 100;
        QTest::newRow("240") << 240 << 90;
        QTest::newRow("160") << 160 << 70;
    }

    // No entry is set here, so the height has to come from the host's density alone.
    void theRowHeightComesFromTheDensity()
    {
        QFETCH(int, density);
        QFETCH(int, height);
        setDensity(density);
        CheckItemRenderer row;
        QCOMPARE(row.minimumHeight(), height);
    }

    // The variant holds the shared entry and not a copy, so changing the entry after setData()
    // must reach the row without a second setData().
    void aRowFollowsTheChangesOfItsEntry()
    {
        CheckItemRenderer row;
        const MenuItemPtr item = entry("A");
        row.setData(MenuItem::toVariant(item));
        QVERIFY(!row.hasDecorator());
        item->setToggled(true);
        QVERIFY(row.hasDecorator());
        item->setLabel("B");
        QCOMPARE(row.labelText(), QString("B"));
    }

    // Offset counts from the decorator's left edge: 5 pixels to its left still hits, 15 does not.
    // Clicks is the number of list events sent, and stopped is what clickAt() returns. They differ
    // for an entry that is off: its event is sent, yet the click is not stopped.
    void onlyACheckListRowSendsItsListClick_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("workMode");
        QTest::addColumn<bool>("toggled");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("list, 5 left of the decorator, on") << "Liste" << "online" << true << -5 << 1 << true;
        QTest::newRow("list, on the decorator, off") << "Liste" << "online" << false << 3 << 1 << false;
        QTest::newRow("list, 15 left of the decorator") << "Liste" << "online" << true << -15 << 0 << false;
        QTest::newRow("not a check list") << "Autre" << "online" << true << 3 << 0 << false;
        QTest::newRow("distinct head, offline work") << "Tete" << "offline" << true << 3 << 1 << true;
        QTest::newRow("distinct head, online work") << "Tete" << "online" << true << 3 << 0 << false;
        QTest::newRow("distinct follower, offline work") << "Suite" << "offline" << true << 3 << 0 << false;
    }

    void onlyACheckListRowSendsItsListClick()
    {
        QFETCH(QString, label);
        QFETCH(QString, workMode);
        QFETCH(bool, toggled);
        QFETCH(int, offset);
        QFETCH(int, clicks);
        QFETCH(bool, stopped);
        CapabilitiesConfig::poiListsStatic = {"Liste"};
        // The name before the @ is the head and the one after it the follower. With offline work
        // the head's row behaves as a check list and the follower's does not; with online work the
        // head's does not either.
        CapabilitiesConfig::poiDistinctsStatic = {"Tete@Suite"};
        ConnectionPool::CONNECTION_POOL_TYPE = workMode;
        // The list is a child of the window but lives on the stack, so it is destroyed at the end
        // of the test, before cleanup() deletes the window.
        ItemList list(m_window.get());
        list.resize(400, 600);
        list.setRowFactory([] { return new ListAndCheckItemRenderer; });
        const MenuItemPtr item = entry(label, toggled);
        list.setDataProvider({MenuItem::toVariant(item)});
        QList<int> indexes;
        MenuItemPtr clicked;
        list.addEventListener(ClickableDecoratorEvent::ON_CLICK, [&](Event& e) {
            auto& click = static_cast<ClickableDecoratorEvent&>(e);
            indexes << click.idx();
            clicked = MenuItem::fromVariant(click.data());
        });
        m_window->show();
        // The cast holds because the row factory above creates this type.
        auto* row = static_cast<ListAndCheckItemRenderer*>(list.row(0));
        // The decorator's position means nothing until the row has been laid out, so the test
        // waits for a real width after showing the window.
        QTRY_VERIFY(row->width() > 300);
        const QRect decorator = row->decoratorGeometry();
        // Without a decorator there is no edge to aim at, so the click is placed 40 pixels from
        // the right: in a row 400 wide, offset 3 gives x = 363.
        const int left = decorator.isEmpty() ? row->width() - 40 : decorator.left();
        QCOMPARE(row->clickAt(left + offset), stopped);
        QCOMPARE(indexes.size(), clicks);
        if (clicks) {
            QCOMPARE(indexes.first(), 0);
            // Compares shared pointers, so the event must carry the very entry that was put in the
            // list.
            QCOMPARE(clicked, item);
        }
    }

    void offlineAnIconNeverKeptShowsThePlaceholder()
    {
        RequestManager::IS_ONLINE = false;
        m_labels.labels.insert("img/ecole.png", "Ecoles");
        SyncBitmapImage known;
        known.setSource("img/ecole.png");
        QTRY_COMPARE(known.image(), SyncBitmapImage::UNKNOWN_IMAGE());

        // No entry shows that icon: the store does not answer.
        SyncBitmapImage unknown;
        unknown.setSource("img/nobody.png");
        // An answer that must not come cannot be polled for, so the test gives it 100 ms to turn
        // up.
        QTest::qWait(100);
        QVERIFY(unknown.image().isNull());
    }

    void onlineAnIconIsLoadedAndKeptScaledForOfflineRuns()
    {
        FakeServer server;
        QVERIFY(server.listen());
        setDensity(320);
        const QString path = server.url("/demo/images/logo.png").toString();
        const QImage original(FakeServer::sampleRoot() + "/demo/images/logo.png");
        QVERIFY(!original.isNull());
        // The offline part at the end needs this label: without it the store would not answer for
        // the path.
        m_labels.labels.insert(path, "Ecoles");

        SyncBitmapImage online;
        online.setSource(path);
        QTRY_VERIFY(!online.image().isNull());
        // At 320 dpi the image is kept at 1.5 times its size, rounded: 33 pixels become 49.5 and
        // then 50.
        const QSize scaled(qRound(original.width() * 1.5), qRound(original.height() * 1.5));
        QCOMPARE(online.image().size(), scaled);
        QCOMPARE(ImageSyncManager::getFileLocalCache(path).size(), scaled);
        // The next row shows it from memory, without loading it again.
        const int loads = server.requestCount();
        SyncBitmapImage again;
        again.setSource(path);
        // Compared at once, without waiting: an image found in memory has to be there when
        // setSource() returns.
        QCOMPARE(again.image().size(), scaled);
        QCOMPARE(server.requestCount(), loads);

        // A later offline run reads it from the image database, once written there.
        bool written = false;
        ImageSyncManager::persistor()->whenWritten([&written](bool) { written = true; });
        QTRY_VERIFY(written);
        // The reset comes after the write is confirmed and empties the manager's memory, so the
        // image can now come from the database alone. The label source has to be set again after
        // it.
        ImageSyncManager::reset();
        ImageSyncManager::setProxSearchSource(&m_labels);
        RequestManager::IS_ONLINE = false;
        SyncBitmapImage offline;
        offline.setSource(path);
        QTRY_COMPARE(offline.image().size(), scaled);
        QCOMPARE(server.requestCount(), loads);
    }

    void aNewSourceDropsTheAnswerOfTheOldOne()
    {
        RequestManager::IS_ONLINE = false;
        // With this label the store does answer for the path, so there is a late placeholder that
        // could overwrite the red image.
        m_labels.labels.insert("img/a.png", "A");
        QImage red(4, 4, QImage::Format_ARGB32);
        red.fill(Qt::red);
        SyncBitmapImage icon;
        icon.setSource("img/a.png");
        icon.setSource(red);
        QTest::qWait(100);
        QCOMPARE(icon.image(), red);
        // An invalid source clears the image at once.
        icon.setSource(QVariant());
        QVERIFY(icon.image().isNull());
    }

    void aCategoryHeaderShowsItsLabel()
    {
        CategoryHeader header;
        QVERIFY(header.label().isNull());
        header.setLabel("Couches");
        QCOMPARE(header.label(), QString("Couches"));
        // Grabbing renders the widget off screen, so the header's painting runs without a shown
        // window.
        QVERIFY(header.grab().width() > 0);
    }

private:
    void setDensity(int dpi) { m_host->setScreenDensity(dpi); }

    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OverlayPopUpHost> m_host;
    IconLabels m_labels;
};

QTEST_MAIN(tst_ItemRenderers)
#include "tst_ItemRenderers.moc"
