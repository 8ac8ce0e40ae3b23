/*
 * Checks tables of joined records on an information sheet: how XML fields become blocks and lines,
 * how values turn into links or rich text, and what clicks on headers, icons and the add button
 * do. Most tests build XML with tableXml(), turn it into a table with loaded() and compare a
 * compact text from describe(), or the links that anchors() finds in a text document. Addresses
 * that would go to the browser land in the opened list, through handlers that init() registers and
 * cleanup() removes. Sheets and forms that a table asks for are read from a recording manager
 * reached through the table's owner.
 */
#include "infosheet/rows/JoinData.h"
#include "infosheet/rows/JoinTable.h"
#include "infosheet/rows/RichTextField.h"
#include "infosheet/rows/UIFicheInfoTableJoin.h"
#include "infosheet/rows/UIFicheInfoTableSimple.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "infosheet/sheet/UIFicheInfoLinkOpener.h"

#include "app/shell/MobileConstants.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/model/ServerConfig.h"

#include "../mapcore/LogCapture.h"
#include "../protocol/PopUpTestApplication.h"
#include "FakeServer.h"
#include "RecordingFicheInfoManager.h"
#include "SheetBodyDouble.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace {

// One field of a joined table: its values record by record.
struct Field {
    QString name;
    QString title;
    QStringList values;
    // Null writes no alias element, while an empty string writes an empty one; the test data
    // relies on the difference.
    QString alias;
};

QByteArray esc(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The container the parser hands a table: its identifiers, then its fields.
QByteArray tableXml(const QString& table, const QList<Field>& fields, const std::optional<QStringList>& ids = {},
                    const QString& joined = QStringLiteral("Intervention"))
{
    QByteArray xml = "<r>";
    // No list leaves out the identifier element altogether, whereas an empty list would still
    // write it, without any value in it.
    if (ids) {
        xml += "<VALEUR_IDENT><TABLEFROM joinedInfosheet=\"" + esc(joined) + "\">" + esc(table) + "</TABLEFROM>";
        for (const QString& id : *ids)
            xml += "<VAL>" + esc(id) + "</VAL>";
        xml += "</VALEUR_IDENT>";
    }
    for (const Field& field : fields) {
        xml += "<VALEUR_INFO><NAME>" + esc(field.name) + "</NAME><TABLEFROM joinedInfosheet=\"" + esc(joined) + "\">"
               + esc(table) + "</TABLEFROM><TITRE>" + esc(field.title) + "</TITRE>";
        if (!field.alias.isNull())
            xml += "<TABLEALIAS>" + esc(field.alias) + "</TABLEALIAS>";
        xml += "<COL_VALEUR>";
        // An empty string still produces a value element, so it counts as a record; an empty list
        // produces none.
        for (const QString& value : field.values)
            xml += "<VAL>" + esc(value) + "</VAL>";
        xml += "</COL_VALEUR></VALEUR_INFO>";
    }
    return xml + "</r>";
}

// Sets the owner before loading, so the table can already use it while reading. The XML document
// is local and dies on return, so what a test sees afterwards is what the table took over during
// loadXML().
template <class Table>
std::unique_ptr<Table> loaded(const QByteArray& xml, IFicheInfo* owner = nullptr)
{
    auto table = std::make_unique<Table>();
    table->setOwner(owner);
    pugi::xml_document doc;
    doc.load_string(xml.constData());
    table->loadXML(doc.first_child());
    return table;
}

// "Header{Title : |value;...}" per block.
QStringList describe(const UIFicheInfoTableSimple& table)
{
    QStringList blocks;
    for (JoinTable* block : table.blocks()) {
        QStringList lines;
        // The title text already ends with its colon, so a line reads "Date : |D1", and an empty
        // value leaves nothing after the bar.
        for (JoinData* line : block->lines())
            lines << line->title()->text() + "|" + line->fieldValue();
        blocks << block->ident()->text() + "{" + lines.join(';') + "}";
    }
    return blocks;
}

// The link targets of a document, in order.
QStringList anchors(const QTextDocument* document)
{
    // Qt splits a block into fragments wherever the format changes, so one link can turn up
    // several times; removeDuplicates() folds these together. Two separate links to the same
    // target also count as one.
    QStringList hrefs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                hrefs << format.anchorHref();
        }
    }
    hrefs.removeDuplicates();
    return hrefs;
}

// True as soon as one fragment is underlined; it does not tell which part of the text that is.
bool anyUnderline(const QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontUnderline())
                return true;
        }
    }
    return false;
}

} // namespace

