/*
 * Reads one legend element into the entry's fields and properties. fill() settles the type and
 * layer type from the element's name and attributes, lets applyStyle() read the style, then
 * overrides it for web services and derives the tick state from the resulting visibility. Later
 * steps overwrite earlier ones, so their order matters.
 */
#include "map/legend/LegendItem.h"

#include "protocol/util/XMLUtils.h"

#include <cmath>

namespace {

// A missing attribute or node gives an empty text. A flag compared with "1" is therefore off when
// absent, and one tested as different from "0" is on.
QString attr(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// A number read as the server writes it; `fallback` when the text holds none.
double number(const QString& text, double fallback)
{
    const double value = XMLUtils::toReal(text);
    return std::isnan(value) ? fallback : value;
}

// Cuts towards zero, and gives 0 when the text holds no number.
int integer(const QString& text)
{
    return int(std::trunc(number(text, 0)));
}

} // namespace

LegendItem::LegendItem(const pugi::xml_node& element)
    : m_properties(std::make_unique<LegendItemProperties>())
{
    if (element)
        fill(element);
}

void LegendItem::setChildren(const QList<LegendItemPtr>& children)
{
    // Compares pointers, not contents: the same entries in the same order announce nothing. The
    // children's parent() is not touched here.
    if (m_children == children)
        return;
    m_children = children;
    // The event carries no old or new value, so a listener has to read children() itself.
    if (hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE)) {
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, QStringLiteral("children"), {}, {});
        dispatchEvent(event);
    }
}

bool LegendItem::isStartupAnalysis() const
{
    return hasChildren() && m_children.first() && m_children.first()->layerType() == LegendItemLayerType::ANALYSIS;
}

void LegendItem::fill(const pugi::xml_node& element)
{
    const QString name = QString::fromUtf8(element.name());
    setId(attr(element, "id"));
    setLabel(attr(element, "libelle"));
    m_properties->setMetalink(attr(element, "metalink"));
    const QString texte = attr(element, "texte");
    // A non-empty "texte" wins over "libelle".
    if (!texte.isEmpty())
        setLabel(texte);
    setIdauto(attr(element, "idauto"));

    pugi::xml_node style = element.child("STYLE");

    if (name == QLatin1String("WEB_SERVICE")) {
        setType(LegendItemType::WEB_SERVICE);
        if (attr(element, "type") == LegendItemLayerType::TMS)
            setLayerType(LegendItemLayerType::TMS);
        setProjection(attr(element, "projection"));
        setUrl(attr(element, "url"));
    }
    if (name == QLatin1String("GROUPE")
        && ((style && attr(style, "iDetailVisibleLegende") == QLatin1String("0")) || !element.child("ITEM")))
        setType(LegendItemType::GROUP_WITH_NO_CHILDREN);

    // Only "typeObj" makes an entry deletable; an ITEMANALYSE without it gets the analysis layer
    // type but cannot be deleted.
    const bool analysis = attr(element, "typeObj") == LegendItemLayerType::ANALYSIS;
    m_properties->setCanBeDeleted(analysis);
    if (analysis)
        setLayerType(LegendItemLayerType::ANALYSIS);

    if (name == QLatin1String("ITEMANALYSE")) {
        // An analysis class carries the style attributes on its own element, so any STYLE child is
        // passed over.
        style = element;
        setLayerType(LegendItemLayerType::ANALYSIS);
        if (attr(element, "checkAnalysis") == QLatin1String("0"))
            m_properties->setCanTick(false);
    }

    if (style)
        applyStyle(style);

    // Overrides part of applyStyle(): a missing "iVisibleLegende" counts as shown there but as
    // hidden here, and the style's zoom bounds are dropped.
    if (m_type == LegendItemType::WEB_SERVICE) {
        // Services are shown only when their style says so outright.
        const pugi::xml_node s = element.child("STYLE");
        m_properties->setVisible(s && attr(s, "iVisible") == QLatin1String("1"));
        m_properties->setVisibleAtScale(s && attr(s, "iVisibleAtScale") == QLatin1String("1"));
        m_properties->setVisibleLegend(s && attr(s, "iVisibleLegende") == QLatin1String("1"));
        m_properties->setZoomMax(LegendItemProperties::DEFAULT_ZOOM_MAX);
        m_properties->setZoomMin(0);
    }
    // Has to follow the web service block, which may change the visibility. For an entry that
    // cannot be ticked, state() answers unchecked even if CHECKED is stored here.
    setState(m_properties->visible() ? CheckTreeType::CHECKED : CheckTreeType::UNCHECKED);
}

void LegendItem::applyStyle(const pugi::xml_node& style)
{
    LegendItemProperties& p = *m_properties;
    const QString zoomMax = attr(style, "dblZoomMax");
    // A bound that is not a number keeps the default rather than hiding the layer at every scale.
    if (!zoomMax.isEmpty())
        p.setZoomMax(number(zoomMax, p.zoomMax()));
    p.setZoomMin(number(attr(style, "dblZoomMin"), 0));
    p.setPrintable(attr(style, "iPrintable") == QLatin1String("1"));
    p.setVisible(attr(style, "iVisible") == QLatin1String("1"));
    p.setVisibleAtScale(attr(style, "iVisibleAtScale") == QLatin1String("1"));
    p.setVisibleLegend(attr(style, "iVisibleLegende") != QLatin1String("0"));
    p.setVisibleDetails(attr(style, "iDetailVisibleLegende") == QLatin1String("1"));
    p.setIconWidth(int(number(attr(style, "iconWidth"), 0)));
    p.setIconHeight(int(number(attr(style, "iconHeight"), 0)));
    p.setIconPath(attr(style, "pathIcon"));
    const QString gif = attr(style, "gif");
    if (!gif.isEmpty())
        p.setIconPath(gif);
    const QString width = attr(style, "width");
    // "width" wins over "iconWidth" when both are given: 16 in "iconWidth" and 24 in "width" leave
    // 24. The height follows the same rule.
    if (!width.isEmpty())
        p.setIconWidth(integer(width));
    const QString height = attr(style, "height");
    if (!height.isEmpty())
        p.setIconHeight(integer(height));
}
