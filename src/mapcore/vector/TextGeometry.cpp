/*
 * Keeps an editable text field fitted to a box of four map points, and the box fitted to the text.
 * From box to field, placeTextOnStage reads the view points, then moves, scales and turns the
 * field. From text to box, an edit reaches redrawEnveloppe, which measures the lines, converts new
 * corners to map points and has the feature redrawn. The field is made late, on entering a scene
 * or on first need; until then its text and rotation wait in pending members. Map listeners, held
 * for one map at a time, end the editing on a press elsewhere.
 */
#include "mapcore/vector/TextGeometry.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/GeometryUtils.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/vector/TextField.h"
#include "protocol/log/DebugLogger.h"

#include <QFont>
#include <QLineF>

#include <algorithm>
#include <cmath>

QStringList& TextGeometry::embeddedFonts()
{
    // A static local is built on the first call, so static initialisers elsewhere may use it
    // whatever their order. The constructor reads the list once; a later change leaves existing
    // texts as they are.
    static QStringList families;
    return families;
}

void TextGeometry::setEmbeddedFontFamilies(const QStringList& families)
{
    embeddedFonts() = families;
}

QStringList TextGeometry::embeddedFontFamilies()
{
    return embeddedFonts();
}

TextGeometry::TextGeometry(Feature* feature, const PointList& points, bool isHole)
    : Geometry(feature, points, isHole)
{
    // Without a parent layer the listening is put off; itemChange catches up when the geometry
    // enters a scene.
    if (feature && feature->getParentLayer())
        listenToMap(feature->mapView());

    QFont font;
    const QStringList& families = embeddedFonts();
    if (!families.isEmpty()) {
        font.setFamilies({families.first()});
        m_hasEmbedFonts = true;
    }
    font.setPixelSize(int(std::lround(m_textViewHeight)));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    m_format.setFont(font);
    m_format.setForeground(QColor(0, 0, 0));
    // On a shown map the field is there from the start.
    if (scene())
        makeTextField();
}

TextField* TextGeometry::makeTextField() const
{
    // Made from const readers too: the field is the text's own storage.
    auto* self = const_cast<TextGeometry*>(this);
    // Listed before the field exists, since the new field becomes a child at once and would
    // otherwise be among them.
    const QList<QGraphicsItem*> before = childItems();
    m_textField = new TextField(self);
    // Below whatever the geometry holds already, as if made first.
    if (!before.isEmpty())
        m_textField->stackBefore(before.first());
    // Focus is kept but nothing is selected: with the whole text selected after an edit, the next
    // key typed would replace it.
    connect(m_textField, &TextField::textEdited, self, [self] { self->redrawEnveloppe(true, false); });
    m_textField->setMultiline(false);
    m_textField->setSelectable(false);
    m_textField->applyCharFormat(m_format);
    m_textField->setText(m_pendingText.isNull() ? DEFAULT_TEXT : m_pendingText);
    m_textField->setRotation(m_pendingRotation);
    // Back to null: from here on the field alone holds the text.
    self->m_pendingText = QString();
    return m_textField;
}

TextGeometry::~TextGeometry()
{
    // The listeners refer to this object, so they must not outlive it.
    stopListeningToMap();
}

IMapView* TextGeometry::container() const
{
    Feature* feature = parentFeature();
    return feature ? feature->mapView() : nullptr;
}

void TextGeometry::transformMe(const QTransform& matrix)
{
    Geometry::transformMe(matrix);
    if (Feature* feature = parentFeature())
        feature->redrawMe();
    redrawEnveloppe(false);
}

void TextGeometry::clearMe()
{
    Geometry::clearMe();
    hide();
}

void TextGeometry::pushViewPoint(const QPointF& point, int sysIndex)
{
    appendViewPoint(point, sysIndex);
}

Geometry* TextGeometry::clone()
{
    auto* copy = new TextGeometry(parentFeature(), clonedPointsSys(), isHole());
    copyStyleTo(copy);
    // Going through text() spares a source without a field from making one when its text is plain
    // ASCII.
    copy->setText(text());
    copy->setGainFocusOnAdd(false);
    return copy;
}

bool TextGeometry::isSelectable() const
{
    return m_textField && m_textField->selectable();
}

double TextGeometry::textAngle() const
{
    const std::optional<QPointF> p0 = getPointViewAt(0);
    const std::optional<QPointF> p1 = getPointViewAt(1);
    if (!p0 || !p1)
        return -1;
    return GeometryUtils::getAngle(*p0, *p1);
}

void TextGeometry::setTextAngle(double radians)
{
    const double degrees = GeometryUtils::convertRadianToDeg(radians);
    if (m_textField)
        m_textField->setRotation(degrees);
    else
        m_pendingRotation = degrees;
}

