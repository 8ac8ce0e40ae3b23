#pragma once

#include "mapcore/view/MapContainer.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QString>

// A fixed overlay placed at a corner of the map view with margins, placed
// again whenever the map is resized or the overlay redraws itself.
class PositionnedComponent : public QGraphicsObject {
    Q_OBJECT
public:
    static inline const QString BOTTOMLEFT = QStringLiteral("bottomleft");
    static inline const QString BOTTOMRIGHT = QStringLiteral("bottomright");
    static inline const QString TOPLEFT = QStringLiteral("topleft");
    static inline const QString TOPRIGHT = QStringLiteral("topright");
    // Centred at the bottom.
    static inline const QString CENTER = QStringLiteral("center");
    static inline const QString DEFAULT_MARGINS = QStringLiteral("15 15 15 15");
    // Room kept under a scale bar for the logo a Google base map draws.
    static constexpr double GOOGLE_BOTTOM_EXTRA = 30;

    explicit PositionnedComponent(MapContainer* container, QGraphicsItem* parent = nullptr);

    MapContainer* getMapContainer() const { return m_mapContainer.data(); }
    // Margins in the order top, bottom, left, right, separated by single blanks;
    // a missing or empty part keeps that margin.
    void setPosition(const QString& corner, const QString& margins = QString());
    virtual void positionComponent();

    double paddingTop = 0;
    double paddingBottom = 0;
    double paddingLeft = 0;
    double paddingRight = 0;
    QString corner = BOTTOMRIGHT;

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    // Whole pixels of what the component has drawn, in its own coordinates.
    QSize drawnSize() const;
    // Puts the origin at the corner for a drawing of that size.
    void placeAtCorner(const QSize& drawn);

private:
    QPointer<MapContainer> m_mapContainer;
};
