/*
 * Checks that a cloned FicheInfoEvent keeps its type and fields but not its stopped state, and
 * that join parameters no longer name an opener once that sheet is destroyed.
 */
#include "SheetBodyDouble.h"

#include "infosheet/sheet/FicheInfoEvent.h"
#include "protocol/events/EventDispatcher.h"

#include <QtTest>

class tst_FicheInfoEvent : public QObject {
    Q_OBJECT

private slots:
    // A re-dispatched copy (bus, bubbling) must still be a sheet event with
    // every field, or its listeners drop it.
    void cloneKeepsTypeAndEveryField()
    {
        SheetBodyDouble view;
        auto srm = std::make_shared<SearchResultModel>();
        auto join = std::make_shared<UIFicheInfoJoinParameters>();
        FicheInfoEvent event(FicheInfoEvent::GET_EDITION_POSTDATA, srm, &view, true, join,
                             {{QStringLiteral("NOM"), QStringLiteral("Dupont")}});
        QVERIFY(!event.isForAdding());
        // Not a constructor argument, so a clone that merely repeats the constructor call would
        // lose it.
        event.setIsForAdding(true);
        event.stopImmediatePropagation();

        const std::unique_ptr<Event> copy = event.clone();
        auto* sheetEvent = dynamic_cast<FicheInfoEvent*>(copy.get());
        // clone() returns the base type; the cast fails if the copy was reduced to a plain Event.
        QVERIFY(sheetEvent);
        QCOMPARE(sheetEvent->type(), FicheInfoEvent::GET_EDITION_POSTDATA);
        QCOMPARE(sheetEvent->srm(), srm);
        QCOMPARE(sheetEvent->view(), &view);
        QVERIFY(sheetEvent->isEdition());
        QVERIFY(sheetEvent->isForAdding());
        QCOMPARE(sheetEvent->joinParams(), join);
        QCOMPARE(sheetEvent->postEditionData().size(), 1);
        QCOMPARE(sheetEvent->postEditionData().at(0).second.toString(), QStringLiteral("Dupont"));
        // The original was stopped; a copy that inherited this would reach no listener.
        QVERIFY(!sheetEvent->isPropagationStopped());
    }

    void joinOpenerIsNoneOnceItsSheetIsGone()
    {
        UIFicheInfoJoinParameters join;
        {
            // The inner scope destroys the opener while join lives on; a plain stored pointer
            // would dangle here.
            SheetBodyDouble opener;
            join.setOpener(&opener);
            QCOMPARE(join.opener(), &opener);
        }
        QCOMPARE(join.opener(), nullptr);
    }
};

QTEST_MAIN(tst_FicheInfoEvent)
#include "tst_FicheInfoEvent.moc"
