#pragma once

// The device's camera, gallery and file picker in tests: each request is
// recorded and answered on a later turn with what the test prepared.

#include "plugins/multimedia/IMediaSource.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTimer>

// A photo as a camera gives it: a small picture of one colour, as a JPEG.
inline QByteArray jpegPhoto(const QColor& colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class FakeMediaSource : public IMediaSource {
public:
    enum class Answer { Complete, NoHandle, Error, Cancel };

    bool camera = true;
    mutable int cameraQueries = 0;
    bool gallery = false;

    // What the next camera capture or gallery pick gives.
    Answer answer = Answer::Complete;
    MediaHandle media{MediaHandle::IMAGE, QByteArray()};
    // What the next file pick gives; a null content type: the picker is cancelled.
    QByteArray fileBytes;
    QString fileContentType;

    QList<CaptureMode> cameraLaunches;
    int galleryBrowses = 0;
    int filePicks = 0;
    QString pickDescription;
    QStringList pickPatterns;

    bool supportsCamera() const override
    {
        ++cameraQueries;
        return camera;
    }
    bool supportsBrowseForImage() const override { return gallery; }

    void launchCamera(CaptureMode mode, Callbacks callbacks) override
    {
        cameraLaunches << mode;
        answerLater(std::move(callbacks));
    }
    void browseForImage(Callbacks callbacks) override
    {
        ++galleryBrowses;
        answerLater(std::move(callbacks));
    }
    void pickFile(const QString& description, const QStringList& patterns, FileHandler handler) override
    {
        ++filePicks;
        pickDescription = description;
        pickPatterns = patterns;
        const QByteArray bytes = fileBytes;
        const QString type = fileContentType;
        if (type.isNull())
            return;
        QTimer::singleShot(0, [handler, bytes, type] { handler(bytes, type); });
    }

private:
    void answerLater(Callbacks callbacks)
    {
        const Answer kind = answer;
        const MediaHandle handle = media;
        QTimer::singleShot(0, [callbacks, kind, handle] {
            switch (kind) {
            case Answer::Complete:
                callbacks.complete(handle);
                break;
            case Answer::NoHandle:
                callbacks.complete(std::nullopt);
                break;
            case Answer::Error:
                callbacks.error(QStringLiteral("camera busy"));
                break;
            case Answer::Cancel:
                callbacks.cancel();
                break;
            }
        });
    }
};
