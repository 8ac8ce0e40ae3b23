/*
 * Checks how information sheets are stored in SQLite files, read back, edited offline, marked as
 * sent and found again after a change of folder or a new run. Apart from storedTexts, which reads
 * through a synchronous store directly, the tests go through an InfoSheetPersistorManager and
 * compare what it returns with rows read or written behind its back by StorageFixture. Each sheet
 * can have two copies, a consultation one in app_infosheet and an edition one in
 * app_infosheet_edition, and each file can exist in the "db" and "offline" folders. Writes are
 * queued, so settle() has to come before a result is compared. The mode of ConnectionPool is
 * shared by all stores, and the fixture is set up and torn down around each test.
 */
#include "StorageTestSupport.h"

#include "storage/stores/InfoSheetAsyncPersistor.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/InfoSheetSyncPersistor.h"
#include "storage/sql/LayerTableName.h"
#include "storage/stores/ModifGeomEdition.h"

namespace {
// The accent and the blank both turn into underscores when the name is escaped for a table, giving
// _coles_publiques. Other names can give the same result.
const QString LAYER = QStringLiteral("Écoles publiques");

// Four shapes of field: nom with one plain value, type with a filter value and its list of
// choices, note with two values and no offline attribute, vide with none. The offline text goes to
// both places marked %3, and arg() with several arguments fills them in one pass, so a percent
// sign in an argument is not taken for a marker.
QString sheetText(const QString& alphaj = "57", const QString& offline = "false")
{
    return QString("<FICHE><COUCHE><NAME>%1</NAME></COUCHE><INFO><ALPHAJ>%2</ALPHAJ></INFO>"
                   "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL value=\"Jules Ferry\" offline=\"%3\">Jules Ferry</VAL>"
                   "</COL_VALEUR></VALEUR_INFO>"
                   "<VALEUR_INFO><NAME>type</NAME><COL_VALEUR><VAL type=\"filter\" value=\"pub\" offline=\"%3\">"
                   "<CUR_VAL>public</CUR_VAL><LISTE><ITEM>public</ITEM><ITEM>privé</ITEM></LISTE></VAL></COL_VALEUR>"
                   "</VALEUR_INFO>"
                   "<VALEUR_INFO><NAME>note</NAME><COL_VALEUR><VAL>a</VAL><VAL>b</VAL></COL_VALEUR></VALEUR_INFO>"
                   "<VALEUR_INFO><NAME>vide</NAME><COL_VALEUR/></VALEUR_INFO></FICHE>")
        .arg(LAYER, alphaj, offline);
}

// Gives the COL_VALEUR of the first field with that name, or a null node. pugixml lets calls be
// chained on a null node, so a missing field ends up as an empty string in the helpers below
// instead of a crash.
pugi::xml_node field(const XmlAnswer& sheet, const char* name)
{
    for (pugi::xml_node info : sheet.root().children("VALEUR_INFO"))
        if (QByteArray(info.child("NAME").child_value()) == name)
            return info.child("COL_VALEUR");
    return {};
}
// A node lives only as long as its document: never one of a sheet about to go.
pugi::xml_node field(XmlAnswer&& sheet, const char* name) = delete;

// A missing attribute and an empty one both give an empty string.
QString attr(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Reads the element's own first text, not that of elements inside it. The value of a filter field
// must therefore be taken from its CUR_VAL.
QString val(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.child_value());
}

// Copies out of a sheet, safe on a sheet read for the one comparison.
QString firstValue(const XmlAnswer& sheet, const char* name)
{
    // The parameter has a name, so field() receives an lvalue and the deleted overload is not
    // chosen even when the caller passed a temporary. That temporary lives until the caller's
    // expression ends, and by then the text has been copied.
    return val(field(sheet, name).child("VAL"));
}

QString offlineFlag(const XmlAnswer& sheet, const char* name)
{
    return attr(field(sheet, name).child("VAL"), "offline");
}
}

