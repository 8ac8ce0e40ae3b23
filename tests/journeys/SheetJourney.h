#pragma once

#include "JourneyRun.h"

#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/IFicheInfoData.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "map/bubbles/IInfoBubble.h"
#include "map/bubbles/InfoBubbleManager.h"

// The steps of a journey through an object's sheet: a finger held on the map,
// the bubble of the object found, its sheet, the edit form.
class SheetJourney {
public:
    explicit SheetJourney(JourneyRun& run) : m_run(run) {}

    InfoSheetView* sheetScreen() const { return m_run.activeView<InfoSheetView>(); }
    FicheInfo* sheet() const { return sheetScreen() ? sheetScreen()->ficheInfo() : nullptr; }
    bool sheetIsInEdition() const { return sheet() && sheet()->isEdition(); }

    IUIFicheInfoRow* row(const QString& name) const
    {
        if (!sheet() || !sheet()->dataToLoad())
            return nullptr;
        for (const UIFicheInfoElementPtr& element : sheet()->dataToLoad()->ficheInfoComps())
            if (element->getName() == name)
                return dynamic_cast<IUIFicheInfoRow*>(element.get());
        return nullptr;
    }
    // The value a row shows (as it would be sent).
    QString shownValue(const QString& name) const
    {
        IUIFicheInfoRow* found = row(name);
        return found && !found->getValues().isEmpty() ? ChoiceEntry::postedValue(found->getValues().first())
                                                      : QString();
    }
    QLineEdit* field(const QString& name) const
    {
        IUIFicheInfoRow* found = row(name);
        return found && found->getGridItem2() ? found->getGridItem2()->findChild<QLineEdit*>() : nullptr;
    }
    QString fieldText(const QString& name) const
    {
        QLineEdit* shown = field(name);
        return shown ? shown->text() : QString();
    }

    IInfoBubble* shownBubble() const
    {
        InfoBubbleManager* bubbles = m_run.app()->infoBubbleManager;
        IInfoBubble* bubble = bubbles ? bubbles->shownInfoBubble() : nullptr;
        return bubble && bubble->isCreationComplete() && bubble->isVisible() ? bubble : nullptr;
    }

    // A finger held on the map finds a school; its bubble, then a tap on it
    // opens its sheet.
    void openTheSheetOfAHeldSchool(QPoint at = QPoint(200, 600))
    {
        const int queries = m_run.commands(QStringLiteral("ClickMap")).size();
        m_run.holdUntil(at, [&] { return m_run.commands(QStringLiteral("ClickMap")).size() > queries; });
        const bool shown = JourneyRun::waitFor([this] { return shownBubble() != nullptr; });
        if (!shown)
            m_run.shot(QStringLiteral("no_bubble"));
        QVERIFY(shown);
        QVERIFY(m_run.waitForIdle());
        m_run.shot(QStringLiteral("bubble"));
        QGraphicsView* view = m_run.mapWidget();
        QVERIFY(view);
        const QPoint inView = view->mapFromScene(shownBubble()->sceneBoundingRect().center());
        m_run.tap(view->viewport()->mapTo(m_run.window(), inView));
        QVERIFY(JourneyRun::waitFor([this] { return row(QStringLiteral("NOM")) != nullptr; }));
        QVERIFY(m_run.waitForIdle());
    }
    // Back on the map, the school's sheet opened again is asked of the server
    // anew, not shown from what the client kept.
    void reopenTheSchoolSheetFromTheServer()
    {
        QVERIFY(JourneyRun::waitFor([this] { return m_run.activeViewId() == QLatin1String("MapView"); }));
        QVERIFY(m_run.waitForIdle());
        const int asked = int(m_run.commands(QStringLiteral("GetInfo")).size());
        openTheSheetOfAHeldSchool();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_run.commands(QStringLiteral("GetInfo")).size() > asked);
    }

    // From the application list to the sheet of a school, as the user goes.
    void logInAndOpenASchool()
    {
        m_run.logInToTheSample();
        if (!QTest::currentTestFailed())
            openTheSheetOfAHeldSchool();
    }
    void startEditing()
    {
        const IFicheInfoData* before = sheet() ? sheet()->dataToLoad().get() : nullptr;
        m_run.tap(m_run.visibleWidget(QStringLiteral("editionButton")));
        QVERIFY(JourneyRun::waitFor([this, before] {
            return sheetIsInEdition() && sheet()->dataToLoad().get() != before && field(QStringLiteral("NOM"));
        }));
        QVERIFY(m_run.waitForIdle());
    }
    // Replaces what a field holds, as the user does: tap, select all, type.
    void typeInto(const QString& name, const QString& text)
    {
        QLineEdit* shown = field(name);
        QVERIFY2(shown, qPrintable(QStringLiteral("no field ") + name));
        m_run.tap(shown);
        QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
        m_run.typeText(text);
    }

private:
    JourneyRun& m_run;
};
