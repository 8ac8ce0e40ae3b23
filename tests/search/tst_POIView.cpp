#include "app/ProxSearch.h"
#include "search/POIView.h"

#include <QtTest>

namespace {

MenuItemPtr search(const QString& label, const MenuItemList& children = {}, bool showDetails = true)
{
    auto entry = std::make_shared<ProxSearch>();
    entry->setLabel(label);
    if (!children.isEmpty())
        entry->setChildren(children);
    entry->setShowDetails(showDetails);
    return entry;
}

QStringList labels(const MenuItemList& entries)
{
    QStringList out;
    for (const MenuItemPtr& entry : entries)
        out << entry->label();
    return out;
}

} // namespace

class tst_POIView : public QObject {
    Q_OBJECT
private slots:
    void removeHierarchy_data();
    void removeHierarchy();
};

void tst_POIView::removeHierarchy_data()
{
    QTest::addColumn<MenuItemList>("tree");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain entries keep their order") << MenuItemList{search("A"), search("B")} << QStringList{"A", "B"};
    QTest::newRow("a group is followed by its children")
        << MenuItemList{search("G", {search("G1"), search("G2")}), search("B")} << QStringList{"G", "G1", "G2", "B"};
    QTest::newRow("a group without details is listed alone")
        << MenuItemList{search("G", {search("G1")}, false), search("B")} << QStringList{"G", "B"};
    QTest::newRow("grandchildren are left out")
        << MenuItemList{search("G", {search("G1", {search("G11")})})} << QStringList{"G", "G1"};
    QTest::newRow("an empty tree") << MenuItemList{} << QStringList{};
}

void tst_POIView::removeHierarchy()
{
    QFETCH(MenuItemList, tree);
    QFETCH(QStringList, expected);
    const qsizetype before = tree.size();
    QCOMPARE(labels(POIView::removeHierarchy(tree)), expected);
    QCOMPARE(tree.size(), before);
}

QTEST_MAIN(tst_POIView)
#include "tst_POIView.moc"
