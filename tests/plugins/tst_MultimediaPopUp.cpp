/*
 * Drives MultimediaPopUp through its public calls and checks what reaches the outside: URLs handed
 * to the desktop, record sheets asked for, files in a temporary folder, alerts, and pictures given
 * to the gallery. Before a test runs, init() puts recorders in place of the browser and the sheet
 * manager. Most tests then build entries with element(), show them through openViewer() and
 * compare the recorded lists. Tests of deletion and of a sample image instead use the viewer owned
 * by a panel's coverflow, so that entries come from the fixture's server. Static flags and
 * handlers of the viewer outlast a test, hence the pairing of init() and cleanup().
 */
#include "plugins/multimedia/MultimediaBrowserAssets.h"
#include "plugins/multimedia/MultimediaController.h"
#include "plugins/multimedia/MultimediaImageCache.h"
#include "plugins/multimedia/MultimediaImageRenderer.h"

#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/MGESearchResultModel.h"
#include "storage/stores/ModifGeomEdition.h"

#include "../app/Screenshots.h"
#include "../infosheet/RecordingFicheInfoManager.h"
#include "MultimediaFixture.h"

#include <QDesktopServices>
#include <QToolButton>
#include <QTemporaryDir>

namespace {

// Builds an image entry whose imagePath decides how it is opened: a QString is treated as an
// address, a QByteArray as stored bytes. The defaults point at port 1 of the local machine, so
// tests that don't care about the picture need no server.
MultimediaCarouselEntry element(const QString& attributes, const QVariant& imagePath = QString("http://127.0.0.1:1/f.jpg"))
{
    MultimediaCarouselEntry entry;
    entry.iconPath = QStringLiteral("http://127.0.0.1:1/t.jpg");
    entry.imagePath = imagePath;
    // The attributes go into the XML as they are, so callers must escape them: a literal & has to
    // be written &amp;.
    entry.data = XmlAnswer::parseText(QStringLiteral("<file type=\"image\" ") + attributes + QStringLiteral("/>"));
    return entry;
}

} // namespace

// QTest runs private slots as tests, so openUrl() stands among the public ones: QDesktopServices
// can invoke it by name, yet it is not run as a test.
class tst_MultimediaPopUp : public QObject {
    Q_OBJECT
public slots:
    // The browser and the document launcher, as the tests see them.
    void openUrl(const QUrl& url) { opened << url; }

private slots:
    // QTest calls these two around each test function, and again for each data row, so rows share
    // no recorded state.
    void init();
    void cleanup();

    void previousAndNextStopAtTheEnds();
    void informationModeFollowsTheShownElement();
    void elementWithoutSheetNameSaysSo();
    void recordTypedOfflineOpensWithItsPendingValues();
    void storedBytesOpenFromOneTemporaryFile();
    void addressOpensInTheBrowserAndWritesNothing();
    void unwritableTemporaryFileIsReported();
    void temporaryFileName_data();
    void temporaryFileName();
    void deletion_data();
    void deletion();
    void saveToGallery_data();
    void saveToGallery();
    void controlsFollowTheFlags();
    void viewerOfASampleImage();
    void documentShowsItsNameAndOpensOnATap_data();
    void documentShowsItsNameAndOpensOnATap();

private:
    // The returned pointer is borrowed: m_viewer keeps ownership until the next call or cleanup().
    // An index outside the list would hand setDataProvider() a default-built entry, since
    // QList::value() doesn't fail.
    MultimediaPopUp* openViewer(const QList<MultimediaCarouselEntry>& entries, int index)
    {
        m_viewer = std::make_unique<MultimediaPopUp>(f.application.get());
        m_viewer->open();
        m_viewer->setDataProvider(entries, entries.value(index));
        // The index is set last, once the entries it refers to are in place.
        m_viewer->setInitialIndex(index);
        return m_viewer.get();
    }
    // Finds the question by searching the window's children, as the viewer doesn't return it.
    // Closed pop-ups may still be children, hence the isOpen() test; null means no question is
    // showing.
    SimpleConfirmPopUp* confirmation() const
    {
        for (SimpleConfirmPopUp* popUp : f.window->findChildren<SimpleConfirmPopUp*>())
            if (popUp->isOpen())
                return popUp;
        return nullptr;
    }

