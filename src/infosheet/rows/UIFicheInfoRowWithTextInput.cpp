/*
 * Builds a text field for a sheet value, choosing its content, its control and its validator in
 * one pass of loading. Editable fields may have their value replaced by the user's name, position
 * or the current time before the control is chosen, because the value's length decides between a
 * line and an area. Exactly one of the two controls exists after loading, and reading and writing
 * text go to whichever it is. Subclasses change the validator type or lock the field afterwards.
 */
#include "infosheet/rows/UIFicheInfoRowWithTextInput.h"

#include "app/config/CapabilitiesConfig.h"
#include "infosheet/validation/InputValidator.h"
#include "infosheet/validation/ValidatorFactory.h"
#include "map/view/IGeolocationManager.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/model/User.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QTextEdit>

namespace {
std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QString userName()
{
    IFormatterFactory* factory = FormatterFactory::getInstance();
    const std::shared_ptr<User> user = factory ? factory->user() : nullptr;
    return user ? user->name() : QString("");
}

// An unset configuration matches nothing, so a field without a name is not taken for a position or
// hour field.
bool namesField(const QString& configured, const QString& name)
{
    return !configured.isEmpty() && configured == name;
}
} // namespace

UIFicheInfoRowWithTextInput::UIFicheInfoRowWithTextInput(QObject* parent) : UIFicheInfoRowBase(parent) {}

void UIFicheInfoRowWithTextInput::loadXML(const pugi::xml_node& node)
{
    UIFicheInfoRowBase::loadXML(node);
    m_textComponent = nullptr;
    m_line = nullptr;
    m_area = nullptr;
    m_locked = false;

    QString value;
    // Stays true when the sheet has no value column, so such a field takes its default and can be
    // filled in.
    bool editable = true;
    m_required = false;
    if (colValeur(node)) {
        const pugi::xml_node val = firstVal(node);
        value = textOf(val);
        editable = attributeOf(val, "editable") == QLatin1String("true");
        m_required = attributeOf(val, "required") == QLatin1String("true");
    } else {
        value = attributeOf(node, "defaultValue");
    }

    if (editable) {
        if (getLabel() == OBSERVER_LABEL)
            value = userName();
        const IGeolocationManager* geolocation = geolocationManager();
        const std::optional<QPointF> position = geolocation ? geolocation->latestPosition() : std::nullopt;
        if (namesField(CapabilitiesConfig::userPositionXFieldStatic, getName())) {
            if (position)
                value = NumberUtils::toText(position->x());
            // Locked even when no position is known; the sheet's own value then stays.
            m_locked = true;
        } else if (namesField(CapabilitiesConfig::userPositionYFieldStatic, getName())) {
            if (position)
                value = NumberUtils::toText(position->y());
            m_locked = true;
        }
        if (namesField(CapabilitiesConfig::userPositionHourFieldStatic, getName())) {
            value = now().toString(QStringLiteral("HH:mm:ss"));
            m_locked = true;
        }
    }

    // A value of exactly 100 characters stays on one line, 101 gets an area, and from 251 the area
    // is the tall one. The choice is made once per load; text set later does not swap the control.
    const bool area = getLabel().contains(OBSERVATION_LABEL_PART) || value.length() > AREA_LENGTH
                      || value.contains(u'\n');
    QString property = InputValidator::DEFAULT_PROPERTY;
    if (area) {
        m_area = new QTextEdit(getGridItem2());
        m_area->setAcceptRichText(false);
        m_area->setFixedSize(AREA_WIDTH, value.length() > TALL_AREA_LENGTH ? TALL_AREA_HEIGHT : AREA_HEIGHT);
        m_textComponent = m_area;
        // The validator reads the control through a named property, and a QTextEdit keeps its
        // unformatted text in "plainText".
        property = QStringLiteral("plainText");
        valueLayout()->addWidget(m_area, 0, Qt::AlignLeft);
    } else {
        m_line = new QLineEdit(getGridItem2());
        m_line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_textComponent = m_line;
        valueLayout()->addWidget(m_line);
    }

    setIsEditable(editable);
    // Comes after setIsEditable so that the lock has the last word; a locked field still counts as
    // editable.
    m_textComponent->setEnabled(editable && !m_locked);
    setText(value);

    ValidatorOptions options;
    options.required = m_required;
    // A virtual call, which is how a subclass supplies its own type during the base load.
    addValidator(ValidatorFactory::createValidator(validatorTypeFor(node), m_textComponent, property, options));
}

QString UIFicheInfoRowWithTextInput::validatorTypeFor(const pugi::xml_node& node) const
{
    return getValidatorType(node);
}

QVariantList UIFicheInfoRowWithTextInput::getValues() const
{
    return {text()};
}

void UIFicheInfoRowWithTextInput::setValues(const QVariantList& values)
{
    setText(values.isEmpty() ? QString("") : values.first().toString());
}

QString UIFicheInfoRowWithTextInput::text() const
{
    if (m_line)
        return m_line->text();
    if (m_area)
        return m_area->toPlainText();
    return QString("");
}

// Does nothing before loading has made a control. The lock does not apply here: it holds back the
// user, not the program.
void UIFicheInfoRowWithTextInput::setText(const QString& text)
{
    if (m_line)
        m_line->setText(text);
    else if (m_area)
        m_area->setPlainText(text);
}

void UIFicheInfoRowWithTextInput::setLocked(bool locked)
{
    m_locked = locked;
    // Unlocking cannot enable a field that the sheet marks read-only.
    if (m_textComponent)
        m_textComponent->setEnabled(getIsEditable() && !m_locked);
}

void UIFicheInfoRowWithTextInput::setClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

QDateTime UIFicheInfoRowWithTextInput::now()
{
    // An empty clock means the system time, so setting an empty function restores it.
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTime();
}
