/*
 * Checks the thumbnail strip of the multimedia panel: which entry each file node gives, how
 * thumbnails load through the shared image cache, how a tap opens the viewer, what is shown
 * offline, and how a drag differs from a tap. XML text goes in through setDataProvider or
 * entryFor, and the tests read back the entries, the renderers and the viewer. Offline tests first
 * write rows into two local stores, one owned by a plugin double and one hung on the application,
 * and wait until those rows can be read. The two fixtures are built afresh around each test, and
 * several checks poll because loading is asynchronous.
 */
#include "../storage/StorageTestSupport.h"

#include "plugins/multimedia/IMultimediaStorageOwner.h"
#include "plugins/multimedia/MBController.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaStoragePersistor.h"
#include "plugins/multimedia/MultimediaBrowserAssets.h"
#include "plugins/multimedia/MultimediaImageCache.h"
#include "plugins/multimedia/MultimediaImageRenderer.h"

#include "../app/Screenshots.h"
#include "FakeMapImages.h"
#include "MultimediaFixture.h"

#include "app/plugins/AbstractPlugin.h"
#include "app/plugins/PluginManager.h"

#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>


namespace {

// The returned node is only a handle into the parsed document, so the answer has to stay alive as
// long as the node is used.
pugi::xml_node firstFile(const XmlAnswer& answer)
{
    return answer.root().child("file");
}

// A directory plugin as the strip reaches it offline: its store of local
// copies of server files.
class StoragePluginDouble : public AbstractPlugin, public IMultimediaStorageOwner {
public:
    // The plugin keeps ownership; the caller gets a plain pointer that is valid only while the
    // plugin lives.
    MultimediaStoragePersistor* getMultimediaStoragePersistor() const override { return storage.get(); }
    std::unique_ptr<MultimediaStoragePersistor> storage = std::make_unique<MultimediaStoragePersistor>();
};

// The picture is one flat colour, so reading a single pixel later is enough to tell which stored
// image a renderer shows.
QByteArray png(const QColor& colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return FakeMapImages::png(image);
}

MultimediaPersitorEntity row(const QString& mkey, const QByteArray& bytes, const QString& hash = QString())
{
    MultimediaPersitorEntity entity(mkey, bytes);
    entity.hash = hash;
    return entity;
}

// Gives the number of rows, or -1 if the store does not answer within two seconds. The counter is
// shared with the callback, so an answer that comes after the timeout still writes to live memory.
int rowCount(MultimediaPersistor& store)
{
    auto rows = std::make_shared<int>(-1);
    store.loadMPEs([rows](const QList<MultimediaPersitorEntity>& found) { *rows = int(found.size()); });
    return QTest::qWaitFor([rows] { return *rows >= 0; }, 2000) ? *rows : -1;
}

// Four files for the offline tests. The first two have separate thumbnail and full-size paths, so
// each can be found in the store on its own. The third carries one pending-photo hash in all its
// paths, and the fourth gets its icon from its label alone.
const QString OFFLINE_CONTENT = QStringLiteral(
    "<R><file type=\"image\" remoteThumbPath=\"http://127.0.0.1:1/t1.jpg\" remotepath=\"http://127.0.0.1:1/f1.jpg\"/>"
    "<file type=\"image\" remoteThumbPath=\"http://127.0.0.1:1/t2.jpg\" remotepath=\"http://127.0.0.1:1/f2.jpg\"/>"
    "<file type=\"image\" label=\"\" localpath=\"ID_ADDITION_PREFIX_MULTIMEDIA_DB_ab12\" "
    "remoteThumbPath=\"ID_ADDITION_PREFIX_MULTIMEDIA_DB_ab12\" remotepath=\"ID_ADDITION_PREFIX_MULTIMEDIA_DB_ab12\"/>"
    "<file type=\"other\" label=\"clip.mp4\" remotepath=\"http://127.0.0.1:1/clip.mp4\"/></R>");

} // namespace

