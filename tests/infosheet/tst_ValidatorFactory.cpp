/*
 * Follows a field's value type through ValidatorType to a kind, and the kind through
 * ValidatorFactory to a validator attached to a control. The first tests check that choice, with
 * the tooltip and the error log it leaves; the next ones put a text or a choice item in the
 * control and compare what validate() returns. The last one checks that the validator is destroyed
 * with its control. The cases stand in tables, and the log is emptied before each row, so a row
 * sees only its own errors.
 */
#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/validation/CustomStringValidator.h"
#include "infosheet/validation/DateValidator.h"
#include "infosheet/validation/NumberValidator.h"
#include "infosheet/validation/StringValidator.h"
#include "infosheet/validation/ValidatorFactory.h"
#include "infosheet/validation/ValidatorType.h"

#include "LoggedLines.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/log/DebugMessage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const QString NULL_KIND_LOG = ValidatorFactory::UNKNOWN_KIND_LOG + QStringLiteral("null");

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row of
// that table, so the two must be renamed together.
class tst_ValidatorFactory : public QObject {
    Q_OBJECT
private slots:
    void init();

    void kindOfValueType_data();
    void kindOfValueType();
    void fieldWithoutKindGetsNoValidatorAndNoTooltip_data();
    void fieldWithoutKindGetsNoValidatorAndNoTooltip();
    void kindChoosesValidatorAndHint_data();
    void kindChoosesValidatorAndHint();
    void typedValueChecks_data();
    void typedValueChecks();
    void choiceItemChecks_data();
    void choiceItemChecks();
    void validatorGoesWithItsControl();
};

void tst_ValidatorFactory::init()
{
    DebugLogger::reset();
}

void tst_ValidatorFactory::kindOfValueType_data()
{
    QTest::addColumn<QString>("valueType");
    QTest::addColumn<QString>("kind");
    // Tells a value type that is known to have no kind, which stays silent, from one that is not
    // known, which leaves an error line.
    QTest::addColumn<bool>("logged");
    QTest::newRow("date") << "date" << ValidatorType::DATE << false;
    QTest::newRow("double") << "double" << ValidatorType::NUMBER << false;
    QTest::newRow("int") << "int" << ValidatorType::INT << false;
    QTest::newRow("long") << "long" << ValidatorType::INT << false;
    QTest::newRow("string") << "string" << ValidatorType::STRING << false;
    QTest::newRow("boolean") << "boolean" << QString() << false;
    QTest::newRow("blob") << "blob" << QString() << false;
    QTest::newRow("empty") << "" << QString() << false;
    // A null value type is treated like an empty one: null kind, nothing logged.
    QTest::newRow("missing") << QString() << QString() << false;
    QTest::newRow("unknown") << "geometry" << QString() << true;
    // The match is exact: "double" gives NUMBER, "Double" counts as unknown.
    QTest::newRow("case matters") << "Double" << QString() << true;
}

void tst_ValidatorFactory::kindOfValueType()
{
    QFETCH(QString, valueType);
    QFETCH(QString, kind);
    QFETCH(bool, logged);
    const QString got = ValidatorType::getValidatorTypeFromValueType(valueType);
    QCOMPARE(got, kind);
    // QString compares null and empty as equal, so the line above would accept "" for a missing
    // kind; this one insists on null.
    QCOMPARE(got.isNull(), kind.isNull());
    // The value type stands unchanged at the end of the line, so the row "unknown" expects the
    // prefix followed by "geometry".
    const QStringList expected =
        logged ? QStringList{ValidatorType::UNKNOWN_VALUE_TYPE_LOG + valueType} : QStringList{};
    QCOMPARE(loggedLines(DebugMessage::ERROR), expected);
}

void tst_ValidatorFactory::fieldWithoutKindGetsNoValidatorAndNoTooltip_data()
{
    QTest::addColumn<QString>("valueType");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("boolean") << "boolean" << QStringList{NULL_KIND_LOG};
    QTest::newRow("blob") << "blob" << QStringList{NULL_KIND_LOG};
    QTest::newRow("no value type") << QString() << QStringList{NULL_KIND_LOG};
    // Two lines, in call order: the value type is looked up first and logs its own error, then the
    // factory receives the null kind and logs the second.
    QTest::newRow("unknown value type")
        << "point" << QStringList{ValidatorType::UNKNOWN_VALUE_TYPE_LOG + "point", NULL_KIND_LOG};
}

