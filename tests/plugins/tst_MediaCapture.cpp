/*
 * Drives a MediaCapture from a menu choice or prompt through to what comes out at the far end: an
 * upload kept by a local fake server, a row in the pending store, or a logged message. Every test
 * starts from a new server, application, store, source and host built in init. The fake source
 * answers on a later turn of the event loop, so the tests wait for an effect before they compare
 * counts. Where nothing should happen, they check that the server got no request or the store no
 * row. The last test uses the real desktop picker instead of the fake.
 */
#include "../storage/StorageTestSupport.h"

#include "plugins/multimedia/DesktopMediaSource.h"
#include "plugins/multimedia/IMediaCaptureHost.h"
#include "plugins/multimedia/MediaCapture.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaSender.h"

#include "app/shell/OrvikMobileGP.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/OverlayPopUpHost.h"

#include "../app/Screenshots.h"
#include "../layers/TestSession.h"
#include "../mapcore/LogCapture.h"
#include "FakeMediaSource.h"
#include "FakeServer.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QImage>
#include <QImageReader>

namespace {
// The multimedia plugin as the capture sees it.
class CaptureHost : public IMediaCaptureHost {
public:
    // Read at each call, so a test can change it between the launch of the camera and its answer.
    // A null string stands for having no directory.
    QString dir;
    // Decides the form of key and hash under which an offline photo is stored; see the rows of
    // offlinePhotoWaitsInThePendingStore.
    bool database = false;
    // Tests wait on this count as the sign that an online upload has ended. It must stay at zero
    // for offline, refused and failed captures.
    int completed = 0;
    // Hashes in the order they were announced. An entry can be empty: a photo stored for a
    // directory whose shape already exists has no hash.
    QStringList saved;

    QString getUploadDir() override { return dir; }
    void onUploadComplete() override { ++completed; }
    void onMultimediaSaved(const QString& hash) override { saved << hash; }
    bool storesForDatabase() const override { return database; }
};

// A real picture that decoders accept, unlike CAMERA_JPEG. Its size of 6 by 4 is what the tests
// look for after the upload, because the bytes themselves may change on the way.
QByteArray encoded(const char* format)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Ten bytes: two of start marker, six letters, two of end marker. The literal is split because a
// hex escape takes in every hex digit that follows, and the "ca" of "camera" would be read as part
// of it. There is no picture between the markers, so the bytes can only arrive unchanged if nobody
// decodes and encodes them again.
const QByteArray CAMERA_JPEG = QByteArray("\xFF\xD8" "camera" "\xFF\xD9", 10);
const QString ONLINE_DIR = QStringLiteral("/data/mm/Ecoles/3");
}

// Qt Test runs the private slots: a slot ending in _data fills the table for the slot of the same
// name, and init and cleanup run around each row, not just around each function. Helpers such as
// pending() belong in the plain private section, or they would be run as tests.
class tst_MediaCapture : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void choicesFollowTheDevice_data();
    void choicesFollowTheDevice();
    void deviceWithoutCameraOpensThePickerAtOnce();
    void pickedFileIsSentInItsOwnFormat_data();
    void pickedFileIsSentInItsOwnFormat();
    void cameraLaunchesOnceInTheChosenMode_data();
    void cameraLaunchesOnceInTheChosenMode();
    void laterCaptureSendsItsOwnBytes();
    void captureProblemsAreToldAndNothingSent_data();
    void captureProblemsAreToldAndNothingSent();
    void noUploadDirectoryIsToldBeforeAnyCapture();
    void choicePopUpRunsThePickedEntry();
    void offlineDirectory_data();
    void offlineDirectory();
    void offlinePhotoWaitsInThePendingStore_data();
    void offlinePhotoWaitsInThePendingStore();
    void onlineWithoutNetworkFailsAfterTheRetries();
    void desktopPickerIsFrenchAndModalOverTheWindow();

private:
    QList<MultimediaPersitorEntity> pending();

    StorageFixture f;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<OrvikMobileGP> m_application;
    // Owned here; the application holds only a raw pointer to it, which cleanup clears before the
    // store goes.
    std::unique_ptr<MultimediaPersistor> m_pending;
    FakeMediaSource m_source;
    CaptureHost m_host;
};