class tst_MultimediaImageCarousel : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        storage.setUp();
        f.setUp();
    }
    // The application holds a plain pointer to the pending store, so it is torn down before that
    // store is released. The storage fixture was set up first and goes last.
    void cleanup()
    {
        f.tearDown();
        pending.reset();
        storage.tearDown();
    }

    void thumbnailSource_data();
    void thumbnailSource();
    void contentWithoutUsableFileGivesAnEmptyStrip();
    void sampleThumbnailsLoadOnceThroughTheSharedCache();
    void tapOpensOneViewerWithTheStripEntries();
    void tapWithoutControllerOpensNothing();
    void offlineShowsStoredCopiesAndPendingPhotos();
    void offlineWithoutMultimediaPluginKeepsThePreviousEntries();
    void dragScrollsTheStripAndOpensNothing_data();
    void dragScrollsTheStripAndOpensNothing();

private:
    void setUpOffline();
    void loadStoragePlugin();

    StorageFixture storage;
    MultimediaFixture f;
    // Kept as a member because the application only borrows it: a local store would be gone before
    // cleanup tears the application down.
    std::unique_ptr<MultimediaPersistor> pending;
};

// Each row gives one file node, the icon expected for it and whether a missing source is logged.
void tst_MultimediaImageCarousel::thumbnailSource_data()
{
    QTest::addColumn<QString>("file");
    // Null: left out of the strip.
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("logged");

    QTest::newRow("image") << R"(<file type="image" remoteThumbPath="http://h/t.jpg" remotepath="http://h/f.jpg"/>)"
                           << "http://h/t.jpg" << false;
    QTest::newRow("pdf shows its thumbnail") << R"(<file type="pdf" remoteThumbPath="http://h/t.png"/>)"
                                             << "http://h/t.png" << false;
    // The one case that logs: the type is known to have a thumbnail, yet none is given. The
    // full-size path does not stand in for it.
    QTest::newRow("image without thumbnail") << R"(<file type="image" remotepath="http://h/f.jpg"/>)" << QString()
                                             << true;
    // The type is matched with its exact case, so "Image" counts as an unknown type and is left
    // out without a log line.
    QTest::newRow("type with a capital") << R"(<file type="Image" remoteThumbPath="http://h/t.jpg"/>)" << QString()
                                         << false;
    // The label is looked at before the path: ".docx" decides here although the path ends in
    // ".png".
    QTest::newRow("docx label over png path")
        << R"(<file type="document" label="Rapport.docx" remoteThumbPath="http://h/t.png"/>)"
        << MultimediaBrowserAssets::DOC_FILE << false;
    // An extension that is not known in the label does not end the search: ".txt" gives nothing,
    // then ".doc" in the path gives the document icon.
    QTest::newRow("txt label keeps the doc path")
        << R"(<file type="document" label="notes.txt" remoteThumbPath="http://h/notes.doc"/>)"
        << MultimediaBrowserAssets::DOC_FILE << false;
    // Extensions, unlike types, are matched whatever their case: "budget.XLSX" gives the
    // spreadsheet icon.
    QTest::newRow("xlsx") << R"(<file type="document" label="budget.XLSX" remoteThumbPath="x"/>)"
                          << MultimediaBrowserAssets::XLS_FILE << false;
    // Neither side has a known extension, so a document is dropped from the strip, silently.
    QTest::newRow("odt both sides") << R"(<file type="document" label="a.odt" remoteThumbPath="http://h/a.odt"/>)"
                                    << QString() << false;
    QTest::newRow("document without label, pdf path")
        << R"(<file type="document" remoteThumbPath="http://h/a.pdf"/>)" << MultimediaBrowserAssets::PDF_FILE << false;
    QTest::newRow("mp4 video") << R"(<file type="other" label="clip.mp4"/>)" << MultimediaBrowserAssets::VIDEO_FILE
                               << false;
    // The type "other" never drops out for its extension here: where a document would be left out,
    // it gets the generic icon.
    QTest::newRow("avi") << R"(<file type="other" label="clip.avi"/>)" << MultimediaBrowserAssets::UNKNOWN_FILE << false;
    QTest::newRow("3gp path without label") << R"(<file type="other" remoteThumbPath="http://h/v.3gp"/>)"
                                            << MultimediaBrowserAssets::VIDEO_FILE << false;
    QTest::newRow("unknown type") << R"(<file type="sound" remoteThumbPath="http://h/s.mp3"/>)" << QString() << false;
}

