#pragma once

#include "mapcore/vector/TextGeometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class GeometryStyle;
class SurfaceItem;

// An annotation whose text is markup (several lines, fonts and colours of its
// own) shown on a filled box, optionally with an attachment line from a map
// point to the box. Never turned, never focused, never reformatted: only
// resetHTMLText changes its content.
class RichTextGeometry : public TextGeometry {
    Q_OBJECT
public:
    static inline const QString EDIT_REQUEST = QStringLiteral("Demande d'edition du texte d'annotation");
    // Width given to the field while it lays out new markup, so that no line wraps.
    static constexpr double UNWRAPPED_WIDTH = 3000000;
    // Added to the widest line once laid out, in pixels.
    static constexpr double FIT_MARGIN = 20;
    // Extra background height per line beyond the first, in pixels at scale 1.
    static constexpr double LINE_HEIGHT_OFFSET = 3;

    explicit RichTextGeometry(Feature* feature, const PointList& points = {}, bool isHole = false);
    ~RichTextGeometry() override;

    int geometryType() const override { return GeometryType::RICH_TEXT; }

    // actualBoundsRect, at each read.
    std::optional<QRectF> envelope() override;
    // The field's markup, fitted to the source's; no background box shown.
    Geometry* clone() override;

    double textAngle() const override { return 0; }
    void setTextAngle(double radians) override;
    QString text() const override { return QStringLiteral(""); }
    void applyFormat() override {}
    void gainFocus(bool = false, bool = true) override {}
    void placeTextOnStage() override;
    void initializeFromOrvik() override;

    const std::optional<QString>& htmlText() const { return m_htmlText; }
    void setHtmlText(const std::optional<QString>& markup) { m_htmlText = markup; }
    const std::optional<QRectF>& boundsRect() const { return m_boundsRect; }
    void setBoundsRect(const std::optional<QRectF>& rect) { m_boundsRect = rect; }
    // Map units: the place the annotation points at, and the end of the line on the box.
    const std::optional<QPointF>& lineAccrPointFrom() const { return m_lineAccrPointFrom; }
    void setLineAccrPointFrom(const std::optional<QPointF>& point) { m_lineAccrPointFrom = point; }
    const std::optional<QPointF>& lineAccrPointTo() const { return m_lineAccrPointTo; }
    void setLineAccrPointTo(const std::optional<QPointF>& point) { m_lineAccrPointTo = point; }
    // The background box and the attachment line, drawn by the renderer; from
    // the bottom of the geometry's display: line, box, text field.
    SurfaceItem* bgShape() const { return m_bgShape; }
    SurfaceItem* accrShape() const { return m_accrShape; }
    bool hasAccrShape() const { return m_hasAccrShape; }
    void setHasAccrShape(bool drawn) { m_hasAccrShape = drawn; }

    // Pixels added to the background's height for the lines beyond the first.
    double heightOffset() const;
    // The shown field (plus extra pixels of width) in map units, from map
    // point 0 upwards; empty without point 0 or a map.
    PointList getTextSysBounds(double extra = 0) const;
    // The box hanging below point 0, where the text is shown; none unless
    // there are exactly four map points.
    std::optional<QRectF> actualBoundsRect() const;
    // Drops one trailing "<br />", shows the markup and fits the box to it.
    void resetHTMLText(const QString& markup);
    // Clears the drawing of the attachment line.
    void hideAccr();
    // Draws the background box, width by height pixels from its origin, with
    // a hairline in the style's stroke colour and opacity and its fill.
    void drawBackgroundBox(double width, double height, const GeometryStyle& style);
    // The box as last drawn, in pixels; empty before.
    QSizeF backgroundBoxSize() const { return m_bgBoxSize; }

protected:
    // Only redraws the feature: the box does not follow the text.
    void redrawEnveloppe(bool focus = false, bool selectAll = true) override;
    void onMapDoubleClick(MapInputEvent& event) override;

private:
    void fitFieldTo(const QString& markup);
    void onRichTextAreaClicked();

    std::optional<QString> m_htmlText;
    std::optional<QRectF> m_boundsRect;
    std::optional<QPointF> m_lineAccrPointFrom;
    std::optional<QPointF> m_lineAccrPointTo;
    bool m_hasAccrShape = false;
    SurfaceItem* m_bgShape = nullptr;
    SurfaceItem* m_accrShape = nullptr;
    // A copy's box is taken out of the display; the geometry still owns it.
    bool m_bgShapeDetached = false;
    QSizeF m_bgBoxSize;
};
