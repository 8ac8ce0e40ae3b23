#pragma once

#include "map/markers/ResultDisplayMarker.h"

class ImageLoader;

// The device position: the theme's position icon, or the built-in one, centred
// on the position and turned by its manager to the heading. Taps go through it.
class GeolocationMarker : public ResultDisplayMarker {
public:
    static constexpr int DEFAULT_SIZE = 36;
    static constexpr int DEFAULT_SIZE_320 = 48;
    // A size read from the icon's address is kept within these pixels.
    static constexpr int MIN_ICON_SIZE = 1;
    static constexpr int MAX_ICON_SIZE = 512;

    // Reads the theme's icon (CapabilitiesConfig::geolocationIcon) and the
    // screen density once.
    explicit GeolocationMarker(QGraphicsItem* parent = nullptr);
    ~GeolocationMarker() override;

    // The centre stands on the position.
    double offsetX() const override { return width() / 2; }
    double offsetY() const override { return height() / 2; }

    // The icon URL shown; empty for the built-in icon.
    const QString& iconUrl() const { return m_iconUrl; }
    // The size an icon URL's query asks for ("width", "height", "size", which
    // ends the reading), starting from `size`.
    static QSizeF sizeFromUrl(const QString& url, QSizeF size);

protected:
    void resize(double width, double height) override;

private:
    QString m_iconUrl;
    ImageLoader* m_loader = nullptr;
};
