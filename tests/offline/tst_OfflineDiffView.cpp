/*
 * Opens the offline diff screen on a pending attribute edit and checks the rows it builds against
 * a sheet stored beforehand. The edit reaches the view as navigator data, while the sheet store
 * goes in through the constructor. The connection pool type is shared static state: it turns
 * offline just long enough to write the sheet, and the view must then find that sheet while the
 * type is back to online. Each test runs on a new shell and a new store.
 */
#include "../app/Screenshots.h"
#include "../app/ShellTestSupport.h"

#include "app/shell/ViewNavigator.h"
#include "infosheet/layout/StrokeLine.h"
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"
#include "offline/OfflineDiffView.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/QueuedPersistor.h"

#include <QLabel>

namespace {
const QString LAYER = QStringLiteral("Ecoles");

// The three fields differ on purpose: STATUT has its title in an element, NOTE has it in the
// Intitule attribute and holds two values, and NOM is flagged offline="false".
QString sheetText()
{
    return QStringLiteral(
        "<FICHE><COUCHE><NAME>Ecoles</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
        "<VALEUR_INFO><NAME>STATUT</NAME><TITRE>Ouverte</TITRE><COL_VALEUR><VAL offline=\"true\">false</VAL>"
        "</COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_INFO Intitule=\"Remarque\"><NAME>NOTE</NAME><COL_VALEUR><VAL offline=\"true\">ancienne</VAL>"
        "<VAL offline=\"true\">autre</VAL></COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_INFO><NAME>NOM</NAME><TITRE>Nom</TITRE><COL_VALEUR><VAL offline=\"false\">Jules Ferry</VAL>"
        "</COL_VALEUR></VALEUR_INFO></FICHE>");
}

// Layer and "57" match the NAME and ALPHAJ of sheetText(), which is how the edit and the stored
// sheet meet. The fields are NAME=value pairs joined by "__@@__".
ModifGeomEditionPtr attributeEdit(const QString& fields)
{
    auto edit = std::make_shared<ModifGeomEdition>();
    edit->setInfoName(LAYER);
    edit->setAlphaJ(QStringLiteral("57"));
    edit->setUpdateFields(fields);
    return edit;
}
}

class TestOfflineDiffView : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        shell.setUp();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123456789abcdef0123456789abcdef");
        QueuedPersistor::setIntervals(20, 20, 20);
        sheets = std::make_unique<InfoSheetPersistorManager>();
    }
    void cleanup()
    {
        // The store goes first, before the pool and the shared persistor values are reset.
        sheets.reset();
        ConnectionPool::getInstance()->reset();
        PersistorBase::resetSharedValues();
        QueuedPersistor::resetIntervals();
        shell.tearDown();
    }

    void valuesStillToBeSentAreShownUnderTheirTitles();
    void withoutStoredSheetOnlyTheHeaderShows();

private:
    OfflineDiffView* open(const ModifGeomEditionPtr& edit)
    {
        shell.navigator()->pushView(std::make_unique<OfflineDiffView>(sheets.get()), QVariant::fromValue(edit));
        return qobject_cast<OfflineDiffView*>(shell.navigator()->activeView());
    }
    // The sheet saved offline, in the offline folder as offline work writes it.
    void storeOfflineSheet()
    {
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        sheets->putInfoSheet(XmlAnswer::parseText(sheetText()));
        // Polls until the sheet can be read back, so the type goes back to online only once the
        // offline copy is there.
        QTRY_VERIFY(sheets->getOfflineInfoSheet(LAYER, "57").isXml());
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    }

    ShellFixture shell;
    std::unique_ptr<InfoSheetPersistorManager> sheets;
};

void TestOfflineDiffView::valuesStillToBeSentAreShownUnderTheirTitles()
{
    storeOfflineSheet();
    // Four pairs give two rows. STATUT's "true" shows as "oui", NOTE keeps everything after its
    // first "=", NOM drops out because its value is not an offline one, and ABSENT has no field in
    // the sheet.
    OfflineDiffView* screen
        = open(attributeEdit("STATUT=true__@@__NOTE=à revoir = vite__@@__NOM=Jean Zay__@@__ABSENT=x"));
    QVERIFY(screen);
    QCOMPARE(screen->title(), QStringLiteral("Modifications"));
    const auto rows = screen->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]->getLabel(), QStringLiteral("Ouverte"));
    QCOMPARE(rows[0]->lb2()->text(), QStringLiteral("oui"));
    QCOMPARE(rows[1]->getLabel(), QStringLiteral("Remarque"));
    QCOMPARE(rows[1]->lb2()->text(), QStringLiteral("à revoir = vite"));
    // A black then a grey line between the two rows, none after the last.
    const auto lines = screen->findChildren<StrokeLine*>();
    QCOMPARE(lines.size(), 2);
    // Reading changed neither the work mode nor the stored sheet.
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::ONLINE);
    // The marks on the values must survive the reading, since they decide which fields get a row.
    QVERIFY(sheets->getOfflineInfoSheet(LAYER, "57").toString().contains("offline=\"true\""));
    writeScreenshot(screen, QStringLiteral("offline_diff"));
}

void TestOfflineDiffView::withoutStoredSheetOnlyTheHeaderShows()
{
    // Nothing was stored in this test, so even a field that sheetText() would know gives no row.
    OfflineDiffView* screen = open(attributeEdit("STATUT=true"));
    QVERIFY(screen->rows().isEmpty());
    QVERIFY(screen->header()->isVisible());
}

QTEST_MAIN(TestOfflineDiffView)
#include "tst_OfflineDiffView.moc"
