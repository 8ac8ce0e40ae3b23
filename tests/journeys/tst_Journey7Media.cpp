#include "MapSteps.h"

#include "../plugins/FakeMediaSource.h"

#include "infosheet/sheet/InfoSheetView.h"
#include "app/widgets/IconItemRenderer.h"
#include "app/widgets/ItemList.h"
#include "app/screens/ParametersView.h"
#include "offline/OfflineSettingsView.h"
#include "offline/OfflineSyncManager.h"
#include "offline/OfflineSyncView.h"
#include "plugins/multimedia/MBControllerBase.h"
#include "plugins/multimedia/MediaCapture.h"
#include "plugins/multimedia/MultimediaImageCarousel.h"
#include "plugins/multimedia/MultimediaImageRenderer.h"
#include "plugins/multimedia/MultimediaPopUp.h"
#include "plugins/multimedia/MultimediaSender.h"
#include "protocol/ui/BasicButton.h"
#include "storage/sql/ConnectionPool.h"

#include "FakeMultimedia.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

bool greenish(const QColor& c)
{
    return c.green() > 90 && c.red() < 90 && c.blue() < 90;
}

} // namespace

// A field user photographs a school from its sheet, sees the photo in the
// sheet's strip and in the viewer, is told why no photo can be attached while
// the network is gone, then downloads the offline package, photographs the
// school offline and sends the kept photo once the network is back.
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

    // From the map: the cog, then "Paramètres hors ligne".
    OfflineSettingsView* openOfflineSettings()
    {
        tap(activeView<MapView>()->parametersButton());
        if (!waitForText(QStringLiteral("Paramètres hors ligne")))
            return nullptr;
        tap(visibleText(QStringLiteral("Paramètres hors ligne")));
        waitFor([&] { return activeView<OfflineSettingsView>() != nullptr; });
        waitForIdle();
        return activeView<OfflineSettingsView>();
    }
    // The school's marker on the map, its bubble, then its sheet.
    void openSchoolSheetFromMarker()
    {
        MapSteps::openSchoolFromMarker(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return sheetScreen() && thumbnails() >= 0; }));
        QVERIFY(waitForIdle());
    }
    // Each open pop-up closed by a tap on its text.
    void dismissAlerts()
    {
        for (BasicPopUp* popUp : window()->findChildren<BasicPopUp*>())
            if (popUp->isOpen())
                if (QWidget* text = visibleText(popUp->alertText()))
                    tap(text);
        QVERIFY(waitFor([&] { return openAlerts().isEmpty(); }));
    }
    // The sample's package from "Données hors-ligne", then offline work
    // ticked; back on the map.
    void downloadPackageAndWorkOffline()
    {
        OfflineSettingsView* settings = openOfflineSettings();
        QVERIFY(settings);
        MapSteps::downloadThePackage(*this);
        if (QTest::currentTestFailed())
            return;
        pressBack();
        QVERIFY(waitFor([&] { return activeView<OfflineSettingsView>() != nullptr; }));
        tap(settings->offlineCheckBox());
        QVERIFY(waitFor([&] { return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("offline_work"));
        pressBack();
        QVERIFY(waitFor([&] { return activeView<ParametersView>() != nullptr; }));
        pressBack();
        QVERIFY(waitFor([&] { return activeView<MapView>() != nullptr; }));
        QVERIFY(waitForIdle());
    }
    // "Envois en attente" from the offline settings, its list loaded.
    OfflineSyncView* openPendingSends()
    {
        if (!openOfflineSettings())
            return nullptr;
        tap(visibleText(OfflineSettingsView::PENDING_LABEL));
        waitFor([&] {
            auto* pending = activeView<OfflineSyncView>();
            return pending && !pending->items().isEmpty();
        });
        waitForIdle();
        return activeView<OfflineSyncView>();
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

        // The network is back: the sample's package is downloaded and the
        // user switches to offline work.
        restartServer();
        QVERIFY(waitForText(QStringLiteral("La connexion à internet est à nouveau disponible")));
        QVERIFY(waitForIdle());
        pressBack();
        QVERIFY(waitFor([&] { return activeView<MapView>() != nullptr; }));
        downloadPackageAndWorkOffline();
        if (QTest::currentTestFailed())
            return;

        // Offline, the school's sheet comes from the package and its photo
        // waits on the device.
        stopServer();
        QVERIFY(waitForIdle());
        openSchoolSheetFromMarker();
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("sheet_offline"));
        m_camera->media = MediaHandle{MediaHandle::IMAGE, jpegPhoto(QColor(0x1565C0))};
        takePhoto();
        QVERIFY(waitFor([&] { return openAlerts().size() == 1; }));
        QVERIFY2(openAlerts().first().endsWith(MediaCapture::SAVED_OFFLINE_MESSAGE), qPrintable(openAlerts().first()));
        QVERIFY(!busy());
        shot(QStringLiteral("photo_kept_offline"));
        tap(visibleText(MediaCapture::SAVED_OFFLINE_MESSAGE));
        QVERIFY(waitFor([&] { return openAlerts().isEmpty(); }));

        // The network back, "Tout envoyer" takes it to the school's folder once.
        restartServer();
        QVERIFY(waitForIdle());
        dismissAlerts();
        pressBack();
        QVERIFY(waitFor([&] { return activeView<MapView>() != nullptr; }));
        OfflineSyncView* pending = openPendingSends();
        QVERIFY(pending);
        QCOMPARE(pending->items().size(), 1);
        shot(QStringLiteral("pending_photo"));
        tap(visibleText(OfflineSyncView::SEND_ALL_LABEL));
        QVERIFY(waitFor([&] { return !server()->uploads().isEmpty(); }));
        QVERIFY(waitFor([&] { return pending->items().isEmpty() && pending->emptyLabel()->isVisible(); }));
        QVERIFY(waitForIdle());
        QTest::qWait(300);
        QCOMPARE(server()->uploads().size(), 1);
        QCOMPARE(server()->uploads().first().data, m_camera->media.data);
        // Offline there is no folder list: the photo goes to the school's own folder.
        QCOMPARE(server()->uploads().first().uploadDir, FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12"));
        shot(QStringLiteral("pending_photo_sent"));

        // Back to online work, the school's sheet lists the photo the server now keeps.
        const QString sent = server()->uploads().first().storedName();
        QCOMPARE(server()->storedUploads().size(), 1);
        pressBack();
        QVERIFY(waitFor([&] { return activeView<OfflineSettingsView>() != nullptr; }));
        QVERIFY(waitForIdle());
        tap(activeView<OfflineSettingsView>()->offlineCheckBox());
        QVERIFY(waitFor([&] { return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::ONLINE; }));
        QVERIFY(waitForIdle());
        pressBack();
        QVERIFY(waitFor([&] { return activeView<ParametersView>() != nullptr; }));
        pressBack();
        QVERIFY(waitFor([&] { return activeView<MapView>() != nullptr; }));
        QVERIFY(waitForIdle());
        openSchoolSheet();
        if (QTest::currentTestFailed())
            return;
        const auto listsTheSentPhoto = [&] {
            for (int i = 0; i < thumbnails(); ++i)
                if (strip()->entries().at(i).attribute("label") == sent)
                    return true;
            return false;
        };
        QVERIFY2(waitFor(listsTheSentPhoto), qPrintable(sent));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("sent_photo_in_strip"));
    }
};

JOURNEY_MAIN(tst_Journey7Media)
#include "tst_Journey7Media.moc"
