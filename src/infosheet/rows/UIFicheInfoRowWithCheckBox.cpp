/*
 * Shows a yes/no value as a check box and hands it back as "true" or "false". Loading builds the
 * box first, then applies the editable flag and the value, since both setters do nothing without a
 * box. A read-only box stays enabled but has its input events filtered out. The mark colour
 * follows clicks alone.
 */
#include "infosheet/rows/UIFicheInfoRowWithCheckBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>

UIFicheInfoRowWithCheckBox::UIFicheInfoRowWithCheckBox(QObject* parent) : UIFicheInfoRowBase(parent) {}

void UIFicheInfoRowWithCheckBox::loadXML(const pugi::xml_node& node)
{
    UIFicheInfoRowBase::loadXML(node);

    QString value;
    bool editable = true;
    if (colValeur(node)) {
        const pugi::xml_node val = firstVal(node);
        value = textOf(val);
        editable = attributeOf(val, "editable") == QLatin1String("true");
    } else {
        // Without a value column the default applies and the row stays editable.
        value = attributeOf(node, "defaultValue");
    }

    m_checkBox = new QCheckBox(getGridItem2());
    m_checkBox->installEventFilter(this);
    m_markColor = UNCHECKED_COLOR;
    valueLayout()->addWidget(m_checkBox, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The user's own toggles only: a value set from the sheet keeps the mark black.
    connect(m_checkBox, &QCheckBox::clicked, this, &UIFicheInfoRowWithCheckBox::onToggled);
    setIsEditable(editable);
    setValues({value});
}

void UIFicheInfoRowWithCheckBox::setIsEditable(bool editable)
{
    UIFicheInfoRowBase::setIsEditable(editable);
    if (!m_checkBox)
        return;
    m_checkBox->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

bool UIFicheInfoRowWithCheckBox::eventFilter(QObject* watched, QEvent* event)
{
    // Input is swallowed here instead of disabling the box, so a read-only box keeps its normal
    // look; other events, such as painting, still pass.
    if (watched == m_checkBox && !getIsEditable()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            break;
        }
    }
    return UIFicheInfoRowBase::eventFilter(watched, event);
}

QVariantList UIFicheInfoRowWithCheckBox::getValues() const
{
    const bool checked = m_checkBox && m_checkBox->isChecked();
    return {checked ? QStringLiteral("true") : QStringLiteral("false")};
}

void UIFicheInfoRowWithCheckBox::setValues(const QVariantList& values)
{
    if (m_checkBox)
        m_checkBox->setChecked(!values.isEmpty() && isCheckedValue(values.first().toString()));
}

// The word must be exactly "true", while numbers are trimmed and parsed: " 1.0 " checks the box,
// "2", "TRUE" and an empty text do not.
bool UIFicheInfoRowWithCheckBox::isCheckedValue(const QString& value)
{
    if (value == QLatin1String("true"))
        return true;
    bool isNumber = false;
    const double number = value.trimmed().toDouble(&isNumber);
    return isNumber && number == 1.0;
}

void UIFicheInfoRowWithCheckBox::onToggled(bool checked)
{
    m_markColor = checked ? CHECKED_COLOR : UNCHECKED_COLOR;
    QPalette palette = m_checkBox->palette();
    // QColor built from a QRgb ignores the alpha byte, so 0x006600 gives an opaque green.
    palette.setColor(QPalette::Text, QColor(m_markColor));
    palette.setColor(QPalette::WindowText, QColor(m_markColor));
    m_checkBox->setPalette(palette);
}
