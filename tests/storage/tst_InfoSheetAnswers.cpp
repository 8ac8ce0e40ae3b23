// Sheet answers of any shape kept and edited offline: values nested to any
// depth, and mutated answers that must neither crash nor hang the store.
#include "StorageTestSupport.h"

#include "protocol/XMLUtils.h"
#include "storage/InfoSheetAsyncPersistor.h"
#include "storage/InfoSheetPersistorManager.h"

#include <QRandomGenerator>

namespace {
const QString LAYER = QStringLiteral("Voirie");
const QString TABLE = QStringLiteral("Voirie");

QByteArray nested(int depth, const QByteArray& text, const QByteArray& name = "b")
{
    return ("<" + name + ">").repeated(depth) + text + ("</" + name + ">").repeated(depth);
}
}

class TestInfoSheetAnswers : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        PersistorBase::PREFIX_APPNAME = "abc";
    }
    void cleanup()
    {
        m_writers.clear();
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith("sheet_writer_"))
                QSqlDatabase::removeDatabase(name);
        f.tearDown();
    }

    void deeplyNestedValuesAreEditedWithoutOverflow();
    void valuesNestedInAnEditedValueAreNotTouchedOnceRemoved();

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
            if (!m_writers.contains(name)) {
                QDir().mkpath(QFileInfo(path).path());
                QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", name);
                writer.setDatabaseName(path);
                if (!writer.open())
                    return false;
                QSqlQuery q(writer);
                q.exec("PRAGMA synchronous=OFF");
                if (!q.exec("CREATE TABLE IF NOT EXISTS " + TABLE
                            + " (alphaj TEXT PRIMARY KEY, xml XML, date DATETIME)"))
                    return false;
                m_writers << name;
            }
            QSqlQuery q(QSqlDatabase::database(name));
            if (!q.prepare("INSERT OR REPLACE INTO " + TABLE + " VALUES('57', ?, '')"))
                return false;
            q.addBindValue(QString::fromUtf8(text));
            if (!q.exec())
                return false;
        }
        return true;
    }
    QString storedText(const QString& db, const QString& folder) const
    {
        const auto rows = StorageFixture::query(file(db, folder), "SELECT xml FROM " + TABLE + " WHERE alphaj = '57'");
        return rows.isEmpty() ? QString() : rows.first().first().toString();
    }
    static void settle(InfoSheetPersistorManager& manager)
    {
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
    const int depth = 200000;
    const QByteArray sheet = "<FICHE><COUCHE><NAME>" + LAYER.toUtf8() + "</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
                             "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL>" + nested(depth, "ancien")
                             + "</VAL><VAL>" + nested(depth, "second") + "</VAL></COL_VALEUR></VALEUR_INFO>"
                             "<VALEUR_INFO><NAME>note</NAME><COL_VALEUR>" + QByteArray("<VAL>").repeated(depth)
                             + QByteArray("</VAL>").repeated(depth) + "</COL_VALEUR></VALEUR_INFO></FICHE>";
    QVERIFY(storeRow("db", sheet));
    QVERIFY(storeRow("offline", sheet));
    InfoSheetPersistorManager manager;
    QVERIFY(manager.storeOfflineData(LAYER, "57", "nom=nouveau", {}));
    settle(manager);
    const XmlAnswer edited = manager.getInfoSheet(LAYER, "57");
    QVERIFY(edited.isXml());
    const pugi::xml_node nom = edited.root().child("VALEUR_INFO").child("COL_VALEUR");
    QCOMPARE(XMLUtils::textContent(nom), QStringLiteral("nouveau"));
    QCOMPARE(QString::fromUtf8(nom.child("VAL").attribute("offline").value()), QStringLiteral("true"));

    // Sent: every value below the sheet, at every depth, loses its flag.
    manager.setInfoSheetSync(LAYER, "57");
    const XmlAnswer sent = XmlAnswer::parseText(storedText("app_infosheet", "offline"));
    QVERIFY(sent.isXml());
    const QList<pugi::xml_node> values = XMLUtils::descendants(sent.root(), "VAL");
    QCOMPARE(values.size(), 2 + depth);
    QCOMPARE(QString::fromUtf8(values.last().attribute("offline").value()), QStringLiteral("false"));
}

void TestInfoSheetAnswers::valuesNestedInAnEditedValueAreNotTouchedOnceRemoved()
{
    const QByteArray sheet = "<FICHE><COUCHE><NAME>" + LAYER.toUtf8() + "</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
                             "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL>a" + nested(20000, "b", "VAL") + "d</VAL>"
                             "<VAL type=\"filter\"><CUR_VAL>e<VAL>f</VAL></CUR_VAL><VAL>g</VAL></VAL>"
                             "</COL_VALEUR></VALEUR_INFO></FICHE>";
    QVERIFY(storeRow("db", sheet));
    InfoSheetPersistorManager manager;
    QVERIFY(manager.storeOfflineData(LAYER, "57", "nom=x", {}));
    settle(manager);
    QCOMPARE(XmlAnswer::parseText(storedText("app_infosheet", "db")).root().child("VALEUR_INFO").child("COL_VALEUR")
                 .first_child().next_sibling().attribute("type").value(), "filter");
    QCOMPARE(storedText("app_infosheet", "db"),
             "<FICHE><COUCHE><NAME>" + LAYER + "</NAME></COUCHE><INFO><ALPHAJ>57</ALPHAJ></INFO>"
             "<VALEUR_INFO><NAME>nom</NAME><COL_VALEUR><VAL value=\"x\" offline=\"true\">x</VAL>"
             "<VAL type=\"filter\" value=\"x\" offline=\"true\"><CUR_VAL>x</CUR_VAL>"
             "<VAL value=\"x\" offline=\"true\">g</VAL></VAL></COL_VALEUR></VALEUR_INFO></FICHE>");
}

QTEST_MAIN(TestInfoSheetAnswers)
#include "tst_InfoSheetAnswers.moc"
