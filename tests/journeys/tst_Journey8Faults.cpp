#include "JourneyRun.h"
#include "SheetJourney.h"

// The sheet journey when the network does not play along: the session
// expires before the save, the server fails with 500 or answers broken XML.
class tst_Journey8Faults : public JourneyRun, public SheetJourney {
    Q_OBJECT
public:
    tst_Journey8Faults() : JourneyRun(QStringLiteral("journey8")), SheetJourney(static_cast<JourneyRun&>(*this)) {}

private:
    // Logged in, a school's sheet open for editing with a new name typed.
    void editASchool(const QString& name)
    {
        startServer(false);
        startClient();
        // Quick resends: the journey waits for them, not for the device's pace.
        RequestManager::getInstance()->setResendDelays(20, 20);
        logInAndOpenASchool();
        if (QTest::currentTestFailed())
            return;
        startEditing();
        if (QTest::currentTestFailed())
            return;
        typeInto(QStringLiteral("NOM"), name);
    }
    // The saves the server took (a fault's answer is not a save).
    int savesOf(const QString& name) const
    {
        int count = 0;
        for (const FakeRequest& save : commands(QStringLiteral("Update")))
            count += save.value(QStringLiteral("NOM")) == name ? 1 : 0;
        return count;
    }

private slots:
    void cleanup() { endRun(); }

    void theSessionExpiresBeforeTheSave()
    {
        editASchool(QStringLiteral("École Marie Curie"));
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("session_edit"));
        server()->failCommand(QStringLiteral("Update"), FakeFault::error(66), 1);
        const int logins = commands(QStringLiteral("ConnectXML")).size();
        tap(visibleWidget(QStringLiteral("validButton")));
        // Logged in again without a word from the user, and the save goes
        // once more in the new session.
        QVERIFY(waitFor([&] { return commands(QStringLiteral("ConnectXML")).size() == logins + 1; }));
        QVERIFY(waitFor([&] { return commands(QStringLiteral("Update")).size() == 2; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("session_reopened"));
        QCOMPARE(savesOf(QStringLiteral("École Marie Curie")), 2);
        QTest::qWait(300);
        QCOMPARE(commands(QStringLiteral("Update")).size(), 2);
        QVERIFY(openAlerts().isEmpty());
    }

    void theServerFailsThenComesBack_data()
    {
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("copies");
        // Refused: tried again a few times. Unreadable: the save may have
        // been applied, so it is not sent again and the user is told so.
        QTest::newRow("status 500") << FakeFault::status(500) << RequestManager::GIVE_UP_TEXT
                                    << RequestManager::MAX_RESENDS + 1;
        QTest::newRow("broken XML") << FakeFault::brokenXml() << RequestManager::NOT_CONFIRMED_TEXT << 1;
    }
    void theServerFailsThenComesBack()
    {
        QFETCH(FakeFault, fault);
        QFETCH(QString, told);
        QFETCH(int, copies);
        editASchool(QStringLiteral("École Paul Bert"));
        if (QTest::currentTestFailed())
            return;
        server()->failCommand(QStringLiteral("Update"), fault);
        tap(visibleWidget(QStringLiteral("validButton")));
        // The user is told; the screen takes taps again and the form keeps
        // what was typed.
        QVERIFY(waitForText(told));
        QCOMPARE(commands(QStringLiteral("Update")).size(), copies);
        QVERIFY(waitForIdle());
        shot(QStringLiteral("server_failing"));
        QVERIFY(sheetIsInEdition());
        QCOMPARE(fieldText(QStringLiteral("NOM")), QStringLiteral("École Paul Bert"));

        pressBack();
        QVERIFY(waitFor([this, told] { return !visibleText(told); }));
        QVERIFY(sheetIsInEdition());
        server()->clearFaults();
        server()->clearRequests();
        tap(visibleWidget(QStringLiteral("validButton")));
        QVERIFY(waitFor([this] { return !sheetIsInEdition() && visibleText(QStringLiteral("École Paul Bert")); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("saved_after_the_fault"));
        QCOMPARE(savesOf(QStringLiteral("École Paul Bert")), 1);
    }
};

JOURNEY_MAIN(tst_Journey8Faults)
#include "tst_Journey8Faults.moc"