class tst_UIFicheInfoTable : public QObject {
    Q_OBJECT
public slots:
    // The device's browser, as the tests see it.
    void openUrl(const QUrl& url) { opened << url; }

private slots:
    void init();
    void cleanup();

    void recordsAndBlocks_data();
    void recordsAndBlocks();
    void valueDisplay_data();
    void valueDisplay();
    void linksGoOnlyToAllowedSchemes_data();
    void linksGoOnlyToAllowedSchemes();
    void richTextImagesLoadOnlyThroughTheProxy();
    void lineWidthsFollowTheApplication();
    void twoTapsOnAHeaderLeaveTheBlockAsItWas();
    void infoIconOpensTheRecordSheetWithoutFolding();
    void addButtonAsksForAnEmptyForm();

private:
    QList<QUrl> opened;
};

void tst_UIFicheInfoTable::init()
{
    // The test object lives through all tests and data rows, so addresses left by the previous one
    // have to go first.
    opened.clear();
    // The refused schemes are registered too, so that an address opened against the rules is
    // recorded and not passed to the system. The list must match the one in cleanup().
    for (const char* scheme : {"http", "https", "mailto", "tel", "javascript", "file", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
}

void tst_UIFicheInfoTable::cleanup()
{
    for (const char* scheme : {"http", "https", "mailto", "tel", "javascript", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // This static is changed by the image test. Resetting it here also covers a test that stopped
    // at a failed check, as Qt Test still calls cleanup() then.
    ServerConfig::FULL_PROXY_PATH = QString();
}

void tst_UIFicheInfoTable::recordsAndBlocks_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");

    // The first field sets the number of records: D1 and D2 give two blocks. A1 belongs to the
    // first record, and the second block gets no Agent line at all.
    QTest::newRow("values line up with the first field's records")
        << tableXml("INTERV", {{"DATE", "Date", {"D1", "D2"}, QString()}, {"AGENT", "Agent", {"A1"}, QString()}})
        << QStringList{"INTERV{Date : |D1;Agent : |A1}", "INTERV{Date : |D2}"};
    QTest::newRow("the last field's alias heads every block")
        << tableXml("INTERV", {{"DATE", "Date", {"D1"}, "Autre"}, {"AGENT", "Agent", {"A1"}, "Interventions"}})
        << QStringList{"Interventions{Date : |D1;Agent : |A1}"};
    // The last alias counts even when empty: it displaces "Autre", and the header then falls back
    // to INTERV.
    QTest::newRow("an empty alias gives the table name")
        << tableXml("INTERV", {{"DATE", "Date", {"D1"}, "Autre"}, {"AGENT", "Agent", {"A1"}, ""}})
        << QStringList{"INTERV{Date : |D1;Agent : |A1}"};
    QTest::newRow("an empty value still gives its line")
        << tableXml("INTERV", {{"DATE", "Date", {""}, QString()}}) << QStringList{"INTERV{Date : |}"};
    // A2 would belong to a second record, but DATE has just one value, so it is dropped.
    QTest::newRow("values beyond the records are ignored")
        << tableXml("INTERV", {{"DATE", "Date", {"D1"}, QString()}, {"AGENT", "Agent", {"A1", "A2"}, QString()}})
        << QStringList{"INTERV{Date : |D1;Agent : |A1}"};
    // Unlike the row with an empty value, the first field has no value element here, so there is
    // no record for A1 to join.
    QTest::newRow("no value in the first field, no block")
        << tableXml("INTERV", {{"DATE", "Date", {}, QString()}, {"AGENT", "Agent", {"A1"}, QString()}})
        << QStringList{};
}

void tst_UIFicheInfoTable::recordsAndBlocks()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);

    const auto table = loaded<UIFicheInfoTableSimple>(xml);
    QCOMPARE(table->getName(), QStringLiteral("INTERV"));
    QCOMPARE(describe(*table), expected);
}

void tst_UIFicheInfoTable::valueDisplay_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("rich");
    QTest::addColumn<bool>("underlined");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("shownText");

    const QString query = QStringLiteral("http://www.demo.fr/fiche?id=1&type=b");
    // The ampersand must come through unchanged in both the target and the shown text, neither
    // doubled as an entity nor cut off at it.
    QTest::newRow("an address with a query") << query << true << true << QStringList{query} << query;
    QTest::newRow("www") << "www.demo.fr" << true << true << QStringList{"www.demo.fr"} << "www.demo.fr";
    QTest::newRow("a tag other than a link") << "<b>Important</b>" << true << false << QStringList{} << "Important";
    QTest::newRow("a link tag") << "<a href='http://a.fr'>site</a>" << true << true << QStringList{"http://a.fr"}
                                << "site";
    // A tag later in the value does not make it rich text, so the angle brackets appear as typed.
    QTest::newRow("a plain value with markup further on") << "3 < 4 <b>" << false << false << QStringList{}
                                                          << "3 < 4 <b>";
    // Quotes and angle brackets are percent-encoded in the target, ' as %27, < as %3C and > as
    // %3E, so the whole value stays one link and neither the image nor the second link comes into
    // being. The user still sees the original characters.
    const QString breakout = QStringLiteral("http://x.fr/'><img src='file:///etc/hosts'><a href='javascript:alert(1)'>");
    QTest::newRow("an address that tries to leave its attribute")
        << breakout << true << true
        << QStringList{"http://x.fr/%27%3E%3Cimg src=%27file:///etc/hosts%27%3E%3Ca href=%27javascript:alert(1)%27%3E"}
        << breakout;
    const QString doubleQuote = QStringLiteral("www.x.fr\"><script>alert(1)</script>");
    QTest::newRow("quotes and a script in an address")
        << doubleQuote << true << true << QStringList{"www.x.fr%22%3E%3Cscript%3Ealert(1)%3C/script%3E"} << doubleQuote;
}

