/*
 * Runs a ValidatorChecker over a small real form and checks its answer in three places: the
 * failure message, the open pop-ups and the error log. Form puts up the window and makes its
 * overlay host the current one, then fill() registers the fields with the checker. A test sets the
 * fields' texts before it calls checkValidation(), and a later call sees the texts as they are by
 * then.
 */
#include "infosheet/validation/ValidatorChecker.h"
#include "infosheet/validation/ValidatorFactory.h"
#include "infosheet/validation/ValidatorType.h"

#include "protocol/ui/BasicPopUp.h"
#include "LoggedLines.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/log/DebugMessage.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/OverlayPopUpHost.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

// A form of three text fields with the validators of their kinds.
struct Form {
    QWidget window;
    // Declared after window, so it is destroyed before the window it was built on.
    std::unique_ptr<OverlayPopUpHost> host;
    QLineEdit* surface = new QLineEdit(&window);
    QLineEdit* date = new QLineEdit(&window);
    QLineEdit* count = new QLineEdit(&window);

    Form()
    {
        window.resize(480, 800);
        window.show();
        host = std::make_unique<OverlayPopUpHost>(&window);
        IPopUpHost::setCurrent(host.get());
    }
    ~Form()
    {
        // Withdrawn before the host goes, or the current host would point to a destroyed object.
        IPopUpHost::setCurrent(nullptr);
        host.reset();
    }

    void fill(ValidatorChecker& checker)
    {
        checker.addValidator(ValidatorFactory::createValidator(ValidatorType::NUMBER, surface), "Surface");
        // Only the date is required; the other two fields pass when left empty.
        checker.addValidator(ValidatorFactory::createValidator(ValidatorType::DATE, date, "text",
                                                               ValidatorOptions{true}),
                             "Date de visite");
        checker.addValidator(ValidatorFactory::createValidator(ValidatorType::INT, count), "Nombre d'arbres");
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (PopUpBase* p : host->openPopUps()) {
            if (auto* message = qobject_cast<BasicPopUp*>(p))
                texts << message->alertText();
        }
        return texts;
    }
};

} // namespace

class tst_ValidatorChecker : public QObject {
    Q_OBJECT
private slots:
    void init();

    void everyFailedFieldIsListedInOneMessage();
    void acceptedFormShowsNothing();
    void missingValidatorIsIgnored();
    void validatorOfRemovedControlIsSkipped();
};

void tst_ValidatorChecker::init()
{
    DebugLogger::reset();
}

void tst_ValidatorChecker::everyFailedFieldIsListedInOneMessage()
{
    Form form;
    ValidatorChecker checker;
    form.fill(checker);
    // Three different failures: a comma is no decimal separator, the required date is empty, and
    // 3.5 is not whole. The message lists them in the order of fill(), with a line break after the
    // last one too.
    form.surface->setText("12,5");
    form.date->setText("");
    form.count->setText("3.5");

    QVERIFY(!checker.checkValidation());
    const QString expected = "Les champs suivants sont incorrects:\n"
                             "Surface: Le nombre contient des caractères invalides\n"
                             "Date de visite: Ce champ est obligatoire\n"
                             "Nombre d'arbres: Le nombre saisi doit être entier\n";
    QCOMPARE(checker.failureMessage(), expected);
    QCOMPARE(form.shownTexts(), QStringList{expected});
    // The log writes the line breaks as escapes.
    QCOMPARE(loggedLines(DebugMessage::ERROR), QStringList{QString(expected).replace("\n", "\\n")});

    // The user mends the fields; the next check of the same form passes.
    form.host->openPopUps().first()->deleteLater();
    // deleteLater() only queues the deletion; this turn of the event loop carries it out, so the
    // old message is not counted below.
    QTest::qWait(0);
    form.surface->setText("12.5");
    form.date->setText("01/06/2025");
    form.count->setText("3");
    QVERIFY(checker.checkValidation());
    QVERIFY(checker.failureMessage().isNull());
    QVERIFY(form.shownTexts().isEmpty());
}

void tst_ValidatorChecker::acceptedFormShowsNothing()
{
    Form form;
    ValidatorChecker checker;
    form.fill(checker);
    form.date->setText("14/07/2025");
    QVERIFY(checker.checkValidation());
    QVERIFY(form.shownTexts().isEmpty());
    QVERIFY(loggedLines(DebugMessage::ERROR).isEmpty());
}

void tst_ValidatorChecker::missingValidatorIsIgnored()
{
    ValidatorChecker checker;
    checker.addValidator(nullptr, "Commentaire");
    // A null validator gets no holder, and a checker without holders passes.
    QVERIFY(checker.holders().isEmpty());
    QVERIFY(checker.checkValidation());
}

void tst_ValidatorChecker::validatorOfRemovedControlIsSkipped()
{
    Form form;
    ValidatorChecker checker;
    form.fill(checker);
    form.date->setText("14/07/2025");
    form.count->setText("x");
    // The validator is a child of its field and goes with it, while its holder stays: three are
    // still counted below. As "x" would fail an INT field, the pass shows that this holder was
    // skipped.
    delete form.count;
    QCOMPARE(checker.holders().size(), 3);
    QVERIFY(checker.checkValidation());
}

QTEST_MAIN(tst_ValidatorChecker)
#include "tst_ValidatorChecker.moc"
