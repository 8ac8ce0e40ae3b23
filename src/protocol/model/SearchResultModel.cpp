#include "protocol/model/SearchResultModel.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/util/XMLUtils.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Absent and empty are different values.
bool sameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

QVariant textVariant(const QString& text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

QString textOrEmpty(const QString& text)
{
    return text.isNull() ? QString("") : text;
}

} // namespace

SearchResultModel::SearchResultModel() = default;

SearchResultModel::~SearchResultModel() = default;

void SearchResultModel::change(const QString& field, QString& slot, const QString& value)
{
    if (sameText(slot, value))
        return;
    const QString old = slot;
    slot = value;
    if (m_events.hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, field, textVariant(old), textVariant(value));
        m_events.dispatchEvent(event);
    }
}

void SearchResultModel::change(const QString& field, double& slot, double value)
{
    // Bitwise sameness: NaN equals NaN here, 0 and -0 differ.
    if (slot == value ? std::signbit(slot) == std::signbit(value) : (std::isnan(slot) && std::isnan(value)))
        return;
    const double old = slot;
    slot = value;
    if (m_events.hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, field, old, value);
        m_events.dispatchEvent(event);
    }
}

void SearchResultModel::setName(const QString& name) { change(NAME, m_name, name); }
void SearchResultModel::setValue(const QString& value) { change(VALUE, m_value, value); }
void SearchResultModel::setChampGeo(const QString& champGeo) { change(CHAMP_GEO, m_champGeo, champGeo); }
void SearchResultModel::setDisplay1(const QString& display1) { change(DISPLAY1, m_display1, display1); }
void SearchResultModel::setDisplay2(const QString& display2) { change(DISPLAY2, m_display2, display2); }
void SearchResultModel::setNameRech(const QString& nameRech) { change(NAME_RECH, m_nameRech, nameRech); }
void SearchResultModel::setInfoName(const QString& infoName) { change(INFO_NAME, m_infoName, infoName); }
void SearchResultModel::setCenterX(double centerX) { change(CENTER_X, m_centerX, centerX); }
void SearchResultModel::setCenterY(double centerY) { change(CENTER_Y, m_centerY, centerY); }
void SearchResultModel::setLabelField1(const QString& label) { change(LABEL_FIELD1, m_labelField1, label); }
void SearchResultModel::setLabelField2(const QString& label) { change(LABEL_FIELD2, m_labelField2, label); }

void SearchResultModel::setDistance(int distance)
{
    if (m_distance == distance)
        return;
    const int old = m_distance;
    m_distance = distance;
    if (m_events.hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, DISTANCE, old, distance);
        m_events.dispatchEvent(event);
    }
}

QString SearchResultModel::finalInfoSheetName() const
{
    return m_nameRech.isEmpty() ? m_infoName : m_nameRech;
}

void SearchResultModel::fill(const QString& name, const QString& value, const QString& champGeo, double centerX,
                             double centerY, const QString& nameRech, const QString& labelField1,
                             const QString& labelField2)
{
    setName(name);
    setValue(value);
    setChampGeo(champGeo);
    setCenterX(centerX);
    setCenterY(centerY);
    setNameRech(nameRech);
    setLabelField1(labelField1);
    setLabelField2(labelField2);
}

SearchResultModelPtr SearchResultModel::clone() const
{
    auto copy = std::make_shared<SearchResultModel>();
    copy->fill(m_name, m_value, m_champGeo, m_centerX, m_centerY, m_nameRech, m_labelField1, m_labelField2);
    if (!m_infoName.isEmpty())
        copy->setInfoName(m_infoName);
    copy->setDisplay1(m_display1);
    copy->setDisplay2(m_display2);
    return copy;
}

QString SearchResultModel::toString() const
{
    const QStringList parts{textOrEmpty(m_champGeo),    textOrEmpty(m_nameRech),    textOrEmpty(m_name),
                            textOrEmpty(m_value),       NumberUtils::toText(m_centerX),
                            NumberUtils::toText(m_centerY), textOrEmpty(m_labelField1),
                            textOrEmpty(m_labelField2)};
    return parts.join(QStringLiteral(", "));
}

QString SearchResultModel::textContent(const pugi::xml_node& node)
{
    return XMLUtils::textContent(node);
}

double SearchResultModel::readCoordinate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

bool SearchResultModel::fillFromXML(const pugi::xml_node& item)
{
    setChampGeo(textContent(item.child("CHAMPGEO")));
    setLabelField1(textContent(item.child("CHAMP1")));
    setLabelField2(textContent(item.child("CHAMP2")));

    const pugi::xml_node val1 = item.child("VAL1");
    const pugi::xml_node val2 = item.child("VAL2");
    setName(textContent(val1));
    setValue(textContent(val2));
    const QString display1 = QString::fromUtf8(val1.attribute("display").value());
    setDisplay1(display1.isEmpty() ? m_name : display1);
    const QString display2 = val2 ? QString::fromUtf8(val2.attribute("display").value()) : QString();
    setDisplay2(display2.isEmpty() ? QString("") : display2);

    const pugi::xml_node center = item.child("CENTER");
    setCenterX(readCoordinate(textContent(center.child("CENTERX"))));
    setCenterY(readCoordinate(textContent(center.child("CENTERY"))));

    if (val1 && center)
        return true;
    DebugLogger::warn(QStringLiteral("Résultat incomplet (VAL1 ou CENTER manquant) pour l'objet ") + m_champGeo,
                      LogOrigin::ofClass<SearchResultModel>(), QStringLiteral("fillFromXML"));
    return false;
}
