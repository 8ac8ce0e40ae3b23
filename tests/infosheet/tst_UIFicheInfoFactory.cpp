/*
 * Checks the choices made from a type name or a presentation: whether a type is a row or a table,
 * which element class the factory builds for it, and which layout fits. The class tests are driven
 * by the elementClasses() map, and types for which the factory has no class must raise an error
 * instead of giving a null element.
 */
#include "SheetBodyDouble.h"
#include "ElementClasses.h"

#include "infosheet/rows/UIFicheInfoFactory.h"
#include "infosheet/layout/UIFicheInfoLayoutBasic.h"
#include "infosheet/layout/UIFicheInfoLayoutExtended.h"
#include "infosheet/layout/UIFicheInfoLayoutFactory.h"

#include <QtTest>

#include <stdexcept>

class tst_UIFicheInfoFactory : public QObject {
    Q_OBJECT

private slots:
    void rowAndTableTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isRow");
        QTest::addColumn<bool>("isTable");
        for (const QString& row : {UIFicheInfoTypes::LABEL, UIFicheInfoTypes::HTML_LINK, UIFicheInfoTypes::IMAGE,
                                   UIFicheInfoTypes::TEXT_INPUT, UIFicheInfoTypes::DATE_INPUT,
                                   UIFicheInfoTypes::COMBOBOX, UIFicheInfoTypes::CHECKBOX,
                                   UIFicheInfoTypes::COMBOBOX_LINKED})
            QTest::newRow(qPrintable(row)) << row << true << false;
        // The editable table counts as a table here even though the factory refuses to build one,
        // so isTable() does not promise that an element can be made.
        for (const QString& table :
             {UIFicheInfoTypes::TABLE_SIMPLE, UIFicheInfoTypes::TABLE_EDITABLE, UIFicheInfoTypes::TABLE_JOIN})
            QTest::newRow(qPrintable(table)) << table << false << true;
        // Null, empty and differently cased names belong to neither group: the comparison is
        // exact.
        QTest::newRow("absent") << QString() << false << false;
        QTest::newRow("empty") << QStringLiteral("") << false << false;
        QTest::newRow("case differs") << QStringLiteral("label") << false << false;
    }
    void rowAndTableTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, isRow);
        QFETCH(bool, isTable);
        QCOMPARE(UIFicheInfoTypes::isRow(type), isRow);
        QCOMPARE(UIFicheInfoTypes::isTable(type), isTable);
    }

    void eachTypeMakesItsClassWithTheOwner_data()
    {
        QTest::addColumn<QString>("type");
        // The rows come from the map itself, so a type added there is tested without a change
        // here.
        const QList<QString> types = elementClasses().keys();
        for (const QString& type : types)
            QTest::newRow(qPrintable(type)) << type;
    }
    void eachTypeMakesItsClassWithTheOwner()
    {
        QFETCH(QString, type);
        SheetBodyDouble owner;
        const UIFicheInfoElementPtr element = UIFicheInfoFactory::createFicheInfoComp(type, &owner);
        QVERIFY(element);
        // typeid on the dereferenced pointer gives the class of the object itself, so a subclass
        // or a base of the expected class fails. The find cannot miss, as the type was taken from
        // the map's keys.
        QVERIFY(std::type_index(typeid(*element)) == *elementClasses().constFind(type));
        QCOMPARE(element->getOwner(), &owner);
        // Leaving out the owner must give null.
        QCOMPARE(UIFicheInfoFactory::createFicheInfoComp(type)->getOwner(), nullptr);
    }

    void typesWithoutClassAreRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("editable table") << UIFicheInfoTypes::TABLE_EDITABLE;
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("absent") << QString();
        QTest::newRow("unknown") << QStringLiteral("Slider");
    }
    void typesWithoutClassAreRefused()
    {
        QFETCH(QString, type);
        try {
            UIFicheInfoFactory::createFicheInfoComp(type);
            // Reached only when nothing was thrown. An exception that does not derive from
            // std::runtime_error is not caught below and fails the test as well.
            QFAIL("no error raised");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromStdString(error.what()), UIFicheInfoFactory::UNKNOWN_TYPE_ERROR);
        }
    }

    void layoutFollowsThePresentation()
    {
        const XmlAnswer presentation = XmlAnswer::parseText(
            QStringLiteral("<presentation><ct type=\"tab\" id=\"T1\"><ct type=\"fieldset\" id=\"F1\">"
                           "<ref id=\"NOM\"/></ct></ct></presentation>"));
        // One tab at the top and one fieldset inside it; the NOM reference is not counted among
        // the containers.
        const UIFicheInfoLayoutPtr extended = UIFicheInfoLayoutFactory::create(presentation.root(), false);
        QVERIFY(dynamic_cast<UIFicheInfoLayoutExtended*>(extended.get()));
        QCOMPARE(extended->containers().size(), 1);
        QCOMPARE(extended->containers().at(0)->containers().size(), 1);

        // A null node stands for a sheet without presentation: it gives the basic layout, without
        // containers, even for edition.
        const UIFicheInfoLayoutPtr basic = UIFicheInfoLayoutFactory::create(pugi::xml_node(), true);
        QVERIFY(dynamic_cast<UIFicheInfoLayoutBasic*>(basic.get()));
        QVERIFY(basic->containers().isEmpty());
    }

};

QTEST_MAIN(tst_UIFicheInfoFactory)
#include "tst_UIFicheInfoFactory.moc"
