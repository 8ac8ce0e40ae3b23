#include "layers/overlays/OBO_ToolTip.h"

#include "mapcore/vector/TextField.h"
#include "mapcore/render/ToolTipRenderer.h"
#include "protocol/log/DebugLogger.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
struct FirstRequest {
    quint32 tipColor;
    double tipAlpha;
    QString shape;
    quint32 textColor;
    int textSize;
    bool adv;
};

struct Slot {
    QPointer<OBO_ToolTip> tip;
    std::optional<FirstRequest> first;
    bool cleanupRegistered = false;
};

Slot& slot()
{
    static Slot s;
    return s;
}

// At the end of the run; a balloon still attached goes with its parent.
void deleteDetachedTip()
{
    OBO_ToolTip* tip = slot().tip.data();
    if (tip && !tip->parentItem() && !tip->scene())
        delete tip;
}

// Nearest integer, halves upwards.
int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}

void checkShape(const QString& shape)
{
    if (shape != OBO_ToolTip::ROUND_TIP && shape != OBO_ToolTip::SQUARE_TIP)
        throw std::invalid_argument(
            QStringLiteral("Invalid tip shape \"%1\" specified at OBO_ToolTip.tipShape.").arg(shape).toStdString());
}

// The laid-out text's width (widest line) and height (all lines).
QSizeF measured(const TextField* field)
{
    double width = 0;
    double height = 0;
    for (const TextField::LineMetrics& line : field->lineMetrics()) {
        width = std::max(width, line.width);
        height += line.height;
    }
    return QSizeF(width, height);
}
} // namespace

OBO_ToolTip* OBO_ToolTip::createToolTip(QGraphicsItem* parent, quint32 tipColor, double tipAlpha,
                                        const QString& shape, quint32 textColor, int textSize,
                                        bool advancedAntiAliasing)
{
    Slot& s = slot();
    if (!s.first) {
        checkShape(shape);
        s.first = FirstRequest{tipColor, tipAlpha, shape, textColor, textSize, advancedAntiAliasing};
    }
    if (!s.tip) {
        const FirstRequest& f = *s.first;
        s.tip = new OBO_ToolTip(parent, f.tipColor, f.tipAlpha, f.shape, f.textColor, f.textSize, f.adv);
        if (!s.cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(deleteDetachedTip);
            s.cleanupRegistered = true;
        }
    } else if (!s.tip->m_rootObj && parent) {
        s.tip->m_rootObj = parent->toGraphicsObject();
    }
    return s.tip.data();
}

OBO_ToolTip* OBO_ToolTip::instance()
{
    return slot().tip.data();
}

void OBO_ToolTip::registerWithToolTipRenderer()
{
    ToolTipRenderer::setToolTipCreator([](QGraphicsItem* parent, quint32 tipColor, double tipAlpha,
                                          const QString& shape, quint32 textColor, int textSize,
                                          bool adv) -> IToolTip* {
        return createToolTip(parent, tipColor, tipAlpha, shape, textColor, textSize, adv);
    });
}

void OBO_ToolTip::resetInstance()
{
    Slot& s = slot();
    if (OBO_ToolTip* tip = s.tip.data()) {
        tip->removeTip();
        delete tip;
    }
    s.tip.clear();
    s.first.reset();
    ToolTipRenderer::resetToolTipInstance();
}

OBO_ToolTip::OBO_ToolTip(QGraphicsItem* root, quint32 tipColor, double tipAlpha, const QString& shape,
                         quint32 textColor, int textSize, bool advancedAntiAliasing)
    : m_adv(advancedAntiAliasing), m_tipColor(tipColor), m_tipAlpha(tipAlpha), m_textColor(textColor),
      m_textSize(textSize), m_rootObj(root ? root->toGraphicsObject() : nullptr)
{
    setTipShape(shape);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    setVisible(false);
    m_ds = new QGraphicsDropShadowEffect;
    const double angle = SHADOW_ANGLE * M_PI / 180;
    m_ds->setOffset(SHADOW_DISTANCE * std::cos(angle), SHADOW_DISTANCE * std::sin(angle));
    QColor shadow(Qt::black);
    shadow.setAlphaF(float(SHADOW_ALPHA));
    m_ds->setColor(shadow);
    m_ds->setBlurRadius(SHADOW_BLUR);
    setGraphicsEffect(m_ds);
}

OBO_ToolTip::~OBO_ToolTip()
{
    // The renderer keeps the balloon it was given: a balloon gone with its
    // parent must be asked for again.
    ToolTipRenderer::resetToolTipInstance();
}

QGraphicsItem* OBO_ToolTip::rootObject() const
{
    return m_rootObj.data();
}

void OBO_ToolTip::setParentSize(int width, int height)
{
    m_parentWidth = width;
    m_parentHeight = height;
}

void OBO_ToolTip::setTipShape(const QString& shape)
{
    checkShape(shape);
    m_userTip = shape;
}

void OBO_ToolTip::addTip(const QString& text)
{
    addTip(text, std::nullopt);
}

