#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/render/IRenderer.h"
#include "mapcore/view/MapViewPointer.h"
#include "mapcore/vector/Point.h"

#include <QImage>
#include <QObject>
#include <QGraphicsObject>
#include <QPointer>

class DrawingSurface;
class EllipseGeometry;
class QGraphicsItem;
class Geometry;
class IRenderTarget;
class LineStringGeometry;
class PointGeometry;
class PolygonGeometry;
class RichTextGeometry;
class SurfaceItem;
class TextGeometry;

// The base renderer, which holds every drawing rule: each geometry is drawn on
// its own drawing surface in view pixels, its pixel vertices are recorded, and
// the layer's image is replayed from the surfaces. A full paint of more than
// `seuil` features is spread over frames, `seuil` per frame, and ends with
// "Fin du rendu"; its call touches no feature: each one is cleared in the
// frame that paints it, and those left out of the view, CLEAR_SLICE per frame.
class BasicRenderer : public QObject, public IRenderer {
    Q_OBJECT
public:
    static constexpr int DEFAULT_SEUIL = 300;
    // Features a frame of a progressive paint clears besides those it paints.
    static constexpr int CLEAR_SLICE = 1200;
    // Polygon vertices closer than this to the last one drawn are not drawn.
    static constexpr double MIN_VERTEX_DISTANCE = 5;
    static constexpr double POINT_RADIUS = 5;
    static constexpr int PATTERN_TILE_SIZE = 10;
    static constexpr double RUBBER_BAND_DASH = 10;
    static constexpr double RUBBER_BAND_GAP = 5;
    static constexpr double EDITION_LINE_DASH = 10;
    static constexpr double EDITION_LINE_GAP = 4;
    static constexpr quint32 SELECTED_STROKE_COLOR = 0xFF0000;
    static constexpr quint32 EDITION_FILL_COLOR = 0xFFFFFF;
    static constexpr double SELECTED_EDITION_STROKE_WIDTH = 2;
    // A text shown at less than this scale (about 6 pixels high) is hidden.
    static constexpr double MIN_TEXT_SCALE = 0.4;
    static inline const QString TEXT_TOO_SMALL = QStringLiteral("Texte trop petit, on ne l'affiche pas (<6px)");

    explicit BasicRenderer(IMapView* view);
    ~BasicRenderer() override;

    void paint(IRenderTarget* layer, const std::optional<QList<Feature*>>& features = std::nullopt) override;
    // Raises the stop flag and abandons a progressive paint where it is.
    void stopRendering();

    double buffer() const override { return m_buffer; }
    void setBuffer(double buffer) { m_buffer = buffer; }
    unsigned levelOfDetail() const { return m_levelOfDetail; }
    void setLevelOfDetail(unsigned levelOfDetail) override { m_levelOfDetail = levelOfDetail ? levelOfDetail : 1; }
    bool isRendering() const override { return m_rendering; }
    void setRendering(bool rendering) { m_rendering = rendering; }
    bool isStopRendering() const override { return m_stopRendering; }
    void setIsStopRendering(bool stop) override { m_stopRendering = stop; }
    int seuil() const { return m_seuil; }
    void setSeuil(int seuil) { m_seuil = seuil > 0 ? seuil : 1; }
    QList<Feature*> featuresToRender() const;
    void setFeaturesToRender(const QList<Feature*>& features);
    void setLeftToRender(int count) { m_leftToRender = count; }
    void setRenderIdx(int index) { m_renderIdx = index; }
    // None once the layer is gone.
    IRenderTarget* layer() const { return m_layerNode ? m_layer : nullptr; }
    void setLayer(IRenderTarget* layer);
    IMapView* mapView() const { return m_view.data(); }

    // The rubber band of a shape being drawn, through points in map units.
    void drawDashedLineSys(const PointList& points);
    // The overlay the rubber band is drawn on, created on the layer on first use.
    SurfaceItem* getDashedLine();

    // The tile a pattern fill is painted with.
    static QImage patternTile(quint32 color, double opacity);

protected:
    virtual void paintFeature(Feature* feature);
    virtual void paintGeometry(Geometry* geometry);
    virtual void paintPolygon(PolygonGeometry* polygon);
    virtual void paintLine(LineStringGeometry* line);
    virtual void paintPoint(PointGeometry* point);
    virtual void paintEllipse(EllipseGeometry* ellipse);
    // An invisible outline of the box, the field placed, scaled and coloured;
    // hidden while shown smaller than MIN_TEXT_SCALE.
    virtual void paintText(TextGeometry* text);
    virtual GeometryStyle getGeometryStyle(Geometry* geometry);
    // The style painted with becomes the geometry's own, unless it is selected.
    static void keepStyle(Geometry* geometry, const GeometryStyle& style);

    // The geometry's surface, given one when it has none.
    static DrawingSurface* surfaceOf(Geometry* geometry);
    // With the conversion taken when the geometry or rubber band began.
    QPointF toView(const Point& point) const { return m_transform.toView(point.x, point.y); }
    void destroyDashedLine();

private:
    // The text, then its background box and its attachment line.
    void paintRichText(RichTextGeometry* richText);
    // The per-frame step of a progressive paint.
    void onEnterFrame(Event& event);
    void work();
    // Clears the next features of the progressive paint's layer that are out
    // of view, up to CLEAR_SLICE (leaving those drawn since it began as they
    // are), and lists them as ready for the new image.
    void clearSome(QList<QGraphicsItem*>& cleared);
    void dropProgressive();
    void unhook();
    void lineStyleOf(DrawingSurface* surface, const GeometryStyle& style) const;
    void dashLineTo(DrawingSurface* surface, const PointList& points, double dash, double gap) const;

    MapViewPointer m_view;
    IMapView::ViewTransform m_transform;
    IRenderTarget* m_layer = nullptr;
    QPointer<QGraphicsObject> m_layerNode;
    unsigned m_levelOfDetail = 1;
    double m_buffer = 1;
    int m_seuil = DEFAULT_SEUIL;
    QList<QPointer<Feature>> m_featuresToRender;
    // The features of the progressive paint under way.
    QList<QPointer<Feature>> m_progressive;
    // The features of its layer out of view, cleared frame by frame, and the
    // latest drawing version when it began.
    QList<QPointer<Feature>> m_toClear;
    qsizetype m_clearIdx = 0;
    quint64 m_progressiveVersion = 0;
    int m_leftToRender = 0;
    int m_renderIdx = 0;
    bool m_rendering = false;
    bool m_stopRendering = false;
    bool m_hooked = false;
    QPointer<SurfaceItem> m_dashedLine;
};
