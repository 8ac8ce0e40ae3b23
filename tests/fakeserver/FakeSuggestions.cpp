#include "FakeSuggestions.h"

#include "FakeCommandAnswers.h"

QStringList FakeSuggestions::addresses()
{
    return {QStringLiteral("1 rue de l'Église"), QStringLiteral("8 place du Marché"),
            QStringLiteral("3 rue du Parc"), QStringLiteral("12 avenue de la Gare"),
            QStringLiteral("5 rue des Écoles")};
}

QByteArray FakeSuggestions::answer(const QString& typed)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SUGGEST><NAME>"
                     + ADDRESS_SEARCH.toHtmlEscaped().toUtf8() + "</NAME><LISTE>";
    for (const QString& address : addresses()) {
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
    const FakeServer::Handler previous = server.handler(QStringLiteral("SuggestContent"));
    server.setHandler("SuggestContent", session([previous](const FakeRequest& request) {
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
        if (items.value(QStringLiteral("NAME")) != ADDRESS_SEARCH && previous)
            return previous(request);
        return FakeResponse{200, answer(request.value(items.value(QStringLiteral("FILTERNAME"))))};
    }));
}
