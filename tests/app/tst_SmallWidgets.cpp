#include "app/widgets/BasicButtonSkin.h"
#include "app/widgets/GeolocationButton.h"
#include "app/shell/MultiSplashScreen.h"
#include "app/widgets/NoNewLineTextArea.h"
#include "app/widgets/BackButton.h"
#include "Screenshots.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/OverlayPopUpHost.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QtTest>

class tst_SmallWidgets : public QObject {
    Q_OBJECT

private slots:
    void skinFillsWithTheGradientOrTheChromeColourWhenDown()
    {
        BasicButtonSkin skin;
        const QSize size(200, 60);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before any pixel is read.
            QPainter painter(&image);
            skin.paintBackground(painter, size, false);
        }
        // Top to bottom, from 0x3D4545 to 0x292F2F, starting after the border.
        QCOMPARE(BasicButtonSkin::backgroundRect(size), QRect(1, 1, 199, 59));
        const QColor top = image.pixelColor(100, 3);
        const QColor bottom = image.pixelColor(100, 56);
        // Near the ends, not on them: red runs from 61 to 41 over 59 rows, so row 3 is about 60
        // and row 56 about 42, both within the tolerance of 3.
        QVERIFY(qAbs(top.red() - 0x3D) <= 3);
        QVERIFY(qAbs(bottom.red() - 0x29) <= 3);
        QVERIFY(top.red() > bottom.red());