void tst_UIFicheInfoTable::valueDisplay()
{
    QFETCH(QString, value);
    QFETCH(bool, rich);
    QFETCH(bool, underlined);
    QFETCH(QStringList, links);
    QFETCH(QString, shownText);

    JoinData line;
    line.setFieldValue(value);
    bool isRich = false;
    // Called for its flag alone; the text itself is checked through the field's document below.
    JoinData::displayedText(value, &isRich);
    QCOMPARE(isRich, rich);
    const QTextDocument* document = line.valueField()->document();
    QCOMPARE(anchors(document), links);
    QCOMPARE(anyUnderline(document), underlined);
    QCOMPARE(document->toPlainText(), shownText);
    // Holds for every row, including the one whose value spells out an image tag: there the tag is
    // shown text, which toHtml() writes with escaped brackets.
    QVERIFY(!document->toHtml().contains(QLatin1String("<img")));
}

void tst_UIFicheInfoTable::linksGoOnlyToAllowedSchemes_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");

    QTest::newRow("http") << "http://www.demo.fr/a?b=1&c=2" << "http://www.demo.fr/a?b=1&c=2";
    QTest::newRow("https") << "https://demo.fr" << "https://demo.fr";
    QTest::newRow("mailto") << "mailto:mairie@demo.fr" << "mailto:mairie@demo.fr";
    QTest::newRow("tel") << "tel:0102030405" << "tel:0102030405";
    QTest::newRow("www without scheme") << "www.demo.fr" << "http://www.demo.fr";
    // A null expected address means that nothing may open and that the refusal must be logged.
    QTest::newRow("javascript") << "javascript:alert(1)" << QString();
    QTest::newRow("file") << "file:///etc/hosts" << QString();
    QTest::newRow("ftp") << "ftp://demo.fr/a" << QString();
}

void tst_UIFicheInfoTable::linksGoOnlyToAllowedSchemes()
{
    QFETCH(QString, link);
    // This local hides the member of the same name, hence this->opened for the recorded addresses.
    QFETCH(QString, opened);

    LogCapture log;
    JoinData line;
    // The link is put between single quotes unescaped, so test links must not contain an
    // apostrophe.
    line.setFieldValue(QStringLiteral("<a href='") + link + QStringLiteral("'>lien</a>"));
    QCOMPARE(anchors(line.valueField()->document()), QStringList{link});
    // Emits the signal directly in place of a mouse click, so the field needs no layout or visible
    // window.
    emit line.valueField()->anchorClicked(QUrl(link));
    if (opened.isNull()) {
        QVERIFY(this->opened.isEmpty());
        QVERIFY(log.has("WARN", UIFicheInfoLinkOpener::REFUSED_LOG));
    } else {
        QCOMPARE(this->opened, QList<QUrl>{QUrl(opened)});
    }
}

