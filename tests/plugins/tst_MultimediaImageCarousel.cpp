#include "plugins/MBController.h"
#include "plugins/MultimediaBrowserAssets.h"
#include "plugins/MultimediaImageCache.h"
#include "plugins/MultimediaImageRenderer.h"

#include "../app/Screenshots.h"
#include "MultimediaFixture.h"

namespace {

pugi::xml_node firstFile(const XmlAnswer& answer)
{
    return answer.root().child("file");
}

} // namespace

class tst_MultimediaImageCarousel : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void thumbnailSource_data();
    void thumbnailSource();
    void contentWithoutUsableFileGivesAnEmptyStrip();
    void sampleThumbnailsLoadOnceThroughTheSharedCache();
    void tapOpensOneViewerWithTheStripEntries();
    void tapWithoutControllerOpensNothing();

private:
    MultimediaFixture f;
};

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
    QTest::newRow("image without thumbnail") << R"(<file type="image" remotepath="http://h/f.jpg"/>)" << QString()
                                             << true;
    QTest::newRow("type with a capital") << R"(<file type="Image" remoteThumbPath="http://h/t.jpg"/>)" << QString()
                                         << false;
    QTest::newRow("docx label over png path")
        << R"(<file type="document" label="Rapport.docx" remoteThumbPath="http://h/t.png"/>)"
        << MultimediaBrowserAssets::DOC_FILE << false;
    QTest::newRow("txt label keeps the doc path")
        << R"(<file type="document" label="notes.txt" remoteThumbPath="http://h/notes.doc"/>)"
        << MultimediaBrowserAssets::DOC_FILE << false;
    QTest::newRow("xlsx") << R"(<file type="document" label="budget.XLSX" remoteThumbPath="x"/>)"
                          << MultimediaBrowserAssets::XLS_FILE << false;
    QTest::newRow("odt both sides") << R"(<file type="document" label="a.odt" remoteThumbPath="http://h/a.odt"/>)"
                                    << QString() << false;
    QTest::newRow("document without label, pdf path")
        << R"(<file type="document" remoteThumbPath="http://h/a.pdf"/>)" << MultimediaBrowserAssets::PDF_FILE << false;
    QTest::newRow("mp4 video") << R"(<file type="other" label="clip.mp4"/>)" << MultimediaBrowserAssets::VIDEO_FILE
                               << false;
    QTest::newRow("avi") << R"(<file type="other" label="clip.avi"/>)" << MultimediaBrowserAssets::UNKNOWN_FILE << false;
    QTest::newRow("3gp path without label") << R"(<file type="other" remoteThumbPath="http://h/v.3gp"/>)"
                                            << MultimediaBrowserAssets::VIDEO_FILE << false;
    QTest::newRow("unknown type") << R"(<file type="sound" remoteThumbPath="http://h/s.mp3"/>)" << QString() << false;
}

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
        QCOMPARE(entry->imagePath.toString(), QString::fromUtf8(firstFile(content).attribute("remotepath").value()));
        QCOMPARE(entry->attribute("type"), QString::fromUtf8(firstFile(content).attribute("type").value()));
    }
    QCOMPARE(f.logged(DebugMessage::WARN, MultimediaImageCarousel::NO_SOURCE_LOG), logged);
}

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
    MultimediaImageRenderer::imageCache()->clear();
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    MultimediaImageCarousel* strip = panel->coverflow();
    QTRY_COMPARE(strip->entries().size(), 3);
    QCOMPARE(strip->selectedIndex(), 0);
    for (int index = 0; index < 3; ++index)
        QTRY_VERIFY(!strip->renderer(index)->picture().isNull());
    QCOMPARE(strip->entries().at(2).iconPath.toString(), MultimediaBrowserAssets::DOC_FILE);
    const QString thumb = strip->entries().first().iconPath.toString();
    QVERIFY(thumb.endsWith(QStringLiteral("/photos/thumbs/cour.png")));
    QVERIFY(MultimediaImageRenderer::imageCache()->contains(thumb));
    const QSize shown = strip->renderer(0)->pixmap().size();
    QVERIFY(shown.width() <= MultimediaImageCarousel::THUMBNAIL_SIZE && shown.height() <= MultimediaImageCarousel::THUMBNAIL_SIZE);
    writeScreenshot(f.window.get(), QStringLiteral("multimedia_panel"));

    // A second panel of the same object fetches no thumbnail again.
    const auto thumbGets = [this] {
        int gets = 0;
        for (const FakeRequest& request : f.server->requests())
            gets += request.method == QLatin1String("GET") && request.path.contains(QStringLiteral("/thumbs/")) ? 1 : 0;
        return gets;
    };
    const int before = thumbGets();
    MultimediaComponent* again = f.panelOf(QStringLiteral("Ecoles/12"));
    QTRY_COMPARE(again->coverflow()->entries().size(), 3);
    QTRY_VERIFY(!again->coverflow()->renderer(1)->picture().isNull());
    QCOMPARE(thumbGets(), before);
}

void tst_MultimediaImageCarousel::tapOpensOneViewerWithTheStripEntries()
{
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    MultimediaImageCarousel* strip = panel->coverflow();
    QTRY_COMPARE(strip->entries().size(), 3);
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
    strip->openViewer(2);
    QCOMPARE(strip->viewer(), viewer);
    QVERIFY(viewer->isOpen());
    QCOMPARE(viewer->selectedIndex(), 2);
}

void tst_MultimediaImageCarousel::tapWithoutControllerOpensNothing()
{
    MultimediaImageCarousel strip(f.application.get());
    strip.setDataProvider(XmlAnswer::parseText(QStringLiteral("<R><file type=\"other\" label=\"a.mp4\"/></R>")));
    strip.setManager(nullptr);
    strip.openViewer(0);
    QVERIFY(!strip.viewer());
    QVERIFY(!MultimediaPopUp::IS_POPUP_OPENED);
}

QTEST_MAIN(tst_MultimediaImageCarousel)
#include "tst_MultimediaImageCarousel.moc"
