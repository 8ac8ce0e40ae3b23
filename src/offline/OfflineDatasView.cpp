/*
 * Lists the offline packages and turns a tap on one into a download, a cancellation or a removal.
 * Opening shows the local archive at once, then asks the server for its list; the reply replaces
 * the rows with the server's packages followed by the local ones. A tap picks its question from
 * the package's state, and the confirmed action goes to the package manager. The package objects
 * carry the state, and the view listens to those on show for download errors, dropping these
 * listeners when the list changes or the view goes.
 */
#include "offline/OfflineDatasView.h"

#include "app/widgets/BackButton.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"
#include "app/shell/ViewNavigator.h"
#include "offline/OfflineDataItemRenderer.h"
#include "offline/OfflineDataManager.h"
#include "offline/OfflinePackageRow.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Given to the pop-up as its OK data and compared again in onAnswer, so the answer itself tells
// which question was asked.
const QString DOWNLOAD = QStringLiteral("download");
const QString CANCEL_DOWNLOAD = QStringLiteral("cancelDownload");
const QString REMOVE = QStringLiteral("remove");
}

OfflineDatasView::OfflineDatasView(OfflineDataManager* manager, QWidget* parent)
    : View(parent), m_manager(manager), m_list(new ItemList(this)), m_backButton(new BackButton)
{
    setTitle(TITLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setRowFactory([] { return new OfflinePackageRow; });
    m_list->addEventListener(ClickableDecoratorEvent::ON_CLICK, this, &OfflineDatasView::onListClick);
    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
    // Once the screen is made and shown.
    QTimer::singleShot(0, this, &OfflineDatasView::open);
}

OfflineDatasView::~OfflineDatasView()
{
    // Packages are shared and can outlive the view, so no listener pointing to it may stay on
    // them.
    for (const OfflineDataPtr& package : std::as_const(m_packages))
        package->removeEventListenersOf(this);
}

QString OfflineDatasView::formatFileSize(qint64 size)
{
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" bytes");
    for (const char* unit : {" Kb", " Mb", " Gb"}) {
        // Whole-number steps: 1536 bytes become "1 Kb", and 5242880 go through 5120 to "5 Mb".
        size /= 1024;
        if (size < 1024)
            return QString::number(size) + QLatin1String(unit);
    }
    return QString::number(size);
}

QList<OfflineDataPtr> OfflineDatasView::localPackages() const
{
    QList<OfflineDataPtr> found;
    const QDir documents(StorageEnvironment::documentsRoot());
    // Exactly that name, directly in the folder: the comparison keeps letter case.
    for (const QFileInfo& entry : documents.entryInfoList(QDir::Files)) {
        if (entry.fileName() != OfflineData::APPLICATION_ZIP)
            continue;
        auto package = std::make_shared<OfflineData>();
        package->type = OfflineDataType::DATA;
        package->localFile = entry.absoluteFilePath();
        package->label = LOCAL_LABEL;
        package->size = formatFileSize(entry.size());
        setStateFromFolder(package);
        found << package;
    }
    return found;
}

void OfflineDatasView::setStateFromFolder(const OfflineDataPtr& package) const
{
    // The folder decides, whatever state the object had before; without a manager the package
    // counts as not downloaded.
    const bool present = m_manager && m_manager->isOfflineDataDownloaded(package);
    package->setState(present ? OfflineDataState::DOWNLOADED : OfflineDataState::AVAILABLE);
    package->message = present ? OfflineDataItemRenderer::DOWNLOADED : OfflineDataItemRenderer::NOT_DOWNLOADED;
}

void OfflineDatasView::open()
{
    m_local = localPackages();
    // The alert ends the opening only when there is no local archive either. With one, its row is
    // shown and the server list is requested even when offline.
    if (m_local.isEmpty() && !RequestManager::IS_ONLINE) {
        VyAlert::info(OFFLINE_ALERT);
        return;
    }
    show(m_local);
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder) {
        DebugLogger::error(QStringLiteral("Aucun formateur de commandes"), this, "open");
        return;
    }
    const QString body = builder->createPluginCommand(EXTENSION_NAME, {{QStringLiteral("PLUGIN_ACTION"), LIST_PACKAGES}});
    // The reply can come after the user has left the screen.
    QPointer<OfflineDatasView> self(this);
    RequestManager::getInstance()->sendRequest(body, [self](const XmlAnswer& answer) {
        if (self)
            self->onPackageList(answer);
    });
}

