/*
 * Gets a photo or video from the device's media source and passes its bytes on to an upload or to
 * the offline store. A tap leads through promptCameraChoiceList() and onMenuItemSelection() to the
 * camera, the gallery or the file picker. Their callbacks meet in readMediaData(), which asks the
 * host for the directory again and then goes by the connection type. Callbacks may outlive this
 * object, so they hold it through a QPointer. The host is a plain reference and has to stay alive
 * as long as this object is used.
 */
#include "plugins/multimedia/MediaCapture.h"

#include "app/shell/OrvikMobileGP.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "plugins/multimedia/DesktopMediaSource.h"
#include "plugins/multimedia/IMediaCaptureHost.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaSender.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/Guid.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRegularExpression>

namespace {
std::shared_ptr<IMediaSource>& sourceOverride()
{
    static std::shared_ptr<IMediaSource> source;
    return source;
}

MenuItemPtr choice(const QString& label, const QString& eventType)
{
    auto item = std::make_shared<MenuItem>();
    item->setLabel(label);
    item->setEventType(eventType);
    return item;
}
}

MediaCapture::MediaCapture(IMediaCaptureHost& host, OrvikMobileGP* application, IMediaSource* source,
                           QObject* parent)
    : QObject(parent), m_host(host), m_application(application), m_source(source)
{
}

MediaCapture::~MediaCapture()
{
    releaseChoicePopUp();
}

IMediaSource* MediaCapture::sourceForDevice()
{
    if (const std::shared_ptr<IMediaSource>& source = sourceOverride())
        return source.get();
    // The application object owns the desktop source. Once that source is deleted, the QPointer
    // reads null and the next call makes a new one instead of returning a dangling pointer.
    static QPointer<DesktopMediaSource> desktop;
    if (!desktop)
        desktop = new DesktopMediaSource(QCoreApplication::instance());
    return desktop;
}

// source() resolves the source at each call, so a change here takes effect at the next one, except
// in objects that were given their own source. The former override may be destroyed by this, so a
// pointer from sourceForDevice() should not be kept across it.
void MediaCapture::setSourceForDevice(std::shared_ptr<IMediaSource> source)
{
    sourceOverride() = std::move(source);
}

IMediaSource* MediaCapture::source() const
{
    return m_source ? m_source : sourceForDevice();
}

const MenuItemList& MediaCapture::choices() const
{
    // Asked when first needed: on a desktop, the first question about cameras
    // starts the media framework, which may scan its plugins and write its
    // cache, and the plugins are made right after the login.
    if (!m_choicesBuilt) {
        m_choicesBuilt = true;
        buildChoices();
    }
    return m_choices;
}

// The order here is the order in the pop-up, and onCameraChoicePick() indexes the same list. With
// a camera there are three entries; without one only the gallery is left, and
// promptCameraChoiceList() then runs it without a pop-up.
void MediaCapture::buildChoices() const
{
    if (source()->supportsCamera()) {
        m_choices << choice(TAKE_PICTURE_LABEL, TAKE_PICTURE);
        m_choices << choice(TAKE_VIDEO_LABEL, TAKE_VIDEO);
    }
    m_choices << choice(GET_PICTURE_LABEL, GET_PICTURE);
}

void MediaCapture::promptCameraChoiceList()
{
    // Asked first, so that nobody takes a photo that has nowhere to go.
    if (m_host.getUploadDir().isNull()) {
        VyAlert::info(NO_UPLOAD_DIR_MESSAGE);
        return;
    }
    // choices() fills m_choices, so it has to run before m_choices is read directly.
    if (choices().size() == 1) {
        onMenuItemSelection(m_choices.first()->eventType());
        return;
    }
    if (m_choicePopUp)
        m_choicePopUp->close();
    auto popUp = std::make_unique<BasicAnchorPopUp>();
    popUp->setLabel(CHOICE_TITLE);
    popUp->setCenterMe(true);
    popUp->setLabelFunction([](const QVariant& entry) {
        const MenuItemPtr item = MenuItem::fromVariant(entry);
        return item ? item->label() : QString();
    });
    QVariantList entries;
    for (const MenuItemPtr& item : choices())
        entries << MenuItem::toVariant(item);
    popUp->setAnchorDP(entries);
    BasicAnchorPopUp* raw = popUp.get();
    raw->addEventListener(ListChangeEvent::CHANGE, this, &MediaCapture::onCameraChoicePick);
    raw->addEventListener(BasicAnchorPopUp::CLOSED, this, &MediaCapture::onChoicePopUpClosed);
    // If it does not open, the unique_ptr deletes the pop-up on return and m_choicePopUp never
    // points at it.
    if (!raw->open())
        return;
    // The host's layer owns an open pop-up.
    m_choicePopUp = popUp.release();
}

