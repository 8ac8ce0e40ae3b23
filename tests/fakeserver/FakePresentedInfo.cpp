/*
 * Puts itself in front of two server handlers: on "Plugin" it answers the extension's parameter
 * request with a fixed XML, and on "GetInfo" it turns PDF export requests into a small HTML page
 * with a link. Both wrappers keep the handler they replace and call it for whatever they do not
 * recognise, so handlers meant to stay reachable must be installed before this one.
 */
#include "FakePresentedInfo.h"

#include "FakeCommandAnswers.h"

namespace {

const QByteArray XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The PDF exports of the extension ask for OFFICE=PDFFS in their action.
bool isExtensionExport(const FakeRequest& request)
{
    return FakeCommandAnswers::actionItems(request).value(QStringLiteral("OFFICE")) == QLatin1String("PDFFS");
}

} // namespace

QByteArray FakePresentedInfo::parametersAnswer()
{
    return XML_HEAD + "<RESPONSE><status code=\"0\"/><searches_return>"
           "<search searchName=\"" + escaped(SHEET) + "\" infoName=\"" + escaped(SHEET) + "\" xsl=\"" + escaped(XSL)
           + "\" isSearch=\"true\"/>"
             "<searchPDFFS searchName=\"" + escaped(SHEET) + "\" infoName=\"" + escaped(SHEET) + "\" xsl=\""
           + escaped(PDF_XSL) + "\" isSearch=\"true\" tooltipFop=\"Fiche PDF\" multimedia=\"false\" pdfMapSize=\""
           + escaped(PDF_MAP_SIZE) + "\"/></searches_return></RESPONSE>";
}

QString FakePresentedInfo::exportLink(const QString& serverUrl, const QString& ident)
{
    // The identifier is percent-encoded so that it stays one file name: "12" gives
    // "/exports/Ecoles_12.pdf", and "A/1" gives "Ecoles_A%2F1.pdf".
    return serverUrl + QStringLiteral("/exports/") + SHEET + QLatin1Char('_') + QString::fromLatin1(QUrl::toPercentEncoding(ident))
           + QStringLiteral(".pdf");
}

QByteArray FakePresentedInfo::exportAnswer(const QString& serverUrl, const QString& ident)
{
    return "<html><head><title>Export</title></head><body><a href=\"" + escaped(exportLink(serverUrl, ident))
           + "\">Fiche</a></body></html>";
}

void FakePresentedInfo::install(FakeServer& server,
                                const std::function<FakeServer::Handler(FakeServer::Handler)>& session)
{
    const FakeServer::Handler plugin = server.handler(QStringLiteral("Plugin"));
    server.setHandler(QStringLiteral("Plugin"), session([plugin](const FakeRequest& request) {
        // Both the action name and the request must match; another request under the same action
        // still goes to the earlier handler.
        if (FakeCommandAnswers::actionItems(request).value(QStringLiteral("NAME")) == ACTION
            && request.value(QStringLiteral("actionPlugin")) == QLatin1String("getParameters"))
            return FakeResponse{200, parametersAnswer()};
        return plugin ? plugin(request) : FakeResponse{200, FakeServer::DEFAULT_ANSWER};
    }));
    const FakeServer::Handler sheet = server.handler(QStringLiteral("GetInfo"));
    server.setHandler(QStringLiteral("GetInfo"), session([sheet](const FakeRequest& request) {
        // Only the OFFICE item decides here, so an ordinary sheet request reaches the earlier
        // handler untouched.
        if (isExtensionExport(request)) {
            const QString ident = FakeCommandAnswers::actionItems(request).value(QStringLiteral("IDENT"));
            // The content type is given because this answer is HTML.
            return FakeResponse{200, exportAnswer(QString::fromLatin1(FakeCommandAnswers::serverUrlOf(request)), ident),
                                "text/html; charset=UTF-8"};
        }
        return sheet ? sheet(request) : FakeResponse{200, FakeServer::DEFAULT_ANSWER};
    }));
}