// The order matters: the storage comes first because the later objects are built on top of it, and
// the server listens before the session is opened against it.
void tst_MediaCapture::init()
{
    f.setUp();
    PersistorBase::PREFIX_APPNAME = QStringLiteral("0123abcd");
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    openTestSession(*m_server);
    // This setting is static and outlives a test, so it is set here as well as in cleanup. Only
    // the offline test changes it, after init.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    m_application = std::make_unique<OrvikMobileGP>();
    m_pending = std::make_unique<MultimediaPersistor>();
    m_application->multimediaPersistor = m_pending.get();
    // Assigning a fresh value clears the prepared answers and the recorded calls of the previous
    // row, while the address handed to each capture stays the same.
    m_source = FakeMediaSource();
    m_host = CaptureHost();
    // Must follow the assignment above, which empties the directory.
    m_host.dir = ONLINE_DIR;
}

// Takes things down in the reverse order of init, so that nothing is destroyed while something
// built later still points to it.
void tst_MediaCapture::cleanup()
{
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    m_application->multimediaPersistor = nullptr;
    m_pending.reset();
    m_application.reset();
    m_server.reset();
    f.tearDown();
}

// Reads back the rows of the pending store. It first waits until the store is idle, so that a
// write still under way is counted, and then for the answer of the load. If no answer comes, the
// failure is recorded and the list returned is empty.
QList<MultimediaPersitorEntity> tst_MediaCapture::pending()
{
    QList<MultimediaPersitorEntity> out;
    bool answered = false;
    // The check macros leave with a plain return, which does not compile in a function that
    // returns a list, so they sit in a lambda. A failure is recorded but only ends the lambda: the
    // lines after it still run.
    [&] { QVERIFY(StorageFixture::waitIdle(*m_pending)); }();
    m_pending->loadMPEs([&](const QList<MultimediaPersitorEntity>& list) {
        out = list;
        answered = true;
    });
    [&] { QTRY_VERIFY(answered); }();
    return out;
}

void tst_MediaCapture::choicesFollowTheDevice_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("types");
    // The order counts, since the lists are compared whole. choicePopUpRunsThePickedEntry also
    // relies on the video being second, at index 1.
    QTest::newRow("camera") << true
                            << QStringList{"Prendre une photo", "Prendre une vidéo", "Choisir dans la galerie"}
                            << QStringList{"takePicture", "takeVideo", "getPicture"};
    QTest::newRow("no camera") << false << QStringList{"Choisir dans la galerie"} << QStringList{"getPicture"};
}

void tst_MediaCapture::choicesFollowTheDevice()
{
    QFETCH(bool, camera);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, types);
    m_source.camera = camera;
    MediaCapture capture(m_host, m_application.get(), &m_source);
    // Not asked before the choices are needed: on a desktop the first question
    // starts the media framework.
    QCOMPARE(m_source.cameraQueries, 0);
    QStringList gotLabels;
    QStringList gotTypes;
    for (const MenuItemPtr& item : capture.choices()) {
        gotLabels << item->label();
        gotTypes << item->eventType();
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotTypes, types);
    // A second call must reuse the first answer: two calls of choices(), one query to the device.
    capture.choices();
    QCOMPARE(m_source.cameraQueries, 1);
}

// With no camera only one entry is left, so the prompt runs it directly and shows no pop-up. The
// fake's gallery is off by default, which sends the request to the file picker.
void tst_MediaCapture::deviceWithoutCameraOpensThePickerAtOnce()
{
    m_source.camera = false;
    m_source.fileBytes = encoded("JPG");
    m_source.fileContentType = QStringLiteral("image/jpeg");
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.promptCameraChoiceList();
    QVERIFY(!capture.choicePopUp());
    // Compared without waiting, because the picker is called within the prompt itself. Only the
    // answer and the upload need the event loop.
    QCOMPARE(m_source.filePicks, 1);
    QCOMPARE(m_source.pickDescription, QStringLiteral("Images: (*.jpeg, *.jpg, *.png)"));
    QCOMPARE(m_source.pickPatterns, (QStringList{"*.jpeg", "*.jpg", "*.png"}));
    QTRY_COMPARE(m_host.completed, 1);
    QCOMPARE(m_server->storedUploads(ONLINE_DIR).size(), 1);
}

