/*
 * Checks where a tap on a sheet row's link leads: a confirmation before the browser, the document
 * viewer, a PDF export request to the sheet manager, or a refusal toast. For each test init()
 * builds a window, a pop-up host, a temporary documents folder, recorders and a sheet, and
 * cleanup() takes them down again. A test normally calls load() to build the row from XML and
 * tap() to click its button, then compares what the recorders, the open pop-ups and the toast
 * hold. The pop-up host, the documents root, the URL handlers and the document launcher are
 * process-wide, so they have to be set before a tap and cleared after each test.
 */
#include "LoggedLines.h"
#include "SheetScreenDoubles.h"

#include "../app/ShellTestSupport.h"
#include "infosheet/sheet/InfoSheetInstaller.h"

#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/rows/UIFicheInfoRowWithHTMLLink.h"

#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/log/DebugMessage.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// Catches what the client hands to the device: browser URLs by scheme,
// and files given to the document viewer.
class DeviceRecorder : public QObject {
    Q_OBJECT
public:
    // One list serves both registration and removal, so the two stay in step. It also holds
    // schemes the row is expected to refuse: if one slipped through it would be recorded here and
    // fail a test, not start a program on the test machine.
    static inline const QStringList SCHEMES = {"http", "https", "mailto", "tel", "javascript", "file", "ftp"};

    DeviceRecorder()
    {
        // Qt finds the slot by this name at run time, so renaming openUrl() without changing the
        // string still compiles but catches nothing.
        for (const QString& scheme : SCHEMES)
            QDesktopServices::setUrlHandler(scheme, this, "openUrl");
        // The lambda captures this, which ties the static launcher to the recorder's lifetime; the
        // destructor has to clear it.
        UIFicheInfoRowWithHTMLLink::setDocLauncher([this](const QString& file) { viewed << file; });
    }
    ~DeviceRecorder() override
    {
        for (const QString& scheme : SCHEMES)
            QDesktopServices::unsetUrlHandler(scheme);
        UIFicheInfoRowWithHTMLLink::setDocLauncher({});
    }

    // Kept as QUrl::toString() gives them, so expected values must be written in that form.
    QStringList browsed;
    // Files in the order they were launched, repeats included; the test with two taps counts on
    // seeing the same path twice.
    QStringList viewed;

public slots:
    void openUrl(const QUrl& url) { browsed << url.toString(); }
};

// The link goes in as it stands, so the caller has to escape it for XML first, as load() does.
QString fieldXml(const QString& link)
{
    return QStringLiteral("<VALEUR_INFO><NAME>DOC</NAME><TITRE>Document</TITRE><COL_VALEUR><LINK>") + link
           + QStringLiteral("</LINK></COL_VALEUR></VALEUR_INFO>");
}

} // namespace

class tst_UIFicheInfoRowWithHTMLLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buttonOnlyForALink_data();
    void buttonOnlyForALink();
    void tapOnLink_data();
    void tapOnLink();
    void confirmationAnswerDecides_data();
    void confirmationAnswerDecides();
    void exportWithoutManagerDoesNothing();
    void fileWithBlankIsOpenedThroughOneCopy();
    void fileOutsideDocumentsIsNotFound_data();
    void fileOutsideDocumentsIsNotFound();
    void installedClientOpensFilesWithItsDocumentLauncher();

private:
    void load(const QString& link);
    void tap();
    SimpleConfirmPopUp* confirmation() const;
    QString toast() const;
    void writeFile(const QString& path, const QByteArray& content = "pdf") const;

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OverlayPopUpHost> m_host;
    std::unique_ptr<QTemporaryDir> m_root;
    // A subfolder of m_root and not m_root itself, so that tests can place files outside the
    // documents folder that still vanish with the temporary directory.
    QString m_documents;
    std::unique_ptr<DeviceRecorder> m_device;
    std::unique_ptr<RecordingSheetManager> m_manager;
    std::unique_ptr<FicheInfo> m_sheet;
    SearchResultModelPtr m_object;
    std::unique_ptr<UIFicheInfoRowWithHTMLLink> m_row;
    // A pugi node is just a handle into its document, so the document is a member and the nodes
    // given to the row stay valid after load() returns.
    pugi::xml_document m_xml;
};

