#pragma once

#include "plugins/multimedia/IMediaCaptureHost.h"
#include "plugins/multimedia/IMultimediaStorageOwner.h"

#include "infosheet/sheet/IMultimediaPlugin.h"

#include "app/plugins/AbstractPlugin.h"
#include "app/plugins/PluginKind.h"
#include "protocol/net/XmlAnswer.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class Event;
class FicheInfoEvent;
class IFicheInfo;
class IFicheInfoManager;
class IMultimediaComponent;
class InfoSheetView;
class MediaCapture;
class MultimediaListPersistor;
class MultimediaSender;
class MultimediaStoragePersistor;
class OrvikMobileGP;
class QWidget;
class SyncManagerEvent;

// The common base of the two multimedia plugins: fetches the extension's
// parameters (cached for offline starts), computes the multimedia key of a map
// object, and gives every configured sheet its multimedia panel and its
// "Ajouter une image" button. The variants name their extension and make
// their own panel.
class MultimediaBrowserPluginBase : public AbstractPlugin,
                                    public IMultimediaPlugin,
                                    public IMediaCaptureHost,
                                    public IMultimediaStorageOwner {
    Q_OBJECT
public:
    static inline const QString MULTIMEDIA_COMPONENT_NAME = QStringLiteral("MULTIMEDIA_COMPONENT_NAME");
    static inline const QString MM_PICTURE_BUTTON_NAME = QStringLiteral("MM_PICTURE_BUTTON_NAME");
    static inline const QString SPECIFIC_FIELD_SEPARATOR = QStringLiteral("||");
    static inline const QString SPECIFIC_FIELD_IDENT = QStringLiteral("ident");
    static inline const QString PLUGIN_ACTION = QStringLiteral("PLUGIN_ACTION");
    static inline const QString GET_PARAMETERS = QStringLiteral("GetParameters");
    static inline const QString INFO_NAMES_ID = QStringLiteral("infoNames");
    static inline const QString DISK_PATH_ID = QStringLiteral("diskPath");
    static inline const QString CONFIG_KEY_SUFFIX = QStringLiteral("_MULTIMEDIA_CONFIG");
    static inline const QString PICTURE_BUTTON_LABEL = QStringLiteral("Ajouter une image");

    static inline const QString CACHE_READ_WARNING = QStringLiteral("Impossible de récupérer ");
    static inline const QString CACHE_PARSE_WARNING =
        QStringLiteral("Paramètres multimédia en cache illisibles, ignorés: ");
    static inline const QString NO_CONFIG_LOG = QStringLiteral("Pas de config du plugin multimedia (?)");
    static inline const QString NOT_CONFIGURED_LOG =
        QStringLiteral("Fiche Info non configurée dans le plugin multimedia: ");
    static inline const QString NOT_INFO_SHEET_VIEW_LOG =
        QStringLiteral("La vue courante n'est pas une InfoSheetView");
    static inline const QString BUTTON_EXISTS_LOG = QStringLiteral("Composant Image Bouton Multimedia existe deja");
    static inline const QString NO_CONTENT_LOG =
        QStringLiteral("Impossible de déterminer la variable mainContentComponent de la fiche info");
    static inline const QString COMPONENT_EXISTS_LOG = QStringLiteral("Composant Image Multimedia existe deja");
    static inline const QString SEPARATOR_WARNING = QStringLiteral("MultimédiaBrowser:Séparateur incorrect: ");
    static inline const QString SPECIFIC_FIELD_WARNING =
        QStringLiteral("Impossible de déterminer la valeur à récupérer pour le champ spécifique: ");
    static inline const QString NO_ELEMENTS_LOG =
        QStringLiteral("Eléments multimédia non disponibles pour cet élément");
    static inline const QString PARAMETERS_TIMEOUT_LOG =
        QStringLiteral("Paramètres multimédia sans réponse, démarrage de l'extension terminé sans eux: ");

    // How long the start waits for the parameters answer; an error answer is
    // never passed on, and the plugins after this one must not stall.
    static constexpr int PARAMETERS_TIMEOUT_MS = 15000;
    static void setParametersTimeout(int milliseconds) { s_parametersTimeout = milliseconds; }

    explicit MultimediaBrowserPluginBase(OrvikMobileGP* application = nullptr, QObject* parent = nullptr);
    ~MultimediaBrowserPluginBase() override;

    void addPluginEventListeners() override;
    // The start: parameters from the server online, from the cache offline.
    void defaultActionHandler(Event* event = nullptr);
    void getMultimediaParameters();
    // A server answer or a cached one.
    void getMultimediaParameterHandler(const XmlAnswer& answer);
    // "dataReceived" of the sheet manager.
    void ficheInfoDataReceivedHandler(FicheInfoEvent& event);
    void addMultimediaComponentToFicheInfo(IFicheInfo* sheet, const QString& key);

    // IMultimediaPlugin; empty when the object has no key.
    QString getMultimediaID(const SearchResultModelPtr& srm, const pugi::xml_node& answer) override;
    // A new panel of the variant, owned by the caller; none here.
    virtual std::unique_ptr<IMultimediaComponent> getMultimediaComponent(IFicheInfo* sheet);

    QStringList getInfoNames() const;
    // Null without a "diskPath" parameter.
    QString getDiskPath() const;
    bool isInfoNameInConfig(const QString& name) const;
    // Null when no entry gives a specific field.
    QString getSpecificFieldFromInfoName(const QString& infoName) const;
    static QString replaceSpecialCharacters(const QString& text);
    // The panel of the sheet on the current screen, or none.
    IMultimediaComponent* getActualMultimediaComponent() const;

    // The file-store key of the cached parameters for the logged-in user.
    static QString cacheKey();

    // What the button starts.
    void promptCameraChoiceList(Event* event = nullptr);
    MediaCapture* capture() const { return m_capture; }
    // The sender of the last upload started here; none before.
    MultimediaSender* currentSender() const;

    // IMediaCaptureHost: the upload directory of the current panel (its
    // selected directory online, diskPath and its key offline), or null.
    QString getUploadDir() override;
    // Refreshes a directory panel so that its strip shows the new file.
    void onUploadComplete() override;
    void onMultimediaSaved(const QString& hash) override;

    // IMultimediaStorageOwner
    MultimediaStoragePersistor* getMultimediaStoragePersistor() const override
    {
        return m_multimediaStoragePersistor;
    }

    const QString& getParametersInstanceName() const { return m_getParametersInstanceName; }
    const XmlAnswer& paramXML() const { return m_paramXML; }
    bool isInitialised() const { return m_initialised; }
    OrvikMobileGP* application() const { return m_application; }
    MultimediaStoragePersistor* multimediaStoragePersistor() const { return m_multimediaStoragePersistor; }
    MultimediaListPersistor* multimediaListPersistor() const { return m_multimediaListPersistor; }
    // The sheet screen shown now, or none.
    InfoSheetView* currentInfoSheetView() const;

protected:
    // The key remembered by the current panel's controller; null without one.
    QString latestMultimediaKey() const;
    // Offline: diskPath, `middle` and the panel's key; null without
    // diskPath (logged) or without a key.
    QString offlineUploadDir(const QString& middle) const;
    // How the host makes a variant: kept for the run; a later load asks the
    // parameters again while online, and is done at once offline.
    static PluginKind multimediaKind(std::function<std::unique_ptr<MultimediaBrowserPluginBase>()> create);
    void setGetParametersInstanceName(const QString& name) { m_getParametersInstanceName = name; }
    static QString attributeText(const pugi::xml_node& node, const char* name);
    // The layer name of a sheet answer: the first NAME of its first COUCHE.
    static QString layerNameOf(const pugi::xml_node& answer);
    IFicheInfoManager* sheetManager() const;

private:
    void onNetworkChange(SyncManagerEvent& event);
    void readCachedParameters();
    void onParametersTimeout();
    // Ends the start once per request; a late answer is still read.
    void endStart();
    void addPictureButton(InfoSheetView& view);
    // Deletes the named child when this plugin added it.
    void removeOwnChild(QWidget* parent, const QString& name) const;

    static inline int s_parametersTimeout = PARAMETERS_TIMEOUT_MS;

    OrvikMobileGP* m_application;
    QString m_getParametersInstanceName;
    XmlAnswer m_paramXML;
    bool m_initialised = false;
    bool m_listeningToNetwork = false;
    MultimediaStoragePersistor* m_multimediaStoragePersistor;
    MultimediaListPersistor* m_multimediaListPersistor;
    QPointer<IFicheInfoManager> m_listenedManager;
    QTimer m_parametersTimer;
    MediaCapture* m_capture;
};