// The format column holds the name QImageReader reports, which is "jpeg" where the file extension
// is "jpg".
void tst_MediaCapture::pickedFileIsSentInItsOwnFormat_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << encoded("PNG") << "image/png" << "png" << QByteArray("png");
    QTest::newRow("jpeg") << encoded("JPG") << "image/jpeg" << "jpg" << QByteArray("jpeg");
    // A picture whose name says jpeg but holds a PNG is sent as JPEG, as its type says.
    QTest::newRow("png bytes named jpeg") << encoded("PNG") << "image/jpeg" << "jpg" << QByteArray("jpeg");
}

void tst_MediaCapture::pickedFileIsSentInItsOwnFormat()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, contentType);
    QFETCH(QString, extension);
    QFETCH(QByteArray, format);
    m_source.camera = false;
    m_source.fileBytes = file;
    m_source.fileContentType = contentType;
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.onMenuItemSelection(MediaCapture::GET_PICTURE);
    QTRY_COMPARE(m_host.completed, 1);
    const QList<FakeUpload> uploads = m_server->storedUploads();
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first().extension, extension);
    // The upload is decoded and not compared with the picked bytes: in the row with PNG bytes
    // named jpeg, a PNG goes in and a JPEG must come out. Format and size are what has to hold in
    // every row.
    QBuffer buffer;
    buffer.setData(uploads.first().data);
    QCOMPARE(QImageReader(&buffer).format(), format);
    QCOMPARE(QImage::fromData(uploads.first().data).size(), QSize(6, 4));
    // The sender is still reachable after the upload has ended, and carries the extension that was
    // sent.
    QCOMPARE(capture.currentSender()->extension, extension);
}

void tst_MediaCapture::cameraLaunchesOnceInTheChosenMode_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<QString>("extension");
    QTest::newRow("photo") << "takePicture" << int(IMediaSource::CaptureMode::Image) << "image" << "jpg";
    QTest::newRow("video") << "takeVideo" << int(IMediaSource::CaptureMode::Video) << "video" << "3gp";
}

void tst_MediaCapture::cameraLaunchesOnceInTheChosenMode()
{
    QFETCH(QString, choice);
    QFETCH(int, mode);
    QFETCH(QString, mediaType);
    QFETCH(QString, extension);
    // The length of 12 is needed for the video: its first byte is zero, and without a length the
    // array would end there and be empty. The literal is split since the "f" after the escape is
    // itself a hex digit.
    m_source.media = {mediaType, mediaType == "video" ? QByteArray("\x00\x00\x00\x18" "ftyp3gp4", 12) : CAMERA_JPEG};
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.onMenuItemSelection(choice);
    QTRY_COMPARE(m_host.completed, 1);
    QCOMPARE(m_source.cameraLaunches.size(), 1);
    QCOMPARE(int(m_source.cameraLaunches.first()), mode);
    QCOMPARE(m_source.filePicks, 0);
    QCOMPARE(m_server->storedUploads().size(), 1);
    QCOMPARE(m_server->storedUploads().first().extension, extension);
    // Camera bytes are sent as they came, photo or video, with no new encoding.
    QVERIFY(m_server->storedUploads().first().data == m_source.media.data);
}

// Runs two captures through one MediaCapture, to show that the second upload carries neither the
// bytes nor the extension of the first. The gallery is off, so the first takes the prepared file
// and the second the prepared camera media.
void tst_MediaCapture::laterCaptureSendsItsOwnBytes()
{
    m_source.fileBytes = encoded("PNG");
    m_source.fileContentType = QStringLiteral("image/png");
    m_source.media = {MediaHandle::IMAGE, CAMERA_JPEG};
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.onMenuItemSelection(MediaCapture::GET_PICTURE);
    QTRY_COMPARE(m_host.completed, 1);
    // Kept for comparing addresses only; it is not used to reach the sender after the second
    // capture.
    MultimediaSender* first = capture.currentSender();
    capture.onMenuItemSelection(MediaCapture::TAKE_PICTURE);
    QTRY_COMPARE(m_host.completed, 2);
    QVERIFY(capture.currentSender() != first);
    const QList<FakeUpload> uploads = m_server->storedUploads();
    QCOMPARE(uploads.size(), 2);
    QCOMPARE(uploads.at(0).extension, QStringLiteral("png"));
    QVERIFY(uploads.at(1).data == CAMERA_JPEG);
}

