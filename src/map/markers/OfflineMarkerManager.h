#pragma once

#include "map/markers/MobileMarkerManager.h"

// The set of edits waiting to be sent: an "edit" pin for edits of existing
// objects, an "added" pin for additions and for every cluster.
class OfflineMarkerManager : public MobileMarkerManager {
    Q_OBJECT
public:
    // The first word of the name the offline-edit markers give to edits of existing objects.
    static inline const QString EDIT_NAME = QStringLiteral("Edition");

    // Shared by every offline set; loaded by the first one built.
    static inline QImage ADDED_BITMAP_DATA;
    static inline QImage EDIT_BITMAP_DATA;
    static inline std::optional<QRect> ADDED_RECTANGLE;

    explicit OfflineMarkerManager(QObject* parent = nullptr);
    ~OfflineMarkerManager() override;

protected:
    // Sized as the "added" pin.
    IMarkerPtr getMarkerInstance() override;
    std::optional<BitmapDataInfos> getBitmapDataInfosForMarker(const IMarkerPtr& marker) override;
};
