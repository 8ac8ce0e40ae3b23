/*
 * Drives the running client through its sheets and checks where a picked photo ends up: in an
 * upload the test server received, or in the pending store when the connections are offline. The
 * gallery is replaced by a double whose bytes are known, so what was picked can be compared with
 * what was sent or stored. Each test starts from init, which logs in and waits for the plugin,
 * then opens a sheet with a navigation event. Answers come through the event loop, so the steps
 * are joined by waits, and a check placed before its wait would read old state. Connection mode,
 * fade duration and capture source are process-wide and are put back in cleanup.
 */
#include "../map/SampleClientRunTest.h"

#include "FakeMediaSource.h"

#include "plugins/multimedia/IMediaSource.h"
#include "plugins/multimedia/IMultimediaComponent.h"
#include "plugins/multimedia/MBController.h"
#include "plugins/multimedia/MBModelBase.h"
#include "plugins/multimedia/MediaCapture.h"
#include "plugins/multimedia/MultimediaBrowserPlugin.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaImageCarousel.h"
#include "../app/Screenshots.h"
#include "plugins/multimedia/MultimediaPopUp.h"
#include "plugins/multimedia/MultimediaSender.h"
#include "plugins/PluginsInstaller.h"

#include "app/widgets/LoadingOverlay.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/plugins/PluginManager.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/FicheInfoManager.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include "FakeInfoSheets.h"
#include "FakeMultimedia.h"
#include "FakeMultimediaPlugin.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTimer>

namespace {

// The device's gallery, as the tests see it: every browse picks `picture`.
class GalleryDouble : public IMediaSource {
public:
    // The bytes each browse hands out. init fills them with a JPEG before the double is
    // registered, and the tests compare uploads and pending photos with them byte for byte.
    QByteArray picture;
    int browses = 0;

    // Browsing is the one way to get a picture from this double: launchCamera cancels and pickFile
    // does not answer.
    bool supportsCamera() const override { return false; }
    bool supportsBrowseForImage() const override { return true; }
    void launchCamera(CaptureMode, Callbacks callbacks) override
    {
        // The answer comes from the event loop, after launchCamera has returned. The callbacks are
        // captured by value because the parameter is gone by then.
        QTimer::singleShot(0, [callbacks] { callbacks.cancel(); });
    }
    void browseForImage(Callbacks callbacks) override
    {
        ++browses;
        // The handle is built before the timer starts and copied into the lambda, which does not
        // touch the double itself. A browse still on its way therefore survives the release of the
        // gallery, and a later change of the picture does not reach it.
        const MediaHandle handle{MediaHandle::IMAGE, picture};
        QTimer::singleShot(0, [callbacks, handle] { callbacks.complete(handle); });
    }
    void pickFile(const QString&, const QStringList&, FileHandler) override {}
};

} // namespace

// The running client with the sample application: a photo of a school is
// taken from its sheet, uploaded and shown again in the sheet's strip, or kept
// as a pending photo while working offline.
class tst_MultimediaClientRun : public SampleClientRunTest {
    Q_OBJECT

