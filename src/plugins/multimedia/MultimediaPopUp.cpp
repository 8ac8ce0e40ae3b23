/*
 * Shows a list of multimedia entries one at a time in a dark viewer that fills its host, with
 * picture, metadata sheet and document button as pages of one stack. The caller gives the list
 * first and the initial index second, because an index is checked against the entries already
 * held. The selected index and the info flag are the state behind the controls: handlers change
 * them, and updateControls() then derives the buttons and the visible page. Saving, opening and
 * deleting work on the entry that selected() returns, and a deletion passes through a confirmation
 * popup first. The gallery saver and the documents folder are shared by the whole process.
 */
#include "plugins/multimedia/MultimediaPopUp.h"

#include "plugins/multimedia/MBControllerBase.h"
#include "plugins/multimedia/MultimediaBrowserAssets.h"
#include "plugins/multimedia/MultimediaImageCache.h"
#include "plugins/multimedia/MultimediaImageRenderer.h"

#include "app/ports/IFicheInfoManager.h"
#include "app/shell/OrvikMobileGP.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "infosheet/sheet/UIFicheInfoLinkOpener.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/util/MobileUtils.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/MGESearchResultModel.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Held inside a function so that it is built on first use, whatever the order in which the
// program's static objects start. It begins empty, and an empty saver hides the save button.
MultimediaPopUp::GallerySaver& savedGallery()
{
    static MultimediaPopUp::GallerySaver saver;
    return saver;
}

// An empty string means no override, and documentsFolder() then asks the system for its documents
// location.
QString& documentsOverride()
{
    static QString folder;
    return folder;
}

} // namespace

// A viewer that already exists shows or hides its save button at its next updateControls(), not at
// this call. Passing an empty function withdraws the feature.
void MultimediaPopUp::setGallerySaver(GallerySaver saver)
{
    savedGallery() = std::move(saver);
}

const MultimediaPopUp::GallerySaver& MultimediaPopUp::gallerySaver()
{
    return savedGallery();
}

void MultimediaPopUp::setDocumentsFolder(const QString& folder)
{
    documentsOverride() = folder;
}

QString MultimediaPopUp::documentsFolder()
{
    if (!documentsOverride().isEmpty())
        return documentsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

MultimediaPopUp::MultimediaPopUp(OrvikMobileGP* application, QWidget* parent)
    : PopUpBase(parent), m_application(application)
{
    setObjectName(QStringLiteral("multimediaViewer"));
    build();
}

MultimediaPopUp::~MultimediaPopUp() = default;

void MultimediaPopUp::build()
{
    // A child widget does not paint its palette's Window colour by default, so the dark shade set
    // below needs this flag.
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    shade.setColor(QPalette::WindowText, Qt::white);
    setPalette(shade);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 6);
    m_back = new BasicButton(QStringLiteral("Retour"), this);
    m_info = new BasicButton(QStringLiteral("Informations"), this);
    bar->addWidget(m_back);
    bar->addWidget(m_info);
    column->addLayout(bar);

    m_areas = new QStackedWidget(this);
    m_picture = new MultimediaImageRenderer(m_areas);
    m_picture->setImageField(QStringLiteral("imagePath"));
    // With its size hint ignored and a minimum of one pixel, a large picture cannot push the
    // layout beyond the size of the host.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->setMinimumSize(1, 1);
    m_sheet = new FicheInfo(m_areas);
    // A document: its icon and name together in the middle, a tap opens it.
    auto* documentHolder = new QWidget(m_areas);
    auto* documentLayout = new QVBoxLayout(documentHolder);
    m_document = new QToolButton(documentHolder);
    m_document->setObjectName(QStringLiteral("multimediaDocument"));
    m_document->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_document->setAutoRaise(true);
    m_document->setIconSize(QSize(128, 128));
    // A tool button draws its text with ButtonText, which the palette set above does not change.
    // The name under the icon must be made white here to stay readable on the dark ground.
    QPalette light = m_document->palette();
    light.setColor(QPalette::ButtonText, Qt::white);
    light.setColor(QPalette::WindowText, Qt::white);
    m_document->setPalette(light);
    documentLayout->addWidget(m_document, 0, Qt::AlignCenter);
    m_areas->addWidget(m_picture);
    m_areas->addWidget(m_sheet);
    m_areas->addWidget(documentHolder);
    // The stretch factor gives this row the height left over by the two button rows.
    column->addWidget(m_areas, 1);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(6, 6, 6, 6);
    m_previous = new BasicButton(QStringLiteral("Précédent"), this);
    m_next = new BasicButton(QStringLiteral("Suivant"), this);
    m_save = new BasicButton(QStringLiteral("Enregistrer"), this);
    m_open = new BasicButton(QStringLiteral("Ouvrir"), this);
    m_delete = new BasicButton(QStringLiteral("Supprimer"), this);
    for (BasicButton* button : {m_previous, m_next, m_save, m_open, m_delete})
        controls->addWidget(button);
    column->addLayout(controls);

    connect(m_back, &QAbstractButton::clicked, this, &MultimediaPopUp::back);
    connect(m_previous, &QAbstractButton::clicked, this, &MultimediaPopUp::previous);
    connect(m_next, &QAbstractButton::clicked, this, &MultimediaPopUp::next);
    connect(m_info, &QAbstractButton::clicked, this, &MultimediaPopUp::toggleInfoMode);
    connect(m_save, &QAbstractButton::clicked, this, &MultimediaPopUp::saveToGallery);
    connect(m_open, &QAbstractButton::clicked, this, &MultimediaPopUp::openFile);
    connect(m_document, &QAbstractButton::clicked, this, &MultimediaPopUp::openFile);
    connect(m_delete, &QAbstractButton::clicked, this, &MultimediaPopUp::askDelete);
    // No entry is held yet, so this first pass disables previous and next (index -1, last -1) and
    // puts the picture page in front.
    updateControls();
}