        skin.setChromeColor(QColor(0x12, 0x80, 0xE0));
        // Cleared so that the earlier gradient cannot show through the second painting.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            skin.paintBackground(painter, size, true);
        }
        // The pressed state is one flat colour, so an exact comparison works here.
        QCOMPARE(image.pixelColor(100, 30), QColor(0x12, 0x80, 0xE0));
    }

    void skinnedButtonKeepsItsIconAtTheRightEnd()
    {
        // setStyle() does not take ownership. Declared before the button, the skin is destroyed
        // after it.
        BasicButtonSkin skin;
        BasicButton button(QStringLiteral("Valider"));
        button.setStyle(&skin);
        button.resize(300, 60);
        const QImage image = button.grab().toImage();
        // The chevron is drawn at the right end; the middle is plain skin.
        const int iconLeft = 300 - button.iconSide() - BasicButton::ICON_PADDING;
        bool iconSeen = false;
        for (int x = iconLeft; x < 300 - BasicButton::ICON_PADDING && !iconSeen; ++x)
            for (int y = 0; y < 60 && !iconSeen; ++y)
                iconSeen = image.pixelColor(x, y).lightness() > 200;
        QVERIFY(iconSeen);
    }

    void pasteIntoTheUrlInputDropsLineBreaks()
    {
        NoNewLineTextArea input;
        input.setPrompt(QStringLiteral("http://"));
        QCOMPARE(input.placeholderText(), QStringLiteral("http://"));
        // Has a CR LF pair in the middle and a line feed at the end; both must go and the parts
        // must join without a space.
        QApplication::clipboard()->setText(QStringLiteral("http://carto.fr/\r\nvoirie/\n"));
        if (QApplication::clipboard()->text().isEmpty())
            QSKIP("no clipboard on this platform");
        input.setFocus();
        QTest::keySequence(&input, QKeySequence::Paste);
        QCOMPARE(input.text(), QStringLiteral("http://carto.fr/voirie/"));
    }

    void geolocationButtonStartsHiddenAndTakesNoPlace()
    {
        QWidget bar;
        auto* layout = new QHBoxLayout(&bar);
        auto* geolocation = new GeolocationButton;
        // Gives the button to the bar, which deletes it as its parent.
        layout->addWidget(geolocation);
        bar.show();
        // Showing a parent also shows its children unless they were hidden explicitly, so the
        // button must have hidden itself.
        QVERIFY(!geolocation->isVisible());
        QVERIFY(!geolocation->icon().isNull());
    }

    // On the dark action bar the compass alone shows, as on the bar's other buttons.
    void geolocationButtonLeavesTheBarColourAroundItsCompass()
    {
        QWidget bar;
        bar.setAutoFillBackground(true);
        QPalette dark = bar.palette();
        dark.setColor(QPalette::Window, QColor(0x292F2F));
        bar.setPalette(dark);
        auto* layout = new QHBoxLayout(&bar);
        auto* geolocation = new GeolocationButton;
        layout->addWidget(geolocation);
        // Needed because the button starts hidden and would otherwise have no place in the layout.
        geolocation->show();
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Grabs the area from the bar and not from the button, so that the bar colour behind it is
        // in the image.
        const QImage drawn = bar.grab(geolocation->geometry()).toImage();
        const QRgb corner = drawn.pixel(2, 2);
        // The bar colour has a grey value of 44; a light button face in the corner would exceed
        // 80.
        QVERIFY2(qGray(corner) < 80, qPrintable(QColor(corner).name()));
    }

    // The sides go in steps and not in proportion: 240 dpi gives 32, where scaling 24 by 1.5 would
    // give 36.
    void iconsFollowTheScreenDensity_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("side");
        QTest::newRow("160 dpi") << 160 << 24;
        QTest::newRow("240 dpi") << 240 << 32;
        QTest::newRow("320 dpi") << 320 << 48;
    }
    void iconsFollowTheScreenDensity()
    {
        QFETCH(int, dpi);
        QFETCH(int, side);
        QWidget window;
        OverlayPopUpHost host(&window);
        host.setScreenDensity(dpi);
        // Must come before the buttons are built, as they take their icon size from the current
        // host during construction.
        IPopUpHost::setCurrent(&host);
        BackButton back;
        GeolocationButton geolocation;
        // Taken off before the checks: a failed one returns at once and would leave a pointer to
        // the destroyed local host.
        IPopUpHost::setCurrent(nullptr);
        QCOMPARE(back.iconSize(), QSize(side, side));
        QCOMPARE(geolocation.iconSize(), QSize(side, side));
        QVERIFY(back.minimumHeight() > side);
    }

    // Pixels alone do not decide: 640 by 960 at 320 dpi is a phone, since at 160 dpi it would
    // measure 320 by 480, while 768 by 1024 at 160 dpi is a tablet. The iOS phone names carry no
    // orientation.
    void splashImage_data()
    {
        QTest::addColumn<bool>("ios");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("image");
        QTest::newRow("android phone portrait") << false << QSize(480, 800) << 240 << "android_phone_portrait";
        QTest::newRow("android phone landscape") << false << QSize(800, 480) << 240 << "android_phone_landscape";
        QTest::newRow("android tablet portrait") << false << QSize(1200, 1920) << 240 << "android_tablet_portrait";
        QTest::newRow("android tablet landscape") << false << QSize(1280, 800) << 160 << "android_tablet_landscape";
        QTest::newRow("ios phone") << true << QSize(320, 480) << 160 << "ios_phone";
        QTest::newRow("ios phone double") << true << QSize(640, 960) << 320 << "ios_phone_double";
        QTest::newRow("ios tablet portrait") << true << QSize(768, 1024) << 160 << "ios_tablet_portrait";
        QTest::newRow("ios tablet landscape") << true << QSize(2048, 1536) << 320 << "ios_tablet_landscape";
    }
    void splashImage()
    {
        QFETCH(bool, ios);
        QFETCH(QSize, screen);
        QFETCH(int, dpi);
        QFETCH(QString, image);
        QCOMPARE(MultiSplashScreen::imageName(ios, screen, dpi), image);
    }

    void splashScreenShowsItsPicture()
    {
        MultiSplashScreen splash(QSize(400, 760), 160);
        splash.show();
        // A picture that could not be loaded would leave a null pixmap; which picture was chosen
        // is not checked here.
        QVERIFY(!splash.pixmap().isNull());
        QVERIFY(!writeScreenshot(&splash, QStringLiteral("MultiSplashScreen")).isEmpty());
    }
};

QTEST_MAIN(tst_SmallWidgets)
#include "tst_SmallWidgets.moc"
