/*
 * Turns a camera shot, a recording or a chosen file into bytes handed to the caller's callbacks.
 * launchCamera builds the camera and its session, then captureImage or recordVideo attaches its
 * own part to that session before the camera starts. These objects are shared members, so one
 * capture exists at a time and stopCamera takes them all down. pickFile uses none of them and
 * works through a dialog that deletes itself.
 */
#include "plugins/multimedia/DesktopMediaSource.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/ui/OverlayPopUpHost.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QCamera>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageCapture>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaRecorder>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

DesktopMediaSource::DesktopMediaSource(QObject* parent) : QObject(parent) {}

DesktopMediaSource::~DesktopMediaSource()
{
    // The temporary directory and the recording dialog have no QObject parent here, so parent
    // ownership alone would not release them.
    stopCamera();
}

bool DesktopMediaSource::supportsCamera() const
{
    // Asked anew at each call, so a camera plugged in or removed meanwhile is taken into account.
    return !QMediaDevices::videoInputs().isEmpty();
}

QString DesktopMediaSource::dialogFilter(const QString& description, const QStringList& patterns)
{
    // Qt reads the patterns from the last parentheses, separated by spaces: "Images" with *.jpg
    // and *.png gives "Images (*.jpg *.png)".
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Can be called at any moment, even with nothing running: deleting a null pointer does nothing,
// and each member is set back to null so that a second call finds nothing left.
void DesktopMediaSource::stopCamera()
{
    // The dialog deletes itself on close; the QPointer is then null, and only a dialog that still
    // exists is handled here.
    if (m_recordingDialog)
        m_recordingDialog->deleteLater();
    delete m_recorder;
    m_recorder = nullptr;
    delete m_imageCapture;
    m_imageCapture = nullptr;
    delete m_session;
    m_session = nullptr;
    if (m_camera)
        m_camera->stop();
    delete m_camera;
    m_camera = nullptr;
    // Deleting the QTemporaryDir also removes the recorded file from disk, so the video's bytes
    // must have been read before this point.
    delete m_videoDir;
    m_videoDir = nullptr;
}

void DesktopMediaSource::launchCamera(CaptureMode mode, Callbacks callbacks)
{
    // A new launch drops the capture in progress, since the members hold only one.
    stopCamera();
    if (!supportsCamera()) {
        // Posted through the event loop so that the caller has returned from launchCamera before
        // its error callback runs.
        QTimer::singleShot(0, this, [callbacks] {
            if (callbacks.error)
                callbacks.error(NO_CAMERA_ERROR);
        });
        return;
    }
    m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
    m_session = new QMediaCaptureSession(this);
    m_session->setCamera(m_camera);
    connect(m_camera, &QCamera::errorOccurred, this, [this, callbacks](QCamera::Error, const QString& text) {
        stopCamera();
        if (callbacks.error)
            callbacks.error(text);
    });
    if (mode == CaptureMode::Image)
        captureImage(callbacks);
    else
        recordVideo(callbacks);
    // Started last, once the session has its capture or recorder and the signals are connected, so
    // that no early signal is missed.
    m_camera->start();
}

void DesktopMediaSource::captureImage(Callbacks callbacks)
{
    m_imageCapture = new QImageCapture(this);
    m_session->setImageCapture(m_imageCapture);
    // A capture asked before the camera is ready would fail, so the shot waits for this signal. No
    // user action is needed.
    connect(m_imageCapture, &QImageCapture::readyForCaptureChanged, this, [this](bool ready) {
        if (ready && m_imageCapture)
            m_imageCapture->capture();
    });
    connect(m_imageCapture, &QImageCapture::imageCaptured, this, [this, callbacks](int, const QImage& image) {
        // The photo is encoded as JPEG straight into memory; no file is written.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        // stopCamera deletes the object that is emitting this signal, so it waits for the next
        // turn of the event loop.
        QTimer::singleShot(0, this, [this] { stopCamera(); });
        if (callbacks.complete)
            callbacks.complete(MediaHandle{MediaHandle::IMAGE, bytes});
    });
    connect(m_imageCapture, &QImageCapture::errorOccurred, this,
            [this, callbacks](int, QImageCapture::Error, const QString& text) {
                QTimer::singleShot(0, this, [this] { stopCamera(); });
                if (callbacks.error)
                    callbacks.error(text);
            });
}

void DesktopMediaSource::recordVideo(Callbacks callbacks)
{
    m_videoDir = new QTemporaryDir();
    m_recorder = new QMediaRecorder(this);
    m_session->setRecorder(m_recorder);
    const QString path = QDir(m_videoDir->path()).filePath(QStringLiteral("video"));
    // The path has no extension; the recorder may add one for the format it chose, which is why
    // the file is later read from actualLocation().
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));

    // Shared by the Cancel button and the state handler: both ways of ending the recording reach
    // the same stopped state, and this flag alone tells them apart.
    auto cancelled = std::make_shared<bool>(false);
    connect(m_recorder, &QMediaRecorder::recorderStateChanged, this,
            [this, callbacks, cancelled](QMediaRecorder::RecorderState state) {
                // The signal also reports the start of the recording; only the stop has a result
                // to deliver.
                if (state != QMediaRecorder::StoppedState || !m_recorder)
                    return;
                const QString file = m_recorder->actualLocation().toLocalFile();
                QByteArray bytes;
                QFile video(file);
                // A cancelled recording is not read at all. If the file cannot be opened, complete
                // still runs, with empty bytes.
                if (!*cancelled && video.open(QIODevice::ReadOnly))
                    bytes = video.readAll();
                // Deferred for the recorder's sake, as it is the sender, and by now the bytes are
                // in memory, so the directory may go.
                QTimer::singleShot(0, this, [this] { stopCamera(); });
                if (*cancelled) {
                    if (callbacks.cancel)
                        callbacks.cancel();
                } else if (callbacks.complete) {
                    callbacks.complete(MediaHandle{MediaHandle::VIDEO, bytes});
                }
            });
    connect(m_recorder, &QMediaRecorder::errorOccurred, this,
            [this, callbacks](QMediaRecorder::Error, const QString& text) {
                QTimer::singleShot(0, this, [this] { stopCamera(); });
                if (callbacks.error)
                    callbacks.error(text);
            });

    auto* dialog = new QDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(RECORDING_TEXT, dialog));
    auto* buttons = new QHBoxLayout();
    auto* stop = new QPushButton(STOP_LABEL, dialog);
    auto* cancel = new QPushButton(CANCEL_LABEL, dialog);
    buttons->addWidget(stop);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(stop, &QPushButton::clicked, this, [this, dialog] {
        if (m_recorder)
            m_recorder->stop();
        dialog->close();
    });
    // The flag is set before stop(), because the state handler reads it and may run during that
    // call.
    connect(cancel, &QPushButton::clicked, this, [this, dialog, cancelled] {
        *cancelled = true;
        if (m_recorder)
            m_recorder->stop();
        dialog->close();
    });
    m_recordingDialog = dialog;
    dialog->show();
    m_recorder->record();
}

