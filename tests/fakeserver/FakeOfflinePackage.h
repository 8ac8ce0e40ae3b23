#pragma once

#include "FakeRequest.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>

class FakeServer;

// The offline package of the sample application: a ZIP of the SQLite
// databases the client reads in offline work, laid out as its stores lay
// them out: the schools of the proximity searches as points of interest
// ("app_poi", one table per search), their sheets for viewing and editing
// ("app_infosheet", "app_infosheet_edition", one table per sheet) and the
// tiles of the "Plan" service ("tile_Plan") over the sample's extent, drawn
// from the sample's ground as it is at start (SampleGround::initial()). Built
// once per process, when first asked for, from the same data the server
// answers online.
class FakeOfflinePackage {
public:
    static inline const QString LABEL = QStringLiteral("Données de la commune de Démo");
    static inline const QString PATH = QStringLiteral("/demo/offline/donnees_demo.zip");
    // Replaced in the list answer by the size of the ZIP.
    static inline const QByteArray SIZE_TOKEN = QByteArrayLiteral("@PACKAGE_SIZE@");
    // The coarsest levels of the sample's tile service (FakeTileService) are in the package,
    // every tile of them that meets this extent (the sample's first extent on a tall screen).
    static constexpr int TILE_LEVELS = 5;
    static constexpr QRectF TILE_EXTENT{650000, 6854950, 10000, 16100};
    static inline const QString TILE_LAYER = QStringLiteral("Plan");

    // The database files of the ZIP, in order.
    static QStringList databaseFiles();
    // The ZIP; empty when it could not be made (the reason is logged).
    static const QByteArray& zip();
    // The size as the list shows it ("12,3 Ko").
    static QString sizeText();
    // The "ListPackages" answer file with the server's address and the size filled in.
    static QByteArray listAnswer(const QByteArray& answer, const FakeRequest& request);

    // Serves the ZIP at PATH.
    static void install(FakeServer& server);

    // Builds the databases in `folder` (for tests); false with the reason.
    static bool writeDatabases(const QString& folder, QString* error);
};
