#include "JourneyRun.h"
#include "SheetJourney.h"

// A field user holds a finger on a school, opens its sheet from the bubble,
// edits it (a count that is not a number is refused) and saves it online.
class tst_Journey2QueryAndSheet : public JourneyRun, public SheetJourney {
    Q_OBJECT
public:
    tst_Journey2QueryAndSheet() : JourneyRun(QStringLiteral("journey2")), SheetJourney(static_cast<JourneyRun&>(*this)) {}

private slots:
    void cleanup() { endRun(); }

    void aHeldSchoolIsEditedAndSavedOnline()
    {
        startServer(false);
        startClient();
        logInAndOpenASchool();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownValue(QStringLiteral("NOM")), QStringLiteral("École Jules Ferry"));
        shot(QStringLiteral("sheet"));

        startEditing();
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("edit_form"));

        // A count that is not a number: refused on the spot, nothing sent.
        typeInto(QStringLiteral("EFFECTIF"), QStringLiteral("douze"));
        tap(visibleWidget(QStringLiteral("validButton")));
        QTest::qWait(200);
        shot(QStringLiteral("refused_count"));
        QVERIFY(sheetIsInEdition());
        QVERIFY(commands(QStringLiteral("Update")).isEmpty());
        // The back key closes the message, not the form, which stays as the user left it.
        pressBack();
        QVERIFY(waitFor([this] { return visibleText(QStringLiteral("Information...")) == nullptr; }));
        QVERIFY(sheetIsInEdition());
        QCOMPARE(fieldText(QStringLiteral("EFFECTIF")), QStringLiteral("douze"));

        typeInto(QStringLiteral("EFFECTIF"), QStringLiteral("230"));
        typeInto(QStringLiteral("NOM"), QStringLiteral("École Jean Zay"));
        shot(QStringLiteral("corrected"));
        tap(visibleWidget(QStringLiteral("validButton")));
        // Saved, then shown again for viewing with what the server keeps.
        QVERIFY(waitFor([this] { return !sheetIsInEdition() && visibleText(QStringLiteral("École Jean Zay")); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("saved"));
        const QList<FakeRequest> saves = commands(QStringLiteral("Update"));
        QCOMPARE(saves.size(), 1);
        // The exact save: every field of the sheet, the new values among them, in the session.
        QCOMPARE(saves.first().body.left(saves.first().body.indexOf("&LOCATION=")),
                 QByteArray("USER=demo!D3M0S3SS10N&ACTION=Update&IDFIELD=12&INFONAME=Ecoles"
                            "&NOM=%C3%89cole%20Jean%20Zay&EFFECTIF=230&TYPE=P&OUVERTURE=01%2F09%2F1962"
                            "&CODE_UAI=0750012A&UTILISATEUR_SAISIE=demo"));
        QVERIFY(visibleText(QStringLiteral("230")));
        // The server keeps it: its record, the label its map draws, and the sheet it answers next.
        const std::optional<GroundObject> school = server()->ground().object(QStringLiteral("Ecoles"), QStringLiteral("12"));
        QVERIFY(school);
        QCOMPARE(school->attributes.value(QStringLiteral("NOM")), QStringLiteral("École Jean Zay"));
        QCOMPARE(school->attributes.value(QStringLiteral("EFFECTIF")), QStringLiteral("230"));
        QCOMPARE(school->attributes.value(QStringLiteral("CODE_UAI")), QStringLiteral("0750012A"));
        QCOMPARE(school->name, QStringLiteral("École Jean Zay"));
        pressBack();
        reopenTheSchoolSheetFromTheServer();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownValue(QStringLiteral("NOM")), QStringLiteral("École Jean Zay"));
        QCOMPARE(shownValue(QStringLiteral("EFFECTIF")), QStringLiteral("230"));
        shot(QStringLiteral("sheet_again"));
    }
};

JOURNEY_MAIN(tst_Journey2QueryAndSheet)
#include "tst_Journey2QueryAndSheet.moc"
