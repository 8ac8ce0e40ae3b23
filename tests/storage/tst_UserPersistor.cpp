/*
 * Checks that a stored login is given back only for the same application, name and password, and
 * that neither the password nor the session id reaches the database file in clear. Most tests
 * store a user with setUser, wait for the store to be idle, then call getUser and let the event
 * loop bring the answer into a Login record. The application is not an argument but the shared
 * PersistorBase::PREFIX_APPNAME, which must be set before each store or lookup that depends on it.
 * Other checks read the SQLite file directly or call the hash functions without a store.
 */
#include "StorageTestSupport.h"

#include "storage/stores/UserPersistor.h"

namespace {
const QString APP_A = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
const QString APP_B = QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f");
const QString PASSWORD = QStringLiteral("5f933566e6a228758725650790720349");
// The id attribute is what the stored copy must lose; the description and the group must survive.
// No other attribute here contains "id=", which a later check on the stored text relies on.
const QString ANSWER = QStringLiteral(
    "<IDENTIFICATION><USER id=\"SESSION-8842\" description_user=\"75056\" isroot=\"0\"><GROUPS><GROUP name=\"terrain\"/>"
    "</GROUPS></USER></IDENTIFICATION>");

// A refused lookup is answered too, with a null name and no user, so the number of calls is what
// separates "refused" from "not answered yet".
struct Login {
    int calls = 0;
    QString name;
    std::optional<IUserPersistor::StoredUser> user;
};

// The handler keeps a reference, so the Login must outlive the lookup. Reusing one adds to its
// calls and overwrites the name and user with the latest answer.
IUserPersistor::UserHandler recorder(Login& login)
{
    return [&login](const QString& name, const std::optional<IUserPersistor::StoredUser>& user) {
        ++login.calls;
        login.name = name;
        login.user = user;
    };
}
}

class TestUserPersistor : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void offlineLogin_data();
    void offlineLogin();
    void passwordNeverStoredInClear();
    void secondLoginReplacesTheRow();
    void onlyTheLastLookupIsAnswered();
    void storedHashIsChecked_data();
    void storedHashIsChecked();

private:
    QString file() const { return f.docs + "/app_application.sqlite"; }
    // Leaves PREFIX_APPNAME set to app, so lookups that follow search that application until it is
    // changed. A QVERIFY that fails here leaves only this helper; the calling test is marked
    // failed but runs on.
    void storeUser(UserPersistor& store, const QString& app, const QString& name, const QString& password)
    {
        PersistorBase::PREFIX_APPNAME = app;
        store.setUser(name, password, XmlAnswer::parseText(ANSWER));
        QVERIFY(StorageFixture::waitIdle(store));
    }
    StorageFixture f;
};

void TestUserPersistor::offlineLogin_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << APP_A << "jean" << PASSWORD << true;
    // Differs from the stored password in its last character alone.
    QTest::newRow("wrong password") << APP_A << "jean" << "5f4b8f6bd4e0a74acfc348f41d3545ef" << false;
    QTest::newRow("name never stored") << APP_A << "paul" << PASSWORD << false;
    QTest::newRow("name in another case") << APP_A << "Jean" << PASSWORD << false;
    QTest::newRow("other application") << APP_B << "jean" << PASSWORD << false;
    QTest::newRow("no application chosen") << QString() << "jean" << PASSWORD << false;
}

void TestUserPersistor::offlineLogin()
{
    QFETCH(QString, application);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    UserPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    storeUser(store, APP_A, "jean", PASSWORD);

    PersistorBase::PREFIX_APPNAME = application;
    Login login;
    store.getUser(name, password, recorder(login));
    // Even a refusal must not be answered from inside getUser; the handler is called later,
    // through the event loop.
    QCOMPARE(login.calls, 0);
    QTRY_COMPARE(login.calls, 1);
    QCOMPARE(login.user.has_value(), accepted);
    QCOMPARE(login.name.isNull(), !accepted);
    if (!accepted)
        return;
    QCOMPARE(login.name, QStringLiteral("jean"));
    QCOMPARE(login.user->username, QStringLiteral("jean"));
    // The stored answer, without its session id.
    const pugi::xml_node user = login.user->xml.root().child("USER");
    QVERIFY(user);
    QVERIFY(!user.attribute("id"));
    QCOMPARE(QString::fromUtf8(user.attribute("description_user").value()), QStringLiteral("75056"));
    QCOMPARE(QString::fromUtf8(user.child("GROUPS").child("GROUP").attribute("name").value()),
             QStringLiteral("terrain"));
}