void tst_MediaCapture::captureProblemsAreToldAndNothingSent_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<QString>("told");
    const int complete = int(FakeMediaSource::Answer::Complete);
    QTest::newRow("camera error") << "takePicture" << int(FakeMediaSource::Answer::Error) << "image"
                                  << "Une erreur s'est produite. Veuillez réessayer";
    QTest::newRow("camera cancelled") << "takeVideo" << int(FakeMediaSource::Answer::Cancel) << "video"
                                      << "Envoi annulé";
    // Here the camera reports success but hands over nothing, which is told differently from an
    // error.
    QTest::newRow("no media") << "takePicture" << int(FakeMediaSource::Answer::NoHandle) << "image"
                              << "Impossible de récupérer l'image. Veuillez réessayer";
    // The capture completes, and it is the media type that is refused; the message names it.
    QTest::newRow("sound") << "takePicture" << complete << "audio" << "Type de média non autorisé: audio";
    // An empty text means that nothing may be told: leaving the gallery is silent, while
    // cancelling the camera is announced.
    QTest::newRow("gallery cancelled") << "getPicture" << int(FakeMediaSource::Answer::Cancel) << "image" << "";
}

void tst_MediaCapture::captureProblemsAreToldAndNothingSent()
{
    QFETCH(QString, choice);
    QFETCH(int, answer);
    QFETCH(QString, mediaType);
    QFETCH(QString, told);
    LogCapture log;
    // With the gallery on, getPicture goes to browseForImage, which gives the prepared answer. The
    // file picker ignores that setting and could not play a cancelled gallery.
    m_source.gallery = true;
    m_source.answer = FakeMediaSource::Answer(answer);
    m_source.media = {mediaType, CAMERA_JPEG};
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.onMenuItemSelection(choice);
    QTRY_VERIFY(m_source.cameraLaunches.size() + m_source.galleryBrowses == 1);
    // The request is counted before its answer is delivered. The pause lets the answer come in and
    // gives an unwanted upload time to show itself, as there is no event to wait for when nothing
    // should happen.
    QTest::qWait(50);
    // In this test a toast ends up as a log line that starts with "toast not shown". With a text
    // expected, exactly that one must appear once; with none, no toast at all may appear.
    if (!told.isEmpty())
        QCOMPARE(log.count("toast not shown: " + told), 1);
    else
        QCOMPARE(log.count("toast not shown"), 0);
    QCOMPARE(m_host.completed, 0);
    QVERIFY(!capture.currentSender());
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_MediaCapture::noUploadDirectoryIsToldBeforeAnyCapture()
{
    LogCapture log;
    m_host.dir = QString();
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.promptCameraChoiceList();
    QVERIFY(!capture.choicePopUp());
    QCOMPARE(log.count(MediaCapture::NO_UPLOAD_DIR_MESSAGE), 1);
    // The directory may go while the camera runs: the capture is told, not sent.
    m_host.dir = ONLINE_DIR;
    // The directory is there at the launch and gone before the answer. This works because the fake
    // answers on a later turn, so no event may be processed between this line and the next.
    capture.onMenuItemSelection(MediaCapture::TAKE_PICTURE);
    m_host.dir = QString();
    // The count goes from 1, left by the prompt, to 2: the directory is asked for again when the
    // photo arrives.
    QTRY_COMPARE(log.count(MediaCapture::NO_UPLOAD_DIR_MESSAGE), 2);
    QCOMPARE(m_source.cameraLaunches.size(), 1);
    QCOMPARE(m_server->requestCount(), 0);
    // The photo is not kept for later either.
    QCOMPARE(pending().size(), 0);
}

void tst_MediaCapture::choicePopUpRunsThePickedEntry()
{
    QWidget window;
    window.resize(480, 800);
    window.show();
    OverlayPopUpHost popUps(&window);
    // The host has to be current before the prompt, which opens its pop-up there.
    IPopUpHost::setCurrent(&popUps);
    m_source.media = {MediaHandle::VIDEO, QByteArray("video-bytes")};
    {
        // The inner block ends the capture, and with it its hold on the pop-up, while the host is
        // still in place.
        MediaCapture capture(m_host, m_application.get(), &m_source);
        capture.promptCameraChoiceList();
        BasicAnchorPopUp* popUp = capture.choicePopUp();
        QVERIFY(popUp);
        QCOMPARE(popUp->label(), QStringLiteral("Méthode d'envoi"));
        QVERIFY(popUp->centerMe());
        QCOMPARE(popUp->list()->count(), 3);
        QCOMPARE(popUp->list()->itemLabel(popUp->list()->items().at(1)), QStringLiteral("Prendre une vidéo"));
        // Plays a tap on the second entry: the last argument, 1, is the picked index, the video
        // among the three choices.
        ListChangeEvent picked(ListChangeEvent::CHANGE, -1, 1);
        popUp->list()->dispatchEvent(picked);
        // The pop-up is given up during the event itself, hence no waiting. After close() below,
        // the test allows for a later turn.
        QVERIFY(!capture.choicePopUp());
        QTRY_COMPARE(m_host.completed, 1);
        QCOMPARE(m_source.cameraLaunches, (QList<IMediaSource::CaptureMode>{IMediaSource::CaptureMode::Video}));

        // Closed without a pick: nothing runs.
        capture.promptCameraChoiceList();
        QVERIFY(capture.choicePopUp());
        capture.choicePopUp()->close();
        QTRY_VERIFY(!capture.choicePopUp());
        // Still the one launch from the pick above.
        QCOMPARE(m_source.cameraLaunches.size(), 1);
    }
    // The host is a local object, so it must stop being the current one before the function ends.
    IPopUpHost::setCurrent(nullptr);
}

// The result takes its separator from the disk path: under "D:\mm\" the key "Arbres/12" becomes
// "Arbres\12". Keys are split at both kinds of separator, and empty and ".." parts are dropped, so
// "../../etc/12" leaves "etc" and "12", placed below the disk path. A key with no part left gives
// no directory, not the disk path itself.
void tst_MediaCapture::offlineDirectory_data()
{
    QTest::addColumn<QString>("diskPath");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("dir");
    QTest::newRow("backslash disk path") << "D:\\mm\\" << "Arbres/12" << "D:\\mm\\Arbres\\12";
    QTest::newRow("slash disk path") << "/data/mm/" << "Arbres/12" << "/data/mm/Arbres/12";
    QTest::newRow("shape added offline") << "D:\\mm\\" << "ID_ADDITION_PREFIX_h42" << "D:\\mm\\ID_ADDITION_PREFIX_h42";
    QTest::newRow("climbing key") << "/data/mm/" << "../../etc/12" << "/data/mm/etc/12";
    QTest::newRow("climbing with backslashes") << "D:\\mm\\" << "..\\..\\Windows/12" << "D:\\mm\\Windows\\12";
    QTest::newRow("leading separators") << "/data/mm/" << "//Arbres/12" << "/data/mm/Arbres/12";
    QTest::newRow("nothing left") << "/data/mm/" << "../.." << QString();
    QTest::newRow("no disk path") << QString() << "Arbres/12" << QString();
    QTest::newRow("no key") << "/data/mm/" << QString() << QString();
}

void tst_MediaCapture::offlineDirectory()
{
    QFETCH(QString, diskPath);
    QFETCH(QString, key);
    QFETCH(QString, dir);
    LogCapture log;
    QCOMPARE(MediaCapture::offlineUploadDir(diskPath, key), dir);
    // Only a missing disk path is logged as an error. A missing key, or one with nothing left,
    // gives no directory without that message.
    QCOMPARE(log.has("ERROR", MediaCapture::NO_DISK_PATH_LOG), diskPath.isNull());
}

// The key and the hash are both derived from the directory. For a shape added offline,
// "D:\mm\ID_ADDITION_PREFIX_h42" is cut into the key "D:\mm\" and the hash "h42". For a database,
// "MULTIMEDIA_DB_" is put straight after the directory with no separator, giving
// "/data/mm/Ecoles/3MULTIMEDIA_DB_", and the hash gets a prefix of its own.
void tst_MediaCapture::offlinePhotoWaitsInThePendingStore_data()
{
    QTest::addColumn<bool>("database");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("mkey");
    QTest::addColumn<QString>("hashPrefix");
    QTest::newRow("directory") << false << "D:\\mm\\Arbres\\12" << "D:\\mm\\Arbres\\12" << QString();
    QTest::newRow("directory, shape added offline") << false << "D:\\mm\\ID_ADDITION_PREFIX_h42" << "D:\\mm\\"
                                                    << "h42";
    QTest::newRow("database") << true << "/data/mm/Ecoles/3" << "/data/mm/Ecoles/3MULTIMEDIA_DB_"
                              << "ID_ADDITION_PREFIX_MULTIMEDIA_DB_";
    QTest::newRow("database, shape added offline") << true << "/data/mm/ID_ADDITION_PREFIX_h42"
                                                   << "/data/mm/MULTIMEDIA_DB_"
                                                   << "ID_ADDITION_PREFIX_MULTIMEDIA_DB_h42_";
}

void tst_MediaCapture::offlinePhotoWaitsInThePendingStore()
{
    QFETCH(bool, database);
    QFETCH(QString, dir);
    QFETCH(QString, mkey);
    QFETCH(QString, hashPrefix);
    LogCapture log;
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    m_host.database = database;
    m_host.dir = dir;
    m_source.media = {MediaHandle::IMAGE, CAMERA_JPEG};
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.onMenuItemSelection(MediaCapture::TAKE_PICTURE);
    // The host's notice is the signal to wait for here, since offline work never reaches
    // onUploadComplete.
    QTRY_COMPARE(m_host.saved.size(), 1);
    const auto rows = pending();
    QCOMPARE(rows.size(), 1);
    const MultimediaPersitorEntity& row = rows.first();
    QCOMPARE(row.mkey, mkey);
    QCOMPARE(row.bytes, CAMERA_JPEG);
    QCOMPARE(row.w, -1);
    QCOMPARE(row.h, -1);
    QVERIFY(row.date.isValid());
    // Three cases: no prefix means the row has no hash, a directory row must match exactly, and a
    // database row must go on after the prefix with a part the test cannot foretell, so only its
    // presence is checked.
    if (hashPrefix.isNull()) {
        QVERIFY(row.hash.isNull());
    } else if (!database) {
        QCOMPARE(row.hash, hashPrefix);
    } else {
        QVERIFY(row.hash.startsWith(hashPrefix));
        QVERIFY(row.hash.size() > hashPrefix.size());
    }
    // The host must be told the same hash that was stored, or it could not find the row again.
    QCOMPARE(m_host.saved.first(), row.hash);
    QCOMPARE(log.count(MediaCapture::SAVED_OFFLINE_MESSAGE), 1);
    QCOMPARE(m_host.completed, 0);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(!m_application->isLoading());
}

void tst_MediaCapture::onlineWithoutNetworkFailsAfterTheRetries()
{
    LogCapture log;
    // A server that went away: its port no longer answers.
    const QUrl gone = m_server->baseUrl();
    // The address is read before this, as the server is gone afterwards. The reset in cleanup then
    // finds an empty pointer and does nothing.
    m_server.reset();
    auto config = std::make_shared<ServerConfig>();
    // Drops the last character, which suits a base URL ending in a slash. On one ending in the
    // port it would cut off a digit.
    config->setServerAddress(gone.toString().chopped(1));
    FormatterFactory::getInstance()->setServerConfig(config);
    m_source.media = {MediaHandle::IMAGE, CAMERA_JPEG};
    MediaCapture capture(m_host, m_application.get(), &m_source);
    capture.onMenuItemSelection(MediaCapture::TAKE_PICTURE);
    // The sender only exists once the photo has come in on a later turn, so this wait also guards
    // the calls through the pointer below.
    QTRY_VERIFY(capture.currentSender());
    // The attempts together may last longer than the five seconds a QTRY check waits by default.
    QTRY_VERIFY_WITH_TIMEOUT(capture.currentSender()->isFinished(), 15000);
    QCOMPARE(capture.currentSender()->retryCount(), MultimediaSender::MAX_RETRY);
    QVERIFY(!capture.currentSender()->succeeded());
    QCOMPARE(m_host.completed, 0);
    QVERIFY(log.has("ERROR", "Erreur: ioError"));
    // A failed online upload is not moved to the pending store: that store is filled by offline
    // work only.
    QCOMPARE(pending().size(), 0);
}

void tst_MediaCapture::desktopPickerIsFrenchAndModalOverTheWindow()
{
    QWidget window;
    window.resize(480, 640);
    OverlayPopUpHost host(&window);
    // Kept so that the test can put back whatever host was current before it.
    IPopUpHost* const previous = IPopUpHost::current();
    IPopUpHost::setCurrent(&host);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString photoPath = folder.filePath(QStringLiteral("photo.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The picker works on real files, so the picture has to be on disk before it can be chosen.
    QVERIFY(image.save(photoPath, "PNG"));

    DesktopMediaSource source;
    QByteArray picked;
    QString pickedType;
    // The handler writes to local variables by reference; the wait for picked near the end keeps
    // them alive until it has run.
    source.pickFile(MediaCapture::FILE_FILTER_DESCRIPTION, MediaCapture::FILE_FILTER_PATTERNS,
                    [&](const QByteArray& bytes, const QString& type) {
                        picked = bytes;
                        pickedType = type;
                    });
    QFileDialog* dialog = nullptr;
    // The dialog may open on a later turn, so the search is repeated. The extra parentheses mark
    // the assignment inside the check as intended.
    QTRY_VERIFY((dialog = window.findChild<QFileDialog*>(DesktopMediaSource::PICKER_OBJECT_NAME)));
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), &window);
    QVERIFY(dialog->isModal());
    // The rest of the test depends on this: a native dialog has no Qt child widgets to search,
    // read or click.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->windowTitle(), DesktopMediaSource::PICKER_TITLE);
    QCOMPARE(dialog->labelText(QFileDialog::FileName), DesktopMediaSource::PICKER_FILE_NAME);
    QCOMPARE(dialog->labelText(QFileDialog::FileType), DesktopMediaSource::PICKER_FILE_TYPE);
    QCOMPARE(dialog->labelText(QFileDialog::LookIn), DesktopMediaSource::PICKER_LOOK_IN);
    QStringList buttons;
    QPushButton* openButton = nullptr;
    for (QPushButton* button : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) {
        // Button texts can hold an ampersand that marks the shortcut letter, which would spoil the
        // comparison.
        buttons << button->text().remove(QLatin1Char('&'));
        if (buttons.last() == DesktopMediaSource::PICKER_ACCEPT)
            openButton = button;
    }
    // The order of the buttons follows the platform's style, so it is taken out of the comparison.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Annuler"), QStringLiteral("Ouvrir")}));
    QVERIFY(dialog->nameFilters().first().startsWith(QStringLiteral("Images:")));
    dialog->setDirectory(folder.path());
    // This is the object name Qt itself gives the name field of its own file dialog.
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameField);
    QTest::keyClicks(nameField, QStringLiteral("photo.png"));
    QVERIFY(!writeScreenshot(dialog, QStringLiteral("plugins/desktop_file_picker")).isEmpty());

    QVERIFY(openButton);
    // The dialog enables the button according to the typed name and the folder, which it reads in
    // the background. A click on a disabled button would do nothing.
    QTRY_VERIFY(openButton->isEnabled());
    openButton->click();
    QTRY_VERIFY(!picked.isEmpty());
    QCOMPARE(pickedType, QStringLiteral("image/png"));
    // Must come before the local host is destroyed at the end of the function.
    IPopUpHost::setCurrent(previous);
}

// Supplies a main with a QApplication, which the widgets in these tests need. The moc file is
// included because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_MediaCapture)
#include "tst_MediaCapture.moc"
