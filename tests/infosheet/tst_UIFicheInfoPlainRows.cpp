/*
 * Checks how single sheet rows (two labels, check box, text, date and image) load from XML, show
 * their value, validate it and react to clicks. Most tests are table-driven: a `_data` slot
 * supplies XML and expected results, and the slot of the same name wraps the XML in a `FieldXml`,
 * loads it into a fresh row and reads the row's controls back. Tests that need geometry, a visible
 * control or a click also place the row in the shared window. The fake server stays up for the
 * whole run, while the window, the frozen clock and the static configuration are handled around
 * each data row.
 */
#include "RowTestSupport.h"

#include "infosheet/validation/InputValidator.h"
#include "infosheet/sheet/UIFicheInfoLinkOpener.h"
#include "infosheet/rows/UIFicheInfoRowWithCheckBox.h"
#include "infosheet/rows/UIFicheInfoRowWithDateInput.h"
#include "infosheet/rows/UIFicheInfoRowWithImage.h"
#include "infosheet/rows/UIFicheInfoRowWithTextInput.h"
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/model/ServerConfig.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace {
// Only the value is escaped; `inner` and the attributes go in as raw XML. A value such as
// `<b>gras</b>` therefore reaches the row as text holding markup, not as child elements. The fixed
// name CHAMP gives tests a word they can replace to turn the field into another one.
QString field(const QString& inner, const QString& valAttributes = QString(), const QString& value = QString())
{
    return valeurInfo("<NAME>CHAMP</NAME>" + inner, valAttributes, value.toHtmlEscaped());
}

// `more` is appended straight after a closing quote, so it has to begin with a blank, as in `
// offline="true"`.
QString editable(const QString& title, const QString& value, const QString& more = QString())
{
    return field("<TITRE>" + title + "</TITRE>", " editable=\"true\" fieldType=\"string\"" + more, value);
}
} // namespace

// Records the addresses handed to the device.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // `setUrlHandler` calls this method by its name "open" through the meta-object, so it must
    // remain a slot with that name and a single `QUrl` parameter.
    void open(const QUrl& url) { urls.append(url); }
};