void tst_ValidatorFactory::fieldWithoutKindGetsNoValidatorAndNoTooltip()
{
    QFETCH(QString, valueType);
    QFETCH(QStringList, log);
    QLineEdit control;
    // An old hint is set first, to show that the factory clears it and does not merely leave the
    // tooltip alone.
    control.setToolTip("ancienne aide");
    InputValidator* validator =
        ValidatorFactory::createValidator(ValidatorType::getValidatorTypeFromValueType(valueType), &control);
    QVERIFY(!validator);
    QVERIFY(control.toolTip().isEmpty());
    // Validators are children of their control, so this also finds one that was created but not
    // returned.
    QVERIFY(control.findChildren<InputValidator*>().isEmpty());
    QCOMPARE(loggedLines(DebugMessage::ERROR), log);
}

void tst_ValidatorFactory::kindChoosesValidatorAndHint_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("hint");
    QTest::newRow("date") << ValidatorType::DATE << "DateValidator" << "Valeur attendue : date";
    QTest::newRow("number") << ValidatorType::NUMBER << "NumberValidator" << "Valeur attendue : nombre décimal";
    // INT and NUMBER share one class; only the hint tells them apart here, and the "4.2" row of
    // typedValueChecks shows the difference in behaviour.
    QTest::newRow("int") << ValidatorType::INT << "NumberValidator" << "Valeur attendue : nombre entier";
    QTest::newRow("string") << ValidatorType::STRING << "StringValidator" << "Valeur attendue : texte";
    // A choice has the same hint as a plain text but a class of its own, since its value may be an
    // entry and not a string.
    QTest::newRow("combobox") << ValidatorType::COMBOBOX << "CustomStringValidator" << "Valeur attendue : texte";
}

void tst_ValidatorFactory::kindChoosesValidatorAndHint()
{
    QFETCH(QString, kind);
    QFETCH(QString, className);
    QFETCH(QString, hint);
    QLineEdit control;
    InputValidator* validator = ValidatorFactory::createValidator(kind, &control);
    QVERIFY(validator);
    // The name comes from the meta-object, so a validator class declared without Q_OBJECT would
    // report its base class here.
    QCOMPARE(QString::fromLatin1(validator->metaObject()->className()), className);
    QCOMPARE(control.toolTip(), hint);
    QCOMPARE(validator->source(), &control);
    // With no property and no options given, the factory watches "text" and leaves the field
    // optional.
    QCOMPARE(validator->sourceProperty(), QStringLiteral("text"));
    QVERIFY(!validator->required());
    QVERIFY(loggedLines(DebugMessage::ERROR).isEmpty());
}

