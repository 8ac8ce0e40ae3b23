/*
 * Turns the server's directory answers into model state and panel events. A directory-list answer
 * either shows an error and hides the panel, or sets the admin flag, shows the panel and stores
 * the list. A content answer goes into the model, whose change event then feeds the thumbnail
 * view. Both handlers call ensureModel() first, since the model and its listener exist only from
 * then on.
 */
#include "plugins/multimedia/MBControllerBase.h"

#include "plugins/multimedia/IMBThumbnailList.h"
#include "plugins/multimedia/MBEvent.h"
#include "plugins/multimedia/MBModelBase.h"
#include "plugins/multimedia/MBModelEvent.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"

MBControllerBase::MBControllerBase(OrvikMobileGP* application, QObject* parent)
    : ManagerBase(parent), m_application(application)
{
}

// Defined here because the header only forward-declares MBModelBase, and unique_ptr needs the
// complete type to delete it.
MBControllerBase::~MBControllerBase() = default;

std::unique_ptr<MBModelBase> MBControllerBase::createModel()
{
    return std::make_unique<MBModelBase>();
}

// Must not move into the constructor, where the virtual createModel() could not reach a derived
// class's override.
void MBControllerBase::ensureModel()
{
    if (m_model)
        return;
    m_model = createModel();
    m_model->addEventListener(MBModelEvent::SELECTED_REPERTORY_CHANGE, this,
                              &MBControllerBase::onSelectedRepertoryChange);
}

void MBControllerBase::onSelectedRepertoryChange(Event&)
{
    if (m_thumbnailListView)
        m_thumbnailListView->setDataProvider(m_model->selectedRepertory());
}

void MBControllerBase::dispatchPanelEvent(const QString& type)
{
    MBEvent event(type);
    dispatchEvent(event);
}

void MBControllerBase::selectRepertory(const XmlAnswer& dir)
{
    // Stored before the request, so latestSelectedRepertoryPath() already names the new directory
    // while its content is awaited.
    m_latestSelectedRepertory = dir;
    getRepertoryContent(dir);
}

QString MBControllerBase::latestSelectedRepertoryPath() const
{
    return QString::fromUtf8(m_latestSelectedRepertory.root().attribute("path").value());
}

bool MBControllerBase::getRepertoriesFromServerHandler(const XmlAnswer& answer)
{
    ensureModel();
    const pugi::xml_node root = answer.root();
    const pugi::xml_node status = root.child("status");
    const QString code = QString::fromUtf8(status.attribute("code").value());
    // An answer without a status or code counts as success, like code "0". Codes "3" and "2" get
    // their own texts, while "7", say, keeps the default one. A failure leaves the admin flag and
    // the stored list as they were.
    if (status && status.attribute("code") && code != QLatin1String("0")) {
        QString message = DEFAULT_ERROR_MESSAGE;
        if (code == NO_LOCAL_FOLDER)
            message = NO_LOCAL_FOLDER_TEXT;
        else if (code == SERVER_WRITE_FAILED)
            message = SERVER_WRITE_FAILED_TEXT;
        DebugLogger::error(PLUGIN_ERROR_LOG + answer.toString(), this, "getRepertoriesFromServerHandler");
        VyAlert::info(message, DEFAULT_ERROR_HEADER_TEXT);
        dispatchPanelEvent(MBEvent::HIDE_COMPONENT);
        return false;
    }
    m_isAdmin = QString::fromUtf8(root.child("admin").text().get()) == QLatin1String("1");
    DebugLogger::info(ADMIN_MODE_LOG + (m_isAdmin ? QStringLiteral("true") : QStringLiteral("false")), this,
                      "getRepertoriesFromServerHandler");
    dispatchPanelEvent(MBEvent::DISPLAY_COMPONENT);
    m_model->setRepertories(answer);
    return true;
}

void MBControllerBase::getRepertoryContentFromServerHandler(const XmlAnswer& answer)
{
    ensureModel();
    m_model->setSelectedRepertory(answer);
}
