/*
 * Exercises the geocoding form on a real ViewNavigator inside a small window, with no server.
 * parcelForm builds rows from XML, push passes them to a new view as navigation data, and the
 * tests then read the view's lines and buttons and the action ids recorded from the navigator. The
 * window, the pop-up host and the navigator are rebuilt by init for each test, so push can only be
 * used after it. The rows are shared pointers held by the test as well, which lets it inspect them
 * once the view has gone.
 */
#include "../app/Screenshots.h"

#include "app/shell/ActionEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/View.h"
#include "app/shell/ViewNavigator.h"
#include "infosheet/geocoding/GeocodingView.h"
#include "infosheet/rows/UIFicheInfoRowComboBox.h"
#include "infosheet/rows/UIFicheInfoRowWithCheckBox.h"
#include "infosheet/rows/UIFicheInfoRowWithDateInput.h"
#include "infosheet/rows/UIFicheInfoRowWithTextInput.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/XmlAnswer.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// One geocoding field as the server describes it.
QString field(const QString& name, const QString& label, const QString& type, const QString& value,
              const QString& list = QStringLiteral("<LIST/>"))
{
    // Values are inserted without escaping, so they must hold no quote, ampersand or angle
    // bracket. The list is inserted as markup, which is how the combo box gets its choices.
    return QStringLiteral("<CHAMP_COUCHE Titre=\"%1\" Intitule=\"%2\" Type=\"%3\" defaultValue=\"%4\">%5</CHAMP_COUCHE>")
        .arg(name, label, type, value, list);
}

// Row needs a default constructor and must convert to GeocodingRowPtr. The name is set from Titre
// before loadXML reads the same element.
template <class Row>
GeocodingRowPtr loadedRow(const QString& xml)
{
    // Held in a local so that the parsed document is alive while both the name and the content are
    // read from its root.
    const XmlAnswer field = XmlAnswer::parseText(xml);
    auto row = std::make_shared<Row>();
    row->setName(QString::fromUtf8(field.root().attribute("Titre").value()));
    row->loadXML(field.root());
    return row;
}

// The text row NOM must stay first: tests cast rows.first() to UIFicheInfoRowWithTextInput without
// a check. Each call makes new rows, so text typed in one test does not reach another.
GeocodingRows parcelForm()
{
    return {
        loadedRow<UIFicheInfoRowWithTextInput>(field("NOM", "Nom de la parcelle", "string", "Le Grand Pré")),
        loadedRow<UIFicheInfoRowWithTextInput>(field("SURFACE", "Surface (m²)", "double", "1250.5")),
        loadedRow<UIFicheInfoRowWithDateInput>(field("DATE_RELEVE", "Date du relevé", "date", "")),
        loadedRow<UIFicheInfoRowWithCheckBox>(field("CULTIVEE", "Cultivée", "boolean", "true")),
        loadedRow<UIFicheInfoRowComboBox>(field(
            "NATURE", "Nature", "string", "P",
            "<LIST><FILTER><CHOIX><VALEUR display=\"Terre\">T</VALEUR><VALEUR display=\"Pré\">P</VALEUR>"
            "</CHOIX></FILTER></LIST>")),
    };
}

}

