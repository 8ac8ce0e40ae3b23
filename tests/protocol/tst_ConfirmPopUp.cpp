/*
 * Checks the confirmation pop-ups: which answer each button gives, what is shown and where, and
 * that taps outside and the Back key leave the question open. Each test opens a pop-up over its
 * own Application and reads the answers from the CLOSE events that Answers collects. A pop-up
 * answers once and is deleted some time after closing, so its state can be read directly after the
 * click but not much later.
 */
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicLabel.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/ui/PopUpLayer.h"
#include "protocol/ui/SimpleConfirmPopUp.h"

#include <QLabel>
#include <QVBoxLayout>
#include "PopUpTestApplication.h"

#include <QtTest>

#include <memory>

namespace {

using Application = PopUpTestApplication;

// The two lists grow together, one entry for each CLOSE event, so the same index in both belongs
// to the same answer. The listener points back to this object, which must not move while it can
// still be called.
struct Answers {
    QStringList data;
    QList<bool> commits;
    void listen(EventDispatcher& popUp)
    {
        popUp.addEventListener(PopUpCloseEvent::CLOSE, [this](Event& e) {
            auto& close = static_cast<PopUpCloseEvent&>(e);
            data << close.data();
            commits << close.commit();
        });
    }
};

} // namespace

class TestConfirmPopUp : public QObject {
    Q_OBJECT
private slots:
    void buttonsAnswer_data();
    void buttonsAnswer();
    void showsTitleTextAndLabelsCentred();
    void onlyTheButtonsCloseIt();
    void keepCentredFollowsResizes();
    void subclassFillsTheColumn();
};

void TestConfirmPopUp::buttonsAnswer_data()
{
    QTest::addColumn<QString>("dataOK");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("answer");
    // A null string stands for "leave the default alone"; buttonsAnswer() then skips setDataOK().
    QTest::newRow("default OK") << QString() << true << "ok";
    QTest::newRow("default Annuler") << QString() << false << "cancel";
    QTest::newRow("own data, left") << "download" << true << "download";
    // Own data replaces the answer of the left button alone; the right one goes on saying
    // "cancel".
    QTest::newRow("own data, right still cancels") << "download" << false << "cancel";
}

void TestConfirmPopUp::buttonsAnswer()
{
    QFETCH(QString, dataOK);
    QFETCH(bool, left);
    QFETCH(QString, answer);
    Application app;
    // The pop-up deletes itself after closing, and QPointer turns null when it does, which keeps
    // the checks after the click from using a dead object.
    QPointer<SimpleConfirmPopUp> popUp = new SimpleConfirmPopUp;
    if (!dataOK.isNull())
        popUp->setDataOK(dataOK);
    Answers answers;
    answers.listen(*popUp);
    QVERIFY(popUp->open());
    QTest::mouseClick(left ? popUp->leftButton() : popUp->rightButton(), Qt::LeftButton);
    QCOMPARE(answers.data, QStringList({answer}));
    // The commit flag never tells the buttons apart.
    QCOMPARE(answers.commits, QList<bool>({true}));
    QVERIFY(popUp->isClosed());
    QVERIFY(app.host->openPopUps().isEmpty());
    // A second press, had the button still been reachable, answers nothing.
    if (popUp)
        popUp->leftButton()->click();
    QCOMPARE(answers.data.size(), 1);
    // Deletion waits for the event loop, so it is polled for; a pop-up that stayed alive would
    // leak.
    QTRY_VERIFY(popUp.isNull());
}

