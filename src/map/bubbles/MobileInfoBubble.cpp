/*
 * Turns a marker's model into two lines of text, measures them and draws them with a chevron
 * inside the callout. Setting a marker runs through setModel, setSrm and setLines, which stores
 * the text and, once the bubble has been measured, measures it again. The first validateNow call
 * fixes the size and emits creationCompleted. A tap goes from the mouse release through click to
 * openInfoSheet, which sends a navigation event carrying the result.
 */
#include "map/bubbles/MobileInfoBubble.h"

#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "map/markers/IMarker.h"
#include "map/bubbles/InfoBubbleEvent.h"
#include "map/bubbles/InfoBubbleSkinMobile.h"
#include "map/markers/MarkerModel.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/DensityIcons.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/ScreenDensity.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
QFont lineFont(bool first)
{
    QFont font = QGuiApplication::font();
    font.setBold(first);
    return font;
}
} // namespace

MobileInfoBubble::MobileInfoBubble(OrvikMobileGP* application, QGraphicsItem* parent)
    : IInfoBubble(parent)
    , m_application(application)
{
    setVisible(false);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_goToInfoImage = DensityIcons::chevron(DensityIcons::sizeForDensity(ScreenDensity::current()), Qt::black);
    if (IPopUpHost* host = IPopUpHost::current())
        host->hostEvents().addEventListener(HostResizeEvent::RESIZE, this, &MobileInfoBubble::onHostResize);
    updateLabelMaxWidth();
}

MobileInfoBubble::~MobileInfoBubble() = default;

OrvikMobileGP* MobileInfoBubble::application() const
{
    return m_application.data();
}

void MobileInfoBubble::setMarker(const IMarkerPtr& marker)
{
    m_marker = marker;
    setModel(markerModel());
}

MarkerModel MobileInfoBubble::markerModel() const
{
    return m_marker ? m_marker->model() : MarkerModel();
}

// Picks the result by the model's kind and keeps m_model for a proximity result alone, so model()
// tells whether there is one. It passes through the virtual setSrm, which lets a subclass replace
// the lines.
void MobileInfoBubble::setModel(const MarkerModel& model)
{
    switch (model.kind()) {
    case MarkerModel::Kind::SearchResult:
        m_model = nullptr;
        setSrm(model.searchResult());
        return;
    case MarkerModel::Kind::ProxSearchResult:
        m_model = model.proxSearchSRM();
        setSrm(m_model->srm());
        return;
    default:
        m_model = nullptr;
        DebugLogger::error(BAD_MODEL_LOG, this, "setModel");
        return;
    }
}

void MobileInfoBubble::setSrm(const SearchResultModelPtr& srm)
{
    m_srm = srm;
    if (!srm) {
        setLines(QString(), QString());
        return;
    }
    // A label is followed by a space, and an empty one leaves no leading space: "Rue" and "Haute"
    // give "Rue Haute", no label gives "Haute".
    QString first = srm->labelField1().isEmpty() ? QString() : srm->labelField1() + " ";
    first += srm->display1();
    QString second = srm->labelField2().isEmpty() ? QString() : srm->labelField2() + " ";
    second += srm->display2().isEmpty() ? srm->value() : srm->display2();
    setLines(first, second);
}

void MobileInfoBubble::setLines(const QString& line1, const QString& line2)
{
    m_line1 = line1;
    m_line2 = line2;
    // Before the first measurement the text is only stored, since validateNow would also emit
    // creationCompleted.
    if (m_creationComplete)
        validateNow();
}

void MobileInfoBubble::refreshFicheInfo()
{
    InfoBubbleEvent getInfo(InfoBubbleEvent::GET_INFO, this, m_srm);
    dispatchEvent(getInfo);
}

void MobileInfoBubble::onHostResize(HostResizeEvent&)
{
    updateLabelMaxWidth();
    if (m_creationComplete)
        validateNow();
}

void MobileInfoBubble::updateLabelMaxWidth()
{
    const IPopUpHost* host = IPopUpHost::current();
    // A host 400 pixels wide leaves 310 for the text. Without a host the 0 turns the limit off in
    // validateNow.
    m_labelMaxWidth = host ? host->hostWidth() - LABEL_WIDTH_ROOM : 0;
}

