#pragma once

#include "FakeServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The text searches of the sample application ("Recherche"): the schools
// whose name or address holds one of the values sent under the search's
// filter name ("ADRESSE" for "Adresse"); a search sent without values (the
// proximity lists) answers every school. A value shorter than two characters
// matches too much: the answer says so.
class FakeTextSearches {
public:
    static inline const QString ADDRESS_SEARCH = QStringLiteral("Adresse");
    static inline const QString ADDRESS_FILTER = QStringLiteral("ADRESSE");
    // The sheet the results open.
    static inline const QString RESULTS_SHEET = QStringLiteral("Ecoles");

    struct School {
        QString id;
        QString name;
        QString address;
        double x = 0;
        double y = 0;
    };
    // The sample's schools with their place on the map.
    static QList<School> schools();

    using SessionWrap = std::function<FakeServer::Handler(FakeServer::Handler)>;
    static void install(FakeServer& server, const SessionWrap& session);

    static FakeResponse answer(const FakeRequest& request);

    // One object of a search answer.
    static QByteArray resultItem(const QString& id, const QString& val1, const QString& val2, double x, double y);
    static QByteArray resultItem(const School& school);
    // A search answer of one search holding these objects.
    static QByteArray searchAnswer(const QString& name, const QString& infoName, const QList<QByteArray>& items);
    // The same without its root, to be joined with others.
    static QByteArray searchElement(const QString& name, const QString& infoName, const QList<QByteArray>& items);
    static inline const QByteArray TOO_MANY_ANSWER =
        QByteArrayLiteral("<RESULTATS><RESULTAT><TOOMANY/></RESULTAT></RESULTATS>");
};