void TestUserPersistor::passwordNeverStoredInClear()
{
    UserPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    const XmlAnswer answer = XmlAnswer::parseText(ANSWER);
    PersistorBase::PREFIX_APPNAME = APP_A;
    store.setUser("jean", PASSWORD, answer);
    QVERIFY(StorageFixture::waitIdle(store));
    // The caller's answer keeps its session id.
    QCOMPARE(QString::fromUtf8(answer.root().child("USER").attribute("id").value()), QStringLiteral("SESSION-8842"));
    // The whole file is searched, not just the columns, so a copy left anywhere else in it would
    // be found as well.
    QFile raw(file());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(!bytes.contains(PASSWORD.toLatin1()));
    QVERIFY(!bytes.contains("SESSION-8842"));
    const auto rows = StorageFixture::query(file(), "SELECT userkey, application, username, salt, password, xml FROM users");
    QCOMPARE(rows.size(), 1);
    const QVariantList row = rows.first();
    QCOMPARE(row.at(0).toString(), APP_A + ":jean");
    QCOMPARE(row.at(1).toString(), APP_A);
    QCOMPARE(row.at(2).toString(), QStringLiteral("jean"));
    // The salt is kept as hexadecimal, two characters a byte: 16 bytes would take 32 characters.
    QCOMPARE(row.at(3).toString().size(), 2 * UserPersistor::SALT_BYTES);
    // The password column holds scheme, iteration count and hexadecimal hash separated by '$',
    // which lets the check see how a hash was made.
    const QStringList hash = row.at(4).toString().split('$');
    QCOMPARE(hash.size(), 3);
    QCOMPARE(hash.at(0), QStringLiteral("pbkdf2-sha256"));
    QCOMPARE(hash.at(1).toInt(), UserPersistor::PBKDF2_ITERATIONS);
    QCOMPARE(hash.at(2).size(), 2 * UserPersistor::HASH_BYTES);
    QVERIFY(!row.at(5).toString().contains("id="));
}

void TestUserPersistor::secondLoginReplacesTheRow()
{
    UserPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    storeUser(store, APP_A, "jean", PASSWORD);
    const QString firstSalt = StorageFixture::query(file(), "SELECT salt FROM users").first().first().toString();
    storeUser(store, APP_A, "jean", "a-new-digest");
    auto rows = StorageFixture::query(file(), "SELECT salt FROM users");
    QCOMPARE(rows.size(), 1);
    // Storing a user again must draw a new salt, not reuse the one in the row.
    QVERIFY(rows.first().first().toString() != firstSalt);

    Login login;
    store.getUser("jean", PASSWORD, recorder(login));
    QTRY_COMPARE(login.calls, 1);
    QVERIFY(!login.user);
    store.getUser("jean", "a-new-digest", recorder(login));
    QTRY_COMPARE(login.calls, 2);
    QVERIFY(login.user);

    // The same name on another application is a row of its own, with its own password.
    storeUser(store, APP_B, "jean", "digest-b");
    rows = StorageFixture::query(file(), "SELECT userkey FROM users ORDER BY userkey");
    QCOMPARE(rows.size(), 2);
    // PREFIX_APPNAME is still APP_B after the call above, so the password valid for APP_A has to
    // be refused here and accepted once the prefix is set back.
    store.getUser("jean", "a-new-digest", recorder(login));
    QTRY_COMPARE(login.calls, 3);
    QVERIFY(!login.user);
    PersistorBase::PREFIX_APPNAME = APP_A;
    store.getUser("jean", "a-new-digest", recorder(login));
    QTRY_COMPARE(login.calls, 4);
    QVERIFY(login.user);
}

void TestUserPersistor::onlyTheLastLookupIsAnswered()
{
    UserPersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    storeUser(store, APP_A, "jean", PASSWORD);
    Login first;
    Login second;
    // Both lookups are made before the event loop runs, so the first is still waiting when the
    // second replaces it; its handler must then never be called.
    store.getUser("jean", "wrong", recorder(first));
    store.getUser("jean", PASSWORD, recorder(second));
    QTRY_COMPARE(second.calls, 1);
    // Two more select intervals give a late answer to the first lookup time to show; checking at
    // once would prove little.
    QTest::qWait(2 * QueuedPersistor::selectTimerInterval());
    QCOMPARE(first.calls, 0);
    QVERIFY(second.user);
}

void TestUserPersistor::storedHashIsChecked_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("accepted");
    // Must stay equal to the salt given to verifyPassword below. If they differed, only the "as
    // written" row would fail and the refusals would pass for the wrong reason.
    const QByteArray salt("0123456789abcdef");
    QTest::newRow("as written") << UserPersistor::hashPassword(salt, PASSWORD) << true;
    QTest::newRow("other scheme") << "md5$1$" + QString(64, '0') << false;
    // The hash is right for this password and salt, yet must be refused for its low iteration
    // count alone.
    QTest::newRow("too few iterations") << UserPersistor::hashPassword(salt, PASSWORD, 1000) << false;
    // Dropping two characters removes the last byte of the hash, so a match on the remaining
    // beginning must not be enough.
    QTest::newRow("truncated") << UserPersistor::hashPassword(salt, PASSWORD).chopped(2) << false;
    QTest::newRow("the password itself") << PASSWORD << false;
}

void TestUserPersistor::storedHashIsChecked()
{
    QFETCH(QString, stored);
    QFETCH(bool, accepted);
    QCOMPARE(UserPersistor::verifyPassword(stored, QByteArray("0123456789abcdef"), PASSWORD), accepted);
}

QTEST_MAIN(TestUserPersistor)
#include "tst_UserPersistor.moc"