namespace {
// Text that the field gives back as it was given: line ends, non-breaking
// spaces and the other characters it rewrites are left to the field itself.
bool keptAsGiven(const QString& text)
{
    // Printable ASCII only: "Rue 5" passes, while an accented e (0xe9) or a line feed (0x0a) makes
    // text() build the field and read the text back from it.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return false;
    return true;
}
}

QString TextGeometry::text() const
{
    if (!m_textField) {
        const QString& pending = m_pendingText.isNull() ? DEFAULT_TEXT : m_pendingText;
        if (keptAsGiven(pending))
            return pending;
    }
    return textField()->text();
}

void TextGeometry::setText(const QString& text)
{
    // A null m_pendingText stands for the default text, so a null argument is stored as an empty
    // string; otherwise clearing the text before the field exists would bring the default back.
    if (m_textField)
        m_textField->setText(text);
    else
        m_pendingText = text.isNull() ? QStringLiteral("") : text;
}

double TextGeometry::ascent() const
{
    const QList<TextField::LineMetrics> lines = textField()->lineMetrics();
    const double first = lines.isEmpty() ? 0 : lines.first().ascent;
    return first > 0 ? first : textField()->fieldHeight();
}

void TextGeometry::applyFormat()
{
    textField()->applyCharFormat(m_format);
}

void TextGeometry::gainFocus(bool force, bool selectAll)
{
    if (!m_gainFocusOnAdd && !force)
        return;
    // The field is made editable before it is selected and focused; outside a scene the focus
    // request is left out.
    textField()->setSelectable(true);
    if (selectAll)
        textField()->selectAll();
    if (textField()->scene())
        textField()->setFocus(Qt::OtherFocusReason);
}

void TextGeometry::loseFocus()
{
    textField()->setSelectable(false);
    textField()->clearSelection();
    if (textField()->scene() && textField()->hasFocus())
        textField()->clearFocus();
}

void TextGeometry::placeTextOnStage()
{
    const std::optional<QPointF> p0 = getPointViewAt(0);
    if (!p0)
        return;
    // One view point is enough to place the field; scale and rotation also need points 1 and 3 and
    // stay as they were without them.
    textField()->setPos(*p0);
    const std::optional<QPointF> p1 = getPointViewAt(1);
    if (!p1 || !getPointViewAt(3))
        return;
    scaleToFit(*p0, *p1);
    rotateText(*p0, *p1);
}

void TextGeometry::scaleToFit(const QPointF& p0, const QPointF&)
{
    const std::optional<QPointF> p3 = getPointViewAt(3);
    if (!p3)
        return;
    // A box 34 pixels high gives 34 / 17 = 2. With two lines the ratio is halved to 1, so that the
    // lines share the height of the box.
    double ratio = QLineF(p0, *p3).length() / REFERENCE_BOX_HEIGHT;
    const int lines = numLines();
    if (lines > 1)
        ratio /= lines;
    scaleText(ratio);
}

void TextGeometry::scaleText(double ratio)
{
    m_scaleRatio = ratio;
    textField()->setScale(ratio);
}

void TextGeometry::rotateText(const QPointF& p0, const QPointF& p1)
{
    setTextAngle(GeometryUtils::getAngle(p0, p1));
}

void TextGeometry::tryRedrawEnveloppeInit()
{
    if (!m_firstRedraw)
        return;
    // Cleared before the redraw, so that a call coming back here from within it does nothing.
    m_firstRedraw = false;
    redrawEnveloppe(false, false);
}

void TextGeometry::redrawEnveloppe(bool focus, bool selectAll)
{
    // These are copies, still usable after the view points are reset below.
    const std::optional<QPointF> p0 = getPointViewAt(0);
    const std::optional<QPointF> p1 = getPointViewAt(1);
    const std::optional<QPointF> p3 = getPointViewAt(3);
    if (!p0 || !p1 || !p3)
        return;
    IMapView* map = container();
    if (!map)
        return;
    const double angle = GeometryUtils::getAngle(*p0, *p1);
    resetViewPoints();

    const double h = QLineF(*p0, *p3).length();
    // Line widths are in unscaled pixels, hence the ratio: a widest line of 96 at ratio 2 gives
    // (96 + 4) * 2 = 200 pixels.
    const double w = (getMaxLineWidth() + LINE_WIDTH_MARGIN) * m_scaleRatio;
    QList<QPointF> corners{*p0, QPointF(p0->x() + w, p0->y()), QPointF(p0->x() + w, p0->y() + h),
                           QPointF(p0->x(), p0->y() + h)};
    // The upright corners are turned about p0, which stays put. With p0 at (10, 10), a width of
    // 200 and a quarter turn, the second corner goes from (210, 10) to (10, 210), which is
    // downwards because y grows down the screen.
    if (angle != 0) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        for (int i = 1; i < 4; ++i) {
            const QPointF d = corners[i] - *p0;
            corners[i] = QPointF(p0->x() + d.x() * c - d.y() * s, p0->y() + d.x() * s + d.y() * c);
        }
    }
    // The corners are collected apart and stored only once the four are converted, so a failed
    // conversion leaves the previous map points in place.
    PointList sys;
    for (const QPointF& corner : corners) {
        const std::optional<QPointF> p = map->convertViewToSys(corner);
        if (!p)
            return;
        sys.append(Point::create(*p));
    }
    setPointsSys(sys);
    resetEnveloppe(true);
    if (Feature* feature = parentFeature())
        feature->redrawMe();
    if (focus)
        gainFocus(true, selectAll);
}

