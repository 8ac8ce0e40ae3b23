/*
 * Chooses a splash picture name from the platform, size and density of the screen, and paints the
 * splash itself in code.
 */
#include "app/shell/MultiSplashScreen.h"

#include "protocol/util/MobileUtils.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

QString MultiSplashScreen::imageName(bool ios, const QSize& screenSize, int dotsPerInch)
{
    // A square screen counts as portrait.
    const bool portrait = screenSize.height() >= screenSize.width();
    // Sizes in density-independent pixels, as the platforms class their screens.
    const double scale = std::max(1.0, dotsPerInch / 160.0);
    // The shorter side decides, so rotation does not change the class: 1200x1920 at 320 dpi has
    // scale 2 and 1200 / 2 = 600, a tablet; 1080x1920 at 480 dpi gives 360, a phone. The scale
    // never drops below 1, else 400 pixels at 96 dpi would count as 667.
    const bool tablet = std::min(screenSize.width(), screenSize.height()) / scale >= TABLET_MIN_SIDE;
    const QString orientation = portrait ? QStringLiteral("portrait") : QStringLiteral("landscape");
    if (ios) {
        if (tablet)
            return QStringLiteral("ios_tablet_") + orientation;
        return dotsPerInch >= DOUBLE_DENSITY_DPI ? QStringLiteral("ios_phone_double") : QStringLiteral("ios_phone");
    }
    return (tablet ? QStringLiteral("android_tablet_") : QStringLiteral("android_phone_")) + orientation;
}

MultiSplashScreen::MultiSplashScreen(const QSize& screenSize, int dotsPerInch)
    : QSplashScreen(draw(screenSize)), m_image(imageName(MobileUtils::isIOS(), screenSize, dotsPerInch))
{
}

QPixmap MultiSplashScreen::draw(const QSize& size)
{
    // A size with a zero or negative side would give a pixmap that cannot be painted.
    QPixmap pixmap(size.isEmpty() ? QSize(360, 640) : size);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, pixmap.height());
    gradient.setColorAt(0.0, QColor(0x3D4545));
    gradient.setColorAt(1.0, QColor(0x292F2F));
    painter.fillRect(pixmap.rect(), gradient);
    QFont font = painter.font();
    // A width of 360 gives 45 pixels; below 192 the minimum of 24 applies.
    font.setPixelSize(std::max(24, pixmap.width() / 8));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Orvik"));
    return pixmap;
}
