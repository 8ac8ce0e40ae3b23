/*
 * Lays out markup in the text field and turns the size it takes into four map points. New markup
 * comes in through resetHTMLText or initializeFromOrvik, and fitFieldTo must run before
 * getTextSysBounds, which measures the field as last laid out. Only resetHTMLText writes that
 * measure back as the geometry's points; initializeFromOrvik takes them from the stored rectangle
 * instead. A double click on the field leaves as an event on the map that carries the current
 * markup.
 */
#include "mapcore/vector/RichTextGeometry.h"

#include "mapcore/render/DrawingSurface.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/render/GeometryStyle.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/vector/ISelectionManager.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/vector/RichTextGeometryEvent.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/vector/VectorLayerEventType.h"
#include "protocol/log/DebugLogger.h"

#include <QGraphicsScene>
#include <QLineF>

namespace {
const QString kLineBreak = QStringLiteral("<br />");
}

RichTextGeometry::RichTextGeometry(Feature* feature, const PointList& points, bool isHole)
    : TextGeometry(feature, points, isHole)
{
    // stackBefore works between siblings only, so both items are children of this geometry. The
    // line goes under the box once the box is already under the text.
    m_bgShape = new SurfaceItem(this);
    m_bgShape->stackBefore(textField());
    m_accrShape = new SurfaceItem(this);
    m_accrShape->stackBefore(m_bgShape);
    textField()->setMultiline(true);
    textField()->setSelectable(false);
}

RichTextGeometry::~RichTextGeometry()
{
    // A detached box has no parent item to delete it. The attachment line stays a child and goes
    // with the geometry.
    if (m_bgShapeDetached)
        delete m_bgShape;
}

std::optional<QRectF> RichTextGeometry::envelope()
{
    return actualBoundsRect();
}

Geometry* RichTextGeometry::clone()
{
    auto* copy = new RichTextGeometry(parentFeature(), clonedPointsSys(), isHole());
    copyStyleTo(copy);
    copy->setHtmlText(textField()->htmlText());
    copy->setGainFocusOnAdd(false);
    // The call above only stores the markup in the copy; this one fills and sizes its field. A
    // source without stored markup leaves the copy's field unfilled here.
    if (m_htmlText)
        copy->fitFieldTo(*m_htmlText);
    if (copy->m_bgShape->scene())
        copy->m_bgShape->scene()->removeItem(copy->m_bgShape);
    // Without a parent item the box would outlive the copy, so the flag below hands its deletion
    // to the destructor.
    copy->m_bgShape->setParentItem(nullptr);
    copy->m_bgShapeDetached = true;
    return copy;
}

void RichTextGeometry::setTextAngle(double)
{
    textField()->setRotation(0);
}

void RichTextGeometry::placeTextOnStage()
{
    TextGeometry::placeTextOnStage();
    // The box is drawn from its own origin, so moving the item to point 0 is enough. Without a
    // view position it stays where it was.
    if (const std::optional<QPointF> p0 = getPointViewAt(0))
        m_bgShape->setPos(*p0);
}

// The style must have both a stroke and a fill. Clearing first keeps an earlier, larger box from
// showing behind the new one.
void RichTextGeometry::drawBackgroundBox(double width, double height, const GeometryStyle& style)
{
    DrawingSurface& surface = m_bgShape->graphics();
    surface.clear();
    surface.lineStyle(0, style.stroke()->color(), style.stroke()->opacity());
    surface.beginFill(style.fill()->color(), style.fill()->opacity());
    surface.drawRect(0, 0, width, height);
    surface.endFill();
    m_bgShape->update();
    m_bgBoxSize = QSizeF(width, height);
}

void RichTextGeometry::hideAccr()
{
    m_accrShape->graphics().clear();
    m_accrShape->update();
}