    MultimediaFixture f;
    // The application gets only a raw pointer to this manager, so it has to outlive f.tearDown().
    std::unique_ptr<RecordingFicheInfoManager> m_sheets;
    // What one OPEN_INFO event carried, copied out because the event is only a reference during
    // the callback. The view is not owned.
    struct OpenInfo {
        SearchResultModelPtr srm;
        IFicheInfo* view;
        bool edition;
    };
    QList<OpenInfo> m_openInfos;
    std::unique_ptr<MultimediaPopUp> m_viewer;
    std::unique_ptr<QTemporaryDir> m_documents;
    // Filled by openUrl() in the order of the calls; an empty list proves that nothing was
    // launched.
    QList<QUrl> opened;
};

// The fixture comes first because the steps after it need f.application.
void tst_MultimediaPopUp::init()
{
    f.setUp();
    m_sheets = std::make_unique<RecordingFicheInfoManager>();
    f.application->ficheInfoManager = m_sheets.get();
    m_openInfos.clear();
    m_sheets->addEventListener(FicheInfoEvent::OPEN_INFO, this,
                              [this](Event& event) {
        auto& open = static_cast<FicheInfoEvent&>(event);
        m_openInfos << OpenInfo{open.srm(), open.view(), open.isEdition()};
    });
    // Both flags are static, so they are set here whatever the previous test left in them.
    MultimediaPopUp::CAN_OPEN_MULTIMEDIA_INFO = true;
    MultimediaPopUp::CAN_DELETE = true;
    // A new folder for each test: storedBytesOpenFromOneTemporaryFile() depends on finding no
    // earlier copy under the same name.
    m_documents = std::make_unique<QTemporaryDir>();
    MultimediaPopUp::setDocumentsFolder(m_documents->path());
    opened.clear();
    // Addresses go out as http or https and temporary files as file, so all three schemes are
    // caught; otherwise a test would start a real program.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
}

// Undoes init() with the users of an object released before the object itself.
void tst_MultimediaPopUp::cleanup()
{
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // The saver set by saveToGallery() captures a local list by reference, which is gone once that
    // test returns.
    MultimediaPopUp::setGallerySaver({});
    MultimediaPopUp::CAN_OPEN_MULTIMEDIA_INFO = false;
    // The viewer was built on f.application, so it goes before the fixture takes the application
    // down.
    m_viewer.reset();
    f.tearDown();
    // Last, because the application held a raw pointer to the manager until tearDown().
    m_sheets.reset();
}

// With three entries the index stays within 0 to 2: a step past either end leaves it unchanged
// instead of wrapping round, and the button for that direction is disabled.
void tst_MultimediaPopUp::previousAndNextStopAtTheEnds()
{
    MultimediaPopUp* viewer = openViewer({element("label=\"a\""), element("label=\"b\""), element("label=\"c\"")}, 0);
    viewer->previous();
    QCOMPARE(viewer->selectedIndex(), 0);
    QVERIFY(!viewer->previousButton()->isEnabled());
    viewer->next();
    viewer->next();
    QCOMPARE(viewer->selectedIndex(), 2);
    QVERIFY(!viewer->nextButton()->isEnabled());
    viewer->next();
    QCOMPARE(viewer->selectedIndex(), 2);
    // The index alone could be right while the wrong picture shows, so the label of the displayed
    // data is checked too.
    QCOMPARE(viewer->pictureArea()->data()->attribute("label"), QStringLiteral("c"));
    viewer->previous();
    QCOMPARE(viewer->selectedIndex(), 1);
}