// Three images are set, two remote and one local, and exactly two requests may reach the server,
// both to the proxy. The first gets a 404 and must not hold up the second.
void tst_UIFicheInfoTable::richTextImagesLoadOnlyThroughTheProxy()
{
    FakeServer server;
    QVERIFY(server.listen());
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    // The image writer opens the buffer itself when it is closed, and the PNG bytes end up in png.
    QBuffer buffer(&png);
    red.save(&buffer, "PNG");
    server.setFile(QStringLiteral("/cgi-bin/imageproxy.pl"), png, "image/png");
    // The prefix ends in "?url=", so the address of each image, percent-encoded, can simply be
    // appended.
    ServerConfig::FULL_PROXY_PATH = server.url(QStringLiteral("/cgi-bin/imageproxy.pl")).toString() + "?url=";

    // The first image fails: the next one still loads.
    server.failNext(FakeFault::status(404));
    RichTextField field;
    field.setRichText(QStringLiteral("<p><img src=\"http://ailleurs.example/absente.png\"/>"
                                     "<img src=\"http://ailleurs.example/a.png\"/>"
                                     "<img src='file:///etc/hosts'/></p>"));
    QVERIFY(server.waitForRequests(2));
    // Leaves time for an unwanted third request to arrive, as waitForRequests() is asked for just
    // two.
    QTest::qWait(100);
    const QList<FakeRequest> asked = server.requests();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].path, QStringLiteral("/cgi-bin/imageproxy.pl"));
    // The recorded query is compared in decoded form, while the resource address below has to be
    // spelled encoded.
    QCOMPARE(asked[0].query, QStringLiteral("url=http://ailleurs.example/absente.png"));
    QCOMPARE(asked[1].query, QStringLiteral("url=http://ailleurs.example/a.png"));
    const QString proxied = ServerConfig::FULL_PROXY_PATH + QStringLiteral("http%3A%2F%2Failleurs.example%2Fa.png");
    // The field knows the image under its full proxy address, not its original one. A request seen
    // by the server does not mean its answer has been read, hence the polling.
    QTRY_VERIFY(!field.loadResource(QTextDocument::ImageResource, QUrl(proxied)).value<QImage>().isNull());
    // The local file was not loaded by setRichText() and is not loaded on demand either.
    QVERIFY(field.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hosts"))).isNull());
}

void tst_UIFicheInfoTable::lineWidthsFollowTheApplication()
{
    // Must exist before the line is built, since the line's first width already follows the
    // application's size.
    PopUpTestApplication app(QSize(480, 800));
    JoinData line;
    QCOMPARE(line.title()->width(), 200);
    QCOMPARE(line.valueField()->width(), 200);
    app.window.resize(800, 480);
    // Both expected widths equal half of the application width less 80: (480 - 80) / 2 = 200 and
    // (800 - 80) / 2 = 360. The title is polled because the resize may be handled later; the value
    // field must have changed along with it.
    QTRY_COMPARE(line.title()->width(), 360);
    QCOMPARE(line.valueField()->width(), 360);
}

void tst_UIFicheInfoTable::twoTapsOnAHeaderLeaveTheBlockAsItWas()
{
    const auto table =
        loaded<UIFicheInfoTableSimple>(tableXml("INTERV", {{"DATE", "Date", {"D1"}, QString()}}));
    QWidget* shown = table->getDisplayObject();
    shown->resize(480, 300);
    shown->show();
    // isVisible() is true only when all parents are shown too, so the fold state can be read only
    // once the window is up.
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    JoinTable* block = table->blocks().value(0);
    QVERIFY(block);
    // The starting state is read and not assumed, so the test holds whether blocks start open or
    // folded. The down arrow always stands for a folded block.
    const bool startShown = block->dataContainer()->isVisible();
    QCOMPARE(block->showsDownArrow(), !startShown);

    QTest::mouseClick(block->identContainer(), Qt::LeftButton);
    QCOMPARE(block->dataContainer()->isVisible(), !startShown);
    QCOMPARE(block->showsDownArrow(), startShown);
    QCOMPARE(block->expand()->property("arrowDown").toBool(), startShown);

    QTest::mouseClick(block->identContainer(), Qt::LeftButton);
    QCOMPARE(block->dataContainer()->isVisible(), startShown);
    QCOMPARE(block->showsDownArrow(), !startShown);
}

