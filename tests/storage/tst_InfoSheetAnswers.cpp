// Sheet answers of any shape kept and edited offline: values nested to any
// depth, and mutated answers that must neither crash nor hang the store.
#include "../protocol/AnswerFuzz.h"
#include "StorageTestSupport.h"

#include "protocol/util/XMLUtils.h"
#include "storage/stores/InfoSheetAsyncPersistor.h"
#include "storage/stores/InfoSheetPersistorManager.h"

namespace {
// The name holds plain letters alone, so the layer's table bears the same text. The rows storeRow
// writes into TABLE are therefore the ones the manager finds for LAYER.
const QString LAYER = QStringLiteral("Voirie");
const QString TABLE = QStringLiteral("Voirie");
// Three name=value edits in one string: nom becomes x, type becomes y, and note is given an empty
// value.
const QString FIELDS = QStringLiteral("nom=x__@@__type=y__@@__note=");
// Seed for the mutations and truncations, with one field of a different shape for each edit in
// FIELDS: nom has two values, the first with mixed content; type has a filter value whose text
// sits in CUR_VAL beside a LISTE; note has no value at all.
const QByteArray SHEET = "<FICHE><COUCHE><NAME>Voirie</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
                         "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL value=\"a\">a<i>b</i></VAL><VAL>c</VAL>"
                         "</COL_VALEUR></VALEUR_INFO><VALEUR_INFO><NAME>type</NAME><COL_VALEUR>"
                         "<VAL type=\"filter\"><CUR_VAL>p</CUR_VAL><LISTE><ITEM>p</ITEM></LISTE></VAL></COL_VALEUR>"
                         "</VALEUR_INFO><VALEUR_INFO><NAME>note</NAME><COL_VALEUR/></VALEUR_INFO></FICHE>";
}

// Qt Test runs each private slot as a test on one shared object, with init and cleanup around
// each. The helpers sit under plain private so that they are not run as tests themselves.
class TestInfoSheetAnswers : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        // Must agree with the "abc" directory in file(), or the stores and the test's own
        // connections would work on different files.
        PersistorBase::PREFIX_APPNAME = "abc";
    }
    void cleanup()
    {
        // The object outlives the test, so the names must be forgotten along with the connections;
        // otherwise storeRow would take a removed connection for an open one and skip creating the
        // table. connectionNames() returns a list of its own, so removing connections inside the
        // loop does not disturb it.
        m_writers.clear();
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith("sheet_writer_"))
                QSqlDatabase::removeDatabase(name);
        f.tearDown();
    }

    void deeplyNestedValuesAreEditedWithoutOverflow();
    void valuesNestedInAnEditedValueAreNotTouchedOnceRemoved();
    void mutatedSheetsNeverCrash();
    void sheetTruncatedAtEveryByte();
    void sheetsOfExtremeSize_data();
    void sheetsOfExtremeSize();

private:
    QString file(const QString& db, const QString& folder) const
    {
        return f.docs + "/abc/" + folder + "/" + db + ".sqlite";
    }
    // Stores the text as sheet 57 of the layer in both files of a folder,
    // through connections of the test's own kept open.
    bool storeRow(const QString& folder, const QByteArray& text)
    {
        for (const QString& db : {QString("app_infosheet"), QString("app_infosheet_edition")}) {
            const QString path = file(db, folder);
            const QString name = "sheet_writer_" + folder + "_" + db;
            // Opening a file and creating its table is done once per test for each folder and
            // file; the mutation test comes through here thousands of times.
            if (!m_writers.contains(name)) {
                QDir().mkpath(QFileInfo(path).path());
                QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", name);
                writer.setDatabaseName(path);
                if (!writer.open())
                    return false;
                QSqlQuery q(writer);
                // Spares the wait for the disk at each write. The rows need not survive a power
                // cut.
                q.exec("PRAGMA synchronous=OFF");
                if (!q.exec("CREATE TABLE IF NOT EXISTS " + TABLE
                            + " (alphaj TEXT PRIMARY KEY, xml XML, date DATETIME)"))
                    return false;
                m_writers << name;
            }
            QSqlQuery q(QSqlDatabase::database(name));
            // alphaj is the primary key, so each call replaces the previous sheet 57 and the table
            // keeps one row for it.
            if (!q.prepare("INSERT OR REPLACE INTO " + TABLE + " VALUES('57', ?, '')"))
                return false;
            // Bound rather than pasted into the statement, so quotes in a mutated answer cannot
            // break the SQL. Bytes that are not valid UTF-8 become replacement characters here.
            q.addBindValue(QString::fromUtf8(text));
            if (!q.exec())
                return false;
        }
        return true;
    }
    QString storedText(const QString& db, const QString& folder) const
    {
        // An empty result means either no row or a row with empty text.
        const auto rows = StorageFixture::query(file(db, folder), "SELECT xml FROM " + TABLE + " WHERE alphaj = '57'");
        return rows.isEmpty() ? QString() : rows.first().first().toString();
    }
    // The answer kept as sheet 57, edited offline and marked sent; a fresh
    // answer without layer or id is refused with its error. "read" or
    // "broken"; *fault says what went wrong, if anything.
    QString runSheet(InfoSheetPersistorManager& manager, const QByteArray& answer, QString* fault);
    static void settle(InfoSheetPersistorManager& manager)
    {
        // Ready first, then idle: once both hold, the writes queued so far are done and can be
        // read back. A QVERIFY that fails here leaves this helper only; the test is marked failed
        // but its caller runs on.
        for (InfoSheetAsyncPersistor* q : manager.queuedPersistors()) {
            QVERIFY(StorageFixture::waitReady(*q));
            QVERIFY(StorageFixture::waitIdle(*q));
        }
    }

    StorageFixture f;
    QStringList m_writers;
};