// Moving on while information mode is active asks for the sheet of the new element without a
// second toggle.
void tst_MultimediaPopUp::informationModeFollowsTheShownElement()
{
    MultimediaPopUp* viewer = openViewer({element("metaInfoName=\"Photos\" metaFieldIdValue=\"41\""),
                                          element("metaInfoName=\"Photos\" metaFieldIdValue=\"42\"")},
                                         0);
    viewer->toggleInfoMode();
    QVERIFY(viewer->infoMode());
    viewer->next();
    QVERIFY(viewer->infoMode());
    // One request came from the toggle, for 41, and one from next(), for 42; the checks below look
    // at the second.
    QCOMPARE(m_openInfos.size(), 2);
    QCOMPARE(m_openInfos.at(1).srm->infoName(), QStringLiteral("Photos"));
    QCOMPARE(m_openInfos.at(1).srm->champGeo(), QStringLiteral("42"));
    QVERIFY(!m_openInfos.at(1).edition);
    // The cast makes both sides IFicheInfo pointers, and shows that the sheet is to be drawn
    // inside the viewer's own area.
    QCOMPARE(m_openInfos.at(1).view, static_cast<IFicheInfo*>(viewer->sheetArea()));
    // An ordinary record uses the plain model; the derived one is kept for records with pending
    // values, as in recordTypedOfflineOpensWithItsPendingValues().
    QVERIFY(!std::dynamic_pointer_cast<MGESearchResultModel>(m_openInfos.at(1).srm));

    // Back always leaves information mode.
    viewer->back();
    QVERIFY(!viewer->infoMode());
}

// Without metaInfoName no sheet can be asked for. The mode is still entered, with an alert in
// place of the request, so the user can leave it by the same button.
void tst_MultimediaPopUp::elementWithoutSheetNameSaysSo()
{
    MultimediaPopUp* viewer = openViewer({element("metaFieldIdValue=\"41\"")}, 0);
    viewer->toggleInfoMode();
    QVERIFY(viewer->infoMode());
    QCOMPARE(f.alerts(), QStringList{VyAlert::ERROR_TITLE + QStringLiteral(": ") + MultimediaPopUp::NO_SHEET_TEXT});
    QVERIFY(m_openInfos.isEmpty());
    viewer->toggleInfoMode();
    QVERIFY(!viewer->infoMode());
    // Still one alert: leaving the mode must not repeat the message.
    QCOMPARE(f.alerts().size(), 1);
}

// A record whose id starts with the multimedia addition prefix is opened from the values held in
// updateFields, carried by a MGESearchResultModel.
void tst_MultimediaPopUp::recordTypedOfflineOpensWithItsPendingValues()
{
    const QString id = GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB + QStringLiteral("7f3a");
    MultimediaPopUp* viewer = openViewer(
        {element("metaInfoName=\"Photos\" metaFieldIdValue=\"" + id + "\" updateFields=\"TITRE=Mur&amp;AUTEUR=Lea\"")},
        0);
    viewer->toggleInfoMode();
    QCOMPARE(m_openInfos.size(), 1);
    auto pending = std::dynamic_pointer_cast<MGESearchResultModel>(m_openInfos.first().srm);
    QVERIFY(pending);
    QVERIFY(pending->mge());
    // The &amp; of the attribute has become a plain & through XML parsing, so the string can be
    // split into its two fields.
    QCOMPARE(pending->mge()->updateFields(), QStringLiteral("TITRE=Mur&AUTEUR=Lea"));
    QCOMPARE(pending->infoName(), QStringLiteral("Photos"));
    QCOMPARE(pending->champGeo(), id);
}