// The geocoding form screen in the screen stack: its rows and separator
// lines, its buttons and the back key.
class tst_GeocodingView : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Released before m_window in cleanup, while the window it was built on still exists.
    std::unique_ptr<OverlayPopUpHost> m_popUps;
    // Belongs to m_window through the Qt parent, so it is not deleted here and must not be used
    // after cleanup.
    ViewNavigator* m_navigator = nullptr;
    QStringList m_actions;

    // The list is copied into the QVariant but its pointers are not cloned: the view and the
    // caller work on the same rows.
    GeocodingView* push(const GeocodingRows& rows)
    {
        return m_navigator->pushView<GeocodingView>(QVariant::fromValue(rows));
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 700);
        m_popUps = std::make_unique<OverlayPopUpHost>(m_window.get());
        IPopUpHost::setCurrent(m_popUps.get());
        m_navigator = new ViewNavigator(m_window.get());
        (new QVBoxLayout(m_window.get()))->addWidget(m_navigator);
        // A plain root view lies under the form, so cancelling the form leaves a stack of length
        // 1.
        m_navigator->pushView(std::make_unique<View>());
        // Qt Test runs all the test methods on one object, so ids recorded by the previous test
        // would still be here.
        m_actions.clear();
        m_navigator->addEventListener(ActionEvent::EXECUTE_ACTION, m_navigator, [this](Event& e) {
            m_actions << static_cast<ActionEvent&>(e).actionId();
        });
        // isVisible() on a cell is true only when its window is shown too.
        m_window->show();
    }
    void cleanup()
    {
        // The current host is cleared first, so that it does not point to a destroyed object.
        IPopUpHost::setCurrent(nullptr);
        m_popUps.reset();
        m_window.reset();
    }

    void twoLinesSeparateEachPairOfRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lines");
        QTest::newRow("one row") << 1 << 0;
        // Three rows have two gaps of two lines each, hence 4; a single row has no gap and no
        // line.
        QTest::newRow("three rows") << 3 << 4;
    }
    void twoLinesSeparateEachPairOfRows()
    {
        QFETCH(int, rows);
        GeocodingView* view = push(parcelForm().mid(0, rows));
        QTEST(int(view->lines().size()), "lines");
        // Lines come in pairs, black first. The test on i + 1 keeps the second of the pair in
        // range and skips the loop when there are no lines.
        for (qsizetype i = 0; i + 1 < view->lines().size(); i += 2) {
            QCOMPARE(view->lines().at(i)->palette().color(QPalette::Window), QColor(Qt::black));
            QCOMPARE(view->lines().at(i + 1)->palette().color(QPalette::Window), GeocodingView::SECOND_LINE_COLOR);
        }
        QCOMPARE(view->title(), QStringLiteral("Détails sur l'édition"));
        QCOMPARE(view->navigationContent(), QList<QWidget*>{view->cancelButton()});
        QCOMPARE(view->actionContent(), QList<QWidget*>{view->validButton()});
    }

    void theBackKeyLeavesTheFormAsItIs()
    {
        const GeocodingRows rows = parcelForm();
        GeocodingView* view = push(rows);
        auto* name = static_cast<UIFicheInfoRowWithTextInput*>(rows.first().get());
        name->setText(QStringLiteral("Les Saules"));
        // The key counts as handled even though the view stays where it is.
        QVERIFY(m_navigator->backKeyPressed());
        QCOMPARE(m_navigator->activeView(), view);
        QCOMPARE(name->text(), QStringLiteral("Les Saules"));
        QVERIFY(m_actions.isEmpty());
    }

    void validAsksTheValidationAndCancelKeepsTheValues()
    {
        const GeocodingRows rows = parcelForm();
        GeocodingView* view = push(rows);
        writeScreenshot(view, QStringLiteral("geocoding_view"));
        view->validButton()->click();
        QCOMPARE(m_actions, QStringList{MobileConstants::VALID_CURRENT_GEOCODING});
        // The click only sends the action; it does not close the form.
        QCOMPARE(m_navigator->activeView(), view);

        auto* name = static_cast<UIFicheInfoRowWithTextInput*>(rows.first().get());
        name->setText(QStringLiteral("Les Saules"));
        view->cancelButton()->click();
        QCOMPARE(m_navigator->length(), 1);
        // The rows keep their cells and what was typed, to be shown again.
        QVERIFY(rows.first()->getGridItem2());
        QCOMPARE(name->text(), QStringLiteral("Les Saules"));
        // A second view is built on the same row objects, so their cells must move into its form
        // and be visible there.
        GeocodingView* again = push(rows);
        QVERIFY(again->ficheInfo()->isAncestorOf(rows.first()->getGridItem2()));
        QVERIFY(rows.first()->getGridItem2()->isVisible());
        QCOMPARE(name->text(), QStringLiteral("Les Saules"));
    }
};

QTEST_MAIN(tst_GeocodingView)
#include "tst_GeocodingView.moc"
