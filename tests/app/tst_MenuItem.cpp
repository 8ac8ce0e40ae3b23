/*
 * Checks menu entries and their text and proximity search variants, built by hand or from an ITEM
 * element, along with the event that carries an entry. Most tests parse a short XML text,
 * construct the entry from the node and read its fields back. Others call setters and compare the
 * change events gathered by ChangeLog. The difference between a null and an empty string is part
 * of what is tested, and so is the order in which icons are set.
 */
#include "app/menu/MenuItem.h"
#include "app/menu/MenuOrvikEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/menu/ProxSearch.h"
#include "app/menu/TextSearch.h"
#include "AppTestSupport.h"
#include "protocol/events/PropertyChangeEvent.h"

#include <QtTest>

namespace {

// The node points into doc, so doc must outlive it. load_string() copies the text, so the xml
// buffer itself may go away. The extra flag keeps text nodes made up only of white space, which
// pugixml drops by default.
pugi::xml_node parseItem(pugi::xml_document& doc, const char* xml)
{
    doc.load_string(xml, pugi::parse_default | pugi::parse_ws_pcdata);
    return doc.first_child();
}

// Each call makes a separate pixmap with its own cacheKey(), and copies share that key. The icon
// tests compare keys to tell which pixmap an entry shows.
QPixmap filled(const QColor& colour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return pixmap;
}

// The field names of every "propertyChange" the entry sends.
struct ChangeLog {
    QStringList fields;
    // The listener captures this, so the log must not be copied or moved while the item can still
    // send events. Only changes made after this point are recorded.
    explicit ChangeLog(MenuItem& item)
    {
        item.addEventListener(PropertyChangeEvent::PROPERTY_CHANGE, [this](Event& e) {
            fields << static_cast<PropertyChangeEvent&>(e).property();
        });
    }
};

} // namespace

class tst_MenuItem : public QObject {
    Q_OBJECT

private slots:
    void anEmptyEntryStartsWithTheInitialValues()
    {
        MenuItem item;
        // QString's == treats null and empty as equal, so the two are tested apart: an entry made
        // by hand has no id at all, while its label is an empty text.
        QVERIFY(item.id().isNull());
        QVERIFY(!item.label().isNull());
        QVERIFY(item.label().isEmpty());
        QVERIFY(item.label2().isNull());
        QVERIFY(!item.childrenSet());
        QVERIFY(!item.hasChildren());
        QCOMPARE(item.itemType(), -1);
        // True only for an entry made by hand. One read from an ITEM without a details attribute
        // has showDetails false, as a row of the next test shows.
        QVERIFY(item.showDetails());
        QVERIFY(item.enabled());
        QVERIFY(!item.toggled());
        QVERIFY(!item.isInteractive());
        QVERIFY(item.geometryTypes().isEmpty());
    }

