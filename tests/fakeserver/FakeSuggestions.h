#pragma once

#include "FakeServer.h"
#include "SampleGround.h"

#include <QStringList>

#include <functional>

// The suggestions of the sample's text search ADDRESS_SEARCH: the addresses
// of the objects of the server's ground that hold the typed text, whatever
// its case.
// "SuggestContent" for any other search goes to the handler installed before.
class FakeSuggestions {
public:
    static inline const QString ADDRESS_SEARCH = QStringLiteral("Adresse");
    static inline const QString ADDRESS_FILTER = QStringLiteral("ADRESSE");

    FakeSuggestions() = delete;

    // Each address of the ground once, sorted (the ground as shipped when none is given).
    static QStringList addresses();
    static QStringList addresses(const SampleGround& ground);
    // The answer for a typed text: one VALEUR per matching address.
    static QByteArray answer(const QString& typed);
    static QByteArray answer(const SampleGround& ground, const QString& typed);

    static void install(FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session);
};
