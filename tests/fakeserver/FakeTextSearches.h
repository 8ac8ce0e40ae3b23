#pragma once

#include "FakeServer.h"
#include "SampleGround.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The text searches of the sample application ("Recherche"): the schools of
// the server's ground that have an address, whose name or address holds one
// of the values sent under the search's filter name ("ADRESSE" for
// "Adresse"); a search sent without values (the proximity lists) answers
// every such school. A value shorter than two characters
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
    // The attribute of an object that holds its address.
    static inline const QString ADDRESS_ATTRIBUTE = QStringLiteral("ADRESSE");
    // The addressed schools of a ground with their place on the map (the ground as shipped when none is given).
    static QList<School> schools();
    static QList<School> schools(const SampleGround& ground);
    // Where an object lies: its point, or the middle of its first part's bounds.
    static QPointF placeOf(const GroundObject& object);

    using SessionWrap = std::function<FakeServer::Handler(FakeServer::Handler)>;
    static void install(FakeServer& server, const SessionWrap& session);

    static FakeResponse answer(const SampleGround& ground, const FakeRequest& request);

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