void MultimediaPopUp::opened()
{
    fitToHost();
    listenToHost(HostResizeEvent::RESIZE, &MultimediaPopUp::onHostResize);
}

// Without a host there is no size to copy, and the present geometry is left alone.
void MultimediaPopUp::fitToHost()
{
    if (host())
        setGeometry(0, 0, hostWidth(), hostHeight());
}

void MultimediaPopUp::onHostResize(HostResizeEvent&)
{
    fitToHost();
}

void MultimediaPopUp::setIsAdmin(bool isAdmin)
{
    m_isAdmin = isAdmin;
    updateControls();
}

// The tapped entry plays no part here: the selection comes from setInitialIndex(), which has to
// follow this call since showElement() drops an index outside the list. A viewer that is already
// open simply takes the new entries.
void MultimediaPopUp::setDataProvider(const QList<MultimediaCarouselEntry>& entries, const MultimediaCarouselEntry&)
{
    m_entries = entries;
    if (!isOpen())
        open();
    updateControls();
}

void MultimediaPopUp::setInitialIndex(int index)
{
    showElement(index);
}

// Gives a copy, so a handler can go on using the entry even if the list is replaced meanwhile. The
// result is empty before the first selection (index -1) and when a shorter list has left the index
// past its end.
std::optional<MultimediaCarouselEntry> MultimediaPopUp::selected() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_entries.size())
        return std::nullopt;
    return m_entries.at(m_selectedIndex);
}

// The single place where the selected index changes. An index out of range is ignored and the
// present element stays on view.
void MultimediaPopUp::showElement(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_selectedIndex = index;
    const MultimediaCarouselEntry& element = m_entries.at(index);
    if (isDocument(element)) {
        // A document is no picture: drawn as one it would show black.
        m_picture->setData(std::nullopt);
        m_document->setIcon(QIcon(QPixmap::fromImage(MultimediaBrowserAssets::image(element.iconPath.toString()))));
        m_document->setText(documentName(element) + QLatin1Char('\n') + OPEN_DOCUMENT_HINT);
    } else {
        m_picture->setData(element);
    }
    // In info mode the sheet page remains in front while the user moves on, so it has to be loaded
    // again for the new element.
    if (m_infoMode)
        showMetadataSheet();
    updateControls();
}

// Recomputes the controls from the current state instead of adjusting them step by step, so it can
// be called after any change and more than once.
void MultimediaPopUp::updateControls()
{
    const int last = int(m_entries.size()) - 1;
    m_previous->setEnabled(m_selectedIndex > 0);
    // No selection (-1) counts as index 0 here. Two entries give last = 1, and 0 < 1 enables the
    // button; a single entry gives 0 < 0 and leaves it disabled.
    m_next->setEnabled(qMax(m_selectedIndex, 0) < last);
    m_info->setVisible(CAN_OPEN_MULTIMEDIA_INFO);
    m_delete->setVisible(CAN_DELETE && m_isAdmin);
    m_save->setVisible(bool(gallerySaver()));
    m_open->setVisible(MobileUtils::isAndroid() && m_application && m_application->canUseDocLauncher());
    const std::optional<MultimediaCarouselEntry> element = selected();
    QWidget* area = m_picture;
    // Info mode wins over the kind of element. For a document the stack's page is the holder
    // around the button, hence the parent widget; with nothing selected the picture page is shown.
    if (m_infoMode)
        area = m_sheet;
    else if (element && isDocument(*element))
        area = m_document->parentWidget();
    m_areas->setCurrentWidget(area);
}