// Runs one row through entryFor alone, with no strip built. An entry must exist exactly when the
// expected icon is not null.
void tst_MultimediaImageCarousel::thumbnailSource()
{
    QFETCH(QString, file);
    QFETCH(QString, icon);
    QFETCH(bool, logged);
    const XmlAnswer content = XmlAnswer::parseText(QStringLiteral("<R>") + file + QStringLiteral("</R>"));
    const std::optional<MultimediaCarouselEntry> entry = MultimediaImageCarousel::entryFor(firstFile(content));
    QCOMPARE(entry.has_value(), !icon.isNull());
    if (entry) {
        QCOMPARE(entry->iconPath.toString(), icon);
        // Also holds for rows without a remotepath, such as the mp4 one: a missing attribute reads
        // as an empty text, and the entry's path must then be empty too.
        QCOMPARE(entry->imagePath.toString(), QString::fromUtf8(firstFile(content).attribute("remotepath").value()));
        QCOMPARE(entry->attribute("type"), QString::fromUtf8(firstFile(content).attribute("type").value()));
    }
    // Stands outside the block above because the row that expects a log line yields no entry.
    QCOMPARE(f.logged(DebugMessage::WARN, MultimediaImageCarousel::NO_SOURCE_LOG), logged);
}

// The only file is an image without a thumbnail, which gives no entry. The strip must then take no
// room and select nothing, hence -1 and not 0.
void tst_MultimediaImageCarousel::contentWithoutUsableFileGivesAnEmptyStrip()
{
    MultimediaImageCarousel strip(f.application.get());
    strip.setDataProvider(XmlAnswer::parseText(QStringLiteral("<R><file type=\"image\"/></R>")));
    QVERIFY(strip.entries().isEmpty());
    QCOMPARE(strip.stripHeight(), 0);
    QCOMPARE(strip.height(), 0);
    QCOMPARE(strip.selectedIndex(), -1);
}

void tst_MultimediaImageCarousel::sampleThumbnailsLoadOnceThroughTheSharedCache()
{
    // The cache is shared by the whole process, so thumbnails left by an earlier test would make
    // the first load look cached.
    MultimediaImageRenderer::imageCache()->clear();
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    MultimediaImageCarousel* strip = panel->coverflow();
    QTRY_COMPARE(strip->entries().size(), 3);
    QCOMPARE(strip->selectedIndex(), 0);
    for (int index = 0; index < 3; ++index)
        QTRY_VERIFY(!strip->renderer(index)->picture().isNull());
    QCOMPARE(strip->entries().at(2).iconPath.toString(), MultimediaBrowserAssets::DOC_FILE);
    // The cache is keyed by the icon path as text, which is why the entry's own path can be used
    // to look it up.
    const QString thumb = strip->entries().first().iconPath.toString();
    QVERIFY(thumb.endsWith(QStringLiteral("/photos/thumbs/cour.png")));
    QVERIFY(MultimediaImageRenderer::imageCache()->contains(thumb));
    const QSize shown = strip->renderer(0)->pixmap().size();
    QVERIFY(shown.width() <= MultimediaImageCarousel::THUMBNAIL_SIZE && shown.height() <= MultimediaImageCarousel::THUMBNAIL_SIZE);
    writeScreenshot(f.window.get(), QStringLiteral("multimedia_panel"));

    // A second panel of the same object fetches no thumbnail again.
    const auto thumbGets = [this] {
        int gets = 0;
        // The condition binds looser than the && before it, so a request adds 1 only if it is a
        // GET and its path lies under the thumbnails.
        for (const FakeRequest& request : f.server->requests())
            gets += request.method == QLatin1String("GET") && request.path.contains(QStringLiteral("/thumbs/")) ? 1 : 0;
        return gets;
    };
    const int before = thumbGets();
    MultimediaComponent* again = f.panelOf(QStringLiteral("Ecoles/12"));
    QTRY_COMPARE(again->coverflow()->entries().size(), 3);
    // The picture has to be there before the requests are counted again; otherwise an equal count
    // could just mean that nothing was loaded yet.
    QTRY_VERIFY(!again->coverflow()->renderer(1)->picture().isNull());
    QCOMPARE(thumbGets(), before);
}