// Stored bytes are written under a name derived from localpath, and the desktop is given that
// file's URL. The name is the key: the same localpath leads to the same file.
void tst_MultimediaPopUp::storedBytesOpenFromOneTemporaryFile()
{
    MultimediaPopUp* viewer =
        openViewer({element(R"(localpath="C:\Photos\Mur 1.JPG")", QByteArray("first bytes"))}, 0);
    QVERIFY(viewer->openButton()->isVisible());
    viewer->openFile();
    const QString path = m_documents->filePath(MultimediaPopUp::TEMP_FOLDER + QStringLiteral("/c__photos_mur_1.jpg"));
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("first bytes"));
    written.close();
    // The file is handed to the desktop, so it must carry no execute permission for owner, group
    // or others.
    QCOMPARE(written.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());

    // Opened again: the file there is reused, not written again.
    viewer->setDataProvider({element(R"(localpath="C:\Photos\Mur 1.JPG")", QByteArray("other"))}, {});
    // The provider was given an empty entry as its selection, so the index has to be set before
    // openFile() has something to open.
    viewer->setInitialIndex(0);
    viewer->openFile();
    QCOMPARE(opened.size(), 2);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The second entry holds "other" under the same localpath, so reading "first bytes" proves
    // that the file was reused.
    QCOMPARE(written.readAll(), QByteArray("first bytes"));
}

// An address wins over localpath: although the entry names /data/a.jpg, the URL is opened as it
// stands.
void tst_MultimediaPopUp::addressOpensInTheBrowserAndWritesNothing()
{
    MultimediaPopUp* viewer = openViewer({element(R"(localpath="/data/a.jpg")", QString("http://127.0.0.1:1/full.jpg"))}, 0);
    viewer->openFile();
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:1/full.jpg"))});
    // Listing a folder that doesn't exist also gives an empty list, so this holds whether or not
    // the folder was created.
    QCOMPARE(QDir(m_documents->filePath(MultimediaPopUp::TEMP_FOLDER)).entryList(QDir::Files), QStringList());
}

// When the bytes can't be written, nothing is opened; the user gets one alert and the log an
// error.
void tst_MultimediaPopUp::unwritableTemporaryFileIsReported()
{
    // A file where the temporary folder should be.
    QFile blocker(m_documents->filePath(MultimediaPopUp::TEMP_FOLDER));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MultimediaPopUp* viewer = openViewer({element(R"(localpath="/data/a.jpg")", QByteArray("bytes"))}, 0);
    viewer->openFile();
    QVERIFY(opened.isEmpty());
    QCOMPARE(f.alerts().size(), 1);
    QVERIFY(f.alerts().first().contains(MultimediaPopUp::TEMP_WRITE_ERROR));
    QVERIFY(f.logged(DebugMessage::ERROR, MultimediaPopUp::TEMP_WRITE_ERROR));
}

// Letters become lower case, and separators, colons and spaces become underscores. In
// C:\Photos\Mur 1.JPG the colon and the backslash give the two underscores after c.
void tst_MultimediaPopUp::temporaryFileName_data()
{
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows path") << R"(C:\Photos\Mur 1.JPG)" << "c__photos_mur_1.jpg";
    QTest::newRow("climbing path stays in the folder") << "../../etc/passwd" << ".._.._etc_passwd";
    // The names .. and . denote folders, so they get a leading underscore; .._.._etc_passwd needs
    // none, as without slashes it is an ordinary file name.
    QTest::newRow("parent") << ".." << "_..";
    QTest::newRow("self") << "." << "_.";
    QTest::newRow("none") << QString() << "_";
}

void tst_MultimediaPopUp::temporaryFileName()
{
    QFETCH(QString, localPath);
    QFETCH(QString, name);
    QCOMPARE(MultimediaPopUp::temporaryFileName(localPath), name);
}

