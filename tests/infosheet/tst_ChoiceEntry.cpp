/*
 * Checks the two texts of a row value, posted and shown, and how entries compare once wrapped in a
 * QVariant.
 */
#include "infosheet/rows/ChoiceEntry.h"

#include <QtTest>

class tst_ChoiceEntry : public QObject {
    Q_OBJECT

private slots:
    void postedAndShownTextOfRowValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << QVariant(QStringLiteral("Chêne")) << "Chêne" << "Chêne";
        // An entry posts its data and shows its label, while plain text serves as both.
        QTest::newRow("entry") << ChoiceEntry::toVariant({"12", "Chêne pédonculé"}) << "12" << "Chêne pédonculé";
        QTest::newRow("entry with empty data") << ChoiceEntry::toVariant({"", "Aucun"}) << "" << "Aucun";
        QTest::newRow("nothing") << QVariant() << QString() << QString();
    }
    void postedAndShownTextOfRowValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, posted);
        QFETCH(QString, shown);
        QCOMPARE(ChoiceEntry::postedValue(value), posted);
        QCOMPARE(ChoiceEntry::shownText(value), shown);
        // QCOMPARE takes a null and an empty QString as equal, so this is checked apart: an entry
        // with empty data posts an empty text, no value posts a null one.
        QCOMPARE(ChoiceEntry::postedValue(value).isNull(), posted.isNull());
    }

    // A choice list finds the current item among its entries by comparing values.
    void entriesCompareByDataAndLabelInsideVariants()
    {
        const QVariant a = ChoiceEntry::toVariant({"1", "Un"});
        QCOMPARE(a, ChoiceEntry::toVariant({"1", "Un"}));
        QVERIFY(a != ChoiceEntry::toVariant({"1", "One"}));
        QVERIFY(a != QVariant(QStringLiteral("1")));
        QVERIFY(ChoiceEntry::isEntry(a));
        QVERIFY(!ChoiceEntry::isEntry(QVariant(QStringLiteral("1"))));
        // contains() relies on the QVariant comparison, so a separately built but equal entry is
        // found.
        QVERIFY(QVariantList({QVariant("x"), a}).contains(ChoiceEntry::toVariant({"1", "Un"})));
    }
};

QTEST_MAIN(tst_ChoiceEntry)
#include "tst_ChoiceEntry.moc"