void OfflineDatasView::onPackageList(const XmlAnswer& answer)
{
    QList<OfflineDataPtr> packages = OfflineData::readPackageList(answer);
    for (const OfflineDataPtr& package : std::as_const(packages))
        setStateFromFolder(package);
    // The local objects of the first display are used again, so a state they took on since then is
    // kept.
    show(packages + m_local);
}

void OfflineDatasView::show(const QList<OfflineDataPtr>& packages)
{
    // Must come before the list is replaced: the local packages are in both displays and would
    // otherwise be followed twice, with each error handled twice.
    for (const OfflineDataPtr& package : std::as_const(m_packages))
        package->removeEventListenersOf(this);
    m_packages = packages;
    QVariantList rows;
    for (const OfflineDataPtr& package : std::as_const(m_packages)) {
        follow(package);
        rows << QVariant::fromValue(package);
    }
    m_list->setDataProvider(rows);
}

void OfflineDatasView::follow(const OfflineDataPtr& package)
{
    package->addEventListener(LoaderEvent::IO_ERROR_EVENT, this, &OfflineDatasView::onDownloadFailed);
    package->addEventListener(LoaderEvent::SECURITY_ERROR_EVENT, this, &OfflineDatasView::onDownloadFailed);
}

void OfflineDatasView::onDownloadFailed(Event& event)
{
    // The manager told the user why; the row offers the download again.
    if (auto* package = dynamic_cast<OfflineData*>(event.target()))
        package->setState(OfflineDataState::AVAILABLE);
}

void OfflineDatasView::onListClick(ClickableDecoratorEvent& event)
{
    // A row value of another type yields a null pointer, which onPackageTapped ignores.
    onPackageTapped(event.data().value<OfflineDataPtr>());
}

void OfflineDatasView::onPackageTapped(const OfflineDataPtr& package)
{
    if (!package)
        return;
    QString text;
    QString action;
    switch (package->state()) {
    case OfflineDataState::AVAILABLE:
        text = DOWNLOAD_QUESTION.arg(package->size);
        action = DOWNLOAD;
        break;
    case OfflineDataState::DOWNLOADING:
        text = CANCEL_QUESTION;
        action = CANCEL_DOWNLOAD;
        break;
    // DOWNLOADED, and any value other than the two above.
    default:
        text = REMOVE_QUESTION;
        action = REMOVE;
        break;
    }
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setAlertTitle(CONFIRM_TITLE);
    popUp->setTextContent(text);
    popUp->setDataOK(action);
    popUp->setDeleteWhenClosed(true);
    // The package is captured by value, which keeps it alive while the question is open, even if
    // the list is replaced meanwhile.
    popUp->addEventListener(PopUpCloseEvent::CLOSE, this, [this, package](Event& event) {
        onAnswer(package, static_cast<PopUpCloseEvent&>(event).data());
    });
    // A pop-up that did not open will not be closed either, so its deletion on closing cannot be
    // relied on and is done here.
    if (!popUp->open()) {
        delete popUp;
        return;
    }
    popUp->repositionMe();
    popUp->setKeepCentred(true);
}

void OfflineDatasView::onAnswer(const OfflineDataPtr& package, const QString& answer)
{
    if (!m_manager)
        return;
    // An answer other than the three actions leaves both the package and the manager untouched.
    if (answer == DOWNLOAD) {
        package->setState(OfflineDataState::DOWNLOADING);
        // The state is set before this call, so that an error reported during it comes last and
        // puts the row back to available.
        m_manager->downloadOfflineData(package);
    } else if (answer == CANCEL_DOWNLOAD) {
        package->setState(OfflineDataState::AVAILABLE);
        m_manager->cancelDownload(true);
    } else if (answer == REMOVE) {
        package->setState(OfflineDataState::AVAILABLE);
        m_manager->removeDownload(package);
    }
}