void tst_ValidatorFactory::typedValueChecks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // null when the value passes

    const QString obligatoire = "Ce champ est obligatoire";
    // Must stay a null string, not "": typedValueChecks() expects a valid result exactly when the
    // message is null.
    const QString none;
    // Empty fields.
    QTest::newRow("empty number, optional") << ValidatorType::NUMBER << false << "" << none;
    QTest::newRow("empty date, optional") << ValidatorType::DATE << false << "" << none;
    QTest::newRow("empty int, required") << ValidatorType::INT << true << "" << obligatoire;
    // Blanks alone count as empty: a required field answers that it is obligatory, not that the
    // characters or the format are wrong.
    QTest::newRow("blank date, required") << ValidatorType::DATE << true << "   " << obligatoire;
    QTest::newRow("empty text, required") << ValidatorType::STRING << true << "" << obligatoire;
    QTest::newRow("blank text, required") << ValidatorType::STRING << true << "  " << obligatoire;
    QTest::newRow("text, required") << ValidatorType::STRING << true << "haie" << none;
    QTest::newRow("long text, optional") << ValidatorType::STRING << false << QString(5000, 'x') << none;
    // Decimal numbers.
    QTest::newRow("decimal") << ValidatorType::NUMBER << false << "12.5" << none;
    QTest::newRow("negative decimal") << ValidatorType::NUMBER << false << "-0.75" << none;
    // The thousands separator is a blank, and exactly three digits must follow it: "1 234" passes,
    // "1 23" and "1 2345" below do not.
    QTest::newRow("thousands group") << ValidatorType::NUMBER << false << "1 234" << none;
    QTest::newRow("two thousands groups") << ValidatorType::NUMBER << true << "-12 345 678.9" << none;
    QTest::newRow("short group") << ValidatorType::NUMBER << false << "1 23"
                                 << "Veuillez saisir 3 chiffres après le séparateur";
    QTest::newRow("long group") << ValidatorType::NUMBER << false << "1 2345"
                                << "Veuillez saisir 3 chiffres après le séparateur";
    QTest::newRow("two decimal separators") << ValidatorType::NUMBER << false << "1.2.3"
                                            << "Il y a plusieurs séparateurs de décimales";
    QTest::newRow("letters") << ValidatorType::NUMBER << false << "12a"
                             << "Le nombre contient des caractères invalides";
    // The point is the only decimal separator, so "1,5" fails on its characters and not as a badly
    // written decimal.
    QTest::newRow("comma") << ValidatorType::NUMBER << false << "1,5"
                           << "Le nombre contient des caractères invalides";
    // A minus is taken only in front, and with digits after it.
    QTest::newRow("minus inside") << ValidatorType::NUMBER << false << "12-3"
                                  << "Le nombre contient des caractères invalides";
    QTest::newRow("minus alone") << ValidatorType::NUMBER << false << "-"
                                 << "Le nombre contient des caractères invalides";
    // Groups belong to the whole part only. Three digits do follow the blank here, so the message
    // is about characters and not about the group.
    QTest::newRow("group in fraction") << ValidatorType::NUMBER << false << "1.234 567"
                                       << "Le nombre contient des caractères invalides";
    // Whole numbers ("int" and "long" fields).
    QTest::newRow("whole") << ValidatorType::INT << false << "42" << none;
    QTest::newRow("negative whole") << ValidatorType::INT << false << "-1 000" << none;
    // A well-formed number that NUMBER would accept; INT refuses it with a message of its own.
    QTest::newRow("decimal in whole field") << ValidatorType::INT << false << "4.2"
                                            << "Le nombre saisi doit être entier";
    QTest::newRow("whole short group") << ValidatorType::INT << false << "10 00"
                                       << "Veuillez saisir 3 chiffres après le séparateur";
    // Dates, DD/MM/YYYY.
    QTest::newRow("date") << ValidatorType::DATE << true << "29/02/2024" << none;
    QTest::newRow("last of december") << ValidatorType::DATE << false << "31/12/1999" << none;
    // QDate has no year 0, so a check that left the whole decision to QDate would refuse this
    // date.
    QTest::newRow("year 0") << ValidatorType::DATE << false << "01/01/0000" << none;
    // The day is checked against the month and the year: 29 February passes for 2024, a leap year,
    // and fails for 2023.
    QTest::newRow("29 february, common year") << ValidatorType::DATE << false << "29/02/2023"
                                              << "Indiquez un jour du mois correct";
    QTest::newRow("31 april") << ValidatorType::DATE << false << "31/04/2024"
                              << "Indiquez un jour du mois correct";
    QTest::newRow("day 0") << ValidatorType::DATE << false << "00/04/2024" << "Indiquez un jour du mois correct";
    // The day comes first: 13 is read as the month. Read the other way round, this would be 13
    // December and pass.
    QTest::newRow("month 13") << ValidatorType::DATE << false << "12/13/2024"
                              << "Indiquez un mois compris entre 1 et 12";
    QTest::newRow("month 0") << ValidatorType::DATE << false << "12/00/2024"
                             << "Indiquez un mois compris entre 1 et 12";
    QTest::newRow("letters in date") << ValidatorType::DATE << false << "1a/02/2024"
                                     << "La date indiquée contient des caractères incorrects";
    QTest::newRow("dashes") << ValidatorType::DATE << false << "01-02-2024"
                            << "La date indiquée contient des caractères incorrects";
    // The characters are all allowed but the shape is not, which gives the format message; a
    // letter or a dash gives the one about characters.
    QTest::newRow("one-digit day") << ValidatorType::DATE << false << "1/02/2024" << "Respectez le format de la date";
    // Ten characters, like a good date, and the second slash is in its place; only the first is
    // one position late. Checking the length alone would miss it.
    QTest::newRow("separator misplaced") << ValidatorType::DATE << false << "010/2/2024"
                                         << "Respectez le format de la date";
    QTest::newRow("year first") << ValidatorType::DATE << false << "2024/02/01" << "Respectez le format de la date";
    // What is checked is what is sent: nothing after the value is dropped.
    const QString numberChars = "Le nombre contient des caractères invalides";
    const QString dateChars = "La date indiquée contient des caractères incorrects";
    // In Perl-style patterns a closing "$" also matches just before a final line feed, so a
    // pattern ending that way would let "5\n" through. These rows guard against that.
    QTest::newRow("number, line feed after") << ValidatorType::NUMBER << false << "5\n" << numberChars;
    QTest::newRow("whole, line feed after") << ValidatorType::INT << true << "42\n" << numberChars;
    QTest::newRow("whole, carriage return after") << ValidatorType::INT << false << "42\r\n" << numberChars;
    QTest::newRow("number, tab after") << ValidatorType::NUMBER << false << "1.5\t" << numberChars;
    QTest::newRow("number, word after") << ValidatorType::NUMBER << false << "5\nabc" << numberChars;
    QTest::newRow("number, line feed before") << ValidatorType::NUMBER << false << "\n5" << numberChars;
    // The blank is read as a thousands separator with no digits after it, hence the group message.
    // In a date, a blank has no such role and is a wrong character.
    QTest::newRow("number, blank after") << ValidatorType::NUMBER << false << "5 "
                                         << "Veuillez saisir 3 chiffres après le séparateur";
    QTest::newRow("date, line feed after") << ValidatorType::DATE << false << "01/02/2024\n" << dateChars;
    QTest::newRow("date, tab after") << ValidatorType::DATE << true << "01/02/2024\t" << dateChars;
    QTest::newRow("date, blank after") << ValidatorType::DATE << false << "01/02/2024 " << dateChars;
    QTest::newRow("date, line feed before") << ValidatorType::DATE << false << "\n01/02/2024" << dateChars;
}

