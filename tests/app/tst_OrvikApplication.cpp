/*
 * Starts the real application shell on temporary storage and checks that exceptions thrown while
 * Qt delivers events end up in an alert, that the quit path writes pending data, and that Qt's own
 * texts are French. Each test begins with init(), which builds storage, window and shell in that
 * order, and cleanup() takes them down in reverse. The tests then wait on the event loop, since
 * faults, alerts and writes complete there.
 */
#include "TempStorage.h"

#include "app/shell/OrvikApplication.h"
#include "app/shell/OrvikMobileGP.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/FilePersistor.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace {
// A screen whose press handler has a fault.
class FaultyWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("panne du toucher"); }
};
} // namespace

// The program's Qt application: faults raised on the event path are shown and
// the process carries on; the quit path writes every store.
class tst_OrvikApplication : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void faultOnTheEventPathIsShownAndTheProcessGoesOn_data();
    void faultOnTheEventPathIsShownAndTheProcessGoesOn();
    void quitWritesTheCacheStoresToo();
    void qtStandardTextsAreFrench();

private:
    void start();
    FilePersistor* readyFileStore();

    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OrvikMobileGP> m_app;
};

void tst_OrvikApplication::init()
{
    // The tests depend on the custom application class made in main(); under a plain QApplication
    // they would have no meaning.
    QVERIFY(qobject_cast<OrvikApplication*>(qApp));
    m_storage = std::make_unique<TempStorage>();
    RequestManager::resetInstance();
    start();
}

void tst_OrvikApplication::cleanup()
{
    // The shell was given a raw pointer to the window and works on the storage, so it goes first
    // and the storage last.
    m_app.reset();
    m_window.reset();
    RequestManager::resetInstance();
    m_storage.reset();
}

// Kept apart from init() because quitWritesTheCacheStoresToo() calls it again to play the next run
// on the same storage.
void tst_OrvikApplication::start()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 760);
    m_app = std::make_unique<OrvikMobileGP>(m_window.get());
    m_app->initialize();
    m_app->applicationComplete();
    m_window->show();
}

FilePersistor* tst_OrvikApplication::readyFileStore()
{
    FilePersistor* store = nullptr;
    // QTRY_VERIFY returns from the enclosing function without a value when it fails, which does
    // not compile in one that returns a pointer; the lambda gives it a void function to leave. The
    // store is fetched again on every poll, as it may not exist at first.
    [&] { QTRY_VERIFY((store = m_app->filePersistor()) && store->keysLoaded()); }();
    return store;
}

void tst_OrvikApplication::faultOnTheEventPathIsShownAndTheProcessGoesOn_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("timer") << "timer" << "panne du minuteur";
    QTest::newRow("queued call") << "queued call" << "panne de la file";
    QTest::newRow("press handler") << "press" << "panne du toucher";
}

void tst_OrvikApplication::faultOnTheEventPathIsShownAndTheProcessGoesOn()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
#ifdef __SANITIZE_ADDRESS__
    // Qt's widget code is built without exceptions: a fault thrown through it
    // leaks the event it was delivering, which the leak check would report.
    if (path == QLatin1String("press"))
        QSKIP("a press handler's fault unwinds through Qt code built without exceptions");
#endif
    // A write on its way when the fault happens.
    QueuedPersistor::setIntervals(20, 200, 20);
    FilePersistor* store = readyFileStore();
    QVERIFY(store);
    store->putFile(QStringLiteral("avant"), QStringLiteral("<OK/>"));

    FaultyWidget faulty;
    // The window becomes its parent, yet the widget lives on the stack. It is destroyed when the
    // test returns, before cleanup() deletes the window, so it is not deleted twice.
    faulty.setParent(m_window.get());
    faulty.resize(100, 100);
    faulty.show();
    // The timer and the queued call throw later, once the loop runs, so their lambdas copy
    // message. The click is delivered inside mouseClick(), so that fault has to be caught before
    // the call returns.
    if (path == QLatin1String("timer"))
        QTimer::singleShot(0, this, [message] { throw std::runtime_error(message.toStdString()); });
    else if (path == QLatin1String("queued call"))
        QMetaObject::invokeMethod(
            this, [message] { throw std::runtime_error(message.toStdString()); }, Qt::QueuedConnection);
    else
        QTest::mouseClick(&faulty, Qt::LeftButton, {}, QPoint(10, 10));

    // There is no alert until the fault has been handled, so the pointer is awaited before its
    // text is read.
    QTRY_VERIFY(VyAlert::lightPopUp());
    QTRY_COMPARE(VyAlert::lightPopUp()->alertText(),
                 "Une erreur s'est produite de type std::runtime_error(0) : " + message);
    // The loop carries on and the write ends.
    bool later = false;
    QTimer::singleShot(0, this, [&later] { later = true; });
    QTRY_VERIFY(later);
    // An empty queue alone would not show that the data arrived, so the key is looked up in the
    // database too.
    QTRY_VERIFY(!store->hasUnwrittenObjects());
    QVERIFY(store->keysInDB().contains(QStringLiteral("avant")));
}

void tst_OrvikApplication::quitWritesTheCacheStoresToo()
{
    // Writes held long enough that only the quit path can send them.
    QueuedPersistor::setIntervals(20, 600000, 20);
    FilePersistor* store = readyFileStore();
    QVERIFY(store);
    QVERIFY(!store->holdsUserData());
    store->putFile(QStringLiteral("services"), QStringLiteral("<SERVICES/>"));
    // The write must still be pending here, otherwise finding it later would say nothing about the
    // quit path.
    QVERIFY(store->hasUnwrittenObjects());
    QVERIFY(OrvikApplication::finishPendingWork());

    // The next run reads it from the file.
    m_app.reset();
    m_window.reset();
    // The databases are closed between the two runs, so the second one has to read what was really
    // written. The old store pointer is replaced below by that of the new shell.
    TempStorage::closeDatabases();
    start();
    store = readyFileStore();
    QVERIFY(store);
    QString read;
    bool answered = false;
    // The answer may come after getFile() returns. A separate flag records it, so an empty answer
    // is not mistaken for none.
    store->getFile(QStringLiteral("services"), [&](const QString&, const QString& data) {
        answered = true;
        read = data;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(read, QStringLiteral("<SERVICES/>"));
}

void tst_OrvikApplication::qtStandardTextsAreFrench()
{
    const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fr.qm");
    if (!QFileInfo::exists(catalog))
        QSKIP("Qt's French translation is not installed on this machine");
    // Every Qt dialog, not only the file picker once it has opened.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Ouvrir"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Button texts may hold an ampersand marking the shortcut key, as in "&Annuler", which is
    // removed before comparing.
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Annuler"));
}

// Written out because QTEST_MAIN would create a standard Qt application, and the cast in init()
// would then fail.
int main(int argc, char** argv)
{
    OrvikApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    tst_OrvikApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OrvikApplication.moc"