// Three records but two identifiers: the third block has no icon, yet the icon list keeps a null
// in its place so that indexes still match the blocks. The second icon therefore opens identifier
// 32.
void tst_UIFicheInfoTable::infoIconOpensTheRecordSheetWithoutFolding()
{
    RecordingFicheInfoManager manager;
    SheetBodyDouble owner;
    owner.manager = &manager;
    const auto table = loaded<UIFicheInfoTableJoin>(
        tableXml("INTERV", {{"DATE", "Date", {"D1", "D2", "D3"}, QString()}}, QStringList{"31", "32"}), &owner);
    QCOMPARE(table->joinedInfosheet(), QStringLiteral("Intervention"));
    QCOMPARE(table->joinParameters()->opener(), &owner);
    const QList<QToolButton*> icons = table->infoIcons();
    QCOMPARE(icons.size(), 3);
    QVERIFY(icons[0] && icons[1]);
    QVERIFY(!icons[2]);
    QVERIFY(!table->blocks()[2]->infoIcon());

    QWidget* shown = table->getDisplayObject();
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    JoinTable* block = table->blocks()[1];
    const bool wasShown = block->dataContainer()->isVisible();
    QTest::mouseClick(icons[1], Qt::LeftButton);
    // The icon lies in the header, whose click folds the block, so the click must not have that
    // effect as well.
    QCOMPARE(block->dataContainer()->isVisible(), wasShown);

    QCOMPARE(manager.views, QStringList{MobileConstants::INFOSHEET_VIEW});
    const QVariantMap data = manager.viewData[0].toMap();
    const auto srm = data.value(InfoSheetView::DATA_SRM).value<SearchResultModelPtr>();
    QVERIFY(srm);
    QCOMPARE(srm->champGeo(), QStringLiteral("32"));
    QCOMPARE(srm->infoName(), QStringLiteral("Intervention"));
    // The opened sheet is told which sheet it came from, by the same pointer the table was given
    // as owner.
    QCOMPARE(data.value(InfoSheetView::DATA_OPENER).value<IFicheInfo*>(), &owner);
}

void tst_UIFicheInfoTable::addButtonAsksForAnEmptyForm()
{
    RecordingFicheInfoManager manager;
    SheetBodyDouble owner;
    owner.manager = &manager;
    // What the parser hands a table that can take records and has none yet.
    const QByteArray xml = "<r><VALEUR_INFO><TABLEFROM joinedInfosheet=\"Intervention\">INTERV</TABLEFROM>"
                           "</VALEUR_INFO></r>";
    const auto table = loaded<UIFicheInfoTableJoin>(xml, &owner);
    pugi::xml_document joins;
    joins.load_string("<JOINPARAMETERS><ITEMJOIN tablefrom=\"INTERV\" joinfield=\"ID_ECOLE\" "
                      "joininfosheet=\"Interventions\" joinvalue=\"12\" canadd=\"true\"/></JOINPARAMETERS>");
    // The first child is JOINPARAMETERS and its own first child the ITEMJOIN. The joins are set
    // before addButton(), which needs them for the label and for whether records can be added. The
    // document they point into stays alive until the test ends.
    table->setJoinInfo({joins.first_child().first_child()});
    table->addButton();

    QVERIFY(table->blocks().isEmpty());
    BasicButton* button = table->addRecordButton();
    QVERIFY(button);
    // Two names are in play: the label uses joininfosheet from the join, "Interventions", while
    // the form requested below uses joinedInfosheet from the table's own XML, "Intervention".
    QCOMPARE(button->label(), QStringLiteral("Ajouter un élement (Interventions)"));
    // Direct children only: with no record, the button must be the one widget in the table.
    QCOMPARE(table->getDisplayObject()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
             QList<QWidget*>{button});

    button->click();
    QCOMPARE(manager.emptyForms.size(), 1);
    // A new record has no identifier yet, so the form is requested with an empty one; the join
    // passed with it carries the field and the value, ID_ECOLE and 12, that tie the record to its
    // parent.
    QCOMPARE(manager.emptyForms[0]->champGeo(), QStringLiteral(""));
    QCOMPARE(manager.emptyForms[0]->infoName(), QStringLiteral("Intervention"));
    QVERIFY(manager.emptyFormEdition[0]);
    QVERIFY(!manager.emptyFormViews[0]);
    const UIFicheInfoJoinParametersPtr join = manager.emptyFormJoins[0];
    QVERIFY(join);
    QCOMPARE(join->joinfield, QStringLiteral("ID_ECOLE"));
    QCOMPARE(join->joininfosheet, QStringLiteral("Interventions"));
    QCOMPARE(join->joinvalue, QStringLiteral("12"));
    QCOMPARE(join->tablefrom, QStringLiteral("INTERV"));
    QCOMPARE(join->opener(), &owner);
}

QTEST_MAIN(tst_UIFicheInfoTable)
#include "tst_UIFicheInfoTable.moc"
