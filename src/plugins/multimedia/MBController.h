#pragma once

#include "plugins/multimedia/MBControllerBase.h"

#include "protocol/net/RequestFormatter.h"

#include <functional>

// Talks to the directory extension: directory list, directory content and
// deletion of a file.
class MBController : public MBControllerBase {
    Q_OBJECT
public:
    static inline const QString EXTENSION_ACTION = QStringLiteral("MultimediaBrowser.OpenMultimediaBrowser");
    static inline const QString PLUGIN_ACTION = QStringLiteral("PLUGIN_ACTION");
    static inline const QString GET_REPERTORIES_ACTION = QStringLiteral("GetDirectories");
    static inline const QString GET_REPERTORY_CONTENT = QStringLiteral("GetDirectoryContent");
    static inline const QString DELETE_IMAGE = QStringLiteral("DeleteImage");
    static inline const QString ID_MULTIMEDIA = QStringLiteral("idMultimedia");
    static inline const QString DIRECTORY_PATH = QStringLiteral("directoryPath");
    static inline const QString IMAGE_PATH = QStringLiteral("imagePath");
    static inline const QString ASKING_LOG =
        QStringLiteral("Tentative de récupération des éléments contenus dans le répertoire: ");
    static inline const QString NO_KEY_LOG = QStringLiteral("Impossible de récupérer le champ géo");
    static inline const QString DELETE_ERROR = QStringLiteral("Erreur lors de la suppression");

    explicit MBController(OrvikMobileGP* application = nullptr, QObject* parent = nullptr);

    void getRepertoriesFromServer(const QString& key) override;
    void getRepertoryContent(const XmlAnswer& dir) override;
    void removeElement(const XmlAnswer& file) override;
    void removeElementHandler(const XmlAnswer& answer);

    const QString& getInfoName() const { return _infoName; }

    // The layer part of the key; the first segment of every content path.
    QString _infoName = QStringLiteral("");
    // Only set while offline: the plugin builds offline upload paths from it.
    QString latestMultimediaKey;

protected:
    // Queues an extension command; the answer reaches `handler` while this
    // controller lives.
    void sendPluginCommand(const QString& extension, const RequestFormatter::Record& fields,
                           std::function<void(MBController& self, const XmlAnswer& answer)> handler);
    static bool isOffline();
};
