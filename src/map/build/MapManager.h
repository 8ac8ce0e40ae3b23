#pragma once

#include "map/build/MapManagerBase.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class IXmlLoaderPersistor;
class OrvikMobileGP;
class RequestHandler;

// The application's map manager: the two start-up requests with their copies
// in the file store for offline starts, the map builder it uses, and the single
// tap that queries the active layer.
class MapManager : public MapManagerBase {
    Q_OBJECT
public:
    static inline const QString FIRST_EXTENT_SUFFIX = QStringLiteral("_FIRST_EXTENT");
    static inline const QString SERVICES_SUFFIX = QStringLiteral("_SERVICES");
    static inline const QString NOTHING_STORED_ALERT = QStringLiteral("Impossible de récupérer ");
    static inline const QString WRITING_LOG = QStringLiteral("Ecriture du fichier à l'id ");
    static inline const QString DEFAULT_SERVICE = QStringLiteral("Plan");
    // A stored start-up answer could not be replayed; the start-up stops there.
    static inline const QString START_FAILED = QStringLiteral("mapStartFailed");
    // A single tap queries the active layer when no other tap follows within this window.
    static constexpr int TAP_WINDOW_MS = 200;

    explicit MapManager(OrvikMobileGP* application, QObject* parent = nullptr);
    ~MapManager() override;

    // The file-store keys of the two answers, for the session user of now.
    QString persistorFirstExtentId() const;
    QString persistorServicesId() const;

    void getFirstExtent();
    void getServices();

    std::unique_ptr<IMapBuilder> getMapBuilder(MapContainer* container, const std::optional<MapExtent>& extent,
                                               const XmlAnswer& services, const QStringList& legendOrder) override;

    // Selects these objects on the server map of the current extent.
    void centerOnAlphaJs(const QString& searchName, const QString& alphaJs);
    // 0 shown at the remembered scale, 1 above its largest scale, 2 below its
    // smallest, -1 unknown layer.
    int isLayerVisibleAtCurrentScale(const QString& label) const;
    // Removes every layer but the overlay layer.
    void reset();
    RequestHandler* requestHandlerTyped() const;

    // Where the answers are kept; tests put a store of their own.
    using FileStoreProvider = std::function<IXmlLoaderPersistor*()>;
    void setFileStoreProvider(FileStoreProvider provider) { m_fileStore = std::move(provider); }

protected:
    void storeAnswer(const QString& key, const XmlAnswer& answer) override;
    QString firstExtentKey() const override { return persistorFirstExtentId(); }
    QString servicesKey() const override { return persistorServicesId(); }
    void onMapBuilt(MapBuilderEvent& event) override;
    void applyStartupVisibility() override;

private:
    bool isOffline() const;
    QString activeLayer() const;
    QString persistorId(const QString& suffix) const;
    // Replays the stored copy under the key through the handler.
    void replayStored(const QString& key, void (MapManagerBase::*handler)(const XmlAnswer&, bool));
    // Logs why, alerts with the key and tells the start-up chain to stop.
    void startFailed(const QString& why, const QString& key);
    void onClickedNoPan(MapEvent& event);
    void onTapWindowEnded();

    OrvikMobileGP* m_application;
    FileStoreProvider m_fileStore;
    QTimer m_tapTimer;
    int m_tapCount = 0;
    std::optional<QPointF> m_lastTap;
    bool m_countingTaps = false;
};
