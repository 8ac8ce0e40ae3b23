/*
 * Map requests go out through the command queue, and their answers come back later into read(),
 * which updates the map and its layers and ends with one event. The container and the referenced
 * layer are set from outside and shared by both halves: without a container nothing is sent, and
 * without a server image layer the answer only reaches the map and its tooltips. Tests follow
 * progress through the public counters, the error list and the two events.
 */
#pragma once

// A request handler of the tests' own: it asks the fake server for map
// images through the command queue and applies each answer to the map, the
// server image layer and the component layer in the order the application's
// handler uses.

#include "layers/overlays/ComponentLayer.h"
#include "layers/images/VYServerImageLayer.h"
#include "mapcore/layers/IRequestHandler.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/Event.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"

#include <QPointer>
#include <QStringList>

class TestRequestHandler : public IRequestHandler {
public:
    static inline const QString ON_MAP_RECEIVED = QStringLiteral("onMapReceived");
    static inline const QString ON_NO_MAP_OBJECTS = QStringLiteral("onNoMapObjects");

    explicit TestRequestHandler(MapContainer* container = nullptr) : m_container(container) {}

    void setMapContainer(MapContainer* container) override { m_container = container; }
    void getMapFromExtent(const MapExtent& extent) override
    {
        // Counted before the checks below, so `asked` also includes calls that sent nothing
        // because of the lock or a missing container.
        ++asked;
        if (m_locked || !m_container)
            return;
        const QString size = NumberUtils::toText(m_container->mapWidth()) + u'@'
                             + NumberUtils::toText(m_container->mapHeight());
        const QString body = FormatterFactory::getInstance()->createCartoCommand(
            extent.toVYServString() + QStringLiteral("!TOOLTIPS=0"), size, IFormatterFactory::NULL_XSL, false, false,
            QString(), QString(), QString(), false, false);
        const MapAnswerCallback apply = sendToMapCallback();
        RequestManager::getInstance()->sendRequest(
            body, [apply](const XmlAnswer& answer) { apply(answer.root()); }, std::nullopt, true, true);
    }
    MapAnswerCallback sendToMapCallback() override
    {
        // The callback keeps a bare `this`, so the handler must outlive every request still
        // waiting for its answer.
        return [this](const pugi::xml_node& answer) { read(answer); };
    }
    IMapLayer* mapLayer() const override { return m_layer; }
    // A request made while locked is dropped, not kept for unlock(). Answers already under way are
    // still applied.
    void lock() override { m_locked = true; }
    void unlock() override { m_locked = false; }
    void setReferencedLayer(IMapLayer* layer) override { m_layer = layer; }
    // Only counts the call: requests in the queue go on, and their answers still reach read().
    void killCurrentRequests() override { ++kills; }
    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration) override
    {
        if (auto* image = dynamic_cast<VYServerImageLayer*>(m_layer))
            image->setToolTipConfiguration(std::move(configuration));
    }
    void onErrorLoading(const LoaderEvent& event) override
    {
        errors << event.message();
        DebugLogger::error(QStringLiteral("Erreur lors du chargement: ") + event.message(), "TestRequestHandler",
                           "onErrorLoading");
    }

    int asked = 0;
    int kills = 0;
    int answers = 0;
    int noMapObjects = 0;
    double currentScale = -1;
    QStringList errors;

private:
    static std::optional<double> number(const pugi::xml_node& node)
    {
        bool ok = false;
        const double value = QString::fromUtf8(node.child_value()).trimmed().toDouble(&ok);
        return node && ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }

    void read(const pugi::xml_node& root)
    {
        // Answers without a picture count too, so a test can wait for those as well.
        ++answers;
        auto* layer = dynamic_cast<VYServerImageLayer*>(m_layer);
        QStringList sources;
        for (const pugi::xml_node& src : root.children("SRC"))
            sources << QString::fromUtf8(src.child_value());
        // Without a picture the extent, the images, the tooltips and `currentScale` all stay as
        // the previous answer left them.
        if (sources.isEmpty()) {
            ++noMapObjects;
            Event none(ON_NO_MAP_OBJECTS);
            dispatchEvent(none);
            return;
        }
        const auto left = number(root.child("LEFT"));
        const auto right = number(root.child("RIGHT"));
        const auto top = number(root.child("TOP"));
        const auto bottom = number(root.child("BOTTOM"));
        // All four edges or none: one unreadable edge leaves the map where it is, yet the picture
        // below is still loaded. MapExtent takes top, bottom, right, left, not the order in which
        // they are read.
        if (m_container && left && right && top && bottom)
            m_container->setExtentFromMap(MapExtent(*top, *bottom, *right, *left));
        else
            DebugLogger::warn(QStringLiteral("Réponse sans emprise, carte laissée en place"), "TestRequestHandler",
                              "read");
        // At most the first two sources are used; a single one gives a list of one.
        if (layer)
            layer->loadImage(sources.mid(0, 2));
        auto* component = m_container ? qobject_cast<ComponentLayer*>(m_container->componentLayer()) : nullptr;
        // An answer without zones clears the old ones, which would otherwise stay active over the
        // new picture.
        if (component) {
            if (const pugi::xml_node zones = root.child("MAPIMAGE"))
                component->setToolTipData(zones);
            else
                component->resetToolTipData();
        }
        const pugi::xml_node echelle = root.child("ECHELLE");
        // Stays -1 when ECHELLE is absent or its SCALEVALUE is unreadable or 0.
        double scale = -1;
        if (echelle) {
            const auto value = number(echelle.child("SCALEVALUE"));
            if (value && *value != 0)
                scale = *value;
            if (layer && layer->isScaleDisplayed())
                layer->setScaleData(echelle);
        }
        if (layer && layer->isCopyrightsDisplayed())
            layer->setCopyrightData(root.child("METADATA"));
        // Set before the event goes out, so that a listener reads the scale of this answer and not
        // of the one before.
        currentScale = scale;
        Event received(ON_MAP_RECEIVED);
        dispatchEvent(received);
    }

    // Turns null when the map is destroyed, so a late answer skips the map instead of touching a
    // dead one.
    QPointer<MapContainer> m_container;
    IMapLayer* m_layer = nullptr;
    bool m_locked = false;
};
