// orvik-fakeserver: the test server on its own, for trying the client by hand.
#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeServer.h"
#include "FakeTileService.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QFileInfo>

#include <cstdio>
#include <list>

// Flushes after each line: stdout is fully buffered when it goes to a pipe or a file, so a script
// waiting for the "listening" line would otherwise see nothing until the buffer filled.
static void printLine(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Options are checked first, then the server and its answers are set up, then it listens and
// enters the event loop. Exits with 2 for a bad port or folder, 1 when the port can't be opened,
// otherwise with the event loop's own result.
int main(int argc, char **argv)
{
    // Labels need fonts, so a GUI application, but the server shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor loads the platform plugin, so the variable has to be set before it; a value
    // the user has set is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvik-fakeserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in map server on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port to listen on (0 picks a free one)."), QStringLiteral("port"),
        QString::number(FakeServer::DEFAULT_PORT));
    const QCommandLineOption rootOption(QStringLiteral("root"),
        QStringLiteral("Folder of the served applications."), QStringLiteral("folder"),
        FakeServer::sampleRoot());
    const QCommandLineOption answersOption(QStringLiteral("answers"),
        QStringLiteral("Answer every command as the map server does (logins, maps, searches, sheets)."));
    const QCommandLineOption sessionsOption(QStringLiteral("check-sessions"),
        QStringLiteral("With --answers: commands of unknown sessions get ERROR code 66."));
    const QCommandLineOption chequerOption(QStringLiteral("chequer"),
        QStringLiteral("Draw the map pictures and tiles as a colour chequer (for placement checks) instead of the town."));
    parser.addOption(portOption);
    parser.addOption(chequerOption);
    parser.addOption(rootOption);
    parser.addOption(answersOption);
    parser.addOption(sessionsOption);
    // Ends the program itself on --help or an unknown option, so the code below only sees options
    // that parsed.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The upper limit matters for the quint16 cast further down: 65536 would wrap to 0 and ask for
    // a free port instead of being refused. Text that is no number, or a negative one, leaves
    // portOk false.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "orvik-fakeserver: invalid port '%s'\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    const QString root = parser.value(rootOption);
    // Also false for a path that exists but is a plain file.
    if (!QFileInfo(root).isDir()) {
        std::fprintf(stderr, "orvik-fakeserver: no such folder '%s'\n", qPrintable(root));
        return 2;
    }

    // Declared before the map images and tile services that take a reference to it: locals are
    // destroyed in reverse order, so the server goes last.
    FakeServer server(root);
    server.setChequer(parser.isSet(chequerOption));
    FakeMapImages mapImages(server);
    if (parser.isSet(answersOption)) {
        // The session option is read only here, so without --answers it has no effect.
        FakeCommandAnswers::install(server, parser.isSet(sessionsOption));
        // Map pictures drawn for the asked extent and size.
        mapImages.install();
    }
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "orvik-fakeserver: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // The tile services the sample services answer names.
    std::list<FakeTileService> tileServices;
    // A std::list builds each service in place and never moves it when another is added, so its
    // address stays valid for as long as main() runs.
    if (parser.isSet(answersOption))
        for (const QString &name : FakeTileService::SAMPLE_NAMES)
            tileServices.emplace_back(server, FakeTileService::SAMPLE_LEVELS, name, u'/' + FakeServer::SAMPLE_APPLICATION);
    // Only the method, path and command word: bodies may carry passwords and session ids.
    QObject::connect(&server, &FakeServer::requestReceived, [](const FakeRequest &request) {
        QString line = request.method + QLatin1Char(' ') + request.path;
        // A null word adds nothing to the line, while an empty but non-null one is a port request;
        // isNull() and isEmpty() can't be swapped here.
        if (!request.commandWord.isNull())
            line += QLatin1Char(' ') + (request.commandWord.isEmpty() ? QStringLiteral("(port request)")
                                                                      : request.commandWord);
        printLine(line);
    });

    // Printed only once listen() has succeeded, with the address taken from the server rather than
    // from the options.
    printLine(QStringLiteral("orvik-fakeserver listening on %1 (root %2)")
                  .arg(server.baseUrl().toString(), server.rootFolder()));
    printLine(QStringLiteral("commands: %1").arg(server.commandUrl().toString()));
    const QStringList applications = server.applications();
    for (const QString &application : applications)
        printLine(QStringLiteral("application: %1").arg(server.applicationUrl(application).toString()));
    // Not an error: the server keeps running and answers what it can.
    if (applications.isEmpty())
        printLine(QStringLiteral("no application folder (with xml/config.xml) under the root"));
    return app.exec();
}