void TestInfoSheetAnswers::deeplyNestedValuesAreEditedWithoutOverflow()
{
    // Deep enough that a walk using one stack frame per level would risk exhausting the stack,
    // whether in parsing, editing, reading text or writing the sheet out.
    const int depth = 200000;
    const QByteArray sheet = "<FICHE><COUCHE><NAME>" + LAYER.toUtf8()
                             + "</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
                             "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL>" + XmlMutator::nested(depth, "ancien")
                             + "</VAL><VAL>" + XmlMutator::nested(depth, "second") + "</VAL></COL_VALEUR></VALEUR_INFO>"
                             "<VALEUR_INFO><NAME>note</NAME><COL_VALEUR>" + QByteArray("<VAL>").repeated(depth)
                             + QByteArray("</VAL>").repeated(depth) + "</COL_VALEUR></VALEUR_INFO></FICHE>";
    // The edit below works on the copy in "db", while setInfoSheetSync rewrites the one in
    // "offline", so both folders need the sheet.
    QVERIFY(storeRow("db", sheet));
    QVERIFY(storeRow("offline", sheet));
    InfoSheetPersistorManager manager;
    QVERIFY(manager.storeOfflineData(LAYER, "57", "nom=nouveau", {}));
    settle(manager);
    const XmlAnswer edited = manager.getInfoSheet(LAYER, "57");
    QVERIFY(edited.isXml());
    const pugi::xml_node nom = edited.root().child("VALEUR_INFO").child("COL_VALEUR");
    // The text of the whole column is exactly the new value, so the nested content of the first
    // VAL and the entire second VAL are gone.
    QCOMPARE(XMLUtils::textContent(nom), QStringLiteral("nouveau"));
    QCOMPARE(QString::fromUtf8(nom.child("VAL").attribute("offline").value()), QStringLiteral("true"));

    // Sent: every value below the sheet, at every depth, loses its flag.
    manager.setInfoSheetSync(LAYER, "57");
    const XmlAnswer sent = XmlAnswer::parseText(storedText("app_infosheet", "offline"));
    QVERIFY(sent.isXml());
    const QList<pugi::xml_node> values = XMLUtils::descendants(sent.root(), "VAL");
    // The offline copy was never edited, so it still has both values of nom plus the 200000 nested
    // in note: 200002. In document order the last one is the innermost.
    QCOMPARE(values.size(), 2 + depth);
    QCOMPARE(QString::fromUtf8(values.last().attribute("offline").value()), QStringLiteral("false"));
}

// Replacing the content of an outer VAL destroys the VALs inside it. An edit that first gathers
// all values and then changes them one by one would reach nodes that no longer exist.
void TestInfoSheetAnswers::valuesNestedInAnEditedValueAreNotTouchedOnceRemoved()
{
    const QByteArray sheet = "<FICHE><COUCHE><NAME>" + LAYER.toUtf8()
                             + "</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
                             "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL>a" + XmlMutator::nested(20000, "b", "VAL")
                             + "d</VAL>"
                             "<VAL type=\"filter\"><CUR_VAL>e<VAL>f</VAL></CUR_VAL><VAL>g</VAL></VAL>"
                             "</COL_VALEUR></VALEUR_INFO></FICHE>";
    QVERIFY(storeRow("db", sheet));
    InfoSheetPersistorManager manager;
    QVERIFY(manager.storeOfflineData(LAYER, "57", "nom=x", {}));
    settle(manager);
    // In the first value, a, the 20000 nested VALs and d give way to x. In the filter value
    // CUR_VAL becomes x and loses its nested f, while the VAL beside it survives: it gets the
    // attributes but keeps its text g.
    QCOMPARE(storedText("app_infosheet", "db"),
             "<FICHE><COUCHE><NAME>" + LAYER + "</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
             "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL value=\"x\" offline=\"true\">x</VAL>"
             "<VAL type=\"filter\" value=\"x\" offline=\"true\"><CUR_VAL>x</CUR_VAL>"
             "<VAL value=\"x\" offline=\"true\">g</VAL></VAL></COL_VALEUR></VALEUR_INFO></FICHE>");
}