void DesktopMediaSource::browseForImage(Callbacks callbacks)
{
    // No gallery here: the capture uses the file picker instead.
    QTimer::singleShot(0, this, [callbacks] {
        if (callbacks.error)
            callbacks.error(QStringLiteral("Pas de galerie sur ce poste"));
    });
}

// May return null when no window is active; pickFile then makes its dialog modal to the whole
// application.
QWidget* DesktopMediaSource::applicationWindow()
{
    if (auto* host = dynamic_cast<OverlayPopUpHost*>(IPopUpHost::current()); host && host->window())
        return host->window();
    return QApplication::activeWindow();
}

namespace {
// The picker's own texts (columns, menus, tool tips) come from Qt's French
// translation, loaded once where it is installed.
void loadFrenchPickerTexts()
{
    static bool tried = false;
    if (tried)
        return;
    // Set before the load, so a missing translation is not searched for again at each opening.
    tried = true;
    // Owned by the application object, as an installed translator must outlive this function.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
}

void DesktopMediaSource::pickFile(const QString& description, const QStringList& patterns, FileHandler handler)
{
    // Opened from the event loop, so pickFile returns first. If this source is destroyed before
    // then, no dialog appears.
    QTimer::singleShot(0, this, [description, patterns, handler] {
        // Must precede the dialog's construction, where its texts are looked up.
        loadFrenchPickerTexts();
        // The platform's own dialog speaks the platform's language: the Qt one
        // takes French labels, and opens over the application, modal.
        auto* dialog = new QFileDialog(applicationWindow(), PICKER_TITLE, QString(),
                                       dialogFilter(description, patterns));
        dialog->setObjectName(PICKER_OBJECT_NAME);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The description already names the patterns.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setLabelText(QFileDialog::LookIn, PICKER_LOOK_IN);
        dialog->setLabelText(QFileDialog::FileName, PICKER_FILE_NAME);
        dialog->setLabelText(QFileDialog::FileType, PICKER_FILE_TYPE);
        dialog->setLabelText(QFileDialog::Accept, PICKER_ACCEPT);
        dialog->setLabelText(QFileDialog::Reject, CANCEL_LABEL);
        dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Rejecting the dialog does not emit this signal, so the handler is then not called.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [handler](const QString& path) {
            if (path.isEmpty())
                return;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                DebugLogger::warn(UNREADABLE_FILE_ERROR + QStringLiteral(" : ") + path, "DesktopMediaSource",
                                  "pickFile");
                // Empty bytes with an empty content type tell the caller that the read failed; a
                // file that opens comes with a non-empty type.
                if (handler)
                    handler(QByteArray(), QString());
                return;
            }
            // Judged by the name alone, ignoring case: "plan.PNG" gives image/png, and every other
            // suffix, or none, gives image/jpeg.
            const QString suffix = QFileInfo(path).suffix().toLower();
            const QString contentType = suffix == QLatin1String("png") ? QStringLiteral("image/png")
                                                                       : QStringLiteral("image/jpeg");
            if (handler)
                handler(file.readAll(), contentType);
        });
        // Returns at once; the choice arrives later through fileSelected.
        dialog->open();
    });
}
