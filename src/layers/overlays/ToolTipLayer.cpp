#include "layers/overlays/ToolTipLayer.h"

#include "layers/overlays/OBO_ToolTip.h"
#include "layers/overlays/ToolTipConfiguration.h"
#include "layers/overlays/ToolTipObject.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"

#include <QDesktopServices>
#include <QMultiHash>
#include <QUrl>

#include <vector>

namespace {
QString textOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.text().get());
}

const QString REFUSED_LINK = QStringLiteral("Lien refusé, seuls les liens http et https s'ouvrent: ");
const QString REFUSED_LINK_USER =
    QStringLiteral("Ce lien ne peut pas être ouvert : seuls les liens http et https sont acceptés.");
} // namespace

ToolTipLayer::ToolTipLayer(MapContainer* container, IMapLayer* owner)
    : UntiledLayer(container), m_owner(owner), m_ttC(std::make_shared<ToolTipConfiguration>())
{
    setId(ID);
    // The vector layers' tooltips share the zones' balloon.
    OBO_ToolTip::registerWithToolTipRenderer();
    addEventListener(ToolTipEvent::OPEN_HYPERLINK, this, &ToolTipLayer::onOpenHyperLink);
}

ToolTipLayer::~ToolTipLayer()
{
    // The balloon outlives every layer: it must not go with this one.
    if (m_toolTip && m_toolTip->parentItem() == this)
        m_toolTip->removeTip();
    removeZones();
}

void ToolTipLayer::setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration)
{
    if (!configuration)
        return;
    m_ttC = std::move(configuration);
    requestToolTip();
}

void ToolTipLayer::requestToolTip()
{
    const ToolTipConfiguration& c = *m_ttC;
    m_toolTip = OBO_ToolTip::createToolTip(this, c.toolTipBackgroundColor(), TIP_ALPHA,
                                           c.toolTipRounded() ? OBO_ToolTip::ROUND_TIP : OBO_ToolTip::SQUARE_TIP,
                                           c.toolTipFontColor(), int(c.toolTipFontSize()), false);
    // The map's present size: it may have changed since the balloon was made.
    if (MapContainer* container = mapContainer())
        m_toolTip->setParentSize(int(container->mapWidth()), int(container->mapHeight()));
}

OBO_ToolTip* ToolTipLayer::getToolTipInstance()
{
    requestToolTip();
    return m_toolTip.data();
}

void ToolTipLayer::removeZones()
{
    const QList<ToolTipObject*> zones = m_toolTipObjets;
    m_toolTipObjets.clear();
    for (ToolTipObject* zone : zones) {
        zone->dispose();
        delete zone;
    }
}

void ToolTipLayer::loadXMLData(const pugi::xml_node& mapImage)
{
    setTakesPointerInput(true);
    removeZones();
    if (m_toolTip && m_toolTip->parentItem() == this)
        m_toolTip->removeTip();
    if (!mapImage)
        return;

    std::vector<pugi::xml_node> layers;
    for (pugi::xml_node layer = mapImage.child("LAYER"); layer; layer = layer.next_sibling("LAYER"))
        layers.push_back(layer);
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const pugi::xml_node& layer = *it;
        const pugi::xml_node nameNode = layer.child("NAME");
        const QString layerName = nameNode ? textOf(nameNode) : QString();
        // The holes of the layer, by the ID of the zone they are cut out of.
        QMultiHash<QString, QStringList> holes;
        QList<pugi::xml_node> zones;
        for (pugi::xml_node obj = layer.child("MAPOBJ"); obj; obj = obj.next_sibling("MAPOBJ")) {
            if (QString::fromUtf8(obj.attribute("ishole").value()) == QStringLiteral("true"))
                holes.insert(QString::fromUtf8(obj.attribute("ident").value()),
                             textOf(obj.child("COORD")).split(u','));
            else
                zones.append(obj);
        }
        for (const pugi::xml_node& obj : std::as_const(zones)) {
            const QString idText = textOf(obj.child("ID"));
            QList<QStringList> ownHoles = holes.values(idText);
            // values() gives the latest first: back to document order.
            std::reverse(ownHoles.begin(), ownHoles.end());
            auto* zone = new ToolTipObject(this, idText.toInt(), textOf(obj.child("COORD")).split(u','),
                                           textOf(obj.child("TYPE")), textOf(obj.child("TOOLTIP")), m_ttC, false,
                                           textOf(obj.child("ACTIONSCRIPT")));
            zone->setHolesCoord(ownHoles);
            zone->setLayerName(layerName);
            zone->init();
            zone->setPointerInput(m_takesPointerInput);
            m_toolTipObjets.append(zone);
            zone->setParentItem(this);
        }
    }
}

void ToolTipLayer::highlightObjectsWithID(ToolTipObject* zone, bool on)
{
    if (!zone || zone->layerName().isEmpty())
        return;
    for (ToolTipObject* other : std::as_const(m_toolTipObjets)) {
        if (on && other->id() == zone->id() && other->layerName() == zone->layerName())
            other->highlightMe();
        else
            other->unHighlightMe();
    }
}

void ToolTipLayer::show()
{
    UntiledLayer::show();
    setTakesPointerInput(true);
    for (ToolTipObject* zone : std::as_const(m_toolTipObjets))
        zone->setVisible(true);
}

void ToolTipLayer::hide()
{
    UntiledLayer::hide();
    setTakesPointerInput(false);
    for (ToolTipObject* zone : std::as_const(m_toolTipObjets))
        zone->setVisible(false);
    if (m_toolTip)
        m_toolTip->removeTip();
}

void ToolTipLayer::setTakesPointerInput(bool on)
{
    m_takesPointerInput = on;
    for (ToolTipObject* zone : std::as_const(m_toolTipObjets))
        zone->setPointerInput(on);
}

void ToolTipLayer::onOpenHyperLink(ToolTipEvent& event)
{
    // Never followed by itself: the user opens it through openHyperLink.
    DebugLogger::debug(QStringLiteral("Lien de la zone survolée: ") + event.hyperlinkValue, this, "onOpenHyperLink");
}

bool ToolTipLayer::openHyperLink(const QString& link)
{
    const QString trimmed = link.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
    if (!url.isValid() || !web || url.host().isEmpty() || trimmed.contains(u'<') || trimmed.contains(u'>')) {
        DebugLogger::warn(REFUSED_LINK + link, "ToolTipLayer", "openHyperLink");
        VyAlert::infoLight(REFUSED_LINK_USER);
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        DebugLogger::error(QStringLiteral("Le navigateur n'a pas pu ouvrir le lien: ") + link, "ToolTipLayer",
                           "openHyperLink");
        return false;
    }
    return true;
}