void TextGeometry::initializeFromOrvik()
{
    const PointList points = pointsSys();
    if (points.isEmpty()) {
        DebugLogger::error(NO_BASE_POINT, this, QStringLiteral("initializeFromOrvik"));
        return;
    }
    const double h = m_textSysHeight;
    // A height of 17 map units gives a width of 70. Only the first point counts; the box replaces
    // the whole list.
    const double w = SERVER_BOX_RATIO * h;
    const PointPtr p0 = points.first();
    PointList box{p0, Point::create(p0->x + w, p0->y), Point::create(p0->x + w, p0->y + h),
                  Point::create(p0->x, p0->y + h)};
    if (m_initTextAngle != 0) {
        const double a = GeometryUtils::convertDegToRadian(m_initTextAngle);
        m_initTextAngle = a;
        const double c = std::cos(a);
        const double s = std::sin(a);
        for (int i = 1; i < 4; ++i) {
            const double dx = box[i]->x - p0->x;
            const double dy = box[i]->y - p0->y;
            box[i] = Point::create(p0->x + dx * c - dy * s, p0->y - dx * s - dy * c);
        }
    }
    setPointsSys(box);
}

double TextGeometry::getMaxLineWidth() const
{
    double widest = 0;
    for (const TextField::LineMetrics& line : textField()->lineMetrics())
        widest = std::max(widest, line.width);
    return widest;
}

double TextGeometry::getTotalHeight() const
{
    double total = 0;
    for (const TextField::LineMetrics& line : textField()->lineMetrics())
        total += line.height;
    return total;
}

int TextGeometry::numLines() const
{
    return textField()->numLines();
}

QVariant TextGeometry::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // A text read from the server joins its map later than its construction.
    if (change == ItemSceneHasChanged && !m_inputSource)
        listenToMap(container());
    // This change is also notified when the geometry leaves a scene; scene() is null then and no
    // field is made.
    if (change == ItemSceneHasChanged && scene() && !m_textField)
        makeTextField();
    return Geometry::itemChange(change, value);
}

void TextGeometry::onMapDoubleClick(MapInputEvent&) {}

bool TextGeometry::isOnTextField(const QPointF& mapPixel) const
{
    if (!m_inputSource || !textField()->isVisible())
        return false;
    // The pixel is relative to the map's view node; mapFromItem undoes the field's position,
    // rotation and scale, so contains() works in the field's unscaled pixels.
    return textField()->contains(textField()->mapFromItem(m_inputSource->viewNode(), mapPixel));
}

void TextGeometry::listenToMap(IMapView* map)
{
    // The same map again is ignored and a different one is left first, so the handlers are
    // registered once and on a single map.
    if (!map || map == m_inputSource)
        return;
    stopListeningToMap();
    m_inputSource = map;
    map->addEventListener(MapInputEvent::MOUSE_DOWN, this, &TextGeometry::onMapPress);
    map->addEventListener(MapInputEvent::TOUCH_BEGIN, this, &TextGeometry::onMapPress);
    map->addEventListener(MapInputEvent::DOUBLE_CLICK, this, &TextGeometry::onDoubleClick);
}

void TextGeometry::stopListeningToMap()
{
    if (!m_inputSource)
        return;
    m_inputSource->removeEventListener(MapInputEvent::MOUSE_DOWN, this, &TextGeometry::onMapPress);
    m_inputSource->removeEventListener(MapInputEvent::TOUCH_BEGIN, this, &TextGeometry::onMapPress);
    m_inputSource->removeEventListener(MapInputEvent::DOUBLE_CLICK, this, &TextGeometry::onDoubleClick);
    m_inputSource = nullptr;
}

void TextGeometry::onMapPress(MapInputEvent& event)
{
    if (!m_inputSource)
        return;
    // A press on another text's field also leaves this one as it is, because the lookup does not
    // ask whose field it found.
    if (TextField::at(m_inputSource->viewNode()->scene(), m_inputSource->viewNode()->mapToScene(event.localPos)))
        return;
    loseFocus();
}