void tst_MultimediaPopUp::deletion_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// Follows a deletion from the question to the server and back to the coverflow; both answers share
// the same path up to the click.
void tst_MultimediaPopUp::deletion()
{
    QFETCH(bool, confirmed);
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    // The entries arrive through the event loop; opening index 1 before they are there would show
    // the wrong thing or nothing.
    QTRY_COMPARE(panel->coverflow()->entries().size(), 3);
    panel->coverflow()->openViewer(1);
    MultimediaPopUp* viewer = panel->coverflow()->viewer();
    QVERIFY(viewer->deleteButton()->isVisible());
    viewer->askDelete();
    SimpleConfirmPopUp* question = confirmation();
    QVERIFY(question);
    QCOMPARE(question->alertTitle(), MultimediaPopUp::CONFIRM_TITLE);
    QCOMPARE(question->textContent(), MultimediaPopUp::CONFIRM_TEXT);
    QCOMPARE(question->leftButtonLabel(), QStringLiteral("OK"));
    QCOMPARE(question->rightButtonLabel(), QStringLiteral("Annuler"));
    (confirmed ? question->leftButton() : question->rightButton())->click();

    // Confirming closes the viewer straight away, before the server has answered; cancelling
    // leaves it open. The static IS_POPUP_OPENED has to agree with it.
    QCOMPARE(viewer->isOpen(), !confirmed);
    QCOMPARE(MultimediaPopUp::IS_POPUP_OPENED, !confirmed);
    if (confirmed) {
        QVERIFY(f.waitForActions(MBController::DELETE_IMAGE, 1));
        // The server is sent the path on its own disk, not the address the picture was loaded
        // from.
        QCOMPARE(f.actions(MBController::DELETE_IMAGE).first().value(QStringLiteral("imagePath")),
                 FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12/photos/facade.jpg"));
        QTRY_COMPARE(panel->coverflow()->entries().size(), 2);
    } else {
        // An absent request can't be waited for, so the event loop runs for a short while to let
        // an unwanted one show up.
        QTest::qWait(50);
        QVERIFY(f.actions(MBController::DELETE_IMAGE).isEmpty());
    }
}

// A null toast marks the row in which the saver must not be called at all, even though it would
// accept.
void tst_MultimediaPopUp::saveToGallery_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("toast");
    QTest::newRow("saved") << true << true << MultimediaPopUp::SAVED_TEXT;
    QTest::newRow("refused by the gallery") << true << false << MultimediaPopUp::SAVE_ERROR_TEXT;
    QTest::newRow("picture not loaded") << false << true << QString();
}

void tst_MultimediaPopUp::saveToGallery()
{
    QFETCH(bool, loaded);
    QFETCH(bool, accepted);
    QFETCH(QString, toast);
    QList<QImage> saved;
    // Stands in for the device's gallery and answers at once through done(), so the toast can be
    // checked right after saveToGallery().
    MultimediaPopUp::setGallerySaver([&saved, accepted](const QImage& image, std::function<void(bool)> done) {
        saved << image;
        done(accepted);
    });
    const QString url = f.server->url(QStringLiteral("/demo/media/Ecoles/12/photos/facade.jpg")).toString();
    // An image cached by an earlier row would count as loaded, so the cache is emptied before the
    // viewer opens.
    MultimediaImageRenderer::imageCache()->clear();
    MultimediaPopUp* viewer = openViewer({element(QString(), url)}, 0);
    QVERIFY(viewer->saveButton()->isVisible());
    if (loaded)
        QTRY_VERIFY(!viewer->pictureArea()->picture().isNull());
    else
        MultimediaImageRenderer::imageCache()->clear();
    // In the row without a loaded picture, the test has not waited since opening the viewer, so
    // there is no picture to save yet.
    viewer->saveToGallery();
    QCOMPARE(saved.size(), toast.isNull() ? 0 : 1);
    if (!toast.isNull()) {
        QCOMPARE(saved.first().size(), QSize(480, 360));
        QVERIFY(VyAlert::lightPopUp());
        QCOMPARE(VyAlert::lightPopUp()->alertText(), toast);
    }
}

// Visibility depends on the administrator state together with the static flags. Changing a flag
// isn't relied on to update the buttons, so setIsAdmin() is called again after each change.
void tst_MultimediaPopUp::controlsFollowTheFlags()
{
    MultimediaPopUp* viewer = openViewer({element(QString())}, 0);
    viewer->setIsAdmin(false);
    QVERIFY(!viewer->deleteButton()->isVisible());
    QVERIFY(!viewer->saveButton()->isVisible());
    viewer->setIsAdmin(true);
    QVERIFY(viewer->deleteButton()->isVisible());
    MultimediaPopUp::CAN_DELETE = false;
    viewer->setIsAdmin(true);
    QVERIFY(!viewer->deleteButton()->isVisible());
    // Put back so that only the information flag differs in the last check.
    MultimediaPopUp::CAN_DELETE = true;
    MultimediaPopUp::CAN_OPEN_MULTIMEDIA_INFO = false;
    viewer->setIsAdmin(true);
    QVERIFY(!viewer->infoButton()->isVisible());
}

