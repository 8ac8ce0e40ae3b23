#pragma once

#include "plugins/multimedia/MBController.h"

#include <QList>

class ModifGeomEdition;
class MultimediaPersitorEntity;

// The controller of the database panel: asks the database extension for an
// object's image list; offline it shows the cached list of the object,
// extended by the photos taken offline for it with their pending records.
class MultimediaControllerDB : public MBController {
    Q_OBJECT
public:
    static inline const QString EXTENSION_ACTION_DB = QStringLiteral("MultimediaBrowserDB.OpenMultimediaBrowserDB");
    static inline const QString DB_GET_IMAGE_LIST = QStringLiteral("DBGetImageList");
    static inline const QString INFO_NAME = QStringLiteral("infoName");
    static inline const QString REF_VALUE = QStringLiteral("refValue");
    // Offline without a cached list.
    static inline const QString EMPTY_ROOT =
        QStringLiteral("<root><status code=\"0\" desc=\"\"/><admin>1</admin></root>");

    using MBController::MBController;

    void getRepertoriesFromServer(const QString& key) override;
    // The argument is ignored: the list is asked again.
    void getRepertoryContent(const XmlAnswer& dir) override;
    void getRepertoryContentDB();
    // The cached list (or null), extended by the object's pending photos.
    void getRepertoryContentFromServerOfflineHandler(const XmlAnswer& cached);

    // The list with a `file` element appended for every pending photo of the
    // object that has its own pending record; a record serves one photo.
    static XmlAnswer withPendingPhotos(const XmlAnswer& list, const QString& key,
                                       const QList<MultimediaPersitorEntity>& photos,
                                       const QList<std::shared_ptr<ModifGeomEdition>>& records);

private:
    void readPendingPhotos(const XmlAnswer& list);
};
