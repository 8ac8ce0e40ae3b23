#pragma once

#include "../layers/TestSession.h"
#include "../map/MapViewDoubles.h"
#include "FakeCommandAnswers.h"
#include "FakeServer.h"

#include "app/config/CapabilitiesConfig.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoDataBase.h"
#include "infosheet/rows/UIFicheInfoRowBase.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/model/ServerConfig.h"

#include <QBoxLayout>
#include <QFile>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <pugixml.hpp>

// One field node read from a text; the document lives as long as the fixture.
class FieldXml {
public:
    explicit FieldXml(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        if (!m_document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata))
            qWarning("field XML not read: %s", qPrintable(text));
    }
    pugi::xml_node node() const { return m_document.first_child(); }

private:
    pugi::xml_document m_document;
};

// A sheet field: `inner` before the value column (NAME, TITRE...), the first
// VAL's attributes and content (XML), and what follows VAL in the column.
inline QString valeurInfo(const QString& inner, const QString& valAttributes = QString(),
                          const QString& valContent = QString(), const QString& columnMore = QString())
{
    return QStringLiteral("<VALEUR_INFO>%1<COL_VALEUR><VAL%2>%3</VAL>%4</COL_VALEUR></VALEUR_INFO>")
        .arg(inner, valAttributes, valContent, columnMore);
}

// A phone-sized window with the pop-up host installed, and a column where
// rows are placed the way a sheet places them.
struct RowWindow {
    static constexpr int WIDTH = 400;
    static constexpr int HEIGHT = 760;

    std::unique_ptr<QWidget> window;
    std::unique_ptr<OverlayPopUpHost> host;
    QVBoxLayout* column = nullptr;

    void setUp()
    {
        DebugLogger::reset();
        CapabilitiesConfig::resetShared();
        window = std::make_unique<QWidget>();
        window->resize(WIDTH, HEIGHT);
        column = new QVBoxLayout(window.get());
        column->addStretch(1);
        host = std::make_unique<OverlayPopUpHost>(window.get());
        IPopUpHost::setCurrent(host.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void tearDown()
    {
        IPopUpHost::setCurrent(nullptr);
        host.reset();
        window.reset();
        CapabilitiesConfig::resetShared();
        UIFicheInfoRowBase::setGeolocationManager(nullptr);
    }

    // A sheet body below what is placed, holding the rows as its parsed
    // sheet, laid out by the body itself; the window owns it.
    FicheInfo* showSheet(const QList<UIFicheInfoElementPtr>& rows, bool edition = true)
    {
        auto* sheet = new FicheInfo();
        add(sheet);
        sheet->setIsEdition(edition);
        auto data = std::make_shared<FicheInfoDataBase>();
        data->setFicheInfoComps(rows);
        sheet->setDataToLoad(data);
        sheet->show();
        QCoreApplication::processEvents();
        return sheet;
    }

    // Below the rows placed before.
    void add(QWidget* widget) { column->insertWidget(column->count() - 1, widget); }

    // The label cell beside the value cell, or above it for a vertical row.
    void place(UIFicheInfoRowBase& row)
    {
        auto* line = new QBoxLayout(row.isVertical() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (QWidget* label = row.getGridItem1())
            line->addWidget(label);
        line->addWidget(row.getGridItem2(), 1);
        column->insertLayout(column->count() - 1, line);
        QCoreApplication::processEvents();
    }
};

// The image proxy of the server answers every image with the sample's logo;
// the client's proxy path leads there.
inline const QString IMAGE_PROXY_PATH = QStringLiteral("/cgi-bin/imageproxy.pl");
inline bool serveImageProxy(FakeServer& server)
{
    QFile logo(FakeServer::sampleRoot() + "/demo/images/logo.png");
    if (!logo.open(QIODevice::ReadOnly))
        return false;
    server.setFile(IMAGE_PROXY_PATH, logo.readAll(), "image/png");
    ServerConfig::FULL_PROXY_PATH = server.baseUrl().toString().chopped(1) + ServerConfig::DEFAULT_PROXY_URL;
    return true;
}

// Whether the log holds a line with this text.
inline bool logHolds(const QString& text)
{
    for (const DebugMessage& message : DebugLogger::cacheLog()) {
        if (message.message().contains(text))
            return true;
    }
    return false;
}
