/*
 * Turns a link from the sheet into a button and decides on each tap what the link means. The link
 * text is sorted into one of four forms, and each form has its own path: an export event to the
 * sheet's manager, a file check followed by the document launcher, or a confirmation followed by
 * the browser. The form is worked out at tap time, so a link replaced after loading is the one
 * acted on. The launcher is shared by all rows and must be installed before local files can open.
 */
#include "infosheet/rows/UIFicheInfoRowWithHTMLLink.h"

#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/UIFicheInfoLinkOpener.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/StorageEnvironment.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

UIFicheInfoRowWithHTMLLink::DocLauncher& docLauncher()
{
    // One launcher for the whole program, created empty on first use; an empty one tests false in
    // openLocalFile.
    static UIFicheInfoRowWithHTMLLink::DocLauncher launcher;
    return launcher;
}

QString notFoundText(const QString& path)
{
    return QStringLiteral("Fichier '") + path + QStringLiteral("' non trouvé");
}

} // namespace

UIFicheInfoRowWithHTMLLink::UIFicheInfoRowWithHTMLLink(QObject* parent) : UIFicheInfoRowBase(parent) {}

UIFicheInfoRowWithHTMLLink::~UIFicheInfoRowWithHTMLLink()
{
    // The pop-up is created without a parent, so the row deletes one still open; the guarded
    // pointer is null if it has already gone.
    delete m_confirm.data();
}

void UIFicheInfoRowWithHTMLLink::setDocLauncher(DocLauncher launcher)
{
    docLauncher() = std::move(launcher);
}

void UIFicheInfoRowWithHTMLLink::loadXML(const pugi::xml_node& node)
{
    UIFicheInfoRowBase::loadXML(node);
    // The guarded pointer is cleared first, so a reload with an empty link reports no button.
    m_button = nullptr;
    m_linkValue = textOf(colValeur(node).child("LINK"));
    if (m_linkValue.isNull())
        m_linkValue = QStringLiteral("");
    if (m_linkValue.isEmpty())
        return;
    m_button = new BasicButton(BUTTON_LABEL, getGridItem2());
    m_button->setObjectName(QStringLiteral("linkButton"));
    valueLayout()->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &UIFicheInfoRowWithHTMLLink::openLink);
}

QVariantList UIFicheInfoRowWithHTMLLink::getValues() const
{
    return {m_linkValue};
}

// Changes the link only: no button is added or removed here.
void UIFicheInfoRowWithHTMLLink::setValues(const QVariantList& values)
{
    m_linkValue = values.isEmpty() ? QStringLiteral("") : values.first().toString();
}