void tst_MultimediaPopUp::viewerOfASampleImage()
{
    MultimediaComponent* panel = f.panelOf(QStringLiteral("Ecoles/12"));
    QTRY_COMPARE(panel->coverflow()->entries().size(), 3);
    panel->coverflow()->openViewer(1);
    MultimediaPopUp* viewer = panel->coverflow()->viewer();
    // The picture loads asynchronously; without this wait the size would be that of a null image
    // and the screenshot would lack it.
    QTRY_VERIFY(!viewer->pictureArea()->picture().isNull());
    QCOMPARE(viewer->pictureArea()->picture().size(), QSize(480, 360));
    writeScreenshot(f.window.get(), QStringLiteral("multimedia_viewer"));
}

// The second column holds either a whole address or just a file name, since the temporary folder's
// path changes with each run; the test tells them apart by the http prefix.
void tst_MultimediaPopUp::documentShowsItsNameAndOpensOnATap_data()
{
    QTest::addColumn<QVariant>("imagePath");
    QTest::addColumn<QString>("opens");
    QTest::newRow("on the server") << QVariant(QStringLiteral("http://127.0.0.1:1/media/Rapport%20final.docx"))
                                   << QStringLiteral("http://127.0.0.1:1/media/Rapport%20final.docx");
    // A copy kept for offline work opens from the temporary folder.
    QTest::newRow("stored on the device") << QVariant(QByteArray("PK\x03\x04 document"))
                                          << QStringLiteral("c__docs_rapport_final.docx");
}

// A document gets a card with its name, icon and a hint in place of the picture area, and a tap on
// the card opens it the way openFile() would.
void tst_MultimediaPopUp::documentShowsItsNameAndOpensOnATap()
{
    QFETCH(QVariant, imagePath);
    QFETCH(QString, opens);
    MultimediaCarouselEntry document;
    document.iconPath = MultimediaBrowserAssets::DOC_FILE;
    document.imagePath = imagePath;
    document.data = XmlAnswer::parseText(QStringLiteral(
        "<file type=\"document\" label=\"Rapport final.docx\" localpath=\"C:\\Docs\\Rapport final.docx\"/>"));
    // The picture placed before the document allows the return to a picture to be checked at the
    // end.
    MultimediaPopUp* viewer = openViewer({element("label=\"a.jpg\""), document}, 1);
    QToolButton* card = viewer->documentArea();
    QTRY_VERIFY(card->isVisible());
    QVERIFY(!viewer->pictureArea()->isVisible());
    QVERIFY(!viewer->pictureArea()->data());
    QVERIFY(card->text().startsWith(QStringLiteral("Rapport final.docx")));
    QVERIFY(card->text().contains(MultimediaPopUp::OPEN_DOCUMENT_HINT));
    QVERIFY(!card->icon().isNull());
    // The row's tag is part of the name, so the second row doesn't overwrite the first one's
    // image.
    writeScreenshot(f.window.get(), QStringLiteral("plugins/viewer_document_") + QTest::currentDataTag());

    QTest::mouseClick(card, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    if (opens.startsWith(QLatin1String("http")))
        QCOMPARE(opened.first(), QUrl(opens));
    else
        QCOMPARE(QFileInfo(opened.first().toLocalFile()).fileName(), opens);

    // A picture next to it shows as a picture again.
    viewer->previous();
    QVERIFY(viewer->pictureArea()->isVisible());
    QVERIFY(!card->isVisible());
}

// The class is declared in a source file, so its generated meta-object code has to be included
// here as well.
QTEST_MAIN(tst_MultimediaPopUp)
#include "tst_MultimediaPopUp.moc"