class TestInfoSheetPersistor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        // Has to match the "abc" directory in file(), which the direct reads and writes rely on.
        PersistorBase::PREFIX_APPNAME = "abc";
    }
    void cleanup() { f.tearDown(); }

    void storedAndReadBack();
    void storedTexts_data();
    void storedTexts();
    void offlineEdit();
    void unchangedValues();
    void editWithoutConsultationCopy();
    void sentEditClearsFlagsInOfflineFolder();
    void selectionSheets();
    void readAfterSwitchUsesNewFolder();
    void layersWhoseNamesEscapeAlikeKeepTheirSheets_data();
    void layersWhoseNamesEscapeAlikeKeepTheirSheets();
    void sheetsOfAFileWrittenBeforeAreStillRead_data();
    void sheetsOfAFileWrittenBeforeAreStillRead();

private:
    QString file(const QString& db, const QString& folder = "db") const
    {
        return f.docs + "/abc/" + folder + "/" + db + ".sqlite";
    }
    static void settle(InfoSheetPersistorManager& manager)
    {
        // Covers the queued stores that exist at the time of the call; a store created by a later
        // operation needs another settle().
        for (InfoSheetAsyncPersistor* q : manager.queuedPersistors()) {
            QVERIFY(StorageFixture::waitReady(*q));
            QVERIFY(StorageFixture::waitIdle(*q));
        }
    }
    // Both copies of sheet 57 written directly into a folder's files.
    void writeCopies(const QString& folder, const QString& offline)
    {
        // The tables carry the escaped name without a hash, the older form that the manager still
        // has to find. Creating only if absent and then deleting the rows lets a test write the
        // same folder twice.
        for (const QString& db : {QString("app_infosheet"), QString("app_infosheet_edition")}) {
            QDir().mkpath(QFileInfo(file(db, folder)).path());
            QString text = sheetText("57", offline);
            // The text is pasted into an SQL literal, where a single quote has to be doubled.
            text.replace("'", "''");
            QVERIFY(StorageFixture::exec(file(db, folder),
                                         {"CREATE TABLE IF NOT EXISTS _coles_publiques (alphaj TEXT PRIMARY KEY, xml "
                                          "XML, date DATETIME)",
                                          "DELETE FROM _coles_publiques",
                                          "INSERT INTO _coles_publiques VALUES('57', '" + text + "', '')"}));
        }
    }
    XmlAnswer readCopy(const QString& db, const QString& folder)
    {
        // Reads the file directly, so the result shows what is on disk in that folder whatever
        // mode the manager's stores are in. No row gives a null answer.
        const auto rows = StorageFixture::query(file(db, folder), "SELECT xml FROM _coles_publiques WHERE alphaj = '57'");
        return rows.isEmpty() ? XmlAnswer() : XmlAnswer::parseText(rows.first().first().toString());
    }
    StorageFixture f;
};