// Builds from the outside in: the host needs the window, the documents folder must exist before it
// becomes the root, and the manager must exist before the sheet receives its raw pointer.
void tst_UIFicheInfoRowWithHTMLLink::init()
{
    DebugLogger::reset();
    m_window = std::make_unique<QWidget>();
    m_window->resize(480, 800);
    m_window->show();
    m_host = std::make_unique<OverlayPopUpHost>(m_window.get());
    IPopUpHost::setCurrent(m_host.get());
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_documents = m_root->filePath("Documents");
    QVERIFY(QDir().mkpath(m_documents));
    StorageEnvironment::setDocumentsRoot(m_documents);
    m_device = std::make_unique<DeviceRecorder>();
    m_manager = std::make_unique<RecordingSheetManager>();
    m_object = sheetObject("Parcelles.12");
    m_sheet = std::make_unique<FicheInfo>();
    m_sheet->setFicheInfoManager(m_manager.get());
    m_sheet->setSrm(m_object);
}

// Releases users before what they use: the row has a raw pointer to the sheet, and the sheet one
// to the manager. The global host pointer is cleared before the host is deleted, and the temporary
// folder goes last with its files.
void tst_UIFicheInfoRowWithHTMLLink::cleanup()
{
    m_row.reset();
    m_sheet.reset();
    m_manager.reset();
    m_device.reset();
    StorageEnvironment::setDocumentsRoot(QString());
    IPopUpHost::setCurrent(nullptr);
    m_host.reset();
    m_window.reset();
    m_root.reset();
}

// Escaping lets the link survive the XML parser unchanged: a&b is written as a&amp;b and read back
// as a&b. The owner is set before loadXML(), and a second call replaces the previous row. A failed
// QVERIFY leaves just this helper, not the test that called it.
void tst_UIFicheInfoRowWithHTMLLink::load(const QString& link)
{
    QVERIFY(m_xml.load_string(fieldXml(link.toHtmlEscaped()).toUtf8().constData()));
    m_row = std::make_unique<UIFicheInfoRowWithHTMLLink>();
    m_row->setOwner(m_sheet.get());
    m_row->loadXML(m_xml.first_child());
}

void tst_UIFicheInfoRowWithHTMLLink::tap()
{
    // An empty link gives no button, so this stops the helper before it would click through a null
    // pointer.
    QVERIFY(m_row->linkButton());
    m_row->linkButton()->click();
}

// Returns the first open confirmation, or null when there is none; pop-ups of other kinds are
// skipped by the cast. The host's list stays the source of truth, so call it again after anything
// that may close the pop-up.
SimpleConfirmPopUp* tst_UIFicheInfoRowWithHTMLLink::confirmation() const
{
    for (PopUpBase* p : m_host->openPopUps()) {
        if (auto* popUp = qobject_cast<SimpleConfirmPopUp*>(p))
            return popUp;
    }
    return nullptr;
}

// Gives a null string when no toast is open. QCOMPARE treats null and empty strings as equal, so
// callers can compare it with either.
QString tst_UIFicheInfoRowWithHTMLLink::toast() const
{
    LightPopUp* light = VyAlert::lightPopUp();
    return light && light->isOpen() ? light->alertText() : QString();
}

// Creates the parent folders as needed and truncates an existing file, so a second call replaces
// the content. The QFile closes, and so flushes, when it goes out of scope.
void tst_UIFicheInfoRowWithHTMLLink::writeFile(const QString& path, const QByteArray& content) const
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void tst_UIFicheInfoRowWithHTMLLink::buttonOnlyForALink_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("web link") << "https://www.mairie.fr/plan.pdf";
    QTest::newRow("empty link") << "";
}

