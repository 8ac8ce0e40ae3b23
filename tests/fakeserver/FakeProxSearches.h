#pragma once

#include "FakeServer.h"
#include "SampleGround.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The points of interest of the sample's proximity searches ("Ecoles" and
// "Ecoles primaires"), the schools of the server's ground with a place (type
// "P" primary, any other nursery): a "Recherche" that carries FILTER_EXTENT answers the
// schools whose centre lies in that extent, leaving out the ids listed in
// IGNORE_FEATURES and stopping at MAX_RESULTS. Every other "Recherche" goes to
// the handler installed before.
class FakeProxSearches {
public:
    static inline const QString SCHOOLS = QStringLiteral("Ecoles");
    static inline const QString PRIMARY_SCHOOLS = QStringLiteral("Ecoles primaires");

    struct School {
        QString id;
        QString name;
        QString type; // "Primaire" or "Maternelle"
        double x = 0;
        double y = 0;
    };

    // The schools a search finds anywhere, in id order; none for other names
    // (on the ground as shipped when none is given).
    static QList<School> schools(const QString& searchName);
    static QList<School> schools(const SampleGround& ground, const QString& searchName);
    // The answer to one proximity request.
    static QByteArray answer(const SampleGround& ground, const QString& searchName, const QString& extent,
                             const QStringList& ignored, int maxResults);

    // A "Recherche" of a proximity search: it carries FILTER_EXTENT or IGNORE_FEATURES.
    static bool isProximityRequest(const FakeRequest& request);
    // The proximity requests among the server's record, in order.
    static QList<FakeRequest> proximityRequests(const FakeServer& server);

    // Wraps the "Recherche" handler present, so install after the text searches.
    using SessionWrap = std::function<FakeServer::Handler(FakeServer::Handler)>;
    static void install(FakeServer& server, const SessionWrap& session);
};