void TestInfoSheetPersistor::storedAndReadBack()
{
    InfoSheetPersistorManager manager;
    manager.putInfoSheet(XmlAnswer::parseText(sheetText()));
    // Sheet 58 goes to the edition file. It must not appear in the consultation rows counted
    // below, nor be found without the edition flag.
    manager.putInfoSheet(XmlAnswer::parseText(sheetText("58")), true);
    settle(manager);
    // A table made now carries the hash of the exact layer name.
    const QString table = LayerTableName::distinct(LAYER);
    QVERIFY(table.startsWith("_coles_publiques_"));
    const auto tables = StorageFixture::query(file("app_infosheet"), "SELECT name FROM sqlite_master WHERE type='table'");
    // The list holds this one table, so a table with a hashed name comes without the record table
    // that older names get in sheetsOfAFileWrittenBeforeAreStillRead.
    QCOMPARE(tables, QList<QVariantList>{{table}});
    const auto rows = StorageFixture::query(file("app_infosheet"), "SELECT alphaj, xml, date FROM " + table);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(0).toString(), QStringLiteral("57"));
    QVERIFY(!rows.first().at(1).toString().startsWith("<?xml"));
    QVERIFY(QDateTime::fromString(rows.first().at(2).toString(), Qt::ISODateWithMs).isValid());

    const XmlAnswer sheet = manager.getInfoSheet(LAYER, "57");
    QVERIFY(sheet.isXml());
    // Both sides are parsed and written out again, so differences in formatting alone do not
    // count.
    QCOMPARE(sheet.toString(), XmlAnswer::parseText(sheetText()).toString());
    QVERIFY(manager.getInfoSheet(LAYER, "58").isNull());
    QVERIFY(manager.getInfoSheet(LAYER, "58", true).isXml());
    // Another layer, whose name escapes alike: not its sheet.
    QVERIFY(manager.getInfoSheet("Écoles_publiques", "57").isNull());

    // Stored again: one row, rewritten.
    manager.putInfoSheet(XmlAnswer::parseText(sheetText().replace("Jules Ferry", "Jean Zay")));
    settle(manager);
    QCOMPARE(firstValue(manager.getInfoSheet(LAYER, "57"), "nom"), QStringLiteral("Jean Zay"));
    // The queued consultation store, then the synchronous ones ("Écoles publiques", "Écoles_publiques").
    const QList<PersistorBase*> stores = manager.getPersistors();
    QCOMPARE(stores.size(), 3);
    QVERIFY(qobject_cast<InfoSheetAsyncPersistor*>(stores.first()));
}

void TestInfoSheetPersistor::storedTexts_data()
{
    // An empty root stands for a text that does not read as XML. The ISO-8859-1 row matters
    // because the stored text is already decoded: é is the two bytes C3 A9 in UTF-8, and a parser
    // that obeyed the old declaration would read them as Ã©.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("root");
    QTest::newRow("ISO-8859-1 declaration dropped")
        << QString("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><F><N>é</N></F>").toUtf8() << "<F><N>é</N></F>";
    QTest::newRow("UTF-8 declaration kept") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><F/>") << "<F/>";
    QTest::newRow("no declaration") << QByteArray("<F a=\"1\"/>") << "<F a=\"1\"/>";
    QTest::newRow("not XML") << QByteArray("<F><G></F>") << QString();
    QTest::newRow("empty") << QByteArray("") << QString();
}

