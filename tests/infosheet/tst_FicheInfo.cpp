/*
 * Feeds FicheInfo with records, modes and button calls, and checks what it lays out and what it
 * asks for. Records pass through setDataToLoad(), which lays out rows only once the sheet is
 * created, so tests call creationComplete() themselves or show the sheet. Requests end in a
 * RecordingSheetManager or, for a cancelled add form, in a navigator. The hiding options and the
 * default navigator are static and outlive a sheet, so cleanup() resets them after each test.
 */
#include "SheetScreenDoubles.h"

#include "../app/AppTestSupport.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/sheet/FicheInfo.h"
#include "protocol/log/DebugLogger.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

std::shared_ptr<StubRow> row(const QString& label, const QVariantList& values)
{
    return std::make_shared<StubRow>(label, values);
}

} // namespace

class TestFicheInfo : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Empties the log so that loggedCount() sees only what the current data row wrote; Qt Test
        // runs init() and cleanup() around every data row.
        DebugLogger::reset();
        FicheInfo::HIDE_EMPTY_FIELDS = false;
        FicheInfo::FIELDS_TO_HIDE.clear();
    }
    void cleanup()
    {
        FicheInfo::HIDE_EMPTY_FIELDS = false;
        FicheInfo::FIELDS_TO_HIDE.clear();
        // A test may have set a function that refers to its own local navigator, which no longer
        // exists by now.
        FicheInfo::setDefaultNavigator({});
    }

    void buttonFlagsFollowModeAndRights_data()
    {
        QTest::addColumn<bool>("isEdition");
        QTest::addColumn<bool>("canUpdate");
        QTest::addColumn<bool>("canDelete");
        QTest::addColumn<QList<bool>>("flags"); // edit, delete, validate, cancel

        QTest::newRow("view, update only") << false << true << false << QList<bool>{true, false, false, false};
        QTest::newRow("view, delete only") << false << false << true << QList<bool>{false, true, false, false};
        QTest::newRow("view, no rights") << false << false << false << QList<bool>{false, false, false, false};
        // Rights only matter in view mode: with both granted, an edited sheet still offers just
        // validate and cancel.
        QTest::newRow("edit ignores rights") << true << true << true << QList<bool>{false, false, true, true};
        QTest::newRow("edit without rights") << true << false << false << QList<bool>{false, false, true, true};
    }
    void buttonFlagsFollowModeAndRights()
    {
        QFETCH(bool, isEdition);
        QFETCH(bool, canUpdate);
        QFETCH(bool, canDelete);
        QFETCH(QList<bool>, flags);

        FicheInfo sheet;
        // Called by hand so that records are laid out at once, without showing the sheet.
        sheet.creationComplete();
        // The flags of an earlier record of the other mode must not stay.
        sheet.setIsEdition(!isEdition);
        // A first record with all rights in the opposite mode raises the other buttons. For "view,
        // update only" this is an edited sheet with validate and cancel; the second record must
        // lower both and leave edit alone.
        sheet.setDataToLoad(sheetRecord({}, true, true));
        sheet.setIsEdition(isEdition);
        sheet.setDataToLoad(sheetRecord({}, canUpdate, canDelete));

        // Same order as in the "flags" column.
        const QList<bool> shown{sheet.showEditionButton(), sheet.showDeleteButton(), sheet.showValidButton(),
                                sheet.showCancelButton()};
        QCOMPARE(shown, flags);
    }

    void rowsHiddenByLabelOrEmptiness_data()
    {
        QTest::addColumn<bool>("hideEmpty");
        QTest::addColumn<bool>("isEdition");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("fieldsToHide");
        QTest::addColumn<bool>("shown");

        // Spaces and tabs alone count as empty.
        const QVariantList blanks{QStringLiteral("  \t ")};
        QTest::newRow("blank text, view") << true << false << blanks << QStringList() << false;
        QTest::newRow("no value, view") << true << false << QVariantList() << QStringList() << false;
        QTest::newRow("blank text, option off") << false << false << blanks << QStringList() << true;
        QTest::newRow("blank text, edit") << true << true << blanks << QStringList() << true;
        // An entry keeps its row even when its data and label are both empty: only plain text is
        // judged blank.
        QTest::newRow("choice entry") << true << false
                                      << QVariantList{ChoiceEntry::toVariant(ChoiceEntry(QString(""), QString("")))}
                                      << QStringList() << true;
        // Two values keep the row although each is empty; the emptiness rule covers no value or a
        // single blank one.
        QTest::newRow("two empty values") << true << false << QVariantList{QString(""), QString("")} << QStringList()
                                          << true;
        // Listed labels are hidden in both modes and whatever the value, unlike empty rows, which
        // stay in edit mode so that they can be filled in.
        QTest::newRow("listed label, view") << false << false << QVariantList{QStringLiteral("12")}
                                            << QStringList{QStringLiteral("Surface")} << false;
        QTest::newRow("listed label, edit") << false << true << QVariantList{QStringLiteral("12")}
                                            << QStringList{QStringLiteral("Surface")} << false;
        QTest::newRow("other label listed") << false << false << QVariantList{QStringLiteral("12")}
                                            << QStringList{QStringLiteral("Nom")} << true;
    }
    void rowsHiddenByLabelOrEmptiness()
    {
        QFETCH(bool, hideEmpty);
        QFETCH(bool, isEdition);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, fieldsToHide);
        QFETCH(bool, shown);
        FicheInfo::HIDE_EMPTY_FIELDS = hideEmpty;
        FicheInfo::FIELDS_TO_HIDE = fieldsToHide;

        // Its label is the one the "listed label" cases name; the second row must stay in every
        // case.
        auto tested = row(QStringLiteral("Surface"), values);
        auto other = row(QStringLiteral("Commune"), {QStringLiteral("Orvik")});
        FicheInfo sheet;
        sheet.setIsEdition(isEdition);
        sheet.creationComplete();
        // Kept in a variable because the sheet changes the record itself, which is checked below.
        const FicheInfoDataBasePtr record = sheetRecord({tested, other});
        sheet.setDataToLoad(record);

        const QList<UIFicheInfoElementPtr> expected
            = shown ? QList<UIFicheInfoElementPtr>{tested, other} : QList<UIFicheInfoElementPtr>{other};
        // A hidden row is taken out of the record, not merely left off the screen, so later users
        // of the record do not see it either.
        QCOMPARE(record->ficheInfoComps(), expected);
        // A hidden row is not on the sheet and holds nothing on the application.
        QCOMPARE(tested->getGridItem1()->isVisibleTo(&sheet), shown);
        // A hidden row is disposed of exactly once, a shown one not while its record is in use.
        QCOMPARE(tested->disposals, shown ? 0 : 1);
        QCOMPARE(other->disposals, 0);
    }

    void recordIsLaidOutOnceAtCreationOrAtOnceAfter()
    {
        auto early = row(QStringLiteral("Nom"), {QStringLiteral("A")});
        FicheInfo sheet;
        QSignalSpy laidOut(&sheet, &FicheInfo::dataLaidOut);
        // The sheet is not created yet, so the record is only kept: no signal, no layout.
        sheet.setDataToLoad(sheetRecord({early}));
        QCOMPARE(laidOut.count(), 0);
        // isVisibleTo() asks whether the label would show if the sheet did, so it can be used on a
        // sheet that is not on screen. This label was never laid out and is still hidden.
        QVERIFY(!early->getGridItem1()->isVisibleTo(&sheet));

        // Showing the sheet and running the event loop completes its creation, which lays out the
        // waiting record.
        sheet.show();
        QCoreApplication::processEvents();
        QVERIFY(sheet.isCreated());
        QCOMPARE(laidOut.count(), 1);
        QVERIFY(early->getGridItem1()->isVisibleTo(&sheet));
        // A second completion must not lay out the same record again: the count stays at 1.
        sheet.creationComplete();
        QCOMPARE(laidOut.count(), 1);

        auto later = row(QStringLiteral("Nom"), {QStringLiteral("B")});
        sheet.setDataToLoad(sheetRecord({later}, false, false, QStringLiteral("Bâtiments")));
        QCOMPARE(laidOut.count(), 2);
        // Widgets added to the layout of a visible parent are shown by a queued call, so the event
        // loop has to run before the check.
        QCoreApplication::processEvents();
        QVERIFY(later->getGridItem1()->isVisibleTo(&sheet));
        QCOMPARE(sheet.infoTitle(), QStringLiteral("Bâtiments"));
        // The elements of the record replaced are released.
        QCOMPARE(early->disposals, 1);
        QCOMPARE(later->disposals, 0);
    }

    void nullManagerKeepsThePreviousOne()
    {
        RecordingSheetManager manager;
        FicheInfo sheet;
        sheet.setFicheInfoManager(&manager);
        // Null is ignored, so a sheet cannot be detached from its manager this way.
        sheet.setFicheInfoManager(nullptr);
        QCOMPARE(sheet.ficheInfoManager(), &manager);
    }

    void requestsGoToTheManagerWithTheBody_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isEdition");

        QTest::newRow("reload") << "reload" << FicheInfoEvent::OPEN_INFO << false;
        QTest::newRow("edit") << "edit" << FicheInfoEvent::OPEN_INFO << true;
        // Cancelling the edition of an existing object reopens it in view mode, hence the same
        // event as a reload.
        QTest::newRow("cancel of an existing object") << "cancel" << FicheInfoEvent::OPEN_INFO << false;
        QTest::newRow("pdf") << "pdf" << FicheInfoEvent::GET_PDF << false;
        QTest::newRow("word") << "word" << FicheInfoEvent::GET_WORD << false;
        QTest::newRow("html") << "html" << FicheInfoEvent::GET_HTML << false;
    }
    void requestsGoToTheManagerWithTheBody()
    {
        QFETCH(QString, request);
        QFETCH(QString, type);
        QFETCH(bool, isEdition);
        RecordingSheetManager manager;
        FicheInfo sheet;
        sheet.setFicheInfoManager(&manager);
        const SearchResultModelPtr object = sheetObject(QStringLiteral("12"));
        sheet.setSrm(object);
        // Starts in the opposite mode, so the flag in the event has to come from the request. For
        // "pdf" the sheet is in edit mode, yet the event must say false.
        sheet.setIsEdition(!isEdition);

        const QHash<QString, std::function<void()>> requests{
            {"reload", [&] { sheet.reload(); }},   {"edit", [&] { sheet.edit(); }},
            {"cancel", [&] { sheet.cancel(); }},   {"pdf", [&] { sheet.exportPDF(); }},
            {"word", [&] { sheet.exportWord(); }}, {"html", [&] { sheet.exportHTML(); }},
        };
        // Every name in the data table needs an entry above: for an unknown key value() returns an
        // empty std::function, and calling that throws.
        requests.value(request)();

        // The whole list is compared, so a second event would fail the test too.
        QCOMPARE(manager.types(), QStringList{type});
        QCOMPARE(manager.seen.first().srm, object);
        QCOMPARE(manager.seen.first().view, &sheet);
        QCOMPARE(manager.seen.first().isEdition, isEdition);
    }

    void cancelOfAnEmptyFormGoesToTheMap()
    {
        RecordingSheetManager manager;
        EventDispatcher navigator;
        QStringList views;
        navigator.addEventListener(NavigationEvent::GO_TO_VIEW, [&views](Event& event) {
            auto& go = static_cast<NavigationEvent&>(event);
            // The suffix marks a navigation that carries data, so the comparison below also proves
            // that none was passed.
            views.append(go.viewId() + (go.data().isValid() ? QStringLiteral(" with data") : QString()));
        });
        // The sheet is given a function that returns the navigator, not the navigator itself.
        FicheInfo::setDefaultNavigator([&navigator] { return &navigator; });
        FicheInfo sheet;
        sheet.setFicheInfoManager(&manager);
        // This flag alone makes cancel() leave for the map; without it the object would be
        // reopened.
        sheet.setIsForAdding(true);

        sheet.cancel();

        QCOMPARE(views, QStringList{MobileConstants::MAP_VIEW});
        // There is no stored object to go back to, so the manager must not be asked for one.
        QVERIFY(manager.seen.isEmpty());
    }

    void validateNamesTheObjectAfterTheSheet_data()
    {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<int>("warnings");

        QTest::newRow("sheet names it") << "Bâtiments" << "Bâtiments" << 0;
        // With an empty sheet name the object keeps its own name, "Parcelles", and one warning is
        // logged.
        QTest::newRow("no sheet name") << "" << "Parcelles" << 1;
    }
    void validateNamesTheObjectAfterTheSheet()
    {
        QFETCH(QString, sheetName);
        QFETCH(QString, objectName);
        QFETCH(int, warnings);
        RecordingSheetManager manager;
        FicheInfo sheet;
        sheet.setFicheInfoManager(&manager);
        const SearchResultModelPtr object = sheetObject(QStringLiteral("12"), QStringLiteral("Parcelles"));
        sheet.setSrm(object);
        auto field = row(QStringLiteral("Nom"), {QStringLiteral("A")});
        // The rows must be laid out before validate(), which passes them on to the manager.
        sheet.creationComplete();
        sheet.setDataToLoad(sheetRecord({field}, false, false, sheetName));

        sheet.validate();

        // The sheet renames the shared object itself: "Parcelles" becomes "Bâtiments" for everyone
        // holding it.
        QCOMPARE(object->infoName(), objectName);
        QCOMPARE(loggedCount(FicheInfo::NO_INFO_NAME_LOG), warnings);
        QCOMPARE(manager.validated.size(), 1);
        QCOMPARE(manager.validated.first().elements, QList<UIFicheInfoElementPtr>{field});
        QCOMPARE(manager.validated.first().srm, object);
        QCOMPARE(manager.validated.first().ficheInfo, &sheet);
    }

    void openerGoneReadsNone()
    {
        FicheInfo sheet;
        QSignalSpy changed(&sheet, &FicheInfo::openerChanged);
        auto opener = std::make_unique<FicheInfo>();
        // The opener is not owned by the sheet, so it may be destroyed first.
        sheet.setOpener(opener.get());
        QCOMPARE(sheet.opener(), opener.get());
        QCOMPARE(changed.count(), 1);
        opener.reset();
        // The sheet must notice the destruction and answer null, not a pointer to a deleted
        // widget.
        QCOMPARE(sheet.opener(), nullptr);
    }
};

QTEST_MAIN(TestFicheInfo)
#include "tst_FicheInfo.moc"
