#pragma once

#include "FakeServer.h"

#include <QString>

#include <functional>

// The presented-information extension of the sample application: its
// parameters answer names the sample's school sheet, with a presentation XSL
// and a PDF export XSL, and the sheet's PDF exports in the extension's form
// answer an HTML page whose link names the exported file.
class FakePresentedInfo {
public:
    static inline const QString ACTION = QStringLiteral("PresentedInfo.InfoPresentation");
    static inline const QString SHEET = QStringLiteral("Ecoles");
    static inline const QString XSL = QStringLiteral("ecoles_presentation.xsl");
    static inline const QString PDF_XSL = QStringLiteral("ecoles_fiche.xsl");
    static inline const QString PDF_MAP_SIZE = QStringLiteral("800@600");

    // The parameters answer of the extension.
    static QByteArray parametersAnswer();
    // The page answering the PDF export of one object.
    static QByteArray exportAnswer(const QString& serverUrl, const QString& ident);
    // The link of that page.
    static QString exportLink(const QString& serverUrl, const QString& ident);

    // Wraps the "Plugin" and "GetInfo" handlers already installed: the
    // extension's own action and its exports are answered here, every other
    // command goes on to them.
    static void install(FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session);
};
