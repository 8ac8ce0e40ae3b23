#pragma once

#include "FakeServer.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The linked choice lists of the sample application as the map server serves
// them ("GetFilterContent"): the search LINKED_SEARCH chains a commune, its
// sections and the places of a section. Each list is filtered by the values
// the request carries for the lists above it.
class FakeLinkedLists {
public:
    static inline const QString LINKED_SEARCH = QStringLiteral("LocalisationParcelle");
    static inline const QString COMMUNE = QStringLiteral("COMMUNE");
    static inline const QString SECTION = QStringLiteral("SECTION");
    static inline const QString LIEUDIT = QStringLiteral("LIEUDIT");

    FakeLinkedLists() = delete;

    // The answer for a list of LINKED_SEARCH; a null array for other searches.
    static QByteArray answer(const FakeRequest& request);

    // "GetFilterContent" answers LINKED_SEARCH itself and hands every other
    // search to `fallback`.
    static void install(FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
                        FakeServer::Handler fallback);
};