void TestInfoSheetPersistor::storedTexts()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, root);
    {
        // The connection and its query live in a block of their own because removeDatabase
        // requires that nothing still uses the connection. The file is also complete and closed
        // before the store opens it.
        QDir().mkpath(f.docs + "/abc/db");
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sheet_writer");
        db.setDatabaseName(file("app_infosheet"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE t (alphaj TEXT PRIMARY KEY, xml XML, date DATETIME)"));
        QVERIFY(q.prepare("INSERT INTO t VALUES('1', ?, '')"));
        q.addBindValue(QString::fromUtf8(stored));
        QVERIFY(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase("sheet_writer");
    InfoSheetSyncPersistor store("t");
    const XmlAnswer sheet = store.getInfoSheet("1");
    QCOMPARE(sheet.isXml() ? sheet.toString() : QString(), root);
    // An id that is not in the table gives a null answer, which is distinct from a stored text
    // that fails to parse.
    QVERIFY(store.getInfoSheet("2").isNull());
}

void TestInfoSheetPersistor::offlineEdit()
{
    InfoSheetPersistorManager manager;
    manager.putInfoSheet(XmlAnswer::parseText(sheetText()));
    manager.putInfoSheet(XmlAnswer::parseText(sheetText()), true);
    settle(manager);
    int reloads = 0;
    // Edits of every kind in one string: a value that contains "=" itself, so the split must be at
    // the first one and nom becomes "a=b"; a filter value; a field with two values; a field the
    // sheet lacks; a field without a value; and an entry with no "=" at all. The last three must
    // not spoil the others.
    const QString fields = QStringList{"nom=a=b", "type=privé", "note=c", "absent=1", "vide=2", "sans-egal"}.join(
        InfoSheetPersistorManager::UPDATE_FIELDS_SEPARATOR);
    QVERIFY(manager.storeOfflineData(LAYER, "57", fields, [&] { ++reloads; }));
    // The count is tested once before any waiting, so a line already logged by the call leaves the
    // event loop idle and the callback still pending. The callback belongs to the commit, which
    // settle() waits for.
    QTRY_COMPARE(f.loggedCount(InfoSheetPersistorManager::OFFLINE_LOG, DebugMessage::INFO), 1);
    QCOMPARE(reloads, 0);
    settle(manager);
    QCOMPARE(reloads, 1);

    // One call edits the consultation copy and the edition copy alike.
    for (bool edition : {false, true}) {
        const XmlAnswer sheet = manager.getInfoSheet(LAYER, "57", edition);
        const pugi::xml_node nom = field(sheet, "nom").child("VAL");
        QCOMPARE(val(nom), QStringLiteral("a=b"));
        QCOMPARE(attr(nom, "value"), QStringLiteral("a=b"));
        QCOMPARE(attr(nom, "offline"), QStringLiteral("true"));
        const pugi::xml_node type = field(sheet, "type").child("VAL");
        QCOMPARE(val(type.child("CUR_VAL")), QStringLiteral("privé"));
        QCOMPARE(attr(type, "value"), QStringLiteral("privé"));
        QCOMPARE(attr(type, "offline"), QStringLiteral("true"));
        // The choices in LISTE stay as they were; CUR_VAL and the attributes carry the new value.
        QCOMPARE(QString::fromUtf8(type.child("LISTE").last_child().child_value()), QStringLiteral("privé"));
        const pugi::xml_node note = field(sheet, "note");
        // The two values a and b are replaced by the single value c.
        QCOMPARE(std::distance(note.children("VAL").begin(), note.children("VAL").end()), 1);
        QCOMPARE(val(note.child("VAL")), QStringLiteral("c"));
    }

    // The callback runs once: a later commit does not call it again.
    manager.putInfoSheet(XmlAnswer::parseText(sheetText()));
    settle(manager);
    QCOMPARE(reloads, 1);
}

void TestInfoSheetPersistor::unchangedValues()
{
    InfoSheetPersistorManager manager;
    // "kept" is neither true nor false, so any write to the flag would show.
    manager.putInfoSheet(XmlAnswer::parseText(sheetText("57", "kept")));
    settle(manager);
    InfoSheetAsyncPersistor* store = manager.queuedPersistors().first();
    int updates = 0;
    // Only a consultation sheet has been put so far, so the first queued store is the consultation
    // one.
    store->addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++updates; });
    int reloads = 0;
    const QString fields = "nom=Jules Ferry" + InfoSheetPersistorManager::UPDATE_FIELDS_SEPARATOR + "type=public";
    // The new texts equal the current ones, so the result is false and the callback is not run,
    // although the sheet is written again. For type the comparison is with the CUR_VAL text
    // "public", not with the value attribute "pub".
    QVERIFY(!manager.storeOfflineData(LAYER, "57", fields, [&] { ++reloads; }));
    settle(manager);
    // Stored again all the same, and nothing flagged.
    QCOMPARE(updates, 1);
    QCOMPARE(reloads, 0);
    const XmlAnswer sheet = manager.getInfoSheet(LAYER, "57");
    QCOMPARE(offlineFlag(sheet, "nom"), QStringLiteral("kept"));
    QCOMPARE(offlineFlag(sheet, "type"), QStringLiteral("kept"));

    // With the flag off the value changes and is not marked.
    QVERIFY(manager.storeOfflineData(LAYER, "57", "nom=Autre", {}, false));
    settle(manager);
    const XmlAnswer edited = manager.getInfoSheet(LAYER, "57");
    const pugi::xml_node nom = field(edited, "nom").child("VAL");
    QCOMPARE(val(nom), QStringLiteral("Autre"));
    QCOMPARE(attr(nom, "offline"), QStringLiteral("kept"));
}

// The result and the callback follow the consultation copy. With an edition copy alone, that copy
// is edited but the call returns false, the callback stays silent and no consultation copy is
// created.
void TestInfoSheetPersistor::editWithoutConsultationCopy()
{
    InfoSheetPersistorManager manager;
    manager.putInfoSheet(XmlAnswer::parseText(sheetText()), true);
    settle(manager);
    int reloads = 0;
    QVERIFY(!manager.storeOfflineData(LAYER, "57", "nom=x", [&] { ++reloads; }));
    settle(manager);
    QCOMPARE(reloads, 0);
    QCOMPARE(firstValue(manager.getInfoSheet(LAYER, "57", true), "nom"), QStringLiteral("x"));
    QVERIFY(manager.getInfoSheet(LAYER, "57").isNull());
}

void TestInfoSheetPersistor::sentEditClearsFlagsInOfflineFolder()
{
    // Both folders start with the flag set, so a copy in "db" that still says true proves that
    // only the offline folder was rewritten.
    writeCopies("offline", "true");
    writeCopies("db", "true");
    InfoSheetPersistorManager manager;
    // The pending edit of that sheet, as the sender has just sent it.
    auto sent = [](const QString& infoName, const QString& alphaJ) {
        auto edit = std::make_shared<ModifGeomEdition>();
        edit->setInfoName(infoName);
        edit->setAlphaJ(alphaJ);
        edit->setUpdateFields(QStringLiteral("nom=x"));
        return edit;
    };
    // Working online: the offline folder's copies are read and rewritten there.
    manager.setInfoSheetSync(*sent(LAYER, "57"));
    // Marking a sheet as sent reaches into the offline folder without changing the mode of the
    // shared connections.
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::ONLINE);
    for (const QString& db : {QString("app_infosheet"), QString("app_infosheet_edition")}) {
        const XmlAnswer sheet = readCopy(db, "offline");
        QCOMPARE(offlineFlag(sheet, "nom"), QStringLiteral("false"));
        QCOMPARE(offlineFlag(sheet, "type"), QStringLiteral("false"));
        // Every value element, also those without the flag before.
        QCOMPARE(offlineFlag(sheet, "note"), QStringLiteral("false"));
        QCOMPARE(offlineFlag(readCopy(db, "db"), "nom"), QStringLiteral("true"));
    }

    // Working offline: the queued stores, which are on those files, write them.
    writeCopies("offline", "true");
    // The switch finishes later, so the test waits until isSwitching() is false; an operation
    // before that could still meet the old folder.
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
    manager.setInfoSheetSync(*sent(LAYER, "57"));
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
    settle(manager);
    // One for consultation and one for edition, both now on the offline files.
    QCOMPARE(manager.queuedPersistors().size(), 2);
    // Read through another connection than the one that writes, and therefore polled.
    QTRY_COMPARE(offlineFlag(readCopy("app_infosheet", "offline"), "nom"), QStringLiteral("false"));
    QTRY_COMPARE(offlineFlag(readCopy("app_infosheet_edition", "offline"), "nom"), QStringLiteral("false"));

    // Nothing for a sheet that is not stored, nor without a layer name.
    manager.setInfoSheetSync(*sent(LAYER, "404"));
    manager.setInfoSheetSync(*sent(QString(), "57"));
    manager.setInfoSheetSync(LAYER, "404");
}

