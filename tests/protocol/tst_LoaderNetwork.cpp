/*
 * Sends real requests to a local FakeServer and checks that each fault comes out of LoaderNetwork
 * as one exact French sentence. The server is started once and shared by the tests. A fault is
 * queued on it before the request goes out, and cleanup() clears what is left, so that no row
 * affects the next.
 */
#include "FakeServer.h"

#include "protocol/net/LoaderNetwork.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

class TestLoaderNetwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyErrorHasAFrenchSentence();
    void failedLoadsAreToldInFrench_data();
    void failedLoadsAreToldInFrench();

private:
    std::unique_ptr<FakeServer> m_server;
};

void TestLoaderNetwork::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void TestLoaderNetwork::cleanup()
{
    // Runs after each data row too: the "closed" row queues five faults and may not use them all.
    m_server->clearFaults();
    // The timeout is set by a static call, so it would outlast the row that shortened it.
    LoaderNetwork::setTransferTimeout(0);
}

void TestLoaderNetwork::everyErrorHasAFrenchSentence()
{
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    QCOMPARE(LoaderNetwork::errorText(QNetworkReply::NoError), QString(""));
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = QNetworkReply::NetworkError(errors.value(i));
        // Its text is empty, as checked above, and would fail the length test.
        if (error == QNetworkReply::NoError)
            continue;
        const QString text = LoaderNetwork::errorText(error);
        QVERIFY2(text.size() > 10 && text.at(0).isUpper() && text.endsWith(QLatin1Char('.')), errors.key(i));
    }
}

void TestLoaderNetwork::failedLoadsAreToldInFrench_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("connection refused") << "refused" << "Le serveur refuse la connexion.";
    QTest::newRow("connection closed") << "closed" << "La connexion au serveur a été interrompue.";
    QTest::newRow("no answer") << "late" << "Le serveur ne répond pas.";
    QTest::newRow("not found") << "404" << "Document introuvable sur le serveur (erreur HTTP 404).";
    QTest::newRow("server error") << "500" << "Erreur interne du serveur (erreur HTTP 500).";
    QTest::newRow("forbidden") << "403" << "Accès refusé par le serveur (erreur HTTP 403).";
}

// The text the user reads never carries the platform's English ("Connection
// closed", "Operation canceled").
void TestLoaderNetwork::failedLoadsAreToldInFrench()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    QUrl url = m_server->url("/demo/xml/theme.xml");
    FakeServer closed;
    if (fault == "refused") {
        // Listening first gives url() a real address; once closed, nothing accepts connections
        // there.
        QVERIFY(closed.listen());
        url = closed.url("/demo/xml/theme.xml");
        closed.close();
    } else if (fault == "closed") {
        // The network layer tries an idempotent GET again once or twice.
        m_server->failNext(FakeFault::closeAfterBody(), 5);
    } else if (fault == "late") {
        // A timeout of 100 against a delay of 3000 makes the client give up first.
        LoaderNetwork::setTransferTimeout(100);
        m_server->failNext(FakeFault::delay(3000));
    } else {
        m_server->failNext(FakeFault::status(fault.toInt()));
    }
    QNetworkAccessManager network;
    // Declared after the manager and so destroyed before it; the manager, as the reply's parent,
    // would otherwise delete it a second time.
    std::unique_ptr<QNetworkReply> reply(network.get(LoaderNetwork::request(url)));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QVERIFY(reply->error() != QNetworkReply::NoError);
    QCOMPARE(LoaderNetwork::userText(reply.get()), expected);
    QVERIFY(!LoaderNetwork::userText(reply.get()).contains(reply->errorString()));
}

QTEST_GUILESS_MAIN(TestLoaderNetwork)
#include "tst_LoaderNetwork.moc"
