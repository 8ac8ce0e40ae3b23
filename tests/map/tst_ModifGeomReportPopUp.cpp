/*
 * Feeds reports with known counts to the pop-up and reads back its lines, titles, pictures and
 * closing data, without showing a window. The two helpers build the input: a report with a chosen
 * count per kind of change, and plain coloured pins that can be told apart by a single pixel.
 * Tests with a _data function run once per row of it. The added wordings are static and shared by
 * the pop-ups, so they are put back after each run.
 */
#include "map/editing/ModifGeomReportPopUp.h"
#include "map/editing/ModifGeomReportPopUpPart.h"
#include "mapcore/exchange/ModifGeomReport.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/vector/PointGeometry.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/PopUpCloseEvent.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

// One increment is made per counted change, so reportOf(2, 3, 1) makes six calls. The point dies
// when this returns while the report lives on, so the tests read back counts and no geometry.
std::shared_ptr<ModifGeomReport> reportOf(int added, int edited, int deleted)
{
    auto report = std::make_shared<ModifGeomReport>();
    PointGeometry point;
    for (int i = 0; i < added; ++i)
        report->incrementGeometry(&point, OrvikGeometryFormatter::MODE_ADDED);
    for (int i = 0; i < edited; ++i)
        report->incrementGeometry(&point, OrvikGeometryFormatter::MODE_EDITED);
    for (int i = 0; i < deleted; ++i)
        report->incrementGeometry(&point, OrvikGeometryFormatter::MODE_DELETED);
    return report;
}

// A fresh QImage holds undefined pixels until it is filled. One flat colour lets a test recognise
// the picture from any pixel.
QImage pin(QColor color)
{
    QImage image(4, 6, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

}

// The confirmation of a geometry validation: one line per kind of change that
// counted something, in the order added, edited, deleted, each with its pin.
class tst_ModifGeomReportPopUp : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, even a failed one, so a
    // changed wording can't leak into the next. The leading space belongs to the text because the
    // count is put directly before it.
    void cleanup()
    {
        ModifGeomReportPopUp::ADD_TEXT = QStringLiteral(" élément ajouté");
        ModifGeomReportPopUp::ADDS_TEXT = QStringLiteral(" éléments ajoutés");
    }

    void eachKindThatCountedGetsOneLineWithItsPin_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("edited");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("lines");
        // A line is written as type, bar, text, so one string list checks kind, wording and order
        // together.
        QTest::newRow("edits only") << 0 << 1 << 0 << QStringList{"edited|1 élément édité"};
        QTest::newRow("all three, plural and singular")
            << 2 << 3 << 1
            << QStringList{"added|2 éléments ajoutés", "edited|3 éléments édités", "deleted|1 élément supprimé"};
        QTest::newRow("added and deleted") << 1 << 0 << 2
                                           << QStringList{"added|1 élément ajouté", "deleted|2 éléments supprimés"};
        // Three zero counts give no line at all, not lines that say 0.
        QTest::newRow("nothing") << 0 << 0 << 0 << QStringList{};
    }
    void eachKindThatCountedGetsOneLineWithItsPin()
    {
        QFETCH(int, added);
        QFETCH(int, edited);
        QFETCH(int, deleted);
        QFETCH(QStringList, lines);
        const QHash<QString, QColor> colours{{"added", Qt::green}, {"edited", Qt::blue}, {"deleted", Qt::red}};
        ModifGeomReportPopUp popUp;
        popUp.setPinPictures(pin(Qt::green), pin(Qt::blue), pin(Qt::red));
        popUp.setReport(reportOf(added, edited, deleted));
        QStringList shown;
        for (ModifGeomReportPopUpPart* part : popUp.parts()) {
            shown << part->type() + "|" + part->label()->text();
            // A type absent from the table yields an invalid colour, so a line of an unexpected
            // kind fails here too.
            QCOMPARE(part->img()->pixmap().toImage().pixelColor(1, 1), colours.value(part->type()));
        }
        QCOMPARE(shown, lines);
    }

    void anotherReportReplacesTheLinesAndNoneKeepsThem()
    {
        ModifGeomReportPopUp popUp;
        popUp.setReport(reportOf(1, 1, 1));
        // The first report gives three lines and the second one, so appending would leave four.
        popUp.setReport(reportOf(0, 2, 0));
        QCOMPARE(popUp.parts().size(), 1);
        // A null report is ignored and the line of the previous report stays.
        popUp.setReport(nullptr);
        QCOMPARE(popUp.parts().size(), 1);
    }

    void theAddedWordingCanBeChanged()
    {
        // The wordings are set before either pop-up is built. Counts 1 and 2 then pick the
        // singular and the plural, while the edited line keeps its own text.
        ModifGeomReportPopUp::ADD_TEXT = QStringLiteral(" forme ajoutée");
        ModifGeomReportPopUp::ADDS_TEXT = QStringLiteral(" formes ajoutées");
        ModifGeomReportPopUp one;
        one.setReport(reportOf(1, 1, 0));
        ModifGeomReportPopUp two;
        two.setReport(reportOf(2, 0, 0));
        QCOMPARE(one.parts().at(0)->title(), QString("1 forme ajoutée"));
        QCOMPARE(one.parts().at(1)->title(), QString("1 élément édité"));
        QCOMPARE(two.parts().at(0)->title(), QString("2 formes ajoutées"));
    }

    void anUnknownLineTypeHasNoPicture()
    {
        // The part is given a real picture, yet shows none, because "moved" is not one of the
        // three kinds.
        ModifGeomReportPopUpPart part("moved", "1 élément déplacé", pin(Qt::green));
        QVERIFY(part.img()->pixmap().isNull());
    }

    void theButtonsCloseWithOkOrCancel_data()
    {
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("data");
        QTest::newRow("OK") << true << QString("ok");
        QTest::newRow("Annuler") << false << QString("cancel");
    }
    void theButtonsCloseWithOkOrCancel()
    {
        QFETCH(bool, left);
        QFETCH(QString, data);
        ModifGeomReportPopUp popUp;
        QCOMPARE(popUp.leftButtonLabel(), QString("OK"));
        QCOMPARE(popUp.rightButtonLabel(), QString("Annuler"));
        QString closedWith;
        // The listener writes to a local, and the comparison follows directly after the click, so
        // the close event has to arrive during the click itself.
        popUp.addEventListener(PopUpCloseEvent::CLOSE,
                               [&closedWith](Event& e) { closedWith = static_cast<PopUpCloseEvent&>(e).data(); });
        (left ? popUp.leftButton() : popUp.rightButton())->click();
        QCOMPARE(closedWith, data);
    }
};

QTEST_MAIN(tst_ModifGeomReportPopUp)
#include "tst_ModifGeomReportPopUp.moc"
