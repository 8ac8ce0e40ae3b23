#pragma once

// An element that loads images: through the image proxy when useProxy is set.
class IUIFicheInfoProxy {
public:
    virtual ~IUIFicheInfoProxy() = default;

    virtual bool useProxy() const = 0;
    virtual void setUseProxy(bool useProxy) = 0;
};
