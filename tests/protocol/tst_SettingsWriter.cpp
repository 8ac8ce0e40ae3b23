/*
 * Checks that a long run of writes through SettingsWriter ends with the last value on disk, in a
 * settings file redirected to a temporary directory.
 */
#include "protocol/util/SettingsWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsWriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Format, path and names must be set before the first QSettings object, since the default
        // constructor finds its file through them. This also keeps the user's real settings out of
        // the test.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("orvik-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("settings-writer"));
    }

    // Many writes of one key in a row: the file ends with the last one.
    void writesReachTheFileInTheOrderAsked()
    {
        for (int i = 0; i < 200; ++i)
            SettingsWriter::setValue(QStringLiteral("login"), QStringLiteral("user%1").arg(i));
        SettingsWriter::setValue(QStringLiteral("other"), true);
        SettingsWriter::waitForWrites();
        QCOMPARE(QSettings().value(QStringLiteral("login")).toString(), QStringLiteral("user199"));

        // QSettings objects in one process share cached values, so the file itself is read to
        // prove that the writes arrived.
        QFile file(QSettings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("login=user199"), text.constData());
        QVERIFY(text.contains("other=true"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSettingsWriter)
#include "tst_SettingsWriter.moc"
