/*
 * Serves one list of the linked search per request, as XML built from fixed entries. FILTERNAME
 * among the action items picks the list, and the values chosen higher up are read from the request
 * itself. The installed handler tries answer() first and passes the request to the fallback when
 * that gives a null body.
 */
#include "FakeLinkedLists.h"

#include "FakeCommandAnswers.h"

#include <QList>
#include <QPair>

namespace {
using Entry = QPair<QString, QString>; // value, label ("" for a plain text)

QList<Entry> sectionsOf(const QString& commune)
{
    if (commune == QLatin1String("DEMO"))
        return {{"AB", "Section AB"}, {"AC", "Section AC"}};
    if (commune == QLatin1String("VOISINE"))
        return {{"ZA", "Section ZA"}};
    // An unknown or empty commune has no sections; the answer is then a FILTER with an empty
    // CHOIX, not a null body.
    return {};
}

QList<Entry> placesOf(const QString& commune, const QString& section)
{
    // Places need a section: DEMO with AB gives DEMO-AB-1, labelled, and DEMO-AB-2, without a
    // label.
    if (section.isEmpty())
        return {};
    // Plain texts, as some servers send them, except the first place.
    return {{commune + "-" + section + "-1", "Le Bourg"}, {commune + "-" + section + "-2", ""}};
}
} // namespace

QByteArray FakeLinkedLists::answer(const FakeRequest& request)
{
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
    if (items.value("NAME") != LINKED_SEARCH)
        return QByteArray();
    const QString list = items.value("FILTERNAME");
    QList<Entry> entries;
    if (list == SECTION)
        entries = sectionsOf(request.value(COMMUNE));
    else if (list == LIEUDIT)
        entries = placesOf(request.value(COMMUNE), request.value(SECTION));
    else if (list == COMMUNE)
        entries = {{"DEMO", "Démo-Ville"}, {"VOISINE", "Voisine"}};
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FILTER><NAME>" + list.toHtmlEscaped().toUtf8()
                     + "</NAME><CHOIX>";
    for (const Entry& entry : entries) {
        out += "<VALEUR";
        if (!entry.second.isEmpty())
            out += " label=\"" + entry.second.toHtmlEscaped().toUtf8() + "\"";
        out += ">" + entry.first.toHtmlEscaped().toUtf8() + "</VALEUR>";
    }
    return out + "</CHOIX></FILTER>";
}

void FakeLinkedLists::install(FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
                              FakeServer::Handler fallback)
{
    server.setHandler("GetFilterContent", session([fallback](const FakeRequest& request) {
        const QByteArray body = answer(request);
        // Null means another search; a known search with an unknown list name still has a body and
        // stays here.
        if (body.isNull())
            return fallback(request);
        return FakeResponse{200, body};
    }));
}