void tst_ValidatorFactory::typedValueChecks()
{
    QFETCH(QString, kind);
    QFETCH(bool, required);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QLineEdit control;
    // The property is named only because the options come after it; "text" is also the default.
    InputValidator* validator = ValidatorFactory::createValidator(kind, &control, "text", ValidatorOptions{required});
    QVERIFY(validator);
    QCOMPARE(validator->required(), required);
    // Set after the validator was created: validate() must read the control's value when it is
    // called, not the one it had at creation.
    control.setText(text);
    const InputValidator::Result result = validator->validate();
    // The verdict and the message go together: a null message in the row means valid, any other
    // means refused with that text.
    QCOMPARE(result.valid, message.isNull());
    QCOMPARE(result.message, message);
}

void tst_ValidatorFactory::choiceItemChecks_data()
{
    QTest::addColumn<QVariant>("item");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("valid");
    QTest::newRow("nothing, required") << QVariant() << true << false;
    QTest::newRow("nothing, optional") << QVariant() << false << true;
    QTest::newRow("empty text, required") << QVariant(QString("")) << true << false;
    QTest::newRow("text, required") << QVariant(QString("Chêne")) << true << true;
    // The button shows the label; the value is what counts.
    QTest::newRow("entry without value, required")
        << ChoiceEntry::toVariant(ChoiceEntry("", "Choisir...")) << true << false;
    QTest::newRow("entry without value, optional")
        << ChoiceEntry::toVariant(ChoiceEntry("", "Choisir...")) << false << true;
    QTest::newRow("entry with value, required") << ChoiceEntry::toVariant(ChoiceEntry("12", "Chêne")) << true << true;
    // The reverse of the "Choisir..." rows: a value of "12" is enough, even when the button would
    // have nothing to show.
    QTest::newRow("entry with value but no label, required")
        << ChoiceEntry::toVariant(ChoiceEntry("12", "")) << true << true;
}

void tst_ValidatorFactory::choiceItemChecks()
{
    QFETCH(QVariant, item);
    QFETCH(bool, required);
    QFETCH(bool, valid);
    QPushButton button;
    // QPushButton declares no "data" property, so this makes a dynamic one. An invalid QVariant
    // makes none, so in the "nothing" rows the validator reads a property that does not exist.
    button.setProperty("data", item);
    InputValidator* validator =
        ValidatorFactory::createValidator(ValidatorType::COMBOBOX, &button, "data", ValidatorOptions{required});
    QVERIFY(validator);
    const InputValidator::Result result = validator->validate();
    QCOMPARE(result.valid, valid);
    QCOMPARE(result.message, valid ? QString() : QStringLiteral("Ce champ est obligatoire"));
}

void tst_ValidatorFactory::validatorGoesWithItsControl()
{
    auto control = std::make_unique<QLineEdit>();
    // QPointer turns null when its object is destroyed, so the last check can ask about the
    // validator without touching freed memory.
    QPointer<InputValidator> validator = ValidatorFactory::createValidator(ValidatorType::INT, control.get());
    QVERIFY(validator);
    QCOMPARE(validator->parent(), control.get());
    // Destroying a QObject deletes its children. Code that keeps a validator beyond its control
    // therefore needs a guarded pointer as well.
    control.reset();
    QVERIFY(!validator);
}

QTEST_MAIN(tst_ValidatorFactory)
#include "tst_ValidatorFactory.moc"