void tst_UIFicheInfoRowWithHTMLLink::buttonOnlyForALink()
{
    QFETCH(QString, link);
    load(link);
    QCOMPARE(m_row->linkValue(), link);
    QCOMPARE(m_row->getValues(), QVariantList{link});
    QCOMPARE(m_row->getLabel(), QStringLiteral("Document"));
    if (link.isEmpty()) {
        QVERIFY(!m_row->linkButton());
        // Looks in the cell itself as well, since a null linkButton() alone would not show that no
        // button was left in the grid.
        QVERIFY(m_row->getGridItem2()->findChildren<QPushButton*>().isEmpty());
    } else {
        QVERIFY(m_row->linkButton());
        QCOMPARE(m_row->linkButton()->text(), QStringLiteral("Lien"));
        QCOMPARE(m_row->linkButton()->parentWidget(), m_row->getGridItem2());
    }
    m_row->setValues({QStringLiteral("http://autre.fr")});
    QCOMPARE(m_row->linkValue(), QStringLiteral("http://autre.fr"));
}

void tst_UIFicheInfoRowWithHTMLLink::tapOnLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("exported");
    QTest::addColumn<QString>("confirmText"); // null: no confirmation
    QTest::addColumn<QString>("viewedFile"); // relative to the documents folder
    QTest::addColumn<QString>("toastText");

    // Null, not empty: tapOnLink() uses isNull() to tell an expected absence from an expected
    // text.
    const QString none;
    const QString ask = UIFicheInfoRowWithHTMLLink::CONFIRM_TEXT;
    QTest::newRow("export") << "javascript:exportPDF()" << true << none << none << none;
    QTest::newRow("export inside a text") << "lien: javascript:exportPDF('fiche', 2);" << true << none << none << none;
    // The export call takes priority over the file prefix, so no file is looked up and no toast
    // appears.
    QTest::newRow("export in a file link") << "file://javascript:exportPDF()" << true << none << none << none;
    QTest::newRow("other script is refused")
        << "javascript:imprimer()" << false << none << none << UIFicheInfoRowWithHTMLLink::REFUSED_LINK_TOAST;
    QTest::newRow("export without parentheses")
        << "javascript:exportPDF" << false << none << none << UIFicheInfoRowWithHTMLLink::REFUSED_LINK_TOAST;
    QTest::newRow("web link names its host")
        << "https://www.mairie.fr/docs/plan.pdf" << false << ask + "www.mairie.fr" << none << none;
    QTest::newRow("mail link without slash is named whole")
        << "mailto:accueil@mairie.fr" << false << ask + "mailto:accueil@mairie.fr" << none << none;
    QTest::newRow("one slash is named whole") << "tel:01/23" << false << ask + "tel:01/23" << none << none;
    QTest::newRow("ftp is refused") << "ftp://depot.fr/a" << false << none << none
                                    << UIFicheInfoRowWithHTMLLink::REFUSED_LINK_TOAST;
    QTest::newRow("local file") << "file://plans/parcelle.pdf" << false << none << "plans/parcelle.pdf" << none;
    QTest::newRow("missing local file") << "file://plans/absent.pdf" << false << none << none
                                        << "Fichier 'plans/absent.pdf' non trouvé";
    // The folder does exist, because tapOnLink() writes plans/parcelle.pdf before the tap;
    // existing is therefore not enough, it has to be a file.
    QTest::newRow("folder is not a file") << "file://plans" << false << none << none << "Fichier 'plans' non trouvé";
}

