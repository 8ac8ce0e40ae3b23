#include "MapSteps.h"

#include "../plugins/FakeMediaSource.h"

#include "infosheet/InfoSheetView.h"
#include "offline/OfflineSyncManager.h"
#include "plugins/MBControllerBase.h"
#include "plugins/MediaCapture.h"
#include "plugins/MultimediaImageCarousel.h"
#include "plugins/MultimediaImageRenderer.h"
#include "plugins/MultimediaPopUp.h"
#include "plugins/MultimediaSender.h"

#include "FakeMultimedia.h"

#include <QPushButton>

namespace {

bool greenish(const QColor& c)
{
    return c.green() > 90 && c.red() < 90 && c.blue() < 90;
}

} // namespace

// A field user photographs a school from its sheet, sees the photo in the
// sheet's strip and in the viewer, takes another one while the network is
// gone, and goes on once it is back.
class tst_Journey7Media : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey7Media() : JourneyRun(QStringLiteral("journey7")) {}

private:
    InfoSheetView* sheetScreen() const { return activeView<InfoSheetView>(); }
    MultimediaImageCarousel* strip() const
    {
        InfoSheetView* screen = sheetScreen();
        return screen ? screen->findChild<MultimediaImageCarousel*>() : nullptr;
    }
    int thumbnails() const { return strip() ? int(strip()->entries().size()) : -1; }
    MultimediaPopUp* viewer() const
    {
        for (MultimediaPopUp* popUp : window()->findChildren<MultimediaPopUp*>())
            if (popUp->isVisible())
                return popUp;
        return nullptr;
    }

    // From the map: the school found by its address, its bubble, its sheet.
    void openSchoolSheet()
    {
        tap(activeView<MapView>()->searchButton());
        typeText(QStringLiteral("Église"));
        QVERIFY(waitFor([&] { return MapSteps::listRow(*this, QStringLiteral("1 rue de l'Église")).has_value(); }));
        tap(*MapSteps::listRow(*this, QStringLiteral("1 rue de l'Église")));
        QVERIFY(waitFor([&] { return activeView<MapView>() && MapSteps::shownBubble(*this).has_value(); }));
        QVERIFY(waitForIdle());
        tap(*MapSteps::shownBubble(*this));
        QVERIFY(waitFor([&] { return sheetScreen() && thumbnails() >= 0; }));
        QVERIFY(waitForIdle());
    }

    // "Ajouter une image", then the camera from the choice of methods; `step`
    // names a picture of the choice.
    void takePhoto(const QString& step = QString())
    {
        QVERIFY(waitForText(QStringLiteral("Ajouter une image")));
        tap(visibleText(QStringLiteral("Ajouter une image")));
        QVERIFY(waitForText(MediaCapture::CHOICE_TITLE));
        QVERIFY(MapSteps::listRow(*this, MediaCapture::TAKE_VIDEO_LABEL));
        QVERIFY(MapSteps::listRow(*this, MediaCapture::GET_PICTURE_LABEL));
        if (!step.isEmpty())
            shot(step);
        tap(*MapSteps::listRow(*this, MediaCapture::TAKE_PICTURE_LABEL));
    }

    std::shared_ptr<FakeMediaSource> m_camera;

