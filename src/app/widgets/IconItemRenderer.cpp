/*
 * Lays out a row as an optional icon, a label over a message, and a decorator on the right.
 * Changes of data, field names or reader go through refresh, which reads the full texts and has
 * elideTexts fit them to the labels. The full texts are kept apart from the shown ones, so a row
 * that grows wider can show more again. Subclasses handle taps by overriding clicked.
 */
#include "app/widgets/IconItemRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QVBoxLayout>

IconItemRenderer::IconItemRenderer(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_message(new QLabel(this)), m_decoratorView(new QLabel(this))
{
    setMinimumHeight(DEFAULT_MIN_HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_label->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_label->setFont(bold);
    QPalette grey = m_message->palette();
    grey.setColor(QPalette::WindowText, QColor(0x606868));
    m_message->setPalette(grey);
    m_message->hide();
    m_decoratorView->hide();
    // Mouse events pass through the labels to the row, so clicked gets an x measured from the
    // row's own left edge.
    for (QLabel* label : {m_label, m_message, m_decoratorView})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A long name or URL is cut at the row's width rather than widening the
    // row and pushing its decorator out of sight.
    for (QLabel* label : {m_label, m_message})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The stretches above and below centre the texts vertically. A hidden message takes no room,
    // so the label is then centred alone.
    texts->addStretch(1);
    texts->addWidget(m_label);
    texts->addWidget(m_message);
    texts->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->addLayout(texts, 1);
    row->addWidget(m_decoratorView, 0, Qt::AlignVCenter);
}

void IconItemRenderer::setData(const QVariant& data)
{
    m_data = data;
    refresh();
}

void IconItemRenderer::setLabelField(const QString& field)
{
    m_labelField = field;
    refresh();
}

void IconItemRenderer::setMessageField(const QString& field)
{
    m_messageField = field;
    refresh();
}

void IconItemRenderer::setFieldReader(FieldReader reader)
{
    // Refreshing in each of these setters lets data, fields and reader be set in any order.
    m_reader = std::move(reader);
    refresh();
}

void IconItemRenderer::setRowMinHeight(int height)
{
    setMinimumHeight(height);
}

void IconItemRenderer::setDecorator(const QPixmap& decorator)
{
    m_decorator = decorator;
    m_decoratorView->setPixmap(decorator);
    // A null pixmap hides the view, and the layout gives its room to the texts.
    m_decoratorView->setVisible(!decorator.isNull());
}

int IconItemRenderer::decoratorWidth() const
{
    return m_decorator.isNull() ? 0 : m_decorator.width();
}

QString IconItemRenderer::labelText() const
{
    return m_labelFull;
}

QString IconItemRenderer::messageText() const
{
    return m_messageFull;
}

QString IconItemRenderer::shownLabelText() const
{
    return m_label->text();
}

QString IconItemRenderer::shownMessageText() const
{
    return m_message->text();
}

// An empty name gives empty text without asking the reader. A reader, once set, takes the place of
// the map lookup, where a missing key gives empty text.
QString IconItemRenderer::field(const QString& name) const
{
    if (name.isEmpty())
        return QString();
    if (m_reader)
        return m_reader(m_data, name);
    return m_data.toMap().value(name).toString();
}

void IconItemRenderer::refresh()
{
    m_labelFull = field(m_labelField);
    m_messageFull = field(m_messageField);
    m_message->setVisible(!m_messageFull.isEmpty());
    elideTexts();
}

void IconItemRenderer::elideTexts()
{
    // The end of an address tells most, so long texts lose their middle.
    const auto fit = [](QLabel* label, const QString& text) {
        // While a label has no width yet, the size hint of its present text stands in for it.
        const int room = label->width() > 0 ? label->width() : label->sizeHint().width();
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    };
    fit(m_label, m_labelFull);
    fit(m_message, m_messageFull);
}

void IconItemRenderer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Layouts have placed the labels by now.
    QMetaObject::invokeMethod(this, &IconItemRenderer::elideTexts, Qt::QueuedConnection);
}

void IconItemRenderer::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row is not a click, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // A click may close the list that holds this row.
        QPointer<IconItemRenderer> self(this);
        clicked(event->position().x());
        // If the click deleted the row, the base call below would run on a destroyed object.
        if (!self)
            return;
    }
    QWidget::mouseReleaseEvent(event);
}

void IconItemRenderer::clicked(qreal) {}

QRect IconItemRenderer::decoratorGeometry() const
{
    return hasDecorator() ? m_decoratorView->geometry() : QRect();
}

int IconItemRenderer::leftPadding() const
{
    return layout()->contentsMargins().left();
}

bool IconItemRenderer::labelUnderlined() const
{
    return m_label->font().underline();
}

void IconItemRenderer::setIconDisplay(QWidget* display)
{
    // The row owns its icon display: the old one is deleted here and the new one becomes a child.
    // Null just removes the old one.
    delete m_iconDisplay;
    m_iconDisplay = display;
    if (!display)
        return;
    display->setParent(this);
    display->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cast relies on the QHBoxLayout made in the constructor; index 0 puts the icon left of
    // the texts.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, display, 0, Qt::AlignVCenter);
}

void IconItemRenderer::setLeftPadding(int padding)
{
    // Only the left margin changes; the other three keep their values.
    QMargins margins = layout()->contentsMargins();
    margins.setLeft(padding);
    layout()->setContentsMargins(margins);
}

void IconItemRenderer::setLabelUnderlined(bool underlined)
{
    QFont font = m_label->font();
    font.setUnderline(underlined);
    m_label->setFont(font);
}

void IconItemRenderer::setRowColor(const QColor& color)
{
    m_rowColor = color;
    update();
}

void IconItemRenderer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without a valid colour nothing is filled, and what lies behind the row shows through.
    if (m_rowColor.isValid())
        painter.fillRect(rect(), m_rowColor);
    // A thin separator under every row.
    painter.setPen(QColor(0xC8CDCD));
    // Drawn after the fill, which would otherwise cover it, on the last pixel row.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