void tst_UIFicheInfoRowWithHTMLLink::tapOnLink()
{
    QFETCH(QString, link);
    QFETCH(bool, exported);
    QFETCH(QString, confirmText);
    QFETCH(QString, viewedFile);
    QFETCH(QString, toastText);
    writeFile(m_documents + "/plans/parcelle.pdf");
    load(link);
    tap();

    QCOMPARE(m_manager->types(), exported ? QStringList{FicheInfoEvent::GET_PDF} : QStringList{});
    if (exported)
        QCOMPARE(m_manager->seen.first().srm, m_object);
    SimpleConfirmPopUp* popUp = confirmation();
    QCOMPARE(popUp != nullptr, !confirmText.isNull());
    if (popUp) {
        QCOMPARE(popUp->alertTitle(), QStringLiteral("Confirmation"));
        QCOMPARE(popUp->textContent(), confirmText);
    }
    // The expected path is built from the canonical folder because the temporary directory may
    // itself be reached through a symbolic link. For plans/parcelle.pdf that is the resolved
    // documents folder, a slash and the relative path.
    const QStringList viewed =
        viewedFile.isNull() ? QStringList{} : QStringList{QDir(m_documents).canonicalPath() + "/" + viewedFile};
    QCOMPARE(m_device->viewed, viewed);
    QCOMPARE(toast(), toastText);
    // Nothing reaches the browser without the user's consent.
    QVERIFY(m_device->browsed.isEmpty());
    // A refusal must also leave a warning with the complete link, as the toast text does not say
    // which link was refused.
    if (toastText == UIFicheInfoRowWithHTMLLink::REFUSED_LINK_TOAST)
        QVERIFY(loggedLines(DebugMessage::WARN).contains("Lien refusé: " + link));
}

void tst_UIFicheInfoRowWithHTMLLink::confirmationAnswerDecides_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void tst_UIFicheInfoRowWithHTMLLink::confirmationAnswerDecides()
{
    QFETCH(bool, confirmed);
    const QString link = "https://www.mairie.fr/docs/plan.pdf?id=4";
    load(link);
    tap();
    SimpleConfirmPopUp* popUp = confirmation();
    QVERIFY(popUp);
    // Becomes null once the pop-up is deleted, which the raw pointer cannot show.
    QPointer<SimpleConfirmPopUp> guard(popUp);
    // Centred over the application, and again after it turns.
    const auto centred = [&] {
        // geometry() is in the parent's coordinates, hence the parent's rect(). Integer centres
        // round down, a 480 pixel wide parent having its centre at 239, so one pixel of difference
        // is accepted.
        const QPoint offset = popUp->geometry().center() - popUp->parentWidget()->rect().center();
        return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
    };
    QVERIFY(centred());
    m_window->resize(800, 480);
    QTRY_VERIFY(centred());
    (confirmed ? popUp->leftButton() : popUp->rightButton())->click();
    // The left button confirms and the right one cancels. The comparison does not wait, so the
    // browser must be called within the click itself.
    QCOMPARE(m_device->browsed, confirmed ? QStringList{link} : QStringList{});
    // Deletion may wait for the event loop, which this macro keeps running while it polls.
    QTRY_VERIFY(!guard);
    QVERIFY(!confirmation());
}

void tst_UIFicheInfoRowWithHTMLLink::exportWithoutManagerDoesNothing()
{
    // The row's owner is set to null further down, before this local sheet is destroyed, so the
    // row never keeps a pointer to a dead owner.
    FicheInfo unmanaged;
    load("javascript:exportPDF()");
    m_row->setOwner(&unmanaged);
    tap();
    // A row outside any sheet (a geocoding form) neither.
    m_row->setOwner(nullptr);
    tap();
    QVERIFY(m_manager->seen.isEmpty());
    QVERIFY(!confirmation());
    QVERIFY(toast().isEmpty());
    QVERIFY(m_device->browsed.isEmpty());
}