private slots:
    void init()
    {
        m_camera = std::make_shared<FakeMediaSource>();
        m_camera->media = MediaHandle{MediaHandle::IMAGE, jpegPhoto(QColor(0x2E7D32))};
        MediaCapture::setSourceForDevice(m_camera);
        startServer();
        startClient(MapSteps::launchSample(*this));
        MapSteps::logIn(*this);
    }
    void cleanup()
    {
        endRun();
        MediaCapture::setSourceForDevice(nullptr);
        m_camera.reset();
    }

    void aPhotoUploadedShownThenTakenOfflineAndOnlineAgain()
    {
        openSchoolSheet();
        QVERIFY(waitFor([&] { return thumbnails() > 0; }));
        const int before = thumbnails();
        shot(QStringLiteral("school_sheet"));

        // The camera's photo goes to the school's folder on the server.
        takePhoto(QStringLiteral("capture_methods"));
        QCOMPARE(m_camera->cameraLaunches, QList<IMediaSource::CaptureMode>{IMediaSource::CaptureMode::Image});
        QVERIFY(waitFor([&] { return !server()->uploads().isEmpty(); }));
        const FakeUpload upload = server()->uploads().first();
        QCOMPARE(upload.fieldName, MultimediaSender::FILE_PART);
        QCOMPARE(upload.data, m_camera->media.data);
        QCOMPARE(upload.uploadDir, FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12/photos"));
        QVERIFY(waitFor([&] { return thumbnails() == before + 1; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("photo_in_strip"));

        // The new thumbnail opens the viewer on the photo.
        int added = -1;
        for (int i = 0; i < thumbnails(); ++i)
            if (strip()->entries().at(i).attribute("label") == upload.storedName())
                added = i;
        QVERIFY2(added >= 0, "the strip does not list the uploaded photo");
        MultimediaImageRenderer* thumbnail = strip()->renderer(added);
        QVERIFY(waitFor([&] { return thumbnail->isVisible() && !thumbnail->pixmap().isNull(); }));
        // The strip is wider than the screen: the finger slides it to the new photo.
        const QPoint stripMiddle = strip()->mapTo(window(), strip()->rect().center());
        drag(stripMiddle + QPoint(150, 0), stripMiddle - QPoint(150, 0));
        QVERIFY(waitFor([&] {
            return strip()->rect().contains(QRect(thumbnail->mapTo(strip(), QPoint()), thumbnail->size()));
        }));
        tap(thumbnail);
        QVERIFY(waitFor([&] { return viewer() != nullptr; }));
        MultimediaImageRenderer* picture = viewer()->pictureArea();
        QVERIFY(waitFor([&] { return !picture->pixmap().isNull(); }));
        const QPoint middle = picture->mapTo(window(), picture->rect().center());
        QVERIFY(greenish(window()->grab(QRect(middle, QSize(1, 1))).toImage().pixelColor(0, 0)));
        shot(QStringLiteral("viewer"));
        tap(visibleText(QStringLiteral("Retour")));
        QVERIFY(waitFor([&] { return viewer() == nullptr; }));

        // The network goes; without downloaded data the user keeps working
        // online and opens the school again: its sheet comes from the device.
        stopServer();
        QVERIFY(waitForText(OfflineSyncManager::SWITCH_TO_OFFLINE));
        shot(QStringLiteral("network_lost"));
        tap(visibleText(QStringLiteral("Annuler")));
        QVERIFY(waitForIdle());
        pressBack();
        QVERIFY(waitFor([&] { return activeView<MapView>() && MapSteps::shownBubble(*this).has_value(); }));
        tap(*MapSteps::shownBubble(*this));
        QVERIFY(waitFor([&] { return sheetScreen() && thumbnails() >= 0; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("sheet_without_network"));

        // With no folder from the server there is nowhere to put a photo:
        // the user is told before the camera opens.
        tap(visibleText(QStringLiteral("Ajouter une image")));
        QVERIFY(waitFor([&] { return openAlerts().size() == 1; }));
        QVERIFY2(openAlerts().first().endsWith(MediaCapture::NO_UPLOAD_DIR_MESSAGE), qPrintable(openAlerts().first()));
        QCOMPARE(m_camera->cameraLaunches.size(), 1);
        QVERIFY(!busy());
        shot(QStringLiteral("no_folder_without_network"));
        tap(visibleText(MediaCapture::NO_UPLOAD_DIR_MESSAGE));
        QVERIFY(waitFor([&] { return openAlerts().isEmpty(); }));

        // The network is back: the sheet opened again takes the photo to the server.
        restartServer();
        QVERIFY(waitForText(QStringLiteral("La connexion à internet est à nouveau disponible")));
        QVERIFY(waitForIdle());
        pressBack();
        QVERIFY(waitFor([&] { return activeView<MapView>() && MapSteps::shownBubble(*this).has_value(); }));
        tap(*MapSteps::shownBubble(*this));
        // (The restarted fake server has forgotten the files it stored.)
        QVERIFY(waitFor([&] { return sheetScreen() && thumbnails() == before; }));
        QVERIFY(waitForIdle());
        takePhoto();
        QVERIFY(waitFor([&] { return server()->uploads().size() == 1; }));
        QCOMPARE(server()->uploads().first().data, m_camera->media.data);
        QVERIFY(waitFor([&] { return thumbnails() == before + 1; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("photo_sent_when_back_online"));
    }
};

JOURNEY_MAIN(tst_Journey7Media)
#include "tst_Journey7Media.moc"