void TestConfirmPopUp::showsTitleTextAndLabelsCentred()
{
    Application app;
    auto* popUp = new SimpleConfirmPopUp;
    // The defaults are read before anything is set, as the setters below replace the labels.
    QCOMPARE(popUp->leftButtonLabel(), QString("OK"));
    QCOMPARE(popUp->rightButtonLabel(), QString("Annuler"));
    QCOMPARE(popUp->dataOK(), QString("ok"));
    popUp->setAlertTitle("Confirmation");
    popUp->setTextContent("Voulez-vous supprimer le point ou toute la forme?");
    popUp->setLeftButtonLabel("Le point");
    popUp->setRightButtonLabel("La forme");
    QVERIFY(popUp->open());
    QCOMPARE(popUp->titleLabel()->text(), QString("Confirmation"));
    QCOMPARE(popUp->textLabel()->text(), QString("Voulez-vous supprimer le point ou toute la forme?"));
    QCOMPARE(popUp->leftButton()->text(), QString("Le point"));
    QCOMPARE(popUp->rightButton()->text(), QString("La forme"));
    QVERIFY(popUp->listContainer()->width() <= SimpleConfirmPopUp::MAX_TEXT_WIDTH);
    // The margin is kept free on both sides, so it comes off the width of 480 twice.
    QVERIFY(popUp->width() <= 480 - 2 * ConfirmPopUpBase::SIDE_MARGIN);
    QCOMPARE(popUp->x(), (480 - popUp->width()) / 2);
    QCOMPARE(popUp->y(), (800 - popUp->height()) / 2);
    // The text is laid out in full, not cut.
    QVERIFY(popUp->textLabel()->height() >= popUp->textLabel()->heightForWidth(popUp->textLabel()->width()));
}

void TestConfirmPopUp::onlyTheButtonsCloseIt()
{
    Application app;
    auto* popUp = new SimpleConfirmPopUp;
    Answers answers;
    answers.listen(*popUp);
    QVERIFY(popUp->open());
    int screenBackKeys = 0;
    // Stands for the screen beneath and counts the keys that get past the pop-up.
    app.host->hostEvents().addEventListener(KeyboardEvent::KEY_DOWN, [&](Event&) { ++screenBackKeys; });

    QTest::mouseClick(app.host->layer(), Qt::LeftButton, {}, QPoint(5, 5));
    // The window is 800 high, so this point lies near its lower left corner, as the one before
    // lies near the upper.
    QTest::mouseClick(app.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 795));
    // The back key is taken, so that nothing beneath acts while the question
    // waits, but it answers nothing.
    QTest::keyClick(app.window.windowHandle(), Qt::Key_Back);
    // Gives a closing that was merely put off time to happen before the checks.
    QTest::qWait(50);
    QCOMPARE(screenBackKeys, 0);
    QVERIFY(answers.data.isEmpty());
    QCOMPARE(app.host->openPopUps().size(), 1);

    popUp->rightButton()->click();
    QCOMPARE(answers.data, QStringList({"cancel"}));
    QTest::keyClick(app.window.windowHandle(), Qt::Key_Back);
    // With the pop-up gone the same key reaches the screen, which also proves that the listener
    // works and that the count of 0 above meant something.
    QCOMPARE(screenBackKeys, 1);
}

void TestConfirmPopUp::keepCentredFollowsResizes()
{
    Application app;
    auto* popUp = new SimpleConfirmPopUp;
    popUp->setTextContent("Etes vous sûr de vouloir supprimer cet élément?");
    // Set before opening; the width and height are read anew after the resize, so the test holds
    // even if the text wraps differently.
    popUp->setKeepCentred(true);
    QVERIFY(popUp->open());
    app.window.resize(800, 480);
    QCOMPARE(popUp->x(), (800 - popUp->width()) / 2);
    QCOMPARE(popUp->y(), (480 - popUp->height()) / 2);
}

void TestConfirmPopUp::subclassFillsTheColumn()
{
    // Further confirmations put their own content lines in the column.
    struct ReportPopUp : ConfirmPopUpBase {
        // The lines are added in the constructor, so the column must exist as soon as the base
        // class is built, before open().
        ReportPopUp()
        {
            for (int i = 0; i < 3; ++i)
                vg()->addWidget(new QLabel(QString("ligne %1").arg(i)));
        }
    };
    Application app;
    auto* popUp = new ReportPopUp;
    Answers answers;
    answers.listen(*popUp);
    QVERIFY(popUp->open());
    // Exactly the subclass's own lines: title, text and buttons must not be counted in this
    // column.
    QCOMPARE(popUp->vg()->count(), 3);
    QVERIFY(popUp->listContainer()->height() > 0);
    popUp->leftButton()->click();
    // The base class supplies the buttons and the default answer, so a subclass that adds nothing
    // but content still answers "ok".
    QCOMPARE(answers.data, QStringList({"ok"}));
}

QTEST_MAIN(TestConfirmPopUp)
#include "tst_ConfirmPopUp.moc"