// Qt Test calls a `_data` slot once, before `init()`, and then runs `init()`, the test and
// `cleanup()` for each data row. A `_data` slot can therefore use the listening server, but
// neither the frozen clock nor static settings made in a test body.
class TestUIFicheInfoPlainRows : public QObject {
    Q_OBJECT

private:
    RowWindow m_window;
    FakeServer m_server;

private slots:
    void initTestCase()
    {
        // Listening comes first because the session and the expected image URLs are built on this
        // server. If the check fails, Qt Test skips the test functions instead of running them
        // without a server.
        QVERIFY(m_server.listen());
        openTestSession(m_server);
    }
    void init()
    {
        m_window.setUp();
        // Freezes the time that auto-filled fields use, so the expected texts can be literal:
        // "08:05:09" for an hour and "07/03/2026" for a date. Single-digit parts show that zeros
        // are padded, and day 7 with month 3 shows which of the two comes first.
        UIFicheInfoRowWithTextInput::setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); });
    }
    void cleanup()
    {
        // `cleanup()` also runs after a failed check, which only returns from the test slot.
        // Shared state is put back here because the last lines of a test may not be reached.
        m_window.tearDown();
        UIFicheInfoRowWithTextInput::setClock({});
        ServerConfig::resetRunState();
    }

    // The label text and its visibility are separate results: a hidden label still returns its
    // text from `getLabel()`, but has no first grid item.
    void labelFollowsTitleAndOfflineMark_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("shown");
        QTest::newRow("title") << field("<TITRE>Nom</TITRE>") << "Nom" << true;
        // A TITRE element that is present but empty wins over the Intitule attribute. The next
        // case, without TITRE, falls back to Intitule and shows "Nom".
        QTest::newRow("empty title hides the geocoding label")
            << "<CHAMP_COUCHE Intitule=\"Nom\" Titre=\"NOM\"><TITRE/></CHAMP_COUCHE>" << "" << false;
        QTest::newRow("geocoding label") << "<CHAMP_COUCHE Intitule=\"Nom\" Titre=\"NOM\"/>" << "Nom" << true;
        // The underscore hides the label even behind a leading blank, yet `getLabel()` keeps the
        // text untrimmed.
        QTest::newRow("blank then underscore") << field("<TITRE> _Nom</TITRE>") << " _Nom" << false;
        QTest::newRow("blank only") << field("<TITRE>  </TITRE>") << "  " << false;
        QTest::newRow("offline first value")
            << field("<TITRE>Nom</TITRE>", " offline=\"true\"") << "Nom (à synchroniser)" << true;
        // Only the first VAL of the first COL_VALEUR decides on the offline mark. The two cases
        // after this one put the attribute on a later value and in a later column, and the label
        // stays plain "Nom".
        QTest::newRow("offline second value only")
            << "<VALEUR_INFO><TITRE>Nom</TITRE><COL_VALEUR><VAL>a</VAL><VAL offline=\"true\">b</VAL></COL_VALEUR>"
               "</VALEUR_INFO>"
            << "Nom" << true;
        QTest::newRow("offline in second column only")
            << "<VALEUR_INFO><TITRE>Nom</TITRE><COL_VALEUR><VAL>a</VAL></COL_VALEUR>"
               "<COL_VALEUR><VAL offline=\"true\">b</VAL></COL_VALEUR></VALEUR_INFO>"
            << "Nom" << true;
    }
    void labelFollowsTitleAndOfflineMark()
    {
        QFETCH(QString, xml);
        QFETCH(QString, label);
        QFETCH(bool, shown);
        FieldXml node(xml);
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(node.node());
        QCOMPARE(row.getLabel(), label);
        // A null first grid item is how a row reports a hidden label. `labelControl()` is read
        // only in the shown case for that reason.
        QCOMPARE(row.getGridItem1() != nullptr, shown);
        if (shown)
            QCOMPARE(row.labelControl()->text(), label);
    }

    // The icon depends on the label: with "_Nom" the address is still worked out, but no icon
    // control is created.
    void iconIsLoadedBeforeAShownLabel_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("picto");
        QTest::addColumn<bool>("icon");
        QTest::newRow("shown label") << "Nom" << "images/logo.png" << true;
        QTest::newRow("hidden label") << "_Nom" << "images/logo.png" << false;
        QTest::newRow("empty picto") << "Nom" << "" << false;
    }
    void iconIsLoadedBeforeAShownLabel()
    {
        QFETCH(QString, title);
        QFETCH(QString, picto);
        QFETCH(bool, icon);
        FieldXml node(field("<TITRE>" + title + "</TITRE><PICTO>" + picto + "</PICTO>", QString(), "Dupont"));
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(node.node());
        QCOMPARE(row.iconUrl(), picto.isEmpty() ? QString() : UIFicheInfoRowBase::getActualImageURL(picto));
        QCOMPARE(row.iconControl() != nullptr, icon);
        if (icon) {
            // The picture arrives through the event loop, so the check has to retry. Only once the
            // pixmap is there can its width be compared with the fixed icon width.
            QTRY_VERIFY(!row.iconControl()->pixmap().isNull());
            QCOMPARE(row.iconControl()->pixmap().width(), UIFicheInfoRowBase::ICON_WIDTH);
        }
    }

    // The label cell gets half of the window width left after 80 pixels. At a window width of 600
    // that is (600 - 80) / 2 = 260.
    void labelCellFollowsApplicationWidthUntilDisposed()
    {
        FieldXml node(field("<TITRE>Nom</TITRE>", QString(), "Dupont"));
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(node.node());
        m_window.place(row);
        QCOMPARE(row.getGridItem1()->width(), (RowWindow::WIDTH - 80) / 2);
        m_window.window->resize(600, RowWindow::HEIGHT);
        QTRY_COMPARE(row.getGridItem1()->maximumWidth(), (600 - 80) / 2);
        // After `dispose()` the row must no longer follow the window. A row still connected would
        // move to (500 - 80) / 2 = 210, so staying at 260 proves that the link is cut.
        row.dispose();
        m_window.window->resize(500, RowWindow::HEIGHT);
        // Gives a leftover resize handler the chance to run; without this the unchanged width
        // would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(row.getGridItem1()->maximumWidth(), (600 - 80) / 2);
    }

    void loadingAgainRebuildsTheRow()
    {
        FieldXml first(field("<TITRE>Nom</TITRE>", QString(), "Dupont"));
        FieldXml second(field("<TITRE>_caché</TITRE>", QString(), "Durand"));
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(first.node());
        row.loadXML(second.node());
        // The second title starts with an underscore, so the first grid item of the earlier load
        // has to disappear and not just keep its old text.
        QVERIFY(!row.getGridItem1());
        // No event loop turn lies between the two loads and this count. The old value label must
        // be gone at once; one merely scheduled for later deletion would make the count 2.
        QCOMPARE(row.getGridItem2()->findChildren<QLabel*>().size(), 1);
        QCOMPARE(row.getValues(), QVariantList{"Durand"});
    }

    // Only an editable text row puts its label above. The editable check box keeps it beside the
    // control, so being editable is not enough by itself.
    void editableRowsPutTheirLabelAbove_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("text editable") << "text" << true << true;
        QTest::newRow("text read-only") << "text" << false << false;
        QTest::newRow("check box editable") << "check" << true << false;
    }
    void editableRowsPutTheirLabelAbove()
    {
        QFETCH(QString, kind);
        QFETCH(bool, editable);
        QFETCH(bool, vertical);
        FieldXml node(field("<TITRE>Nom</TITRE>", editable ? " editable=\"true\"" : "", "x"));
        // Held through the base class because label placement and the editable flag are read the
        // same way for both kinds of row.
        std::unique_ptr<UIFicheInfoRowBase> row;
        if (kind == QLatin1String("text"))
            row = std::make_unique<UIFicheInfoRowWithTextInput>();
        else
            row = std::make_unique<UIFicheInfoRowWithCheckBox>();
        row->loadXML(node.node());
        QCOMPARE(row->getIsEditable(), editable);
        QCOMPARE(row->isVertical(), vertical);
        // A label above its control is not held to half the width.
        QCOMPARE(row->getGridItem1()->maximumWidth() == QWIDGETSIZE_MAX, vertical);
    }

    void imageUrlsAreMadeAbsolute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        // The base URL ends in a slash. Dropping that one character lets the expected paths below
        // start with their own slash without doubling it.
        const QString server = m_server.baseUrl().toString().chopped(1);
        QTest::newRow("absolute http") << "http://ailleurs.fr/a.png" << "http://ailleurs.fr/a.png";
        QTest::newRow("absolute https") << "https://ailleurs.fr/a.png" << "https://ailleurs.fr/a.png";
        // A path is left alone as soon as it contains a web address anywhere, even in its query
        // and even though it starts with a slash.
        QTest::newRow("address inside") << "/cgi?u=http://x/a.png" << "/cgi?u=http://x/a.png";
        // A leading slash is resolved from the server root; a path without one is resolved from
        // the application folder, here `/demo/`.
        QTest::newRow("server root") << "/images/logo.png" << server + "/images/logo.png";
        QTest::newRow("application folder") << "images/logo.png" << server + "/demo/images/logo.png";
    }
    void imageUrlsAreMadeAbsolute()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        QCOMPARE(UIFicheInfoRowBase::getActualImageURL(path), url);
    }

    void readOnlyValueIsShownAndTapped_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("shown");
        // A null tap means that the value is plain text: not underlined, and clicking it opens
        // nothing.
        QTest::addColumn<QString>("tap");
        QTest::newRow("geocoding default") << "<CHAMP_COUCHE Intitule=\"Nom\" defaultValue=\"Dupont\"/>" << "Dupont"
                                           << QString();
        // The display attribute replaces the value both on screen and in `getValues()`, but only
        // when it is not empty, as the next case shows.
        QTest::newRow("display over value") << field("<TITRE>Nom</TITRE>", " display=\"Affiché\"", "brut")
                                            << "Affiché" << QString();
        QTest::newRow("empty display") << field("<TITRE>Nom</TITRE>", " display=\"\"", "brut") << "brut" << QString();
        QTest::newRow("phone with dots") << field("<TITRE>Tél</TITRE>", QString(), "06.12.34.56.78")
                                         << "06.12.34.56.78" << "tel:06.12.34.56.78";
        QTest::newRow("phone international") << field("<TITRE>Tél</TITRE>", QString(), "+33 6 12 34 56 78")
                                             << "+33 6 12 34 56 78" << "tel:+33 6 12 34 56 78";
        // The pattern may match on one line of a longer text, but the scheme is put in front of
        // the whole value, not just the matching line. The mail case further down works the same
        // way with a full sentence.
        QTest::newRow("phone on its own line") << field("<TITRE>Tél</TITRE>", QString(), "Accueil\n01-23-45-67-89")
                                               << "Accueil\n01-23-45-67-89" << "tel:Accueil\n01-23-45-67-89";
        QTest::newRow("07 is no phone") << field("<TITRE>Tél</TITRE>", QString(), "07 12 34 56 78")
                                        << "07 12 34 56 78" << QString();
        // The accepted numbers have four pairs after the first one. Here a fifth pair follows, and
        // that is enough to reject the value.
        QTest::newRow("five groups") << field("<TITRE>Tél</TITRE>", QString(), "06 12 34 56 78 90")
                                     << "06 12 34 56 78 90" << QString();
        QTest::newRow("mail in a sentence")
            << field("<TITRE>Contact</TITRE>", QString(), "Écrire à Jean.Dupont@Demo.FR avant lundi")
            << "Écrire à Jean.Dupont@Demo.FR avant lundi" << "mailto:Écrire à Jean.Dupont@Demo.FR avant lundi";
        QTest::newRow("mail with long ending") << field("<TITRE>Contact</TITRE>", QString(), "a@b.museum")
                                               << "a@b.museum" << QString();
    }
    void readOnlyValueIsShownAndTapped()
    {
        QFETCH(QString, xml);
        QFETCH(QString, shown);
        QFETCH(QString, tap);
        FieldXml node(xml);
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(node.node());
        QVERIFY(row.lb2());
        QCOMPARE(row.getValues(), QVariantList{shown});
        QCOMPARE(row.lb2()->text(), shown);
        // This test uses `isNull()` because comparing strings treats a null and an empty one as
        // equal, so the comparison of `tapUrl()` alone cannot tell them apart.
        QCOMPARE(row.lb2()->font().underline(), !tap.isNull());
        QCOMPARE(row.tapUrl(), tap);

        UrlSink sink;
        // With these handlers in place a click lands in the sink and no phone or mail program is
        // started on the machine running the tests.
        QDesktopServices::setUrlHandler("tel", &sink, "open");
        QDesktopServices::setUrlHandler("mailto", &sink, "open");
        m_window.place(row);
        QTest::mouseClick(row.lb2(), Qt::LeftButton);
        // The handlers are removed before the checks below, since a failing check returns at once
        // and the sink is a local object that dies with the slot.
        QDesktopServices::unsetUrlHandler("tel");
        QDesktopServices::unsetUrlHandler("mailto");
        if (tap.isNull()) {
            QVERIFY(sink.urls.isEmpty());
        } else {
            QCOMPARE(sink.urls.size(), 1);
            // The expected text goes through `QUrl` as well, so that blanks, accents and line
            // feeds are parsed alike on both sides.
            QCOMPARE(sink.urls.first(), QUrl(tap));
        }
    }

    // A value counts as rich once it holds both angle signs, in either order: "a > b mais c < d"
    // qualifies without any tag, while "a > b" has only one sign and stays in a plain label.
    void richTextIsPreparedAndShownInAView_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("rich");
        QTest::newRow("markup") << "<b>gras</b>" << true;
        QTest::newRow("signs in a sentence") << "a > b mais c < d" << true;
        QTest::newRow("one sign") << "a > b" << false;
    }
    void richTextIsPreparedAndShownInAView()
    {
        QFETCH(QString, value);
        QFETCH(bool, rich);
        FieldXml node(field("<TITRE>Note</TITRE>", QString(), value));
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(node.node());
        QCOMPARE(row.richText() != nullptr, rich);
        // The two value controls exclude each other: a row has either the text view or the label.
        QCOMPARE(row.lb2() != nullptr, !rich);
        if (rich)
            QVERIFY(row.richText()->isReadOnly());
    }

    void richTextImagesGoThroughTheProxyAndHeightIsKept()
    {
        ServerConfig::FULL_PROXY_PATH = QStringLiteral("http://srv/cgi-bin/imageproxy.pl?url=");
        // The markup is itself parsed as XML, hence the `&amp;` inside the address. `field()`
        // escapes the whole text once more, and reading the node undoes only that outer layer.
        const QString html = QStringLiteral("<p><img src=\"http://ailleurs.fr/a.png?x=1&amp;y=2\" height=\"120px\"/>"
                                            "<a href=\"http://demo.fr\" target=\"_self\">site</a></p>");
        FieldXml node(field("<TITRE>Note</TITRE>", QString(), html));
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(node.node());
        QVERIFY(row.richText());
        m_window.place(row);
        m_window.window->resize(RowWindow::WIDTH + 100, RowWindow::HEIGHT);
        // The view has to take the width of its cell again after the window grew by 100 pixels;
        // this settles through the event loop.
        QTRY_COMPARE(row.richText()->width(), row.getGridItem2()->width());
        // The image's height attribute of 120px is reserved in the cell, so the row has its room
        // without waiting for the picture.
        QVERIFY(row.getGridItem2()->height() >= 120);
        // Loading a text without heights gives the room back.
        FieldXml plain(field("<TITRE>Note</TITRE>", QString(), "court"));
        row.loadXML(plain.node());
        QCOMPARE(row.getGridItem2()->minimumHeight(), 0);
        // Loading the plain text replaced the rich view, so the markup is loaded again before its
        // HTML is inspected.
        row.loadXML(node.node());
        // The image address is percent-encoded behind the proxy prefix, so its colon and slashes
        // become `%3A` and `%2F`. The check stops before the query part of the address.
        QVERIFY(row.richText()->toHtml().contains("http://srv/cgi-bin/imageproxy.pl?url=http%3A%2F%2Failleurs.fr%2Fa.png"));
        const QString prepared = UIFicheInfoRowWithTwoLabels::prepareRichText(html);
        // Links are redirected to a new window: the old target is dropped and the new one stands
        // directly before `href`. A change of attribute order would fail here.
        QVERIFY(prepared.contains("target=\"_blank\" href="));
        QVERIFY(!prepared.contains("_self"));
        // Confirms that the text took the XML path and was not shown through the plain text
        // fallback tested next.
        QVERIFY(!logHolds(UIFicheInfoRowWithTwoLabels::NOT_XML_LOG));
    }

    void richTextThatIsNotXmlIsShownAsTextAndLogged()
    {
        // Neither `<b>` nor `<br>` is closed, so the value looks rich but does not parse as XML.
        // It still gets the text view, with its tags visible as typed, and a log entry is written.
        FieldXml node(field("<TITRE>Note</TITRE>", QString(), "<b>gras<br>suite"));
        UIFicheInfoRowWithTwoLabels row;
        row.loadXML(node.node());
        QVERIFY(row.richText());
        QVERIFY(logHolds(UIFicheInfoRowWithTwoLabels::NOT_XML_LOG));
        QCOMPARE(row.richText()->toPlainText(), QStringLiteral("<b>gras<br>suite"));
    }

    void sheetLinksLeaveOnlyForWebMailAndPhone_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << "http://demo.fr/a" << true;
        // Schemes are compared without regard to case. `QUrl` lowers the scheme too, so this link
        // reaches the handler registered for "https".
        QTest::newRow("https upper case") << "HTTPS://demo.fr" << true;
        QTest::newRow("mailto") << "mailto:a@b.fr" << true;
        QTest::newRow("tel") << "tel:0612345678" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:text/html,<script>x</script>" << false;
        // An address without a scheme is refused; none is added to it.
        QTest::newRow("no scheme") << "demo.fr" << false;
    }
    void sheetLinksLeaveOnlyForWebMailAndPhone()
    {
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        UrlSink sink;
        // The refused schemes get a handler as well. If such a link were let through, it would be
        // counted in the sink and not opened by the system.
        for (const char* scheme : {"http", "https", "mailto", "tel", "javascript", "file", "data"})
            QDesktopServices::setUrlHandler(scheme, &sink, "open");
        QCOMPARE(UIFicheInfoLinkOpener::openInBrowser(link), accepted);
        for (const char* scheme : {"http", "https", "mailto", "tel", "javascript", "file", "data"})
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(sink.urls.size(), accepted ? 1 : 0);
        // A refusal is logged with the link itself appended to the message; an accepted link must
        // not leave such an entry.
        QCOMPARE(logHolds(UIFicheInfoLinkOpener::REFUSED_LOG + link), !accepted);
    }

    void checkBoxReadsItsValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("true") << "true" << true;
        // The comparison is case-sensitive: only "1" and "true" tick the box, anything else leaves
        // it clear.
        QTest::newRow("upper-case TRUE") << "TRUE" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("empty") << "" << false;
    }
    void checkBoxReadsItsValue()
    {
        QFETCH(QString, value);
        QFETCH(bool, checked);
        FieldXml node(field("<TITRE>Actif</TITRE>", " fieldType=\"boolean\"", value));
        UIFicheInfoRowWithCheckBox row;
        row.loadXML(node.node());
        QCOMPARE(row.checkBox()->isChecked(), checked);
        // The row gives back "true" or "false" whatever spelling it loaded, so "1" comes back as
        // "true".
        QCOMPARE(row.getValues(), QVariantList{checked ? "true" : "false"});
        // Setting the raw value again checks that `setValues()` reads text by the same rule as
        // `loadXML()`.
        row.setValues({value});
        QCOMPARE(row.checkBox()->isChecked(), checked);
        QVERIFY(row.getValidators().isEmpty());
    }

    void checkBoxTogglesOnlyWhenEditable_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("editable");
        QTest::newRow("editable sheet field") << field("<TITRE>Actif</TITRE>", " editable=\"true\"", "0") << true;
        QTest::newRow("read-only sheet field") << field("<TITRE>Actif</TITRE>", QString(), "0") << false;
        // A CHAMP_COUCHE field needs no editable attribute to be editable, whereas a sheet field
        // without it is read-only.
        QTest::newRow("geocoding field") << "<CHAMP_COUCHE Intitule=\"Actif\" Type=\"boolean\" defaultValue=\"0\"/>"
                                         << true;
    }
    void checkBoxTogglesOnlyWhenEditable()
    {
        QFETCH(QString, xml);
        QFETCH(bool, editable);
        FieldXml node(xml);
        UIFicheInfoRowWithCheckBox row;
        row.loadXML(node.node());
        m_window.place(row);
        QCOMPARE(row.getIsEditable(), editable);
        QTest::mouseClick(row.checkBox(), Qt::LeftButton);
        // The value starts at "0", so after one click the box is ticked exactly when the row
        // accepts input. The mark colour has to follow that state.
        QCOMPARE(row.checkBox()->isChecked(), editable);
        QCOMPARE(row.markColor(), editable ? UIFicheInfoRowWithCheckBox::CHECKED_COLOR
                                           : UIFicheInfoRowWithCheckBox::UNCHECKED_COLOR);
        if (editable) {
            // A second click has to bring back the state, the colour and the value together.
            QTest::mouseClick(row.checkBox(), Qt::LeftButton);
            QCOMPARE(row.markColor(), UIFicheInfoRowWithCheckBox::UNCHECKED_COLOR);
            QCOMPARE(row.getValues(), QVariantList{"false"});
        }
    }

    void textControlFollowsLabelAndLength_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("areaHeight"); // 0: one-line input
        // Length limits are inclusive: up to 100 characters fit a one-line input, 101 to 250 get
        // an area 100 high, and from 251 on the area is 180 high.
        QTest::newRow("100 characters") << "Nom" << QString(100, u'a') << 0;
        QTest::newRow("101 characters") << "Nom" << QString(101, u'a') << 100;
        QTest::newRow("250 characters") << "Nom" << QString(250, u'a') << 100;
        QTest::newRow("251 characters") << "Nom" << QString(251, u'a') << 180;
        // A line feed forces the area even for three characters, since a one-line input cannot
        // show it.
        QTest::newRow("line feed") << "Nom" << "a\nb" << 100;
        // This label asks for an area whatever the value's length. The match is case-sensitive, so
        // the lower-case title in the next case gets a one-line input.
        QTest::newRow("observation label") << "Observations" << "" << 100;
        QTest::newRow("label case counts") << "observations" << "" << 0;
    }
    void textControlFollowsLabelAndLength()
    {
        QFETCH(QString, title);
        QFETCH(QString, value);
        QFETCH(int, areaHeight);
        FieldXml node(editable(title, value));
        UIFicheInfoRowWithTextInput row;
        row.loadXML(node.node());
        if (areaHeight == 0) {
            QVERIFY(qobject_cast<QLineEdit*>(row.textComponent()));
        } else {
            auto* area = qobject_cast<QTextEdit*>(row.textComponent());
            QVERIFY(area);
            QCOMPARE(area->height(), areaHeight);
            QCOMPARE(area->width(), 350);
        }
        QCOMPARE(row.getValues(), QVariantList{value});
        // `text()` must return the new value from either control, so callers need not know which
        // one the row chose.
        row.setValues({"nouveau"});
        QCOMPARE(row.text(), QStringLiteral("nouveau"));
    }

    void autoFilledFieldsAreLocked_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("locked");
        // Filling and locking are separate: the observer's loaded value is replaced but can still
        // be edited, whereas position and hour fields are locked too.
        QTest::newRow("observer") << editable("Observateur", "ancien") << false << "demo" << false;
        // A value marked offline is kept, so the automatic fill does not overwrite an entry that
        // has yet to be synchronised.
        QTest::newRow("observer to be synchronised")
            << editable("Observateur", "ancien", " offline=\"true\"") << false << "ancien" << false;
        QTest::newRow("read-only observer")
            << field("<TITRE>Observateur</TITRE>", QString(), "ancien") << false << "ancien" << false;
        // `replace` renames the field from CHAMP to the name configured below; that name, not the
        // title, makes it a position field.
        QTest::newRow("x with position") << editable("X", "1").replace("CHAMP", "POS_X") << true << "651234.5" << true;
        // Without a position there is nothing to fill in, so "1" stays, but the field is locked
        // all the same.
        QTest::newRow("x before the first fix") << editable("X", "1").replace("CHAMP", "POS_X") << false << "1" << true;
        QTest::newRow("y with position") << editable("Y", "2").replace("CHAMP", "POS_Y") << true << "6861000.25" << true;
        QTest::newRow("hour over a value") << editable("Heure", "23:59:59").replace("CHAMP", "HEURE") << false
                                           << "08:05:09" << true;
        // A read-only field is neither filled nor locked, even though its name matches and a
        // position is available.
        QTest::newRow("read-only x")
            << field("<TITRE>X</TITRE>", QString(), "1").replace("CHAMP", "POS_X") << true << "1" << false;
    }
    void autoFilledFieldsAreLocked()
    {
        QFETCH(QString, xml);
        QFETCH(bool, hasPosition);
        QFETCH(QString, value);
        QFETCH(bool, locked);
        CapabilitiesConfig::userPositionXFieldStatic = QStringLiteral("POS_X");
        CapabilitiesConfig::userPositionYFieldStatic = QStringLiteral("POS_Y");
        CapabilitiesConfig::userPositionHourFieldStatic = QStringLiteral("HEURE");
        GeolocationDouble geolocation;
        if (hasPosition)
            geolocation.position = QPointF(651234.5, 6861000.25);
        UIFicheInfoRowBase::setGeolocationManager(&geolocation);
        FieldXml node(xml);
        UIFicheInfoRowWithTextInput row;
        // The field name and the configured names are all in place before `loadXML()`, because
        // filling and locking are decided by comparing them during the load.
        row.setName(FieldXml(xml).node().child("NAME").text().get());
        row.loadXML(node.node());
        QCOMPARE(row.text(), value);
        QCOMPARE(row.isLocked(), locked);
        // A disabled control can have two causes, being read-only or being locked, so `isLocked()`
        // alone does not tell whether the user can type.
        QCOMPARE(row.textComponent()->isEnabled(), row.getIsEditable() && !locked);
    }

    void editableDateDefaultsToTodayAndLocksWithTheHourField_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("hourField");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        const QString empty = field("<TITRE>Date</TITRE>", " editable=\"true\" fieldType=\"date\"");
        const QString filled = field("<TITRE>Date</TITRE>", " editable=\"true\" fieldType=\"date\"", "01/02/2020");
        QTest::newRow("empty") << empty << "" << "07/03/2026" << true;
        QTest::newRow("filled") << filled << "" << "01/02/2020" << true;
        // Setting an hour field locks the date row although this field is named CHAMP, not HEURE.
        // The lock does not depend on a value either: the next case keeps its own date and is
        // disabled too.
        QTest::newRow("empty with hour field") << empty << "HEURE" << "07/03/2026" << false;
        QTest::newRow("filled with hour field") << filled << "HEURE" << "01/02/2020" << false;
        // Today's date is a default for editable rows only; a read-only date without a value stays
        // blank.
        QTest::newRow("read-only empty") << field("<TITRE>Date</TITRE>", " fieldType=\"date\"") << "" << "" << false;
        QTest::newRow("geocoding") << "<CHAMP_COUCHE Intitule=\"Date\" Type=\"date\"/>" << "" << "07/03/2026" << true;
    }
    void editableDateDefaultsToTodayAndLocksWithTheHourField()
    {
        QFETCH(QString, xml);
        QFETCH(QString, hourField);
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        // Written for each data row, so a setting left by an earlier one cannot affect the result.
        CapabilitiesConfig::userPositionHourFieldStatic = hourField;
        FieldXml node(xml);
        UIFicheInfoRowWithDateInput row;
        row.loadXML(node.node());
        QCOMPARE(row.text(), value);
        QCOMPARE(row.textComponent()->isEnabled(), enabled);
    }

    void rowValidatorFollowsTheFieldKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("typed"); // null: the loaded value
        QTest::addColumn<QString>("hint");  // null: no validator
        QTest::addColumn<QString>("message"); // null: valid
        const auto sheet = [](const QString& title, const QString& type, bool required, const QString& value) {
            return field("<TITRE>" + title + "</TITRE>",
                         " editable=\"true\" fieldType=\"" + type + "\"" + (required ? " required=\"true\"" : ""),
                         value);
        };
        const QString required = QStringLiteral("Ce champ est obligatoire");
        // The hint comes from the field type and the message from the required flag, so a blank
        // integer field shows the integer hint but fails as mandatory.
        QTest::newRow("required int left empty")
            << "text" << sheet("Effectif", "int", true, "") << QString() << "Valeur attendue : nombre entier" << required;
        QTest::newRow("long with decimals") << "text" << sheet("Surface", "long", false, "12.5") << QString()
                                            << "Valeur attendue : nombre entier" << "Le nombre saisi doit être entier";
        // A blank is accepted as thousands separator when three digits follow, as in "1 234.5". In
        // the next case "1 23" has only two and is rejected with its own message.
        QTest::newRow("double with thousands") << "text" << sheet("Surface", "double", false, "1 234.5") << QString()
                                               << "Valeur attendue : nombre décimal" << QString();
        QTest::newRow("double with a short group")
            << "text" << sheet("Surface", "double", false, "1 23") << QString() << "Valeur attendue : nombre décimal"
            << "Veuillez saisir 3 chiffres après le séparateur";
        QTest::newRow("optional string empty")
            << "text" << sheet("Nom", "string", false, "") << QString() << "Valeur attendue : texte" << QString();
        // A boolean type gets no validator in a text row, even when the field is required.
        QTest::newRow("boolean gets none") << "text" << sheet("Actif", "boolean", true, "") << QString() << QString()
                                           << QString();
        QTest::newRow("typed into a required area")
            << "text" << sheet("Observations", "string", true, "") << "Haie taillée" << "Valeur attendue : texte"
            << QString();
        QTest::newRow("required area left empty")
            << "text" << sheet("Observations", "string", true, "") << QString() << "Valeur attendue : texte" << required;
        QTest::newRow("geocoding number")
            << "text" << "<CHAMP_COUCHE Intitule=\"Surface\" Type=\"double\" defaultValue=\"12a\"/>" << QString()
            << "Valeur attendue : nombre décimal" << "Le nombre contient des caractères invalides";
        // Well-formed but impossible: February 2024 ends on the 29th, so the validator must check
        // the day against its month and not just the format.
        QTest::newRow("date out of its month") << "date" << sheet("Visite", "date", false, "31/02/2024") << QString()
                                               << "Valeur attendue : date" << "Indiquez un jour du mois correct";
        // The date row brings its own date validator and ignores the declared string type, so
        // "lundi" is judged as a date.
        QTest::newRow("date row of a text type")
            << "date" << "<CHAMP_COUCHE Intitule=\"Visite\" Type=\"string\" defaultValue=\"lundi\"/>" << QString()
            << "Valeur attendue : date" << "La date indiquée contient des caractères incorrects";
    }
    void rowValidatorFollowsTheFieldKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, xml);
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        QFETCH(QString, message);
        FieldXml node(xml);
        // The date row derives from the text row, so one pointer type serves both kinds and the
        // checks below are shared.
        std::unique_ptr<UIFicheInfoRowWithTextInput> row;
        if (kind == QLatin1String("date"))
            row = std::make_unique<UIFicheInfoRowWithDateInput>();
        else
            row = std::make_unique<UIFicheInfoRowWithTextInput>();
        row->loadXML(node.node());
        // Tested with `isNull()` so that a case could also type an empty text, which differs from
        // keeping the loaded value.
        if (!typed.isNull())
            row->setValues({typed});
        QCOMPARE(row->textComponent()->toolTip(), hint.isNull() ? QString() : hint);
        // Leaves early because `first()` must not be called on an empty list.
        if (hint.isNull()) {
            QVERIFY(row->getValidators().isEmpty());
            return;
        }
        QCOMPARE(row->getValidators().size(), 1);
        // `validate()` takes no argument and judges what the row holds at this moment. That is why
        // the typed text is set beforehand and "Haie taillée" satisfies a required field that was
        // loaded blank.
        const InputValidator::Result result = row->getValidators().first()->validate();
        QCOMPARE(result.valid, message.isNull());
        QCOMPARE(result.message, message.isNull() ? QString() : message);
    }

    void imageIsLoadedThroughTheProxyEncoded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("useProxy");
        QTest::addColumn<QString>("url");
        const QString proxy = QStringLiteral("http://srv/cgi-bin/imageproxy.pl?url=");
        const QString server = m_server.baseUrl().toString().chopped(1);
        // The path is encoded as a whole and not made absolute first: the slash becomes `%2F` and
        // the blank `%20`.
        QTest::newRow("relative through the proxy") << "photos/a b.png" << true << proxy + "photos%2Fa%20b.png";
        // Encoding `?`, `=` and `&` keeps them inside the proxy's single `url` parameter; left as
        // they are, `&y=2` would be read as a second parameter of the proxy request.
        QTest::newRow("absolute through the proxy")
            << "http://ailleurs.fr/a.png?x=1&y=2" << true << proxy + "http%3A%2F%2Failleurs.fr%2Fa.png%3Fx%3D1%26y%3D2";
        QTest::newRow("server image without proxy") << "photos/a.png" << false << server + "/demo/photos/a.png";
        // An image on another host goes through the proxy even when the row does not ask for it;
        // only the server's own images are loaded directly.
        QTest::newRow("other host without proxy")
            << "http://ailleurs.fr/a.png" << false << proxy + "http%3A%2F%2Failleurs.fr%2Fa.png";
    }
    void imageIsLoadedThroughTheProxyEncoded()
    {
        QFETCH(QString, path);
        QFETCH(bool, useProxy);
        QFETCH(QString, url);
        ServerConfig::FULL_PROXY_PATH = QStringLiteral("http://srv/cgi-bin/imageproxy.pl?url=");
        QCOMPARE(UIFicheInfoRowWithImage::loadUrlFor(path, useProxy), url);
    }

    void imageRowShowsTheImageOrTakesNoRoom_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        QTest::newRow("found") << "images/logo.png" << true;
        QTest::newRow("missing") << "images/absente.png" << false;
    }
    void imageRowShowsTheImageOrTakesNoRoom()
    {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        QVERIFY(serveImageProxy(m_server));
        // Makes the proxy answer 404, so the failure comes from the server's reply and not from
        // the address the row builds.
        if (!shown)
            m_server.failPath(IMAGE_PROXY_PATH, FakeFault::status(404), 1);
        FieldXml node(QStringLiteral("<VALEUR_INFO><TITRE>Photo</TITRE><COL_VALEUR><VAL/><IMAGE>%1</IMAGE>"
                                     "</COL_VALEUR></VALEUR_INFO>").arg(path));
        UIFicheInfoRowWithImage row;
        // Set before loading, because the address is built during `loadXML()`; `getValues()` then
        // returns the proxy address and not the path from the XML.
        row.setUseProxy(true);
        row.loadXML(node.node());
        m_window.place(row);
        QCOMPARE(row.getValues(), QVariantList{ServerConfig::FULL_PROXY_PATH + RequestFormatter::encodeString(path)});
        // The row must report loading before the reply is handled; the retry below then runs the
        // event loop until loading has ended, for success and failure alike.
        QVERIFY(row.isLoading());
        QTRY_VERIFY(!row.isLoading());
        // A failed image hides its control, so the row takes no room. The control itself still
        // exists and can be queried.
        QCOMPARE(row.imageControl()->isVisible(), shown);
        QCOMPARE(!row.imageControl()->pixmap().isNull(), shown);
        QVERIFY(row.imageControl()->height() <= UIFicheInfoRowWithImage::MAX_HEIGHT);
        const QList<FakeRequest> gets = m_server.requests();
        QVERIFY(std::any_of(gets.begin(), gets.end(), [&path](const FakeRequest& r) {
            // The recorded query is compared with the plain path from the XML, not with the
            // encoded form that the row sent.
            return r.path == IMAGE_PROXY_PATH && r.query == "url=" + path;
        }));
        // A value set by hand is returned unchanged, without the proxy prefix that `loadXML()`
        // adds.
        row.setValues({"autre.png"});
        QCOMPARE(row.getValues(), QVariantList{"autre.png"});
    }

    void emptyImagePathLeavesTheCellEmpty()
    {
        FieldXml node(QStringLiteral("<VALEUR_INFO><TITRE>Photo</TITRE><COL_VALEUR><VAL/><IMAGE/></COL_VALEUR>"
                                     "</VALEUR_INFO>"));
        UIFicheInfoRowWithImage row;
        // The proxy is switched on to show that an empty path does not produce an address made of
        // the prefix alone: no control is created and the address stays empty.
        row.setUseProxy(true);
        row.loadXML(node.node());
        QVERIFY(!row.imageControl());
        QVERIFY(row.imageUrl().isEmpty());
    }
};

// Creates the application object that widgets need and runs the tests. The moc file has to be
// included below because the `Q_OBJECT` classes are declared in this source file and not in a
// header.
QTEST_MAIN(TestUIFicheInfoPlainRows)
#include "tst_UIFicheInfoPlainRows.moc"