// Info mode is dropped so that the next opening starts on the element and not on its sheet. The
// hidden() signal comes last, when the popup has left its host and the flag is cleared, so its
// receivers see a closed viewer.
void MultimediaPopUp::back()
{
    m_infoMode = false;
    updateControls();
    takeOffHost();
    IS_POPUP_OPENED = false;
    emit hidden();
}

void MultimediaPopUp::previous()
{
    if (m_selectedIndex > 0)
        showElement(m_selectedIndex - 1);
}

// Uses the same test as the button's enabled state. From no selection, -1 + 1 lands on the first
// entry, provided the list holds at least two.
void MultimediaPopUp::next()
{
    if (qMax(m_selectedIndex, 0) < m_entries.size() - 1)
        showElement(m_selectedIndex + 1);
}

void MultimediaPopUp::toggleInfoMode()
{
    m_infoMode = !m_infoMode;
    updateControls();
    if (m_infoMode)
        showMetadataSheet();
}

// Picks the record whose sheet is wanted: the element's own if it names a sheet, else the
// opener's, else an alert. The sheet is not filled here; an event asks the sheet manager to open
// the chosen model in m_sheet.
void MultimediaPopUp::showMetadataSheet()
{
    const std::optional<MultimediaCarouselEntry> element = selected();
    if (!element)
        return;
    const QString sheetName = element->attribute("metaInfoName");
    SearchResultModelPtr model;
    if (!sheetName.isEmpty()) {
        const QString recordId = element->attribute("metaFieldIdValue");
        // An id containing this prefix gets a model built on an edition that carries the element's
        // updateFields. Other ids get a plain search result.
        if (recordId.contains(GeocodingManagerBase::ID_ADDITION_PREFIX)) {
            auto edition = std::make_shared<ModifGeomEdition>();
            edition->setUpdateFields(element->attribute("updateFields"));
            model = std::make_shared<MGESearchResultModel>(edition);
        } else {
            model = std::make_shared<SearchResultModel>();
        }
        model->setInfoName(sheetName);
        model->setChampGeo(recordId);
    } else if (m_openerSheet && !m_openerSheet->infoName().isEmpty()) {
        // A file of a folder has no record of its own: its information is the
        // sheet of the object it belongs to.
        model = m_openerSheet;
    } else {
        VyAlert::error(NO_SHEET_TEXT);
        return;
    }
    IFicheInfoManager* sheets = m_application ? m_application->ficheInfoManager : nullptr;
    if (!sheets) {
        DebugLogger::error(QStringLiteral("Aucun gestionnaire de fiches d'information"), this, "showMetadataSheet");
        return;
    }
    FicheInfoEvent open(FicheInfoEvent::OPEN_INFO, model, m_sheet, false);
    sheets->dispatchEvent(open);
}

void MultimediaPopUp::saveToGallery()
{
    const std::optional<MultimediaCarouselEntry> element = selected();
    if (!element || !gallerySaver())
        return;
    // The picture is taken from the renderer's image cache and is not loaded here. If the path is
    // not text, or the cache has no picture for it, the image stays null and the tap does nothing.
    QImage picture;
    if (MultimediaCarouselEntry::holdsText(element->imagePath))
        picture = MultimediaImageRenderer::imageCache()->cachedImage(element->imagePath.toString());
    if (picture.isNull())
        return;
    // The callback captures nothing of the viewer, so the saver may answer after the viewer has
    // gone.
    gallerySaver()(picture, [](bool saved) {
        VyAlert::infoLight(saved ? SAVED_TEXT : SAVE_ERROR_TEXT);
    });
}

QString MultimediaPopUp::temporaryFileName(const QString& localPath)
{
    // The whole path is flattened into one name, which keeps the file directly inside the
    // temporary folder. For example "C:\Photos\Plan 1.PDF" becomes "c__photos_plan_1.pdf", and an
    // empty path becomes "_".
    QString name = localPath;
    for (const QChar replaced : {QLatin1Char(':'), QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(' ')})
        name.replace(replaced, QLatin1Char('_'));
    name = name.toLower();
    // A name that would be the folder itself or its parent is made a plain one.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name.prepend(QLatin1Char('_'));
    return name;
}