    InfoSheetView* screen() const
    {
        // Null while another kind of view is active. The helpers below look the screen up again on
        // each call, because opening a sheet changes the active view.
        return qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
    }
    IMultimediaComponent* panel() const
    {
        // The panel is searched by object name as a plain QWidget and then cast across to the
        // interface. Each missing step gives null, so a wait can poll this while the sheet is
        // still being built.
        FicheInfo* body = screen() ? screen()->ficheInfo() : nullptr;
        return body ? dynamic_cast<IMultimediaComponent*>(body->mainContentComponent()->findChild<QWidget*>(
                          MultimediaBrowserPluginBase::MULTIMEDIA_COMPONENT_NAME))
                    : nullptr;
    }
    QPushButton* pictureButton() const
    {
        // Searched under the screen's main container, while the panel is searched under the
        // sheet's main content.
        return screen() ? screen()->mainContainer()->findChild<QPushButton*>(
                              MultimediaBrowserPluginBase::MM_PICTURE_BUTTON_NAME)
                        : nullptr;
    }
    MultimediaBrowserPlugin* plugin() const
    {
        return qobject_cast<MultimediaBrowserPlugin*>(m_run->app->pluginManager->MULTIMEDIA_PLUGIN_INSTANCE());
    }
    // The paths of the files the strip's content lists.
    QStringList shownFiles() const
    {
        // Reads the controller's model, not the widgets. An empty list means no panel, no
        // controller or no file, so a wait for a non-empty list covers all three.
        QStringList paths;
        IMultimediaComponent* found = panel();
        if (!found || !found->controller())
            return paths;
        for (const pugi::xml_node& file : found->controller()->model()->selectedRepertory().root().children("file"))
            paths << QString::fromUtf8(file.attribute("localpath").value());
        return paths;
    }
    // The stored sheet of a record, for offline work.
    void storeSheet(const QString& sheet, const QString& id)
    {
        InfoSheetPersistorManager* stores = m_run->app->infoSheetPersistorManager;
        stores->putInfoSheet(XmlAnswer::parseText(FakeInfoSheets().sheetAnswer(sheet, id, false)), false);
        // The sheet is read back until it parses as XML, so a sheet opened next finds it in the
        // store.
        QVERIFY(MapClientRun::waitFor([stores, sheet, id] { return stores->getInfoSheet(sheet, id).isXml(); }));
    }
    void workOffline()
    {
        ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
        // The switch goes on after the call returns. What a test stores or opens next has to meet
        // connections that are already offline.
        QVERIFY(MapClientRun::waitFor([] { return !ConnectionPool::getInstance()->isSwitching(); }));
    }
    QList<MultimediaPersitorEntity> pendingPhotos()
    {
        QList<MultimediaPersitorEntity> pending;
        // One read of the store: it waits for the load's callback first, then tells whether a
        // photo was there. The order matters, because the list is filled only by that callback.
        const auto read = [this, &pending] {
            bool done = false;
            m_run->app->multimediaPersistor->loadMPEs([&](const QList<MultimediaPersitorEntity>& all) {
                pending = all;
                done = true;
            });
            return MapClientRun::waitFor([&done] { return done; }) && !pending.isEmpty();
        };
        // Repeats the read until a photo appears, since the click returns before the photo is
        // stored. If none comes, the result stays empty and the caller's size check fails.
        MapClientRun::waitFor(read);
        return pending;
    }
    // The sheets asked to open, as "<sheet>/<id>", with "+edit" in edit mode.
    void recordOpenedSheets()
    {
        // Has to be called after init, which creates the client, and before the click whose effect
        // is tested. Record 100 of Classes opened for editing is noted as "Classes/100+edit".
        m_run->app->ficheInfoManager->addEventListener(
            FicheInfoEvent::OPEN_INFO,
            [this](Event& event) {
                const auto& open = static_cast<FicheInfoEvent&>(event);
                m_opened << open.srm()->infoName() + QLatin1Char('/') + open.srm()->champGeo()
                                + (open.isEdition() ? QStringLiteral("+edit") : QString());
            },
            100);
    }

    // Opens a sheet by dispatching a navigation event with the record as its data. It is ready
    // once the panel and the picture button exist and the loading overlay is gone; false means
    // this did not happen in time.
    bool openSheet(const QString& sheet, const QString& id)
    {
        auto srm = std::make_shared<SearchResultModel>();
        srm->setInfoName(sheet);
        srm->setChampGeo(id);
        srm->setDisplay1(sheet);
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, QVariant::fromValue(srm));
        m_run->app->navigator()->dispatchEvent(go);
        return MapClientRun::waitFor([this] { return panel() && pictureButton() && !m_run->app->isLoading(); });
    }

