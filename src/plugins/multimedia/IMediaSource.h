#pragma once

#include "plugins/multimedia/MediaHandle.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The device's camera, gallery and file picker. The desktop implementation
// uses QtMultimedia where a camera exists and a file dialog otherwise; tests
// give a double. Each request answers through exactly one of its callbacks,
// never inside the call.
class IMediaSource {
public:
    enum class CaptureMode { Image, Video };

    struct Callbacks {
        // A capture or pick made; no handle when the device gave none.
        std::function<void(const std::optional<MediaHandle>& handle)> complete;
        std::function<void(const QString& error)> error;
        std::function<void()> cancel;
    };

    // A file chosen in the picker: its bytes and its content type
    // ("image/png"...); a cancelled picker answers nothing.
    using FileHandler = std::function<void(const QByteArray& bytes, const QString& contentType)>;

    virtual ~IMediaSource() = default;

    virtual bool supportsCamera() const = 0;
    // Whether the gallery can browse for images (otherwise the file picker serves).
    virtual bool supportsBrowseForImage() const = 0;

    virtual void launchCamera(CaptureMode mode, Callbacks callbacks) = 0;
    virtual void browseForImage(Callbacks callbacks) = 0;
    // `description` and `patterns` describe the one filter.
    virtual void pickFile(const QString& description, const QStringList& patterns, FileHandler handler) = 0;
};
