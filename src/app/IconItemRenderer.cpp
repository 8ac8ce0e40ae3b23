/*
 * Shows one list row: a bold title above an optional grey message, with an optional picture at the
 * right. The row's data, field names and reader are stored by setters that each end in refresh(),
 * so they can be set in any order. A left-button release inside the row ends in clicked(), which
 * does nothing until a subclass overrides it.
 */
#include "app/IconItemRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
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
    // The labels let the mouse through, so the row itself gets the click and its x is measured
    // from the row's left edge.
    for (QLabel* label : {m_label, m_message, m_decoratorView})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Equal stretches above and below keep the texts centred in height, also when the message is
    // hidden.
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
    m_decoratorView->setVisible(!decorator.isNull());
}

int IconItemRenderer::decoratorWidth() const
{
    return m_decorator.isNull() ? 0 : m_decorator.width();
}

QString IconItemRenderer::labelText() const
{
    return m_label->text();
}

QString IconItemRenderer::messageText() const
{
    return m_message->text();
}

QString IconItemRenderer::field(const QString& name) const
{
    // An unset field name gives an empty text without asking the reader; this is what keeps the
    // message hidden by default.
    if (name.isEmpty())
        return QString();
    if (m_reader)
        return m_reader(m_data, name);
    return m_data.toMap().value(name).toString();
}

void IconItemRenderer::refresh()
{
    m_label->setText(field(m_labelField));
    const QString message = field(m_messageField);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void IconItemRenderer::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget that got the press also gets the release, so the position is tested: sliding off
    // the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clicked(event->position().x());
    QWidget::mouseReleaseEvent(event);
}

void IconItemRenderer::clicked(qreal) {}

void IconItemRenderer::paintEvent(QPaintEvent*)
{
    // A thin separator under every row.
    QPainter painter(this);
    painter.setPen(QColor(0xC8CDCD));
    // Pixel rows count from 0, so a row 60 high has its line at y = 59.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
