#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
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
// The picture is a chequer of map-unit squares whose colour tells where on the
// ground a pixel lies (colourAt), so a test can check that the picture is
// placed over the right ground.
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

    // The colour of the ground at a map point.
    static QColor colourAt(double x, double y);
    // The extent the server draws when asked for that extent (west, south,
    // width, height) at that size: one side widened so that both axes have the
    // same map units per pixel, the centre kept.
    static QRectF fit(const QRectF& asked, const QSize& size);
    // The picture of that extent (west, south, width, height) at that size.
    static QImage draw(const QRectF& extent, const QSize& size);
    // PNG bytes of a picture.
    static QByteArray png(const QImage& image);
    // The ECHELLE label for an extent width and picture width.
    static QString scaleText(double extentWidth, int pixels);

private:
    QByteArray reply(const FakeRequest& request);

    FakeServer& m_server;
    int m_drawn = 0;
};
