/*
 * Sends the multimedia commands to the server and routes each answer back to a handler of the
 * controller. The requests share sendPluginCommand, which deals with a controller destroyed in the
 * meantime. getRepertoriesFromServer must come before getRepertoryContent, because it sets the
 * _infoName that begins the directory paths.
 */
#include "plugins/multimedia/MBController.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"

#include <QPointer>

MBController::MBController(OrvikMobileGP* application, QObject* parent) : MBControllerBase(application, parent)
{
    ensureModel();
}

bool MBController::isOffline()
{
    return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE;
}

// The handler receives the controller as an argument, so callers need not capture it. Without a
// command builder the error is logged and the handler is not called.
void MBController::sendPluginCommand(const QString& extension, const RequestFormatter::Record& fields,
                                     std::function<void(MBController& self, const XmlAnswer& answer)> handler)
{
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder) {
        DebugLogger::error(QStringLiteral("Aucun constructeur de commandes"), this, "sendPluginCommand");
        return;
    }
    // The answer can arrive after the controller is gone; the QPointer is then null and the answer
    // is dropped.
    const QPointer<MBController> self(this);
    RequestManager::getInstance()->sendRequest(builder->createPluginCommand(extension, fields),
                                               [self, handler](const XmlAnswer& answer) {
                                                   if (self)
                                                       handler(*self, answer);
                                               });
}

void MBController::getRepertoriesFromServer(const QString& key)
{
    DebugLogger::info(ASKING_LOG + key, this, "getRepertoriesFromServer");
    if (key.isEmpty()) {
        DebugLogger::warn(NO_KEY_LOG, this, "getRepertoriesFromServer");
        return;
    }
    if (isOffline()) {
        // Offline, the key is only remembered: no request goes out and _infoName keeps its former
        // value.
        latestMultimediaKey = key;
        return;
    }
    // The part before the first slash is kept: "abc/12" gives "abc", and a key without a slash is
    // kept whole.
    const int slash = key.indexOf(QLatin1Char('/'));
    _infoName = slash < 0 ? key : key.left(slash);
    sendPluginCommand(EXTENSION_ACTION, {{PLUGIN_ACTION, GET_REPERTORIES_ACTION}, {ID_MULTIMEDIA, key}},
                      [](MBController& self, const XmlAnswer& answer) { self.getRepertoriesFromServerHandler(answer); });
}

void MBController::getRepertoryContent(const XmlAnswer& dir)
{
    // With _infoName "abc" and a relativepath of "12/photos", the path sent is "abc/12/photos".
    const QString relative = QString::fromUtf8(dir.root().attribute("relativepath").value());
    sendPluginCommand(EXTENSION_ACTION,
                      {{PLUGIN_ACTION, GET_REPERTORY_CONTENT}, {DIRECTORY_PATH, _infoName + QLatin1Char('/') + relative}},
                      [](MBController& self, const XmlAnswer& answer) {
                          self.getRepertoryContentFromServerHandler(answer);
                      });
}

void MBController::removeElement(const XmlAnswer& file)
{
    // Offline, the request is dropped silently, with no alert.
    if (!RequestManager::IS_ONLINE)
        return;
    const QString localPath = QString::fromUtf8(file.root().attribute("localpath").value());
    sendPluginCommand(EXTENSION_ACTION, {{PLUGIN_ACTION, DELETE_IMAGE}, {IMAGE_PATH, localPath}},
                      [](MBController& self, const XmlAnswer& answer) { self.removeElementHandler(answer); });
}

void MBController::removeElementHandler(const XmlAnswer& answer)
{
    const pugi::xml_node status = answer.root().child("status");
    // Only a code that is present and differs from "0" is a failure; an answer without status or
    // code counts as success.
    if (status && status.attribute("code") && QString::fromUtf8(status.attribute("code").value()) != QLatin1String("0")) {
        VyAlert::error(DELETE_ERROR);
        return;
    }
    // Selects the same directory again so that its content is asked anew, without the deleted
    // file.
    selectRepertory(latestSelectedRepertory());
}
