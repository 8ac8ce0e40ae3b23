/*
 * Turns an extent into one server command when online, or into a locally computed scale bar when
 * offline. The search name held at the time of the call decides how the answer is read: with a
 * name it goes to readSelectAnswer, otherwise to the inherited readMapAnswer. The offline path
 * feeds the image layer an ECHELLE element like the one a server answer carries. The handler
 * starts locked, so unlock() must come before either path does anything.
 */
#include "map/build/RequestHandler.h"

#include "layers/images/VYServerImageLayer.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"

#include <cmath>

RequestHandler::RequestHandler(MapContainer* container, QObject* parent) : RequestHandlerBase(container, parent) {}

void RequestHandler::getMapFromExtent(const MapExtent& extent)
{
    if (isLocked())
        return;
    if (!RequestManager::IS_ONLINE) {
        updateOfflineScaleBar(extent);
        return;
    }
    MapContainer* container = mapContainer();
    if (!container)
        return;

    // The name alone switches to selection; object ids set without a name are not sent.
    const bool select = !searchName().isEmpty();
    const QString outputSize =
        NumberUtils::toText(container->mapWidth()) + "@" + NumberUtils::toText(container->mapHeight());
    const QString command = FormatterFactory::getInstance()->createCartoCommand(
        extent.toVYServString() + "!TOOLTIPS=0", outputSize, IFormatterFactory::NULL_XSL, false, false,
        select ? searchName() : QString(), select ? alphaJs() : QString(), QString(), false, false);

    // A selection only frames its objects and is never dropped by later map requests.
    using Reader = void (RequestHandler::*)(const pugi::xml_node&);
    // Chosen before sending, so the answer is read the way it was requested even if the search
    // name changes meanwhile.
    const Reader read = select ? &RequestHandler::readSelectAnswer : &RequestHandler::readMapAnswer;
    QPointer<RequestHandler> self(this);
    RequestManager::getInstance()->sendRequest(
        command,
        [self, read](const XmlAnswer& xml) {
            if (self)
                (self.data()->*read)(xml.root());
        },
        std::nullopt, true, !select);
}

void RequestHandler::readSelectAnswer(const pugi::xml_node& answer)
{
    const std::optional<MapExtent> extent = readAnswerExtent(answer);
    if (!extent) {
        DebugLogger::warn(NO_EXTENT_IN_ANSWER, this, "readSelectAnswer");
        return;
    }
    if (MapContainer* container = mapContainer())
        container->setExtent(*extent);
}

// Finds the ground length that 80 pixels cover, takes the nearer table entry and scales the bar to
// it. For 7000 m over 800 pixels the length is 700 m, 500 is nearer than 1000, and the bar is
// floor(500 * 80 / 700) = 57 pixels, labelled "500 m".
std::optional<RequestHandler::ScaleBar> RequestHandler::calculateBestScale(double extentWidth, double widthPixels)
{
    const double length = extentWidth / (widthPixels / TARGET_BAR_PIXELS);
    // A zero pixel width ends here, because the division then gives infinity or NaN.
    if (!std::isfinite(length))
        return std::nullopt;
    // Looks at neighbouring pairs, so DEFINED_SCALES must stay in ascending order.
    for (std::size_t i = 0; i + 1 < DEFINED_SCALES.size(); ++i) {
        const double a = DEFINED_SCALES[i];
        const double b = DEFINED_SCALES[i + 1];
        if (a <= length && length <= b) {
            // A tie goes to the shorter bar: a length of 1.5 gives 1, not 2.
            const double chosen = (length - a <= b - length) ? a : b;
            return ScaleBar{getMaxScaleValue(chosen), int(std::floor(chosen * TARGET_BAR_PIXELS / length))};
        }
    }
    return std::nullopt;
}

// Tests the units from largest to smallest and drops fractions, so 1500 would read "1 km".
QString RequestHandler::getMaxScaleValue(double length)
{
    auto whole = [](double value) { return QString::number(qint64(std::floor(value))); };
    if (length >= 1000)
        return whole(length / 1000) + " km";
    if (length >= 1)
        return whole(length) + " m";
    if (length >= 0.1)
        return whole(length * 100) + " cm";
    return whole(length * 1000) + " mm";
}

void RequestHandler::updateOfflineScaleBar(const MapExtent& extent)
{
    VYServerImageLayer* layer = serverImageLayer();
    MapContainer* container = mapContainer();
    if (!layer || !container || !layer->isScaleDisplayed())
        return;
    const std::optional<ScaleBar> bar = calculateBestScale(extent.width(), container->mapWidth());
    if (!bar)
        return;
    pugi::xml_document document;
    pugi::xml_node echelle = document.append_child("ECHELLE");
    echelle.append_child("TEXT").text().set(bar->label.toUtf8().constData());
    // Rounds down to an even width, 57 to 56, while SCALEVALUE keeps 57.
    echelle.append_child("WIDTH").text().set(QString::number(bar->width - bar->width % 2).toUtf8().constData());
    echelle.append_child("SCALEVALUE").text().set(QString::number(bar->width).toUtf8().constData());
    // The node belongs to the local document and is valid only until this method returns.
    layer->setScaleData(echelle);
}
