#pragma once

#include "plugins/multimedia/IMediaSource.h"

#include <QObject>
#include <QPointer>

class QCamera;
class QDialog;
class QImageCapture;
class QMediaCaptureSession;
class QMediaRecorder;
class QTemporaryDir;
class QWidget;

// The media source of a desktop or a device without the mobile platform: the
// first camera QtMultimedia finds (a still photo at once, a video until the
// user stops it), and a file dialog for the gallery.
class DesktopMediaSource : public QObject, public IMediaSource {
    Q_OBJECT
public:
    static inline const QString RECORDING_TEXT = QStringLiteral("Enregistrement de la vidéo en cours");
    static inline const QString STOP_LABEL = QStringLiteral("Arrêter");
    static inline const QString CANCEL_LABEL = QStringLiteral("Annuler");
    static inline const QString NO_CAMERA_ERROR = QStringLiteral("Aucune caméra disponible");
    static inline const QString UNREADABLE_FILE_ERROR = QStringLiteral("Fichier illisible");
    // The file picker, in French whatever the platform's language.
    static inline const QString PICKER_TITLE = QStringLiteral("Choisir une image");
    static inline const QString PICKER_LOOK_IN = QStringLiteral("Dossier :");
    static inline const QString PICKER_FILE_NAME = QStringLiteral("Nom du fichier :");
    static inline const QString PICKER_FILE_TYPE = QStringLiteral("Type de fichier :");
    static inline const QString PICKER_ACCEPT = QStringLiteral("Ouvrir");
    static inline const QString PICKER_OBJECT_NAME = QStringLiteral("MM_FILE_PICKER");

    explicit DesktopMediaSource(QObject* parent = nullptr);
    ~DesktopMediaSource() override;

    bool supportsCamera() const override;
    // The desktop has no gallery of its own: the file picker serves.
    bool supportsBrowseForImage() const override { return false; }

    void launchCamera(CaptureMode mode, Callbacks callbacks) override;
    void browseForImage(Callbacks callbacks) override;
    void pickFile(const QString& description, const QStringList& patterns, FileHandler handler) override;

    // "Images: (*.jpeg, *.jpg, *.png)" and its patterns as a file-dialog filter.
    static QString dialogFilter(const QString& description, const QStringList& patterns);
    // The window the picker opens over: the one that hosts the pop-ups, else the active one.
    static QWidget* applicationWindow();

private:
    void stopCamera();
    void captureImage(Callbacks callbacks);
    void recordVideo(Callbacks callbacks);

    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QImageCapture* m_imageCapture = nullptr;
    QMediaRecorder* m_recorder = nullptr;
    QPointer<QDialog> m_recordingDialog;
    QTemporaryDir* m_videoDir = nullptr;
};
