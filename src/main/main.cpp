// orvik-mobile: the field map client. The first argument is an optional launch
// URI ("orvik://open?appUrl=...&appName=..."), as a device would hand it over.
#include "app/shell/MultiSplashScreen.h"
#include "app/shell/OrvikApplication.h"
#include "app/shell/OrvikMobileGP.h"
#include "plugins/ClientAssembly.h"
#include "storage/stores/StorageEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QWidget>

namespace {
// A phone held upright, in device-independent pixels.
constexpr int PHONE_WIDTH = 400;
constexpr int PHONE_HEIGHT = 760;
}

int main(int argc, char** argv)
{
    // The mouse acts as a finger.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents);
    // A fault in a handler is shown, not fatal.
    OrvikApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvik-mobile"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvik Mobile"));

    // Shown while the application object builds its managers and stores.
    const QScreen* screen = QGuiApplication::primaryScreen();
    MultiSplashScreen splash(QSize(PHONE_WIDTH, PHONE_HEIGHT),
                             screen ? int(screen->logicalDotsPerInch()) : 160);
    splash.show();
    QApplication::processEvents();

    QWidget window;
    window.setObjectName(QStringLiteral("orvikMobileWindow"));
    window.resize(PHONE_WIDTH, PHONE_HEIGHT);

    // The desktop grants the storage permission at once; the databases and
    // the log file live in the documents folder, which a new account may lack.
    StorageEnvironment::setStoragePermissionGranted(true);
    QDir().mkpath(StorageEnvironment::documentsRoot());

    OrvikMobileGP application(&window);
    ClientAssembly::start(application, QApplication::arguments().mid(1));

    window.show();
    splash.finish(&window);
    const int code = QApplication::exec();
    // An edit or a cache entry made just before quitting is still on its way to the file.
    OrvikApplication::finishPendingWork();
    return code;
}