void MobileInfoBubble::validateNow()
{
    const QFontMetricsF first(lineFont(true));
    const QFontMetricsF second(lineFont(false));
    // The pixmap's width is in device pixels: 48 at a ratio of 2 takes 24 in the item's
    // coordinates.
    const double image = m_goToInfoImage.width() / m_goToInfoImage.devicePixelRatio();
    double textWidth = std::max(first.horizontalAdvance(m_line1), second.horizontalAdvance(m_line2));
    m_shownLine1 = m_line1;
    m_shownLine2 = m_line2;
    if (m_labelMaxWidth > 0 && textWidth > m_labelMaxWidth) {
        textWidth = m_labelMaxWidth;
        m_shownLine1 = first.elidedText(m_line1, Qt::ElideRight, textWidth);
        m_shownLine2 = second.elidedText(m_line2, Qt::ElideRight, textWidth);
    }
    const double contentHeight = std::max(first.height() + second.height(), image);
    // Text of 200 and an image of 24 give 20 + 200 + 8 + 24 = 252; short text is held at
    // MIN_WIDTH.
    const double width = std::max<double>(MIN_WIDTH, std::ceil(2 * PADDING + textWidth + GAP + image));
    const double measured = std::ceil(2 * PADDING + contentHeight);
    // Must precede the size change, because the scene still indexes the item by its old
    // boundingRect.
    prepareGeometryChange();
    m_width = width;
    m_measuredHeight = measured;
    m_height = std::max<double>(MIN_HEIGHT, measured);
    update();
    if (!m_creationComplete) {
        // Set before the signal, so a slot that changes the lines gets them measured at once and
        // the signal goes out a single time.
        m_creationComplete = true;
        emit creationCompleted();
    }
}

QRectF MobileInfoBubble::boundingRect() const
{
    const double shadow = InfoBubbleSkinMobile::SHADOW_OFFSET + 1;
    // Reaches one pixel past the outline at the top and left, and four past it at the right and
    // below the tip, covering the shadow shifted by 3 and the smoothed edges.
    return QRectF(-1, -1, m_width + shadow + 1, m_height + InfoBubbleSkinMobile::ARROW_HEIGHT + shadow + 1);
}

QPainterPath MobileInfoBubble::shape() const
{
    // The scene tests the mouse position against this outline, so presses beside the arrow go to
    // what lies beneath.
    return InfoBubbleSkinMobile::shape(m_width, m_height, CORNER_RADIUS);
}

void MobileInfoBubble::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_width <= 0)
        return;
    InfoBubbleSkinMobile::paint(painter, m_width, m_height, CORNER_RADIUS);
    const QFont firstFont = lineFont(true);
    const QFont secondFont = lineFont(false);
    const double firstHeight = QFontMetricsF(firstFont).height();
    const double secondHeight = QFontMetricsF(secondFont).height();
    const double top = (m_height - firstHeight - secondHeight) / 2;
    const double image = m_goToInfoImage.width() / m_goToInfoImage.devicePixelRatio();
    const double textWidth = m_width - 2 * PADDING - GAP - image;
    painter->save();
    painter->setPen(Qt::black);
    painter->setFont(firstFont);
    painter->drawText(QRectF(PADDING, top, textWidth, firstHeight), Qt::AlignLeft | Qt::AlignVCenter, m_shownLine1);
    painter->setFont(secondFont);
    painter->drawText(QRectF(PADDING, top + firstHeight, textWidth, secondHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      m_shownLine2);
    painter->drawPixmap(QPointF(m_width - PADDING - image, (m_height - image) / 2), m_goToInfoImage);
    painter->restore();
}

void MobileInfoBubble::click()
{
    if (m_srm)
        openInfoSheet(m_srm, "click");
}

void MobileInfoBubble::openInfoSheet(const SearchResultModelPtr& result, const char* method)
{
    if (!result)
        return;
    if (result->infoName().isEmpty()) {
        DebugLogger::info(NO_INFO_SHEET_LOG, this, method);
        return;
    }
    OrvikMobileGP* app = application();
    if (!app || !app->navigator()) {
        DebugLogger::warn(QStringLiteral("Pas de navigateur pour ouvrir la fiche info"), this, method);
        return;
    }
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, QVariant::fromValue(result));
    app->navigator()->dispatchEvent(go);
}

void MobileInfoBubble::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the item the mouse grabber; without it no release would arrive.
    event->accept();
}

void MobileInfoBubble::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A release outside the bubble drops the tap.
    if (boundingRect().contains(event->pos()))
        click();
}