// The icon decides: its path must be text and must name one of the browser's own assets. Anything
// else is drawn as a picture.
bool MultimediaPopUp::isDocument(const MultimediaCarouselEntry& element)
{
    return MultimediaCarouselEntry::holdsText(element.iconPath)
           && MultimediaBrowserAssets::isAsset(element.iconPath.toString());
}

QString MultimediaPopUp::documentName(const MultimediaCarouselEntry& element)
{
    const QString label = element.attribute("label");
    if (!label.isEmpty())
        return label;
    QString path = element.attribute("localpath");
    if (path.isEmpty())
        path = element.attribute("remotepath");
    // Both kinds of separator are accepted. The path is cut before it is decoded, so an encoded
    // slash inside a name does not split it: "docs\Plan%20A.pdf" gives "Plan A.pdf".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), -1).toUtf8());
}

void MultimediaPopUp::openFile()
{
    const std::optional<MultimediaCarouselEntry> element = selected();
    if (!element)
        return;
    const QString folder = QDir(documentsFolder()).filePath(TEMP_FOLDER);
    // A failure here is logged without stopping: an element that is a link needs no folder, and
    // for one with bytes the write below fails and alerts the user.
    if (!QDir().mkpath(folder))
        DebugLogger::error(TEMP_WRITE_ERROR + folder, this, "openFile");
    // Without bytes the value is taken as an address and goes to the browser; no temporary file is
    // written.
    if (!MultimediaCarouselEntry::holdsBytes(element->imagePath)) {
        UIFicheInfoLinkOpener::openInBrowser(element->imagePath.toString());
        return;
    }
    const QString path = QDir(folder).filePath(temporaryFileName(element->attribute("localpath")));
    // A file already stored under this name is opened as it is, without writing the bytes again.
    if (!QFile::exists(path)) {
        QFile file(path);
        const QByteArray bytes = element->imagePath.toByteArray();
        // Read and write for the user only: a downloaded file is opened, never run.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            DebugLogger::error(TEMP_WRITE_ERROR + path + QStringLiteral(": ") + file.errorString(), this, "openFile");
            VyAlert::error(TEMP_WRITE_ERROR + QDir::toNativeSeparators(path));
            // A partly written file left behind would pass the exists() test at the next tap and
            // be opened as if it were whole.
            file.remove();
            return;
        }
    }
    if (m_application)
        m_application->startDocLauncher(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MultimediaPopUp::askDelete()
{
    if (!selected())
        return;
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setObjectName(QStringLiteral("multimediaDeleteConfirmation"));
    popUp->setAlertTitle(CONFIRM_TITLE);
    popUp->setTextContent(CONFIRM_TEXT);
    popUp->setLeftButtonLabel(ConfirmPopUpBase::DEFAULT_LEFT_LABEL);
    popUp->setRightButtonLabel(ConfirmPopUpBase::DEFAULT_RIGHT_LABEL);
    popUp->setDeleteWhenClosed(true);
    popUp->setKeepCentred(true);
    // The viewer may be destroyed while the confirmation is still open. The pointer then reads
    // null and the answer is dropped.
    const QPointer<MultimediaPopUp> self(this);
    popUp->addEventListener(PopUpCloseEvent::CLOSE, popUp, [self](Event& event) {
        auto* close = dynamic_cast<PopUpCloseEvent*>(&event);
        if (self && close)
            self->deleteConfirmed(close->data());
    });
    // A popup that never opened will never close, so the deletion on closing would not happen and
    // it has to be deleted here.
    if (!popUp->open()) {
        delete popUp;
        return;
    }
    popUp->repositionMe();
}

void MultimediaPopUp::deleteConfirmed(const QString& answer)
{
    if (answer != ConfirmPopUpBase::DEFAULT_DATA_OK)
        return;
    // The entry is looked up when the answer arrives, not carried over from askDelete(). The
    // manager pointer reads null once the controller is destroyed; the viewer then closes without
    // a removal.
    const std::optional<MultimediaCarouselEntry> element = selected();
    if (element && m_manager)
        m_manager->removeElement(XmlAnswer::parseText(XmlAnswer::nodeText(element->data.root())));
    back();
}