void TestInfoSheetPersistor::selectionSheets()
{
    for (const QString& db : {QString("selectioninfosheet_a"), QString("selectioninfosheet_b")}) {
        const QString path = file(db, "offline");
        QDir().mkpath(QFileInfo(path).path());
        // _coles is the escaped form of Écoles, the layer name used in the lookups below. Sheet 1
        // exists in both files with a different "from", which tells which file answered.
        QVERIFY(StorageFixture::exec(path, {"CREATE TABLE _coles (alphaj TEXT PRIMARY KEY, xml XML, date DATETIME)",
                                            "INSERT INTO _coles VALUES('1', '<F from=\"" + db + "\"/>', '')"}));
    }
    QVERIFY(StorageFixture::exec(file("selectioninfosheet_b", "offline"),
                                 {"INSERT INTO _coles VALUES('2', '<F from=\"b\"/>', '')"}));
    InfoSheetPersistorManager manager;
    InfoSheetSyncPersistor a("_coles", "selectioninfosheet_a");
    InfoSheetSyncPersistor b("_coles", "selectioninfosheet_b");
    // Selection files are taken from the offline folder even though no switch to offline mode was
    // made.
    QCOMPARE(a.sqlConnection()->filePath(), file("selectioninfosheet_a", "offline"));
    manager.addSelectionInfoSheetPersistor("_coles", &a);
    manager.addSelectionInfoSheetPersistor("_coles", &b);
    // The stores of a layer are asked in the order they were added: sheet 1 is in both and comes
    // from a, sheet 2 is missing in a and comes from b. An unknown id or a layer without stores
    // gives a null answer.
    QCOMPARE(attr(manager.getSelectionInfoSheet("Écoles", "1").root(), "from"), QStringLiteral("selectioninfosheet_a"));
    QCOMPARE(attr(manager.getSelectionInfoSheet("Écoles", "2").root(), "from"), QStringLiteral("b"));
    QVERIFY(manager.getSelectionInfoSheet("Écoles", "3").isNull());
    QVERIFY(manager.getSelectionInfoSheet("Autres", "1").isNull());
}