void RichTextGeometry::initializeFromOrvik()
{
    TextGeometry::initializeFromOrvik();
    if (m_boundsRect) {
        const QRectF& r = *m_boundsRect;
        // The corners run in the order getTextSysBounds uses. A rectangle at (10, 20), 30 wide and
        // 5 high, gives (10, 20), (40, 20), (40, 25), (10, 25).
        setPointsSys({Point::create(r.x(), r.y()), Point::create(r.x() + r.width(), r.y()),
                      Point::create(r.x() + r.width(), r.y() + r.height()),
                      Point::create(r.x(), r.y() + r.height())});
    }
    if (m_htmlText && !m_htmlText->isEmpty())
        fitFieldTo(*m_htmlText);
}

// Three lines at scale 1 give 2 * 3 = 6 pixels; one line or none gives 0.
double RichTextGeometry::heightOffset() const
{
    const int lines = numLines();
    return lines > 1 ? (lines - 1) * LINE_HEIGHT_OFFSET * scaleRatio() : 0;
}

PointList RichTextGeometry::getTextSysBounds(double extra) const
{
    const PointPtr first = getPointSysAt(0);
    IMapView* map = container();
    if (!first || !map)
        return {};
    // The zoom serves as map units per pixel: a field 50 pixels wide at zoom 2 spans 100 map
    // units.
    const double z = map->getZoom();
    const double w = (textField()->shownWidth() + extra) * z;
    const double h = (textField()->shownHeight() + heightOffset()) * z;
    const PointPtr p0 = first->clone();
    return {p0, Point::create(p0->x + w, p0->y), Point::create(p0->x + w, p0->y + h),
            Point::create(p0->x, p0->y + h)};
}

// Takes the lengths of two adjacent sides, then shifts the rectangle down by its height. With
// point 0 at (100, 500) and a measure of 100 by 40, the result starts at (100, 460).
std::optional<QRectF> RichTextGeometry::actualBoundsRect() const
{
    if (pointsSys().size() != 4)
        return std::nullopt;
    const PointList q = getTextSysBounds();
    if (q.size() < 3)
        return std::nullopt;
    const double w = QLineF(q[0]->toPointF(), q[1]->toPointF()).length();
    const double h = QLineF(q[1]->toPointF(), q[2]->toPointF()).length();
    return QRectF(q[0]->x, q[0]->y - h, w, h);
}

void RichTextGeometry::resetHTMLText(const QString& markup)
{
    QString html = markup;
    if (html.size() > 3 && html.endsWith(kLineBreak))
        html.chop(kLineBreak.size());
    m_htmlText = html;
    fitFieldTo(html);
    // Measured from point 0, so that corner stays in place while the other three follow the new
    // text. Without a map the list is empty and the old points are kept.
    const PointList bounds = getTextSysBounds();
    if (!bounds.isEmpty())
        setPointsSys(bounds);
    Feature* feature = parentFeature();
    if (!feature)
        return;
    feature->redrawMe();
    if (IMapView* map = container())
        if (ISelectionManager* selection = map->selectionManager())
            selection->onSelectionChanged();
    feature->onModification(VectorLayerEventType::GEOMETRY);
}

void RichTextGeometry::redrawEnveloppe(bool, bool)
{
    if (Feature* feature = parentFeature())
        feature->redrawMe();
}

void RichTextGeometry::onMapDoubleClick(MapInputEvent& event)
{
    if (isOnTextField(event.localPos))
        onRichTextAreaClicked();
}

// Lines are measured while the field is too wide to wrap them; at the width left by earlier text,
// a long line would be broken and measured short. A widest line of 120 pixels ends in a field of
// 140.
void RichTextGeometry::fitFieldTo(const QString& markup)
{
    textField()->setTextWidth(UNWRAPPED_WIDTH);
    textField()->setHtmlText(markup, format());
    textField()->setTextWidth(getMaxLineWidth() + FIT_MARGIN);
}

void RichTextGeometry::onRichTextAreaClicked()
{
    DebugLogger::info(EDIT_REQUEST, this, QStringLiteral("onRichTextAreaClicked"));
    IMapView* map = container();
    if (!map)
        return;
    RichTextGeometryEvent event(RichTextGeometryEvent::EDIT_TEXT, textField()->htmlText(), this);
    map->dispatchEvent(event);
}