void tst_MultimediaImageCarousel::tapOpensOneViewerWithTheStripEntries()
{
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    MultimediaImageCarousel* strip = panel->coverflow();
    QTRY_COMPARE(strip->entries().size(), 3);
    // The click goes to the thumbnail widget itself, so that widget must be on screen first.
    QTRY_VERIFY(strip->renderer(1)->isVisible());
    QTest::mouseClick(strip->renderer(1), Qt::LeftButton);
    MultimediaPopUp* viewer = strip->viewer();
    QVERIFY(viewer);
    QVERIFY(viewer->isOpen());
    QVERIFY(MultimediaPopUp::IS_POPUP_OPENED);
    QCOMPARE(viewer->entries().size(), 3);
    QCOMPARE(viewer->selectedIndex(), 1);
    QCOMPARE(viewer->isAdmin(), true);
    QCOMPARE(viewer->manager(), panel->controller());
    QCOMPARE(viewer->geometry(), QRect(0, 0, MultimediaFixture::WIDTH, MultimediaFixture::HEIGHT));

    viewer->back();
    QVERIFY(!viewer->isOpen());
    QVERIFY(!MultimediaPopUp::IS_POPUP_OPENED);
    // Opening again after back() must reuse the same viewer object with a new selection, so
    // callers can keep the pointer across closings.
    strip->openViewer(2);
    QCOMPARE(strip->viewer(), viewer);
    QVERIFY(viewer->isOpen());
    QCOMPARE(viewer->selectedIndex(), 2);
}

// The mp4 file does give an entry, so index 0 is valid and the missing controller is the only
// reason for no viewer.
void tst_MultimediaImageCarousel::tapWithoutControllerOpensNothing()
{
    MultimediaImageCarousel strip(f.application.get());
    strip.setDataProvider(XmlAnswer::parseText(QStringLiteral("<R><file type=\"other\" label=\"a.mp4\"/></R>")));
    strip.setManager(nullptr);
    strip.openViewer(0);
    QVERIFY(!strip.viewer());
    QVERIFY(!MultimediaPopUp::IS_POPUP_OPENED);
}

// Has the plugin manager build the storage double under the multimedia kind. The factory and the
// preload name are registered before the configuration is loaded, so both are known when the
// plugin entry is handled. Loading may end later, hence the wait, during which the local
// configuration document stays alive.
void tst_MultimediaImageCarousel::loadStoragePlugin()
{
    PluginManager* host = f.application->pluginManager;
    host->registerKind(PluginManagerBase::MULTIMEDIA_BROWSER,
                       {[] { return std::make_unique<StoragePluginDouble>(); }, true, {}});
    host->setMustPreloadPluginNames(QStringList{PluginManagerBase::MULTIMEDIA_BROWSER});
    pugi::xml_document config;
    config.load_string("<PLUGINS><plugin name=\"MultimediaBrowser\" path=\"\"/></PLUGINS>");
    host->loadPluginConfig(config.first_child());
    QTRY_VERIFY(host->MULTIMEDIA_PLUGIN_INSTANCE());
}