// A path with a blank is viewed through a copy placed directly in the documents folder. Its name
// is the canonical path in lower case with colon, backslash, slash and blank turned into
// underscores: /tmp/x/Documents/Plans ville/Parcelle A.pdf gives
// _tmp_x_documents_plans_ville_parcelle_a.pdf.
void tst_UIFicheInfoRowWithHTMLLink::fileWithBlankIsOpenedThroughOneCopy()
{
    const QString original = m_documents + "/Plans ville/Parcelle A.pdf";
    writeFile(original, "v1");
    load("file://Plans ville/Parcelle A.pdf");
    tap();
    QCOMPARE(m_device->viewed.size(), 1);
    const QString canonical = QFileInfo(original).canonicalFilePath();
    QString copyName = canonical.toLower();
    for (QChar c : {u':', u'\\', u'/', u' '})
        copyName.replace(c, u'_');
    const QString copy = m_device->viewed.first();
    QCOMPARE(QFileInfo(copy).fileName(), copyName);
    QCOMPARE(QFileInfo(copy).canonicalPath(), QDir(m_documents).canonicalPath());
    QVERIFY(!copyName.contains(' '));
    QFile made(copy);
    QVERIFY(made.open(QIODevice::ReadOnly));
    QCOMPARE(made.readAll(), QByteArray("v1"));
    // A QFile that is still open refuses a second open(), which the check after the second tap
    // needs.
    made.close();

    // The second tap reuses the copy as it is.
    writeFile(original, "v2");
    tap();
    QCOMPARE(m_device->viewed, (QStringList{copy, copy}));
    QVERIFY(made.open(QIODevice::ReadOnly));
    QCOMPARE(made.readAll(), QByteArray("v1"));
}

void tst_UIFicheInfoRowWithHTMLLink::fileOutsideDocumentsIsNotFound_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("parent folder") << "../secret.txt";
    QTest::newRow("deeper parent folder") << "plans/../../secret.txt";
    QTest::newRow("absolute path") << "/../secret.txt";
    // This path has no parent step at all; it leaves the folder through the symbolic link made in
    // the test, so it is caught only if links are resolved.
    QTest::newRow("link out of the folder") << "raccourci/secret.txt";
    // Documents2 begins with the same letters as Documents, so a comparison of path beginnings has
    // to include the separator.
    QTest::newRow("sibling with the same start") << "../Documents2/secret.txt";
}

void tst_UIFicheInfoRowWithHTMLLink::fileOutsideDocumentsIsNotFound()
{
    QFETCH(QString, path);
    // The targets really exist, so a not-found answer comes from where they are and not from their
    // absence.
    writeFile(m_root->filePath("secret.txt"));
    writeFile(m_root->filePath("Documents2/secret.txt"));
    writeFile(m_documents + "/plans/parcelle.pdf");
    QVERIFY(QFile::link(m_root->path(), m_documents + "/raccourci"));
    load("file://" + path);
    tap();
    QVERIFY(m_device->viewed.isEmpty());
    // The message repeats the path as the link wrote it, not the resolved one.
    QCOMPARE(toast(), "Fichier '" + path + "' non trouvé");
}

// Installing the client replaces the launcher that DeviceRecorder set, so the file arrives as a
// local file URL in browsed, caught by the handler for the file scheme, and not in viewed.
void tst_UIFicheInfoRowWithHTMLLink::installedClientOpensFilesWithItsDocumentLauncher()
{
    ShellFixture shell;
    shell.setUp();
    InfoSheetInstaller::install(*shell.app);
    // Read back from the environment and not taken from m_documents, so the test follows whichever
    // root is in force after the shell is set up.
    const QString documents = QDir(StorageEnvironment::documentsRoot()).canonicalPath();
    writeFile(documents + "/plan.pdf");
    load("file://plan.pdf");
    tap();
    QCOMPARE(m_device->browsed, QStringList{QUrl::fromLocalFile(documents + "/plan.pdf").toString()});
    shell.tearDown();
}

QTEST_MAIN(tst_UIFicheInfoRowWithHTMLLink)
#include "tst_UIFicheInfoRowWithHTMLLink.moc"
