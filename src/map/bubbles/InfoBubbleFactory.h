#pragma once

#include "map/bubbles/IInfoBubbleFactory.h"

#include <QPointer>

class OrvikMobileGP;

// A cluster gets a MultiInfoBubble, any other marker a MobileInfoBubble.
class InfoBubbleFactory : public IInfoBubbleFactory {
public:
    // The bubbles open information sheets through the application's navigator.
    explicit InfoBubbleFactory(OrvikMobileGP* application = nullptr);
    ~InfoBubbleFactory() override;

    std::unique_ptr<IInfoBubble> createInfoBubble(const IMarkerPtr& marker) override;

private:
    QPointer<OrvikMobileGP> m_application;
};
