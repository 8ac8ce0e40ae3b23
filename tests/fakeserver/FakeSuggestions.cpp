/*
 * Answers "SuggestContent" requests with the distinct addresses found in a ground, filtered by the
 * typed text and written as XML. The installed handler reads the search name and the filter name
 * from the request's action items, then looks up the typed text under that filter name. The ground
 * is taken from the server at each request, so the answers follow its changes.
 */
#include "FakeSuggestions.h"

#include "FakeCommandAnswers.h"
#include "FakeTextSearches.h"

QStringList FakeSuggestions::addresses()
{
    return addresses(SampleGround::initial());
}

QStringList FakeSuggestions::addresses(const SampleGround& ground)
{
    QStringList found;
    for (const GroundObject& object : ground.objects()) {
        const QString address = object.attributes.value(FakeTextSearches::ADDRESS_ATTRIBUTE);
        if (!address.isEmpty() && !found.contains(address))
            found << address;
    }
    found.sort();
    return found;
}

QByteArray FakeSuggestions::answer(const QString& typed)
{
    return answer(SampleGround::initial(), typed);
}

QByteArray FakeSuggestions::answer(const SampleGround& ground, const QString& typed)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SUGGEST><NAME>"
                     + ADDRESS_SEARCH.toHtmlEscaped().toUtf8() + "</NAME><LISTE>";
    for (const QString& address : addresses(ground)) {
        // An empty typed text is contained in every string, so it lists all addresses.
        if (!address.contains(typed, Qt::CaseInsensitive))
            continue;
        const QByteArray text = address.toHtmlEscaped().toUtf8();
        out += "<VALEUR display=\"" + text + "\">" + text + "</VALEUR>";
    }
    return out + "</LISTE></SUGGEST>";
}

void FakeSuggestions::install(FakeServer& server,
                              const std::function<FakeServer::Handler(FakeServer::Handler)>& session)
{
    // Must be read before setHandler() below replaces it, or other searches would lose their
    // handler.
    const FakeServer::Handler previous = server.handler(QStringLiteral("SuggestContent"));
    FakeServer* const owner = &server;
    server.setHandler("SuggestContent", session([previous, owner](const FakeRequest& request) {
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
        // Without an earlier handler, any search name gets the address suggestions.
        if (items.value(QStringLiteral("NAME")) != ADDRESS_SEARCH && previous)
            return previous(request);
        return FakeResponse{200, answer(owner->ground(), request.value(items.value(QStringLiteral("FILTERNAME"))))};
    }));
}
