/*
 * Loads eleven sheet rows of different kinds from XML, shows them together on one sheet and saves
 * a screenshot of it. A local fake server, started before the session is opened on it, supplies
 * the image through the proxy. The single test fixes the row clock, names and loads each row,
 * shows the sheet, waits for the image and only then takes the picture.
 */
#include "RowTestSupport.h"

#include "../app/Screenshots.h"
#include "infosheet/rows/UIFicheInfoRowComboBox.h"
#include "infosheet/rows/UIFicheInfoRowComboBoxLinked.h"
#include "infosheet/rows/UIFicheInfoRowWithCheckBox.h"
#include "infosheet/rows/UIFicheInfoRowWithDateInput.h"
#include "infosheet/rows/UIFicheInfoRowWithHTMLLink.h"
#include "infosheet/rows/UIFicheInfoRowWithImage.h"
#include "infosheet/rows/UIFicheInfoRowWithTextInput.h"
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"
#include "protocol/model/ServerConfig.h"


namespace {
// Name and title are joined into the XML unescaped, so they must already be valid XML text.
QString sheetField(const QString& name, const QString& title, const QString& valAttributes, const QString& value,
                   const QString& more = QString())
{
    return valeurInfo("<NAME>" + name + "</NAME><TITRE>" + title + "</TITRE>", valAttributes, value, more);
}
} // namespace

// Every row kind on one sheet, as a user sees it, read-only rows first.
class TestUIFicheInfoRowsScreenshot : public QObject {
    Q_OBJECT

private:
    RowWindow m_window;
    FakeServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        openTestSession(m_server);
        QVERIFY(serveImageProxy(m_server));
        m_window.setUp();
    }
    void cleanupTestCase()
    {
        m_window.tearDown();
        ServerConfig::resetRunState();
    }

    void sheetWithEveryRowKind()
    {
        // A fixed time keeps anything the text rows draw from the clock identical from run to run.
        // The clock is static, so it is reset at the end of the test.
        UIFicheInfoRowWithTextInput::setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); });
        // The order is what the picture shows, and the image row is fetched by its position
        // further down. Values are XML source: the note's tags are written as entities so that
        // they reach the row as text and not as child elements.
        const QList<std::pair<std::shared_ptr<UIFicheInfoRowBase>, QString>> rows{
            {std::make_shared<UIFicheInfoRowWithTwoLabels>(), sheetField("NOM", "Nom", "", "École Jules Ferry")},
            {std::make_shared<UIFicheInfoRowWithTwoLabels>(),
             sheetField("MAIL", "Courriel", "", "accueil@ecole-demo.fr")},
            {std::make_shared<UIFicheInfoRowWithTwoLabels>(),
             sheetField("NOTE", "Note", "", "&lt;p&gt;Ouverte &lt;b&gt;lundi&lt;/b&gt; et jeudi&lt;/p&gt;")},
            {std::make_shared<UIFicheInfoRowWithHTMLLink>(),
             sheetField("SITE", "Site", "", "", "<LINK>https://ecole-demo.fr/accueil</LINK>")},
            {std::make_shared<UIFicheInfoRowWithImage>(),
             sheetField("PHOTO", "Photo", "", "", "<IMAGE>images/logo.png</IMAGE>")},
            {std::make_shared<UIFicheInfoRowWithCheckBox>(),
             sheetField("ACTIF", "Active", " editable=\"true\" fieldType=\"boolean\"", "1")},
            {std::make_shared<UIFicheInfoRowWithTextInput>(),
             sheetField("EFFECTIF", "Effectif", " editable=\"true\" fieldType=\"int\" offline=\"true\"", "212")},
            {std::make_shared<UIFicheInfoRowWithTextInput>(),
             sheetField("OBS", "Observations", " editable=\"true\" fieldType=\"string\"", "Préau refait en 2025.")},
            {std::make_shared<UIFicheInfoRowWithDateInput>(),
             sheetField("VISITE", "Dernière visite", " editable=\"true\" fieldType=\"date\"", "")},
            {std::make_shared<UIFicheInfoRowComboBox>(),
             sheetField("TYPE", "Type", " editable=\"true\" required=\"true\"",
                        "<CUR_VAL>P</CUR_VAL><FILTER><CHOIX><VALEUR label=\"Primaire\">P</VALEUR>"
                        "<VALEUR label=\"Maternelle\">M</VALEUR></CHOIX></FILTER>")},
            {std::make_shared<UIFicheInfoRowComboBoxLinked>(),
             sheetField("COMMUNE", "Commune", " editable=\"true\"",
                        "<CUR_VAL>DEMO</CUR_VAL><FILTER><CHOIX><VALEUR label=\"Démo-Ville\">DEMO</VALEUR></CHOIX>"
                        "</FILTER>")},
        };
        // Shares ownership of the same row objects with the list above, so both stay valid while
        // the sheet displays them.
        QList<UIFicheInfoElementPtr> elements;
        for (const auto& [row, xml] : rows) {
            FieldXml node(xml);
            row->setName(node.node().child("NAME").text().get());
            // The proxy choice comes before loadXML() so that it is already in force when the row
            // learns its image path. For other row kinds the cast gives null and nothing is done.
            if (auto* image = dynamic_cast<UIFicheInfoRowWithImage*>(row.get()))
                image->setUseProxy(true);
            row->loadXML(node.node());
            elements.append(row);
        }
        FicheInfo* sheet = m_window.showSheet(elements);
        // Visibility is asked relative to the sheet, so a row hidden inside it fails here,
        // whatever the state of the window around it.
        for (const UIFicheInfoElementPtr& element : elements)
            QVERIFY(static_cast<UIFicheInfoRowBase*>(element.get())->getGridItem2()->isVisibleTo(sheet));
        // Index 4 is the fifth entry, PHOTO, after NOM, MAIL, NOTE and SITE. The static_cast is
        // not checked at run time, so adding a row before it means changing this index.
        auto* image = static_cast<UIFicheInfoRowWithImage*>(rows.at(4).first.get());
        // The image arrives asynchronously and the picture must not be taken before it. The end of
        // loading does not prove success, which is why the pixmap is checked next.
        QTRY_VERIFY(!image->isLoading());
        QVERIFY(!image->imageControl()->pixmap().isNull());
        QVERIFY(!writeScreenshot(m_window.window.get(), "infosheet_rows").isEmpty());
        UIFicheInfoRowWithTextInput::setClock({});
    }
};

QTEST_MAIN(TestUIFicheInfoRowsScreenshot)
#include "tst_UIFicheInfoRowsScreenshot.moc"