void MediaCapture::onCameraChoicePick(ListChangeEvent& event)
{
    // The listeners go first, so the pop-up's own CLOSED finds nothing to call here while the
    // choice runs. An index outside the list, such as -1, runs nothing; with three choices, 2 runs
    // the gallery.
    releaseChoicePopUp();
    const int index = event.newIndex();
    if (index >= 0 && index < choices().size())
        onMenuItemSelection(m_choices.at(index)->eventType());
}

void MediaCapture::onChoicePopUpClosed(Event&)
{
    releaseChoicePopUp();
}

// Neither closes nor deletes the pop-up, which belongs to the host's layer once open. The
// destructor relies on this to leave no listener behind.
void MediaCapture::releaseChoicePopUp()
{
    if (!m_choicePopUp)
        return;
    m_choicePopUp->removeEventListener(ListChangeEvent::CHANGE, this, &MediaCapture::onCameraChoicePick);
    m_choicePopUp->removeEventListener(BasicAnchorPopUp::CLOSED, this, &MediaCapture::onChoicePopUpClosed);
    m_choicePopUp = nullptr;
}

void MediaCapture::onMenuItemSelection(const QString& eventType)
{
    if (eventType == TAKE_PICTURE)
        raiseCameraCall(IMediaSource::CaptureMode::Image);
    else if (eventType == TAKE_VIDEO)
        raiseCameraCall(IMediaSource::CaptureMode::Video);
    else if (eventType == GET_PICTURE)
        raiseGalleryCall();
}

// The source may answer when this object is already gone: an error is then still logged, but
// nothing else happens.
IMediaSource::Callbacks MediaCapture::mediaCallbacks(bool fromCamera)
{
    QPointer<MediaCapture> self(this);
    IMediaSource::Callbacks callbacks;
    callbacks.complete = [self](const std::optional<MediaHandle>& handle) {
        if (self)
            self->onMediaEventComplete(handle);
    };
    callbacks.error = [self](const QString& error) {
        DebugLogger::warn(QStringLiteral("Erreur de capture : ") + error, "MediaCapture", "onMediaError");
        if (self)
            self->toast(CAPTURE_ERROR_MESSAGE);
    };
    callbacks.cancel = [self, fromCamera] {
        // A cancelled gallery browse says nothing.
        if (self && fromCamera)
            self->toast(CANCEL_MESSAGE);
    };
    return callbacks;
}

void MediaCapture::raiseCameraCall(IMediaSource::CaptureMode mode)
{
    // onMenuItemSelection() is public and can be reached without going through choices(), so
    // camera support is checked here too.
    if (!source()->supportsCamera())
        return;
    source()->launchCamera(mode, mediaCallbacks(true));
}

void MediaCapture::raiseGalleryCall()
{
    if (!source()->supportsBrowseForImage()) {
        raiseFilePicker();
        return;
    }
    source()->browseForImage(mediaCallbacks(false));
}

// Picked files skip the media-type check of onMediaEventComplete(). Decoding in
// encodePickedImage() takes its place, so a file that is not an image ends in the toast.
void MediaCapture::raiseFilePicker()
{
    QPointer<MediaCapture> self(this);
    source()->pickFile(FILE_FILTER_DESCRIPTION, FILE_FILTER_PATTERNS,
                       [self](const QByteArray& bytes, const QString& contentType) {
                           if (!self)
                               return;
                           const QByteArray encoded = encodePickedImage(bytes, contentType);
                           if (encoded.isEmpty()) {
                               self->toast(NO_MEDIA_MESSAGE);
                               return;
                           }
                           self->readMediaData(encoded);
                       });
}

// The bytes are decoded by their own content; contentType only picks the output format.
// "image/PNG" gives PNG, while "image/jpeg" or an empty type gives JPG.
QByteArray MediaCapture::encodePickedImage(const QByteArray& bytes, const QString& contentType)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return {};
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const bool png = contentType.contains(QLatin1String("png"), Qt::CaseInsensitive);
    if (!image.save(&buffer, png ? "PNG" : "JPG"))
        return {};
    return encoded;
}

void MediaCapture::onMediaEventComplete(const std::optional<MediaHandle>& handle)
{
    if (!handle) {
        toast(NO_MEDIA_MESSAGE);
        return;
    }
    if (handle->mediaType != MediaHandle::IMAGE && handle->mediaType != MediaHandle::VIDEO) {
        toast(BAD_MEDIA_TYPE_MESSAGE + handle->mediaType);
        return;
    }
    readMediaData(handle->data);
}