// The same manager reads before and after the switch, so a store that held on to its first file
// would return db-copy twice.
void TestInfoSheetPersistor::readAfterSwitchUsesNewFolder()
{
    writeCopies("db", "db-copy");
    writeCopies("offline", "offline-copy");
    InfoSheetPersistorManager manager;
    QCOMPARE(offlineFlag(manager.getInfoSheet(LAYER, "57"), "nom"), QStringLiteral("db-copy"));
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
    QCOMPARE(offlineFlag(manager.getInfoSheet(LAYER, "57"), "nom"), QStringLiteral("offline-copy"));
}

void TestInfoSheetPersistor::layersWhoseNamesEscapeAlikeKeepTheirSheets_data()
{
    // Both names of a pair escape to the same text: _coles for the accents, Parcelles_2024 for the
    // other two rows. The last row swaps the order, since the result must not depend on which
    // layer is stored first.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("accents") << "Écoles" << "Ècoles";
    QTest::newRow("blank and underscore") << "Parcelles 2024" << "Parcelles_2024";
    QTest::newRow("underscore first") << "Parcelles_2024" << "Parcelles 2024";
}

void TestInfoSheetPersistor::layersWhoseNamesEscapeAlikeKeepTheirSheets()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Both layers use id 57 and differ in value alone, so with a shared table the second sheet
    // would overwrite the first.
    auto sheetOf = [](const QString& layer, const QString& value) {
        return XmlAnswer::parseText(QString("<FICHE><COUCHE><NAME>%1</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
                                            "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL>%2</VAL></COL_VALEUR>"
                                            "</VALEUR_INFO></FICHE>")
                                        .arg(layer, value));
    };
    {
        // This block ends the first manager before the pool is reset below. The next manager then
        // has to work out from the files alone which table belongs to which layer.
        InfoSheetPersistorManager manager;
        for (bool edition : {false, true}) {
            manager.putInfoSheet(sheetOf(first, "premier"), edition);
            manager.putInfoSheet(sheetOf(second, "second"), edition);
        }
        settle(manager);
        for (bool edition : {false, true}) {
            QCOMPARE(firstValue(manager.getInfoSheet(first, "57", edition), "nom"), QStringLiteral("premier"));
            QCOMPARE(firstValue(manager.getInfoSheet(second, "57", edition), "nom"), QStringLiteral("second"));
        }
        // An offline edit of one reaches that one only.
        QVERIFY(manager.storeOfflineData(second, "57", "nom=modifié", {}));
        settle(manager);
        QCOMPARE(firstValue(manager.getInfoSheet(first, "57"), "nom"), QStringLiteral("premier"));
        QCOMPARE(firstValue(manager.getInfoSheet(second, "57"), "nom"), QStringLiteral("modifié"));
        // The edition copy of the first layer is checked too, because an edit writes to both
        // files.
        QCOMPARE(firstValue(manager.getInfoSheet(first, "57", true), "nom"), QStringLiteral("premier"));
    }
    // Read again by the next run.
    ConnectionPool::getInstance()->reset();
    InfoSheetPersistorManager next;
    QCOMPARE(firstValue(next.getInfoSheet(first, "57"), "nom"), QStringLiteral("premier"));
    QCOMPARE(firstValue(next.getInfoSheet(second, "57"), "nom"), QStringLiteral("modifié"));
}