    void anItemElementFillsTheFields_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("name") << R"(<ITEM name="Écoles"/>)" << "label" << QVariant("Écoles");
        QTest::newRow("id") << R"(<ITEM id="prox"/>)" << "id" << QVariant("prox");
        QTest::newRow("interactive") << R"(<ITEM interactive="true"/>)" << "isInteractive" << QVariant(true);
        // Only the text "true" switches it on; "yes" reads as false.
        QTest::newRow("interactive other text") << R"(<ITEM interactive="yes"/>)" << "isInteractive"
                                                << QVariant(false);
        QTest::newRow("details") << R"(<ITEM details="true"/>)" << "showDetails" << QVariant(true);
        QTest::newRow("details absent hides them") << "<ITEM/>" << "showDetails" << QVariant(false);
        QTest::newRow("help") << "<ITEM><HELP>Aide</HELP></ITEM>" << "help" << QVariant("Aide");
        QTest::newRow("image") << "<ITEM><IMAGE>img/a.png</IMAGE></ITEM>" << "iconPath"
                               << QVariant("img/a.png");
        QTest::newRow("type code") << "<ITEM><TYPEFONCTION>11</TYPEFONCTION></ITEM>" << "itemType"
                                   << QVariant(11);
        // An unreadable code gives 0 and a missing one gives -1, so the two cases stay distinct.
        QTest::newRow("type code not a number") << "<ITEM><TYPEFONCTION>abc</TYPEFONCTION></ITEM>"
                                                << "itemType" << QVariant(0);
        QTest::newRow("no type code") << "<ITEM/>" << "itemType" << QVariant(-1);
        QTest::newRow("free type") << "<ITEM><TYPE>check</TYPE></ITEM>" << "type" << QVariant("check");
        QTest::newRow("plugin identifier") << "<ITEM><IDENT>cam</IDENT></ITEM>" << "pluginIdentifier"
                                           << QVariant("cam");
        // Type code 6 is the geometry edit. GEOMETRY_INFO is read for it, whereas the next row has
        // the same element under code 10 and expects a null name.
        QTest::newRow("sheet name of a geometry edit")
            << "<ITEM><TYPEFONCTION>6</TYPEFONCTION><GEOMETRY_INFO>Fiche</GEOMETRY_INFO></ITEM>" << "infoName"
            << QVariant("Fiche");
        QTest::newRow("sheet name read only for geometry edits")
            << "<ITEM><TYPEFONCTION>10</TYPEFONCTION><GEOMETRY_INFO>Fiche</GEOMETRY_INFO></ITEM>" << "infoName"
            << QVariant(QString());
    }

    void anItemElementFillsTheFields()
    {
        QFETCH(QString, xml);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        pugi::xml_document doc;
        const QByteArray bytes = xml.toUtf8();
        MenuItem item(parseItem(doc, bytes.constData()));
        // Reads through Qt's property system, so the field column must hold exact property names.
        // An unknown name gives an invalid variant, which turns into an empty string.
        const QVariant read = item.property(field.toUtf8().constData());
        // Both sides are compared as text, so one column can hold strings, numbers and flags: 11
        // becomes "11" and true becomes "true".
        QCOMPARE(read.toString(), expected.toString());
        // The comparison above cannot tell null from empty, so strings are checked for this as
        // well. It matters for the infoName row that expects QString().
        if (expected.typeId() == QMetaType::QString)
            QCOMPARE(read.toString().isNull(), expected.toString().isNull());
    }

    // Being read from an element is enough to make the id non-null, unlike the id of an entry made
    // by hand.
    void anItemWithoutIdAttributeHasTheEmptyIdNotNone()
    {
        pugi::xml_document doc;
        MenuItem item(parseItem(doc, "<ITEM/>"));
        QVERIFY(!item.id().isNull());
        QVERIFY(item.id().isEmpty());
        QVERIFY(!item.label().isNull());
    }

    void geometryTypesAreReadOnlyForGeometryEdits()
    {
        pugi::xml_document doc;
        const char* edit = "<ITEM><TYPEFONCTION>6</TYPEFONCTION><GEOMETRY_TYPES><GEOMETRY_TYPE>1</GEOMETRY_TYPE>"
                           "<GEOMETRY_TYPE>3</GEOMETRY_TYPE></GEOMETRY_TYPES></ITEM>";
        // The values keep the order of the GEOMETRY_TYPE elements. The same list under code 10 is
        // ignored below.
        QCOMPARE(MenuItem(parseItem(doc, edit)).geometryTypes(), (QList<int>{1, 3}));
        const char* layer = "<ITEM><TYPEFONCTION>10</TYPEFONCTION><GEOMETRY_TYPES><GEOMETRY_TYPE>1</GEOMETRY_TYPE>"
                            "</GEOMETRY_TYPES></ITEM>";
        QVERIFY(MenuItem(parseItem(doc, layer)).geometryTypes().isEmpty());
    }

    void settersNotifyOnlyChangedFields()
    {
        MenuItem item;
        ChangeLog log(item);
        item.setLabel("A");
        item.setLabel("A");
        item.setToggled(true);
        item.setToggled(true);
        item.setItemType(OrvikFunctionType::LAYER);
        // The id goes from null to empty. The two are equal under ==, yet "id" is expected in the
        // log, so the setter must take the null state into account.
        item.setId(QString(""));
        item.setChildren({std::make_shared<MenuItem>()});
        QCOMPARE(log.fields, (QStringList{"label", "toggled", "itemType", "id", "children"}));
        QVERIFY(item.hasChildren());
        // An empty list still counts as set: childrenSet() stays true while hasChildren() turns
        // false. This tells an entry known to have no children from one whose children were never
        // given.
        item.setChildren({});
        QVERIFY(item.childrenSet());
        QVERIFY(!item.hasChildren());
    }

    void switchingOnRestoresTheFirstIconAndOffShowsTheDisabledOne()
    {
        const QPixmap first = filled(Qt::red);
        const QPixmap second = filled(Qt::green);
        const QPixmap disabled = filled(Qt::gray);
        MenuItem item;
        // A null pixmap does not count as the first icon. The red one set next becomes the icon to
        // restore, and the green one is only shown.
        item.setIcon(QPixmap());
        item.setIcon(first);
        item.setIcon(second);
        item.setEnabled(false);
        // No disabled icon: the shown one stays.
        QCOMPARE(item.icon().cacheKey(), second.cacheKey());
        // The entry is already off, so its disabled icon shows at once without another call to
        // setEnabled().
        item.setDisabledIcon(disabled);
        QCOMPARE(item.icon().cacheKey(), disabled.cacheKey());
        item.setEnabled(true);
        // Switching on brings back red, the first real icon, and not green, which was the last one
        // shown before.
        QCOMPARE(item.icon().cacheKey(), first.cacheKey());
        item.setEnabled(false);
        QCOMPARE(item.icon().cacheKey(), disabled.cacheKey());
    }

    // The disabled icon is the first pixmap this entry ever shows. If it were remembered as the
    // initial icon, switching on would leave the grey one in place instead of none.
    void theDisabledIconNeverBecomesTheInitialOne()
    {
        const QPixmap disabled = filled(Qt::gray);
        MenuItem item;
        item.setEnabled(false);
        item.setDisabledIcon(disabled);
        QCOMPARE(item.icon().cacheKey(), disabled.cacheKey());
        item.setEnabled(true);
        QVERIFY(item.icon().isNull());
    }

    // Only the constructor that takes an element switches the search on and reads SUGGESTFILTER.
    // One made by hand starts off with a null filter name.
    void aTextSearchFromAnItemIsOnAndFiltered()
    {
        pugi::xml_document doc;
        TextSearch search(parseItem(doc, R"(<ITEM name="Rues"><SUGGESTFILTER>voies</SUGGESTFILTER></ITEM>)"));
        QVERIFY(search.toggled());
        QCOMPARE(search.filterName(), QString("voies"));

        TextSearch plain;
        QVERIFY(!plain.toggled());
        QVERIFY(plain.filterName().isNull());
    }

    void aTextSearchWithoutFilterIsLoggedAndKeepsNone()
    {
        // Clears earlier log lines so that the count of 1 below belongs to this entry alone.
        DebugLogger::reset();
        pugi::xml_document doc;
        TextSearch search(parseItem(doc, R"(<ITEM name="Rues"><SUGGESTFILTER></SUGGESTFILTER></ITEM>)"));
        QVERIFY(search.toggled());
        // An empty SUGGESTFILTER is handled as no filter: the name stays null, and the search is
        // still switched on.
        QVERIFY(search.filterName().isNull());
        QCOMPARE(loggedCount("Impossible d'ajouter la recherche Rues, impossible de récupérer le nom du filtre"),
                 1);
    }

    void aProxSearchNotifiesItsCount()
    {
        ProxSearch search;
        ChangeLog log(search);
        search.setNumInExtent(4);
        search.setDontRequestMe(true);
        QCOMPARE(log.fields, (QStringList{"numInExtent", "dontRequestMe"}));
        // The entry is held as a MenuItem, yet the field belongs to ProxSearch: the lookup by name
        // works on the object's real type. The untouched count reads as "0".
        QCOMPARE(MenuItem::fieldText(MenuItem::toVariant(std::make_shared<ProxSearch>()), "numInExtent"),
                 QString("0"));
    }

    void rowsReadFieldsByName()
    {
        auto item = std::make_shared<MenuItem>();
        item->setLabel("Parcelles");
        const QVariant held = MenuItem::toVariant(item);
        // Holding an entry in a variant keeps the same object, not a copy, so the pointers are
        // equal after the round trip.
        QCOMPARE(MenuItem::fromVariant(held), item);
        QCOMPARE(MenuItem::fieldText(held, "label"), QString("Parcelles"));
        QCOMPARE(MenuItem::fieldText(held, "unknown"), QString(""));
        // A map with a "label" key is not an entry, so the result is a null pointer.
        QVERIFY(!MenuItem::fromVariant(QVariantMap{{"label", "x"}}));
    }

    void aMenuRequestCarriesOnlyAnEntry()
    {
        auto item = std::make_shared<MenuItem>();
        MenuOrvikEvent fromEntry(MenuOrvikEvent::ON_ANALYSIS_REQUESTED, MenuItem::toVariant(item));
        QCOMPARE(fromEntry.menuItem(), item);
        QCOMPARE(fromEntry.type(), QString("onAnalysisRequested"));
        MenuOrvikEvent fromOther(MenuOrvikEvent::ON_HELP, QVariant("texte"));
        // Any data may travel in the event, but menuItem() is null unless that data is an entry.
        QVERIFY(!fromOther.menuItem());
        // The clone refers to the same entry as the event it came from.
        const auto copy = fromEntry.clone();
        QCOMPARE(static_cast<MenuOrvikEvent&>(*copy).menuItem(), item);
    }

    // Each level is owned only by its parent. Plain shared_ptr destruction would nest calls for
    // every level, and 200000 of them could exhaust the stack, so the entry has to free its
    // children without deep recursion.
    void aDeepTreeIsFreedWithoutExhaustingTheStack()
    {
        auto root = std::make_shared<MenuItem>();
        MenuItemPtr level = root;
        for (int i = 0; i < 200000; ++i) {
            auto child = std::make_shared<MenuItem>();
            level->setChildren({child});
            level = child;
        }
        // The deepest entry is let go first, so that root.reset() frees the whole chain.
        level.reset();
        root.reset();
        QVERIFY(!root);
    }
};

// Creates the application object that QPixmap needs. The include below it is required because a
// Q_OBJECT class declared in a .cpp file needs its moc output in the same unit.
QTEST_MAIN(tst_MenuItem)
#include "tst_MenuItem.moc"