// The answer takes two ways in: through the manager as a fresh sheet, then as raw text written
// straight into the files, so that even text the manager would refuse gets read, edited and marked
// sent. A failure returns a null string and fills *fault.
QString TestInfoSheetAnswers::runSheet(InfoSheetPersistorManager& manager, const QByteArray& answer, QString* fault)
{
    // The start of the answer for the failure message, with control and non-ASCII bytes
    // percent-encoded so that it stays readable on one line.
    const QString shown = QString::fromUtf8(answer.left(200).toPercentEncoding(" <>/=\"!?:;#[]{}"));
    auto failed = [&](const QString& what) {
        *fault = what + ": " + shown;
        return QString();
    };
    // The log is emptied for each sheet, so the count of errors below concerns this answer alone.
    DebugLogger::reset();
    const XmlAnswer fresh = XmlAnswer::parse(answer);
    manager.putInfoSheet(fresh);
    if (fresh.isXml()) {
        const pugi::xml_node root = fresh.root();
        // child_value() yields an empty string, not null, for a missing node, so looking at its
        // first character works whether the element is absent or empty.
        const bool keyed = *root.child("COUCHE").child("NAME").child_value()
                           && *root.child("INFO").child("ALPHAJ").child_value();
        if (!keyed && f.loggedCount("Fiche sans couche ou sans identifiant", DebugMessage::ERROR) != 1)
            return failed("sheet without layer or id not reported");
    }
    if (!storeRow("db", answer) || !storeRow("offline", answer))
        return failed("row not written");
    const XmlAnswer stored = manager.getInfoSheet(LAYER, "57");
    if (stored.isXml() != fresh.isXml())
        return failed("stored copy read otherwise than the answer");
    // The return value is ignored because it depends on what the mutation left of the fields. What
    // matters here is that both calls come back.
    manager.storeOfflineData(LAYER, "57", FIELDS, {});
    manager.setInfoSheetSync(LAYER, "57");
    return fresh.isXml() ? "read" : "broken";
}

void TestInfoSheetAnswers::mutatedSheetsNeverCrash()
{
    InfoSheetPersistorManager manager;
    XmlMutator mutator(SHEET);
    QMap<QString, int> outcomes;
    for (int i = 0; i < 2000; ++i) {
        QString fault;
        ++outcomes[runSheet(manager, mutator.next(), &fault)];
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    settle(manager);
    // Both outcomes must occur, or the run would have exercised just one side: parsing failures
    // alone, or intact sheets alone.
    QVERIFY(outcomes.value("read") > 0);
    QVERIFY(outcomes.value("broken") > 0);
}

void TestInfoSheetAnswers::sheetTruncatedAtEveryByte()
{
    InfoSheetPersistorManager manager;
    const int whole = int(SHEET.size());
    // Runs from the empty answer to the whole sheet, both included. Every shorter cut lacks at
    // least the final ">" of </FICHE>, so the full length alone reads as XML.
    for (int length = 0; length <= whole; ++length) {
        QString fault;
        const QString outcome = runSheet(manager, SHEET.left(length), &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(outcome, QString(length == whole ? "read" : "broken"));
    }
    settle(manager);
    // The last turn stored and edited the complete sheet, so nom, which held "a<i>b</i>" and "c",
    // now reads x.
    const XmlAnswer edited = manager.getInfoSheet(LAYER, "57");
    QCOMPARE(XMLUtils::textContent(edited.root().child("VALEUR_INFO").child("COL_VALEUR")), QStringLiteral("x"));
}

void TestInfoSheetAnswers::sheetsOfExtremeSize_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("outcome");
    const QByteArray head = "<FICHE><COUCHE><NAME>Voirie</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>";
    const QByteArray field = "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL>a</VAL></COL_VALEUR></VALEUR_INFO>";
    // The field lies under 100000 elements instead of directly below FICHE, but every element is
    // closed, so the sheet still reads.
    QTest::newRow("fields nested deep") << head + XmlMutator::nested(100000, field) + "</FICHE>" << "read";
    QTest::newRow("deep nesting left open") << head + QByteArray("<b>").repeated(200000) << "broken";
    // The million attributes are on the very value that the edit of nom has to change, so finding
    // or setting an attribute there must stay affordable.
    QTest::newRow("a million attributes on a value")
        << head + "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR>"
               + XmlMutator::manyAttributes("VAL", 1000000, ">a</VAL>") + "</COL_VALEUR></VALEUR_INFO></FICHE>"
        << "read";
    QTest::newRow("a million attributes, never closed") << head + XmlMutator::manyAttributes("VAL", 1000000, "")
                                                        << "broken";
}

void TestInfoSheetAnswers::sheetsOfExtremeSize()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, outcome);
    InfoSheetPersistorManager manager;
    QString fault;
    QCOMPARE(runSheet(manager, answer, &fault), outcome);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    settle(manager);
}

QTEST_MAIN(TestInfoSheetAnswers)
#include "tst_InfoSheetAnswers.moc"