void MediaCapture::readMediaData(const QByteArray& bytes)
{
    // Asked again because the host's answer may have changed since the prompt, and because this
    // method can be called directly.
    const QString dir = m_host.getUploadDir();
    if (dir.isNull()) {
        VyAlert::info(NO_UPLOAD_DIR_MESSAGE);
        return;
    }
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE) {
        storeOffline(bytes, dir);
        return;
    }
    QPointer<MediaCapture> self(this);
    auto* sender = new MultimediaSender(
        dir, bytes,
        [self] {
            if (self)
                self->m_host.onUploadComplete();
        },
        m_application, -1, -1, {}, this);
    // A finished sender goes once a later one is current; the current one stays readable.
    if (m_currentSender && m_currentSender->isFinished())
        m_currentSender->deleteLater();
    m_currentSender = sender;
    // Covers a sender that finishes after it was replaced. If A still runs when B starts, the
    // check above leaves A alone, and A is deleted here once it finishes, as B is current by then.
    // deleteLater() is needed because the sender is still emitting its own signal.
    connect(sender, &MultimediaSender::finished, this, [self, sender] {
        if (self && self->m_currentSender != sender)
            sender->deleteLater();
    });
}

void MediaCapture::storeOffline(const QByteArray& bytes, const QString& uploadDir)
{
    OfflineTarget target = splitAdditionKey(uploadDir);
    // A database photo gets a new GUID, so two photos of the same element do not share a hash. An
    // addition hash of "42" becomes the database prefix followed by "42_" and the GUID; without an
    // addition hash the GUID follows the prefix directly.
    if (m_host.storesForDatabase()) {
        target.dir += GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB_PART;
        target.hash = GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB
                      + (target.hash.isNull() ? Guid::GetGuid()
                                              : target.hash + QLatin1Char('_') + Guid::GetGuid());
    }
    MultimediaPersistor* store = m_application ? m_application->multimediaPersistor : nullptr;
    // Without a store nothing is kept, so the host must not be told that the photo was saved.
    if (!store) {
        DebugLogger::error(QStringLiteral("Aucun stockage des photos en attente : image de ") + uploadDir
                               + QStringLiteral(" non enregistrée"),
                           this, "readMediaData");
        VyAlert::error(NO_PENDING_STORE_MESSAGE);
        return;
    }
    MultimediaPersitorEntity entity(target.dir, bytes);
    entity.hash = target.hash;
    entity.w = MultimediaPersitorEntity::UNKNOWN_SIZE;
    entity.h = MultimediaPersitorEntity::UNKNOWN_SIZE;
    store->addMPE(entity);
    VyAlert::info(SAVED_OFFLINE_MESSAGE);
    if (m_application)
        m_application->setNotLoading();
    // The host gets the same hash as the stored entity; it is null for a plain directory outside
    // database mode.
    m_host.onMultimediaSaved(target.hash);
}

// With diskPath "D:\media\" and key "/roads/../12/a", the segments left are "roads", "12" and "a".
// They join to "roads/12/a", the first slash is turned, and the result is "D:\media\roads\12/a".
// No separator is put between the two parts, so diskPath has to end with its own.
QString MediaCapture::offlineUploadDir(const QString& diskPath, const QString& key)
{
    if (diskPath.isNull()) {
        DebugLogger::error(NO_DISK_PATH_LOG, "MediaCapture", "getUploadDir");
        return {};
    }
    if (key.isEmpty())
        return {};
    // The key comes from the server's values: it names a folder under
    // diskPath and may not climb out of it.
    QStringList segments;
    // Splitting at both separators also catches ".." written between backslashes.
    for (const QString& segment : key.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            continue;
        segments << segment;
    }
    // A key such as "/" or ".." leaves no segment and gives null, which promptCameraChoiceList()
    // treats as no directory.
    if (segments.isEmpty())
        return {};
    QString tail = segments.join(QLatin1Char('/'));
    if (!diskPath.contains(QLatin1Char('/'))) {
        const qsizetype slash = tail.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            tail[slash] = QLatin1Char('\\');
    }
    return diskPath + tail;
}

// Cuts at the first occurrence of the prefix and drops the prefix itself: "a/b", the prefix and
// "42" give the directory "a/b" and the hash "42".
MediaCapture::OfflineTarget MediaCapture::splitAdditionKey(const QString& dir)
{
    const QString& prefix = GeocodingManagerBase::ID_ADDITION_PREFIX;
    const qsizetype at = dir.indexOf(prefix);
    if (at < 0)
        return {dir, QString()};
    return {dir.left(at), dir.mid(at + prefix.size())};
}

void MediaCapture::toast(const QString& text)
{
    VyAlert::infoLight(text);
}