void tst_MultimediaImageCarousel::offlineShowsStoredCopiesAndPendingPhotos()
{
    // Set before the plugin creates its store, because a storage store opens its file in the
    // folder of the current work mode.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    loadStoragePlugin();
    auto* plugin = dynamic_cast<StoragePluginDouble*>(f.application->pluginManager->MULTIMEDIA_PLUGIN_INSTANCE());
    // A wait that fails inside loadStoragePlugin only leaves that helper, so the pointer is
    // checked here before it is used.
    QVERIFY(plugin);
    const QByteArray full = png(Qt::red);
    const QByteArray thumb = png(Qt::blue);
    const QByteArray photo = png(Qt::green);
    // A copy of the first file's full size only, one of the second's thumbnail.
    plugin->storage->addMPE(row(QStringLiteral("http://127.0.0.1:1/f1.jpg"), full));
    plugin->storage->addMPE(row(QStringLiteral("http://127.0.0.1:1/t2.jpg"), thumb));
    pending = std::make_unique<MultimediaPersistor>();
    f.application->multimediaPersistor = pending.get();
    // The hash equals the localpath of the third file; that link, not the folder key, is what ties
    // a pending photo to its entry.
    pending->addMPE(row(QStringLiteral("/data/multimedia/Ecoles/12MULTIMEDIA_DB_"), photo,
                        QStringLiteral("ID_ADDITION_PREFIX_MULTIMEDIA_DB_ab12")));
    // A photo whose hash matches no file: it must add no entry, so the strip stays at four.
    pending->addMPE(row(QStringLiteral("/elsewhere"), png(Qt::black), QStringLiteral("other-hash")));

    // The fixture rows are written before the strip reads them.
    for (MultimediaPersistor* store : {static_cast<MultimediaPersistor*>(plugin->storage.get()), pending.get()})
        QVERIFY(QTest::qWaitFor([store] { return rowCount(*store) == 2; }, 5000));

    MultimediaImageCarousel strip(f.application.get());
    strip.setDataProvider(XmlAnswer::parseText(OFFLINE_CONTENT));
    // The height is set at once, while the entries follow only when both stores have answered.
    QCOMPARE(strip.stripHeight(), MultimediaImageCarousel::THUMBNAIL_SIZE);
    QTRY_COMPARE(strip.entries().size(), 4);
    const QList<MultimediaCarouselEntry>& entries = strip.entries();
    // Thumbnail and full size are looked up separately. Only f1 is stored, so the icon path stays
    // a text while the image path becomes bytes; the second entry is the reverse.
    QCOMPARE(entries.at(0).iconPath.toString(), QStringLiteral("http://127.0.0.1:1/t1.jpg"));
    QCOMPARE(entries.at(0).imagePath.toByteArray(), full);
    QVERIFY(MultimediaCarouselEntry::holdsBytes(entries.at(1).iconPath));
    QCOMPARE(entries.at(1).iconPath.toByteArray(), thumb);
    QCOMPARE(entries.at(1).imagePath.toString(), QStringLiteral("http://127.0.0.1:1/f2.jpg"));
    // One pending photo serves as both thumbnail and full size.
    QCOMPARE(entries.at(2).iconPath.toByteArray(), photo);
    QCOMPARE(entries.at(2).imagePath.toByteArray(), photo);
    QCOMPARE(entries.at(3).iconPath.toString(), MultimediaBrowserAssets::VIDEO_FILE);
    // A stored full-size picture shows in place of the thumbnail.
    QCOMPARE(strip.renderer(0)->picture().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(strip.renderer(1)->picture().pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(strip.renderer(2)->picture().pixelColor(0, 0), QColor(Qt::green));
}

// The strip is filled online, then given empty content offline with no plugin loaded. The height
// follows the new content and drops to 0, but the four entries stay.
void tst_MultimediaImageCarousel::offlineWithoutMultimediaPluginKeepsThePreviousEntries()
{
    MultimediaImageCarousel strip(f.application.get());
    strip.setDataProvider(XmlAnswer::parseText(OFFLINE_CONTENT));
    QCOMPARE(strip.entries().size(), 4);
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    strip.setDataProvider(XmlAnswer::parseText(QStringLiteral("<R/>")));
    QCOMPARE(strip.stripHeight(), 0);
    // Leaves time for a late answer, which would otherwise change the entries after the check.
    QTest::qWait(50);
    QCOMPARE(strip.entries().size(), 4);
}


void tst_MultimediaImageCarousel::dragScrollsTheStripAndOpensNothing_data()
{
    QTest::addColumn<bool>("finger");
    QTest::newRow("finger") << true;
    QTest::newRow("mouse") << false;
}

// Sends the same gesture as touch or as mouse events and tells a slide from a tap by the viewer,
// which must be absent after the first and open after the second.
void tst_MultimediaImageCarousel::dragScrollsTheStripAndOpensNothing()
{
    QFETCH(bool, finger);
    // Static, so both rows share one simulated device and it is registered once.
    static QPointingDevice* screen = QTest::createTouchDevice();
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    QWidget window;
    window.resize(320, 160);
    auto* layout = new QVBoxLayout(&window);
    auto* strip = new MultimediaImageCarousel(f.application.get(), &window);
    layout->addWidget(strip);
    // With a controller set, a tap is able to open the viewer; without one, the check after the
    // drag would pass for the wrong reason.
    strip->setManager(panel->controller());
    QString content = QStringLiteral("<R>");
    // Eight thumbnails do not fit in a window 320 wide, which gives the scroll bar a range to move
    // in.
    for (int i = 0; i < 8; ++i)
        content += QStringLiteral("<file type=\"other\" label=\"clip%1.mp4\"/>").arg(i);
    strip->setDataProvider(XmlAnswer::parseText(content + QStringLiteral("</R>")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar* bar = strip->scrollArea()->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);

    // Touch events are sent when the temporary sequence is destroyed at the end of the statement.
    // Mouse events go to the native window, so Qt itself finds the widget under the point, as it
    // does for real input.
    const auto press = [&](QPoint at) {
        if (finger)
            QTest::touchEvent(&window, screen).press(0, at, &window);
        else
            QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    };
    const auto move = [&](QPoint at) {
        if (finger)
            QTest::touchEvent(&window, screen).move(0, at, &window);
        else
            QTest::mouseMove(window.windowHandle(), at);
    };
    const auto release = [&](QPoint at) {
        if (finger)
            QTest::touchEvent(&window, screen).release(0, at, &window);
        else
            QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
    };
    const QPoint start = strip->renderer(1)->mapTo(&window, strip->renderer(1)->rect().center());
    press(start);
    // Twelve moves of 15 pixels to the left add up to 180. The release happens at the last point
    // reached, so it adds no distance of its own.
    for (int step = 1; step <= 12; ++step)
        move(start - QPoint(15 * step, 0));
    release(start - QPoint(180, 0));
    // The strip follows the pointer one to one: 180 pixels of drag leave the bar at 180, with no
    // extra glide.
    QTRY_COMPARE(bar->value(), 180);
    // A slide is no tap.
    QVERIFY(!strip->viewer());
    writeScreenshot(&window, QStringLiteral("plugins/strip_after_drag_") + QTest::currentDataTag());

    // A tap still opens the viewer on the thumbnail under it.
    MultimediaImageRenderer* shown = strip->renderer(2);
    // Worked out after the drag, so that the point takes the scrolled position of the thumbnail
    // into account.
    const QPoint tap = shown->mapTo(&window, shown->rect().center());
    press(tap);
    release(tap);
    QTRY_VERIFY(strip->viewer());
    QCOMPARE(strip->viewer()->selectedIndex(), 2);
    // Closing the viewer also clears the process-wide open flag, which would otherwise carry over
    // to the next row.
    strip->viewer()->back();
}

QTEST_MAIN(tst_MultimediaImageCarousel)
#include "tst_MultimediaImageCarousel.moc"