private slots:
    void init()
    {
        // Set before the client is created, so it starts online and with no fade to wait for.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LoadingOverlay::FADE_DURATION = 0;
        m_gallery = std::make_shared<GalleryDouble>();
        m_gallery->picture = jpegPhoto(QColor(0x2E7D32));
        // Installed before the run, so every click in a test reaches the double. The test keeps
        // its own pointer to read the picture back.
        MediaCapture::setSourceForDevice(m_gallery);
        setUpRun(false);
        // The program's installers, before the login loads the plugins.
        m_run = std::make_unique<MapClientRun>();
        InfoSheetInstaller::install(*m_run->app);
        PluginsInstaller::install(*m_run->app);
        static_cast<FicheInfoManager*>(m_run->app->ficheInfoManager)->setLocalReadDelay(10);
        QVERIFY(m_run->openApplication(m_url));
        m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        QVERIFY(MapClientRun::waitFor([this] { return m_run->app->loggedOnce() && m_run->imageShown(); }));
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
        // Checked by itself because the wait below dereferences the plugin on each poll.
        QVERIFY(plugin());
        QVERIFY(MapClientRun::waitFor([this] { return plugin()->isInitialised(); }));
    }
    void cleanup()
    {
        tearDownRun();
        // The double is unregistered before the test drops its own reference to it.
        MediaCapture::setSourceForDevice(nullptr);
        m_gallery.reset();
        // The test object lives through all the tests. Names left here could satisfy the waits on
        // opened sheets in the next one.
        m_opened.clear();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LoadingOverlay::FADE_DURATION = LoadingOverlay::DEFAULT_FADE_DURATION;
    }

    void aPhotoOfASchoolIsUploadedAndShownAgainOnline()
    {
        QVERIFY(openSheet(FakeInfoSheets::SCHOOLS, QStringLiteral("12")));
        QCOMPARE(panel()->getChampGeo(), QStringLiteral("Ecoles/12"));
        // The first list must have arrived before it is counted. With two files and a count taken
        // too early, the wait below would look for one file and see three.
        QVERIFY(MapClientRun::waitFor([this] { return !shownFiles().isEmpty(); }));
        const QStringList before = shownFiles();

        pictureButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return !m_server->uploads().isEmpty(); }));
        // The server chooses the stored name, so the path expected in the strip can only be built
        // from the received upload.
        const FakeUpload upload = m_server->uploads().first();
        QCOMPARE(upload.fieldName, MultimediaSender::FILE_PART);
        QCOMPARE(upload.data, m_gallery->picture);
        // The strip is asked again and lists the new photo beside the others.
        QVERIFY(MapClientRun::waitFor([this, before] { return shownFiles().size() == before.size() + 1; }));
        QVERIFY(shownFiles().contains(FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12/photos/") + upload.storedName()));
    }

    void informationOfASchoolPhotoIsTheSchoolsSheet()
    {
        QVERIFY(openSheet(FakeInfoSheets::SCHOOLS, QStringLiteral("12")));
        QVERIFY(MapClientRun::waitFor([this] { return !shownFiles().isEmpty(); }));
        auto* strip = panel()->asWidget()->findChild<MultimediaImageCarousel*>();
        // The model has its files before the strip is sure to have its entries, and openViewer(0)
        // needs a first entry.
        QVERIFY(MapClientRun::waitFor([&] { return !strip->entries().isEmpty(); }));
        strip->openViewer(0);
        MultimediaPopUp* viewer = strip->viewer();
        QVERIFY(viewer);
        // The folder's files name no record sheet: the strip's own sheet is theirs.
        QVERIFY(strip->entries().first().attribute("metaInfoName").isEmpty());
        viewer->toggleInfoMode();
        // Three things have to settle: the viewer's sheet has its record, its XML has been read,
        // and the overlay has gone.
        QVERIFY(MapClientRun::waitFor([&] {
            return viewer->sheetArea()->srm() && viewer->sheetArea()->sourceXML().isXml() && !m_run->app->isLoading();
        }));
        QCOMPARE(viewer->sheetArea()->srm()->infoName(), FakeInfoSheets::SCHOOLS);
        QCOMPARE(viewer->sheetArea()->srm()->champGeo(), QStringLiteral("12"));
        QVERIFY(viewer->sheetArea()->isVisible());
        writeScreenshot(viewer, QStringLiteral("plugins/viewer_information_of_a_school_photo"));
        viewer->back();
    }

    void offlineThePhotoWaitsInThePendingStore()
    {
        // The switch comes first, so the sheet is stored and opened through offline connections.
        workOffline();
        storeSheet(FakeInfoSheets::SCHOOLS, QStringLiteral("12"));
        QVERIFY(openSheet(FakeInfoSheets::SCHOOLS, QStringLiteral("12")));
        // Drops what the server received during login and opening, leaving only what the click
        // causes.
        m_server->clearRequests();
        pictureButton()->click();
        const QList<MultimediaPersitorEntity> pending = pendingPhotos();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().mkey, FakeMultimediaPlugin::DISK_PATH + QStringLiteral("Ecoles/12"));
        // A folder photo has no metadata record to be matched with, so its hash stays null. The
        // class photo below has one.
        QVERIFY(pending.first().hash.isNull());
        QCOMPARE(pending.first().bytes, m_gallery->picture);
        // Checked after the photo was found in the store, when the click has had its effect.
        QVERIFY(m_server->uploads().isEmpty());
    }

    void aPhotoOfAClassIsRegisteredAndListedOnline()
    {
        recordOpenedSheets();
        QVERIFY(openSheet(FakeInfoSheets::CLASSES, QStringLiteral("1")));
        QCOMPARE(panel()->getChampGeo(), QStringLiteral("CP A"));
        pictureButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return !m_server->uploads().isEmpty(); }));
        // The new record's sheet opens for editing at the end of the chain of upload and
        // registration, so the commands are read after this wait.
        QVERIFY(MapClientRun::waitFor([this] { return m_opened.contains(QStringLiteral("Classes/100+edit")); }));
        const QList<FakeRequest> plugins = m_server->commands(QStringLiteral("Plugin"));
        // Several plugin commands go under the same name; PLUGIN_ACTION tells the registration
        // from the lists.
        const auto registration = std::find_if(plugins.cbegin(), plugins.cend(), [](const FakeRequest& request) {
            return request.value("PLUGIN_ACTION") == QLatin1String("DBUpload");
        });
        QVERIFY(registration != plugins.cend());
        QCOMPARE(registration->value("infoName"), FakeMultimediaPlugin::DB_SHEET);
        QCOMPARE(registration->value("refValue"), QStringLiteral("CP A"));
        QCOMPARE(registration->value("imgUrl"), FakeMultimediaPlugin::DB_LOCAL_PATH);
        // Ties the two requests together: the registration must name the file as the server stored
        // it.
        QCOMPARE(registration->value("filesName"), m_server->uploads().first().storedName());

        // The class's sheet, opened again, lists the registered photo.
        QVERIFY(openSheet(FakeInfoSheets::CLASSES, QStringLiteral("1")));
        QVERIFY(MapClientRun::waitFor([this] {
            // The whole list is compared, so a second file or a repeated one would fail too.
            return shownFiles() == QStringList{FakeMultimediaPlugin::DB_LOCAL_PATH + m_server->uploads().first().storedName()};
        }));
    }

    void aPhotoOfAClassJustRegisteredShowsInTheStripOfItsSheet()
    {
        recordOpenedSheets();
        QVERIFY(openSheet(FakeInfoSheets::CLASSES, QStringLiteral("1")));
        // The class's sheet stays under the record's sheet that opens next.
        IMultimediaComponent* classPanel = panel();
        // Kept from before the click, because panel() follows the active view and would later look
        // in the record's sheet. The QPointer turns null if the widget is destroyed, and the wait
        // tests it before touching the strip.
        QPointer<QWidget> alive = classPanel->asWidget();
        auto* strip = alive->findChild<MultimediaImageCarousel*>();
        QVERIFY(strip);
        // Starting from nothing, the single entry found later can only be the new photo.
        QVERIFY(strip->entries().isEmpty());
        pictureButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return m_opened.contains(QStringLiteral("Classes/100+edit")); }));
        QVERIFY(MapClientRun::waitFor([&] { return alive && strip->entries().size() == 1; }));
        QCOMPARE(strip->entries().first().attribute("label"), m_server->uploads().first().storedName());

        // The photo's information, from the class's strip, is its record's sheet.
        QVERIFY(MapClientRun::waitFor([&] { return !m_run->app->isLoading(); }));
        strip->openViewer(0);
        MultimediaPopUp* viewer = strip->viewer();
        QVERIFY(viewer);
        viewer->toggleInfoMode();
        QVERIFY(MapClientRun::waitFor([&] {
            return viewer->sheetArea()->srm() && viewer->sheetArea()->sourceXML().isXml() && !m_run->app->isLoading();
        }));
        // Unlike a school photo, this entry has a record of its own: the viewer shows record 100,
        // the same one that opened for editing.
        QCOMPARE(viewer->sheetArea()->srm()->infoName(), FakeMultimediaPlugin::DB_META_SHEET);
        QCOMPARE(viewer->sheetArea()->srm()->champGeo(), QStringLiteral("100"));
        QVERIFY(viewer->sheetArea()->isVisible());
        writeScreenshot(viewer, QStringLiteral("plugins/viewer_information"));
    }

    void offlineAPhotoOfAClassWaitsWithItsMetadataSheet()
    {
        workOffline();
        storeSheet(FakeInfoSheets::CLASSES, QStringLiteral("1"));
        recordOpenedSheets();
        QVERIFY(openSheet(FakeInfoSheets::CLASSES, QStringLiteral("1")));
        // Drops anything noted while the class's sheet opened, so the first name below comes from
        // the click.
        m_opened.clear();
        pictureButton()->click();
        const QList<MultimediaPersitorEntity> pending = pendingPhotos();
        QCOMPARE(pending.size(), 1);
        // The key is the disk path, the local path, the class's reference and a fixed suffix, with
        // nothing between the last two: "CP A" ends up as "CP AMULTIMEDIA_DB_".
        QCOMPARE(pending.first().mkey, FakeMultimediaPlugin::DISK_PATH + FakeMultimediaPlugin::DB_LOCAL_PATH
                                           + QStringLiteral("CP AMULTIMEDIA_DB_"));
        QVERIFY(pending.first().hash.startsWith(QStringLiteral("ID_ADDITION_PREFIX_MULTIMEDIA_DB_")));
        // The metadata sheet opens as a new record linked by the photo's hash.
        QVERIFY(MapClientRun::waitFor([this] { return !m_opened.isEmpty(); }));
        QCOMPARE(m_opened.first(), FakeMultimediaPlugin::DB_META_SHEET + QLatin1Char('/') + pending.first().hash
                                       + QStringLiteral("+edit"));
        QVERIFY(m_server->uploads().isEmpty());

        // The metadata record saved there waits beside the photo: the class's
        // sheet, opened again, shows the photo from the pending stores.
        auto record = std::make_shared<ModifGeomEdition>();
        record->setInfoName(FakeMultimediaPlugin::DB_META_SHEET);
        // The photo's hash serves as the record's identifier, and this link is what lets the strip
        // pair the two. With another value the photo would stay out of the list.
        record->setAlphaJ(pending.first().hash);
        record->setUpdateFields(QStringLiteral("NOM_CLASSE=Photo de classe__@@__"));
        ModifGeomEditionPersistor* edits = m_run->app->modifGeomPersistorManager->getModifGeomEditionPersistor();
        edits->addMGE({record});
        // Saved as the sheet saves it: told once it is in the file.
        QVERIFY(MapClientRun::waitFor([edits] { return !edits->hasUnwrittenObjects(); }));
        QVERIFY(openSheet(FakeInfoSheets::CLASSES, QStringLiteral("1")));
        // The photo has no file on the server yet, so its hash stands in the place of the local
        // path.
        QVERIFY(MapClientRun::waitFor([this, &pending] { return shownFiles() == QStringList{pending.first().hash}; }));
    }

private:
    std::shared_ptr<GalleryDouble> m_gallery;
    // Filled by the listener of recordOpenedSheets, in the order of opening.
    QStringList m_opened;
};

QTEST_MAIN(tst_MultimediaClientRun)
#include "tst_MultimediaClientRun.moc"