void OBO_ToolTip::addTip(const QString& text, const std::optional<QPointF>& pointerScenePosition)
{
    removeTip();
    QGraphicsObject* root = m_rootObj.data();
    if (!root) {
        DebugLogger::warn(QStringLiteral("Aucun parent pour afficher l'infobulle"), this, "addTip");
        return;
    }
    setParentItem(root);
    setZValue(0);
    for (const QGraphicsItem* sibling : root->childItems())
        if (sibling != this)
            setZValue(std::max(zValue(), sibling->zValue()));
    setVisible(true);

    m_tipText = new TextField(this);
    m_tipText->setAcceptHoverEvents(false);
    m_tipText->setAcceptedMouseButtons(Qt::NoButton);
    m_tipText->setMultiline(true);
    m_tipText->setSelectable(false);
    QFont font(FONT_FAMILY);
    font.setPixelSize(m_textSize);
    font.setStyleStrategy(m_adv ? QFont::PreferQuality : QFont::PreferDefault);
    m_tipText->setFont(font);
    m_tipText->setDefaultTextColor(QColor(QRgb(m_textColor & 0xFFFFFF)));
    QTextOption option = m_tipText->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    m_tipText->document()->setDefaultTextOption(option);

    QString shown = text;
    shown.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    m_tipText->setText(shown);
    QSizeF size = measured(m_tipText);
    double tw = size.width();
    double th = size.height();

    // Without a known parent size the text is not wrapped.
    const int limit = int(m_parentWidth / 2.0 - 50);
    if (m_parentWidth > 0 && limit > 0 && tw >= limit) {
        m_tipText->setTextWidth(limit);
        size = measured(m_tipText);
        tw = size.width() + 30;
        th = size.height();
    } else {
        // Centring needs the field's own width.
        m_tipText->setTextWidth(m_tipText->document()->idealWidth());
        size = measured(m_tipText);
        tw = size.width();
        th = size.height();
    }

    drawOutline(tw, th);

    if (m_userTip == ROUND_TIP)
        m_orgX = roundHalfUp(-tw);
    else
        m_orgX = roundHalfUp(-tw / 2) - 2;
    m_orgY = roundHalfUp(-21 - th);
    m_tipText->setPos(m_orgX, m_orgY);
    m_hasTip = true;

    watchScene(root->scene());
    const QPointF at = pointerScenePosition ? *pointerScenePosition : pointerScenePos();
    followPointer(root->mapFromScene(at));
}

void OBO_ToolTip::drawOutline(double tw, double th)
{
    DrawingSurface& g = graphics();
    g.clear();
    g.beginFill(m_tipColor, m_tipAlpha);
    if (m_userTip == ROUND_TIP) {
        g.moveTo(0, -13.42);
        g.lineTo(0, -2);
        g.lineTo(10.52, -15.7);
        g.curveTo(13.02, -18.01, 13.02, -22.65);
        g.lineTo(13.02, -16 - th);
        g.curveTo(13.23, -25.23 - th, 3.1, -25.23 - th);
        g.lineTo(-tw, -25.23 - th);
        g.curveTo(-tw - 7, -25.23 - th, -tw - 7, -16 - th);
        g.lineTo(-tw - 7, -22.65);
        g.curveTo(-tw - 7, -13.42, -tw, -13.42);
    } else if (m_userTip == SQUARE_TIP) {
        const double half = tw / 2 + 5;
        g.moveTo(-half, -16);
        g.lineTo(-half, -(th + 22));
        g.lineTo(half, -(th + 22));
        g.lineTo(half, -16);
        g.lineTo(6, -16);
        g.lineTo(0, 0);
        g.lineTo(-6, -16);
        g.lineTo(-half, -16);
    } else {
        throw std::logic_error("Undefined tool tip shape in OBO_ToolTip!");
    }
    g.endFill();
}

void OBO_ToolTip::followPointer(const QPointF& pointer)
{
    if (!m_tipText)
        return;
    const QRectF drawn = boundingRect() | childrenBoundingRect();
    int x = roundHalfUp(pointer.x());
    int y = roundHalfUp(pointer.y() - 2);
    double sy = 1;
    double sx = 1;
    QPointF textPos(m_orgX, m_orgY);
    if (y - drawn.height() < 0) {
        sy = -1;
        textPos.setY(m_userTip == ROUND_TIP ? -18 : -16);
        y = roundHalfUp(pointer.y() + 5);
    }
    if (x - (drawn.width() - 18) < 0 && m_userTip == ROUND_TIP) {
        sx = -1;
        textPos.setX(5);
    }
    setTransform(QTransform::fromScale(sx, sy));
    m_tipText->setTransform(QTransform::fromScale(sx, sy));
    m_tipText->setPos(textPos);
    setPos(x, y);
}

void OBO_ToolTip::removeTip()
{
    m_hasTip = false;
    setVisible(false);
    if (!m_tipText)
        return;
    m_tipText->setText(QString());
    delete m_tipText;
    m_tipText = nullptr;
    setParentItem(nullptr);
    if (QGraphicsScene* s = scene())
        s->removeItem(this);
    graphics().clear();
}

QPointF OBO_ToolTip::pointerScenePos() const
{
    QGraphicsScene* scene = m_rootObj ? m_rootObj->scene() : nullptr;
    if (m_lastScenePos && scene && scene == m_watchedScene)
        return *m_lastScenePos;
    if (!scene || scene->views().isEmpty())
        return m_lastScenePos.value_or(QPointF());
    for (QGraphicsView* view : scene->views()) {
        const QPoint local = view->viewport()->mapFromGlobal(QCursor::pos());
        if (view->viewport()->rect().contains(local))
            return view->mapToScene(local);
    }
    QGraphicsView* view = scene->views().constFirst();
    return view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos()));
}

void OBO_ToolTip::watchScene(QGraphicsScene* scene)
{
    if (scene == m_watchedScene)
        return;
    if (m_watchedScene)
        m_watchedScene->removeEventFilter(this);
    m_watchedScene = scene;
    m_lastScenePos.reset();
    if (scene)
        scene->installEventFilter(this);
}

bool OBO_ToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedScene && event->type() == QEvent::GraphicsSceneMouseMove) {
        const QPointF at = static_cast<QGraphicsSceneMouseEvent*>(event)->scenePos();
        m_lastScenePos = at;
        if (m_hasTip && parentItem())
            followPointer(parentItem()->mapFromScene(at));
    }
    return SurfaceItem::eventFilter(watched, event);
}