UIFicheInfoRowWithHTMLLink::LinkForm UIFicheInfoRowWithHTMLLink::linkForm(const QString& link)
{
    if (link.isEmpty())
        return LinkForm::None;
    // Captures the function name of a script call, with arguments that may span lines. For
    // "javascript:exportPDF(12)" the capture is "exportPDF"; a call to another function falls
    // through to the later tests and ends as a browser link, which must still pass the opener's
    // check.
    static const QRegularExpression call(QStringLiteral("javascript:([A-Za-z0-9_.\\-]+)\\(.*\\)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = call.match(link);
    if (match.hasMatch() && match.captured(1) == EXPORT_PDF_FUNCTION)
        return LinkForm::PdfExport;
    if (link.startsWith(FILE_PREFIX))
        return LinkForm::LocalFile;
    return LinkForm::Browser;
}

QString UIFicheInfoRowWithHTMLLink::shownName(const QString& link)
{
    const QStringList parts = link.split(u'/');
    return parts.size() > 2 ? parts.at(2) : link;
}

QString UIFicheInfoRowWithHTMLLink::localFilePath(const QString& link)
{
    // Both sides of the later comparison must be canonical, with symbolic links and ".." resolved,
    // or the prefix test would compare unlike paths. The result is empty when the folder does not
    // exist.
    const QString documents = QDir(StorageEnvironment::documentsRoot()).canonicalPath();
    if (documents.isEmpty())
        return {};
    const QString path = link.startsWith(FILE_PREFIX) ? link.mid(FILE_PREFIX.size()) : link;
    // The path is read inside the documents folder, whatever it starts with;
    // links and ".." that lead out of it find nothing.
    const QFileInfo file(documents + u'/' + path);
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty for a file that does not exist; folders are turned down too.
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return {};
    // The added slash matters: without it, a sibling such as "/docs2/a.pdf" would pass for a
    // folder "/docs".
    if (!canonical.startsWith(documents + u'/')) {
        DebugLogger::warn(QStringLiteral("Fichier hors du dossier des documents refusé: ") + path,
                          "UIFicheInfoRowWithHTMLLink", QStringLiteral("localFilePath"));
        return {};
    }
    return canonical;
}

QString UIFicheInfoRowWithHTMLLink::viewerFile(const QString& filePath)
{
    if (!filePath.contains(u' '))
        return filePath;
    // The whole path goes into the name: "/docs/My Plan.pdf" becomes "_docs_my_plan.pdf". A path
    // without a blank never gets here and is not copied.
    QString name = filePath.toLower();
    for (QChar c : {u':', u'\\', u'/', u' '})
        name.replace(c, u'_');
    const QString copy = QDir(StorageEnvironment::documentsRoot()).filePath(name);
    if (QFileInfo::exists(copy))
        return copy;
    if (!QFile::copy(filePath, copy)) {
        // The viewer may still cope with the blank; better than nothing.
        DebugLogger::error(QStringLiteral("Copie du fichier impossible: ") + copy, "UIFicheInfoRowWithHTMLLink",
                           QStringLiteral("viewerFile"));
        return filePath;
    }
    return copy;
}

void UIFicheInfoRowWithHTMLLink::openLink()
{
    switch (linkForm(m_linkValue)) {
    case LinkForm::None:
        return;
    case LinkForm::PdfExport:
        askForExport();
        return;
    case LinkForm::LocalFile:
        openLocalFile();
        return;
    case LinkForm::Browser:
        confirmBrowserLink();
        return;
    }
}

void UIFicheInfoRowWithHTMLLink::askForExport()
{
    IFicheInfo* sheet = getOwner();
    IFicheInfoManager* manager = sheet ? sheet->ficheInfoManager() : nullptr;
    // A non-null manager also proves that the sheet exists, which the event below relies on.
    if (!manager) {
        DebugLogger::debug(QStringLiteral("Pas de gestionnaire de fiche pour l'export PDF"), this,
                           QStringLiteral("askForExport"));
        return;
    }
    FicheInfoEvent event(FicheInfoEvent::GET_PDF, sheet->srm());
    manager->dispatchEvent(event);
}

void UIFicheInfoRowWithHTMLLink::openLocalFile()
{
    // Used only for the message, so the user sees the path as written in the link; the file itself
    // is found by localFilePath.
    const QString path = m_linkValue.mid(FILE_PREFIX.size());
    const QString file = localFilePath(m_linkValue);
    if (file.isEmpty()) {
        VyAlert::infoLight(notFoundText(path));
        return;
    }
    const QString shown = viewerFile(file);
    if (!docLauncher()) {
        DebugLogger::error(QStringLiteral("Aucun lanceur de documents pour ") + shown, this,
                           QStringLiteral("openLocalFile"));
        return;
    }
    docLauncher()(shown);
}

void UIFicheInfoRowWithHTMLLink::confirmBrowserLink()
{
    // The listener captures this copy, so the address confirmed is the one shown, even if the
    // row's link changes while the pop-up is open.
    const QString link = m_linkValue;
    // Asking would be pointless: the browser never gets such a link.
    if (!UIFicheInfoLinkOpener::isAccepted(link)) {
        DebugLogger::warn(UIFicheInfoLinkOpener::REFUSED_LOG + link, this, QStringLiteral("openLink"));
        VyAlert::infoLight(REFUSED_LINK_TOAST);
        return;
    }
    // At most one confirmation per row: a second tap replaces the one still open.
    delete m_confirm.data();
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setObjectName(QStringLiteral("linkConfirmation"));
    popUp->setAlertTitle(CONFIRM_TITLE);
    popUp->setTextContent(CONFIRM_TEXT + shownName(link));
    popUp->setDeleteWhenClosed(true);
    popUp->setKeepCentred(true);
    popUp->addEventListener(PopUpCloseEvent::CLOSE, popUp, [link](Event& event) {
        auto* close = dynamic_cast<PopUpCloseEvent*>(&event);
        if (close && close->data() == ConfirmPopUpBase::DEFAULT_DATA_OK)
            UIFicheInfoLinkOpener::openInBrowser(link);
    });
    // A pop-up that never opened will not close either, so delete-when-closed cannot free it and
    // it is deleted by hand.
    if (!popUp->open()) {
        delete popUp;
        return;
    }
    popUp->repositionMe();
    m_confirm = popUp;
}
