/*
 * Picks the bubble class from the marker's clustered state at the moment of the call, then sets
 * the marker, which fills the bubble.
 */
#include "map/bubbles/InfoBubbleFactory.h"

#include "app/shell/OrvikMobileGP.h"
#include "map/markers/IMarkerClusterizable.h"
#include "map/bubbles/MultiInfoBubble.h"

InfoBubbleFactory::InfoBubbleFactory(OrvikMobileGP* application) : m_application(application) {}

InfoBubbleFactory::~InfoBubbleFactory() = default;

std::unique_ptr<IInfoBubble> InfoBubbleFactory::createInfoBubble(const IMarkerPtr& marker)
{
    // The cast gives null for a null marker or one that cannot cluster; both take the single
    // bubble.
    const auto* cluster = dynamic_cast<const IMarkerClusterizable*>(marker.get());
    std::unique_ptr<MobileInfoBubble> bubble;
    if (cluster && cluster->clustered())
        bubble = std::make_unique<MultiInfoBubble>(m_application.data());
    else
        bubble = std::make_unique<MobileInfoBubble>(m_application.data());
    bubble->setMarker(marker);
    return bubble;
}
