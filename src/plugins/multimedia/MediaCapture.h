#pragma once

#include "app/menu/MenuItem.h"
#include "plugins/multimedia/IMediaSource.h"
#include "protocol/ui/BasicAnchorPopUp.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Event;
class IMediaCaptureHost;
class ListChangeEvent;
class MultimediaSender;
class OrvikMobileGP;

// The capture behind "Ajouter une image": the user picks a method, the device
// gives the bytes of a photo or video, and they are uploaded at once into the
// host's upload directory (online work) or kept as a pending photo (offline
// work) for the pending-edit sender.
class MediaCapture : public QObject {
    Q_OBJECT
public:
    static inline const QString TAKE_PICTURE = QStringLiteral("takePicture");
    static inline const QString TAKE_VIDEO = QStringLiteral("takeVideo");
    static inline const QString GET_PICTURE = QStringLiteral("getPicture");

    static inline const QString TAKE_PICTURE_LABEL = QStringLiteral("Prendre une photo");
    static inline const QString TAKE_VIDEO_LABEL = QStringLiteral("Prendre une vidéo");
    static inline const QString GET_PICTURE_LABEL = QStringLiteral("Choisir dans la galerie");
    static inline const QString CHOICE_TITLE = QStringLiteral("Méthode d'envoi");

    static inline const QString FILE_FILTER_DESCRIPTION = QStringLiteral("Images: (*.jpeg, *.jpg, *.png)");
    static inline const QStringList FILE_FILTER_PATTERNS = {QStringLiteral("*.jpeg"), QStringLiteral("*.jpg"),
                                                            QStringLiteral("*.png")};

    static inline const QString CAPTURE_ERROR_MESSAGE = QStringLiteral("Une erreur s'est produite. Veuillez réessayer");
    static inline const QString CANCEL_MESSAGE = QStringLiteral("Envoi annulé");
    static inline const QString NO_MEDIA_MESSAGE = QStringLiteral("Impossible de récupérer l'image. Veuillez réessayer");
    static inline const QString BAD_MEDIA_TYPE_MESSAGE = QStringLiteral("Type de média non autorisé: ");
    static inline const QString SAVED_OFFLINE_MESSAGE = QStringLiteral(
        "Image enregistrée. Rendez-vous dans Paramètres > Travail hors-ligne > Envois en attente une fois "
        "connecté pour effectuer la synchronisation");
    static inline const QString NO_UPLOAD_DIR_MESSAGE = QStringLiteral(
        "Impossible de rattacher une image à cet élément : aucun dossier multimédia n'est disponible. "
        "Rouvrez la fiche et réessayez");
    static inline const QString NO_DISK_PATH_LOG
        = QStringLiteral("DiskPath non renvoyé par le plugin, sûrement en mauvaise version");

    static inline const QString NO_PENDING_STORE_MESSAGE = QStringLiteral(
        "Impossible d'enregistrer l'image hors-ligne : le stockage des photos en attente n'est pas prêt. "
        "Réessayez dans un instant");

    // `application` holds the pending-photo store, the busy state and the
    // pop-up host. The source is the process's one (sourceForDevice) unless given.
    MediaCapture(IMediaCaptureHost& host, OrvikMobileGP* application, IMediaSource* source = nullptr,
                 QObject* parent = nullptr);
    ~MediaCapture() override;

    // The choices the device offers, in their order.
    const MenuItemList& choices() const;

    // The button's tap: a single choice runs at once, otherwise a pop-up lists them.
    void promptCameraChoiceList();
    // Runs a choice by its event type.
    void onMenuItemSelection(const QString& eventType);
    // The choice pop-up while it is open.
    BasicAnchorPopUp* choicePopUp() const { return m_choicePopUp; }

    // The sender of the last upload started here; none before the first.
    MultimediaSender* currentSender() const { return m_currentSender; }

    // The bytes of a captured or picked media: uploaded, or stored offline.
    void readMediaData(const QByteArray& bytes);

    // The offline upload directory: `diskPath` followed by the panel's key,
    // its first "/" turned into "\" when `diskPath` has no "/". The key may
    // not climb out of `diskPath`: ".." segments and leading separators are
    // dropped. Null without diskPath (logged).
    static QString offlineUploadDir(const QString& diskPath, const QString& key);
    // Splits an offline directory at "ID_ADDITION_PREFIX_": the part before,
    // and the addition hash after (null when there is no prefix).
    struct OfflineTarget {
        QString dir;
        QString hash;
    };
    static OfflineTarget splitAdditionKey(const QString& dir);
    // Bytes picked in the file picker, as sent: PNG for a PNG content type,
    // JPEG otherwise; empty when they are not an image.
    static QByteArray encodePickedImage(const QByteArray& bytes, const QString& contentType);

    // The process's media source: the desktop one unless a test set its own.
    static IMediaSource* sourceForDevice();
    // Tests put a double; null restores the desktop one.
    static void setSourceForDevice(std::shared_ptr<IMediaSource> source);

private:
    void buildChoices() const;
    void onCameraChoicePick(ListChangeEvent& event);
    void onChoicePopUpClosed(Event& event);
    // Stops listening to the choice pop-up and forgets it.
    void releaseChoicePopUp();
    void raiseCameraCall(IMediaSource::CaptureMode mode);
    void raiseGalleryCall();
    void raiseFilePicker();
    IMediaSource::Callbacks mediaCallbacks(bool fromCamera);
    void onMediaEventComplete(const std::optional<MediaHandle>& handle);
    void storeOffline(const QByteArray& bytes, const QString& uploadDir);
    void toast(const QString& text);
    IMediaSource* source() const;

    IMediaCaptureHost& m_host;
    QPointer<OrvikMobileGP> m_application;
    IMediaSource* m_source = nullptr;
    mutable MenuItemList m_choices;
    mutable bool m_choicesBuilt = false;
    QPointer<BasicAnchorPopUp> m_choicePopUp;
    QPointer<MultimediaSender> m_currentSender;
};
