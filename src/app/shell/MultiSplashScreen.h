#pragma once

#include <QSplashScreen>
#include <QString>

// The picture shown while the application starts, chosen among eight: on iOS
// the tablet's portrait and landscape pictures and the phone's standard and
// double-density ones; on Android phone and tablet pictures, each portrait
// and landscape.
class MultiSplashScreen : public QSplashScreen {
    Q_OBJECT
public:
    static constexpr int TABLET_MIN_SIDE = 600;
    static constexpr int DOUBLE_DENSITY_DPI = 240;

    // The name of the picture for a screen of that size and density.
    static QString imageName(bool ios, const QSize& screenSize, int dotsPerInch);

    explicit MultiSplashScreen(const QSize& screenSize, int dotsPerInch);

    QString chosenImage() const { return m_image; }

private:
    static QPixmap draw(const QSize& size);

    QString m_image;
};
