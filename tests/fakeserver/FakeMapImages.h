#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class FakeServer;
struct FakeRequest;

// The map server's picture service: "BuildMap" (and "UpdateLegende", a legend
// change) answered with a real PNG of the asked size, served by the same
// server, and the blocks that come with it (extent, scale, copyrights, hover
// zones). As the real server does, it draws
// the asked extent widened along one axis to the picture's proportions around
// the same centre, and answers that extent. Answer faults drop blocks one by
// one.
//
// The picture is drawn from the server's ground (FakeServer::ground()) at the
// time of the request: the legend's layers over a transparent background, less
// the layers the client hid ("LEGEND" items of "UpdateLegende" and of the first
// map, kept for the server's life), the selected objects ("SELECT", "ALPHAJ")
// highlighted. With the server's chequer option it is a chequer of map-unit
// squares whose colour tells where on the ground a pixel lies (colourAt), so a
// test can check that the picture is placed over the right ground.
class FakeMapImages {
public:
    // Side of one chequer square, in map units.
    static constexpr double CELL = 50;
    static inline const QString IMAGE_PATH = QStringLiteral("/maps/map-%1.png");
    static inline const QString MASK_PATH = QStringLiteral("/maps/mask-%1.png");

    struct Answer {
        bool src = true;
        // A second SRC: a mask whose red channel is 255 over its top half and
        // 0 below; its size is the picture's unless given.
        bool mask = false;
        QSize maskSize;
        bool extent = true;
        // Map units added to every side of the answered extent: the server drew
        // another extent than the one asked.
        double extentShift = 0;
        bool scale = true;
        // SCALEPOSITION text; null: none.
        QString scalePosition;
        bool copyrights = true;
        QStringList copyrightLines{QStringLiteral("© Commune de Démo"), QStringLiteral("Fond cadastral IGN")};
        bool mapImage = false;
    };

    explicit FakeMapImages(FakeServer& server);

    // Answers "BuildMap" and "UpdateLegende" from now on (replacing any earlier
    // answer of those words).
    void install();

    Answer answer;
    // Pictures drawn so far.
    int drawn() const { return m_drawn; }

    // Layers of the legend not drawn: those the client hid and those of a hidden group.
    QSet<QString> hiddenLayers() const;
    // The last picture drawn and the extent it shows (west, south, width, height).
    QImage lastPicture() const { return m_lastPicture; }
    QRectF lastExtent() const { return m_lastExtent; }

    // The colour of the chequer at a map point.
    static QColor colourAt(double x, double y);
    // The extent the server draws when asked for that extent (west, south,
    // width, height) at that size: one side widened so that both axes have the
    // same map units per pixel, the centre kept.
    static QRectF fit(const QRectF& asked, const QSize& size);
    // The chequer picture of that extent (west, south, width, height) at that size.
    static QImage draw(const QRectF& extent, const QSize& size);
    // PNG bytes of a picture.
    static QByteArray png(const QImage& image);
    // The ECHELLE label for an extent width and picture width.
    static QString scaleText(double extentWidth, int pixels);

private:
    QByteArray reply(const FakeRequest& request);
    void readLegendChanges(const QHash<QString, QString>& items);
    QByteArray legendAnswer() const;


    FakeServer& m_server;
    int m_drawn = 0;
    // Entries of the legend the client hid (groups, layers, services).
    QSet<QString> m_hidden;
    QImage m_lastPicture;
    QRectF m_lastExtent;
};