void TestInfoSheetPersistor::sheetsOfAFileWrittenBeforeAreStillRead_data()
{
    // Each table name is the plain escape of its layer, without a hash. For "Ecoles" the escape
    // changes nothing.
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("table");
    QTest::newRow("accented name") << LAYER << "_coles_publiques";
    QTest::newRow("letters only") << "Ecoles" << "Ecoles";
    QTest::newRow("blank") << "Parcelles 2024" << "Parcelles_2024";
}

void TestInfoSheetPersistor::sheetsOfAFileWrittenBeforeAreStillRead()
{
    QFETCH(QString, layer);
    QFETCH(QString, table);
    // Tables named by the escape alone, as files of the current release and downloads have them.
    for (const QString& db : {QString("app_infosheet"), QString("app_infosheet_edition")}) {
        QDir().mkpath(QFileInfo(file(db)).path());
        // The sheet names its layer in its own text, so that name has to follow the row under
        // test. For LAYER itself the replacement changes nothing.
        QString text = sheetText("57").replace(LAYER, layer);
        text.replace("'", "''");
        QVERIFY(StorageFixture::exec(file(db), {"CREATE TABLE " + table + " (alphaj TEXT PRIMARY KEY, xml XML, date DATETIME)",
                                                "INSERT INTO " + table + " VALUES('57', '" + text + "', '')"}));
    }
    InfoSheetPersistorManager manager;
    QCOMPARE(firstValue(manager.getInfoSheet(layer, "57"), "nom"), QStringLiteral("Jules Ferry"));
    QCOMPARE(firstValue(manager.getInfoSheet(layer, "57", true), "nom"), QStringLiteral("Jules Ferry"));
    // Written where it was read: the same table, no second one.
    QVERIFY(manager.storeOfflineData(layer, "57", "nom=Jean Zay", {}));
    settle(manager);
    QCOMPARE(firstValue(manager.getInfoSheet(layer, "57"), "nom"), QStringLiteral("Jean Zay"));
    for (const QString& db : {QString("app_infosheet"), QString("app_infosheet_edition")}) {
        // The record table is left out because it is added to the file during this test. What
        // remains must be the old table alone; a second one with a hashed name would split the
        // layer's sheets between two places.
        QCOMPARE(StorageFixture::query(file(db), "SELECT name FROM sqlite_master WHERE type='table' AND name <> '"
                                                     + LayerTableName::RECORD_TABLE + "'"),
                 QList<QVariantList>{{table}});
        // The file now tells whose table it is.
        QCOMPARE(StorageFixture::query(file(db), "SELECT name, layer FROM \"" + LayerTableName::RECORD_TABLE + "\""),
                 (QList<QVariantList>{{table, layer}}));
        // The row is also read straight from the old table, so the new value is known to be in the
        // file and not merely in what the manager returns.
        const auto rows = StorageFixture::query(file(db), "SELECT xml FROM " + table + " WHERE alphaj = '57'");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(firstValue(XmlAnswer::parseText(rows.first().first().toString()), "nom"), QStringLiteral("Jean Zay"));
    }
}

QTEST_MAIN(TestInfoSheetPersistor)
#include "tst_InfoSheetPersistor.moc"
