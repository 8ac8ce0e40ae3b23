#include "app/login/KeychainCredentialStore.h"
#include "protocol/log/DebugLogger.h"

#include "AppTestSupport.h"

#include <QtTest>

#include <optional>

// The platform credential store where no secret service can be reached (as on
// a build machine): every request fails, says so to its caller and in the
// log, and never leaves the secret anywhere.
class tst_KeychainCredentialStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No session bus to reach, whatever the machine running the tests has.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvik-test-bus");
        qunsetenv("DISPLAY");
    }
    void init() { DebugLogger::reset(); }

    void unreachableStoreFailsEveryRequestWithoutLoggingTheSecret()
    {
        KeychainCredentialStore store(QStringLiteral("orvik-mobile-tests"));
        std::optional<bool> written;
        std::optional<QString> read;
        std::optional<bool> deleted;
        store.writeSecret(QStringLiteral("PASSWORD_PERSIST_KEY"), QStringLiteral("n0tInTheLog"),
                          [&](bool done) { written = done; });
        store.readSecret(QStringLiteral("PASSWORD_PERSIST_KEY"), [&](const QString& secret) { read = secret; });
        store.deleteSecret(QStringLiteral("PASSWORD_PERSIST_KEY"), [&](bool done) { deleted = done; });
        // Answers come later, never inside the call.
        QVERIFY(!written && !read && !deleted);
        QTRY_VERIFY_WITH_TIMEOUT(written && read && deleted, 10000);
        QCOMPARE(*written, false);
        QVERIFY(read->isNull());
        QCOMPARE(*deleted, false);
        QVERIFY(loggedCount(QStringLiteral("PASSWORD_PERSIST_KEY")) >= 1);
        QCOMPARE(loggedCount(QStringLiteral("n0tInTheLog")), 0);
    }

    // The platform call cannot be cancelled and answers to its job: a store
    // gone first must leave the job alive until it has answered.
    void requestOutlivesTheStoreThatSentIt()
    {
        std::optional<bool> written;
        auto store = std::make_unique<KeychainCredentialStore>(QStringLiteral("orvik-mobile-tests"));
        store->writeSecret(QStringLiteral("PASSWORD_PERSIST_KEY"), QStringLiteral("x"),
                           [&](bool done) { written = done; });
        store.reset();
        QTRY_VERIFY_WITH_TIMEOUT(written.has_value(), 10000);
        QCOMPARE(*written, false);
    }
};

QTEST_GUILESS_MAIN(tst_KeychainCredentialStore)
#include "tst_KeychainCredentialStore.moc"
