#pragma once

#include "plugins/multimedia/IMBThumbnailList.h"
#include "plugins/multimedia/MultimediaCarouselEntry.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class IMBController;
class MBControllerBase;
class MultimediaImageRenderer;
class MultimediaPopUp;
class OrvikMobileGP;
class QHBoxLayout;
class QScrollArea;

// The strip of thumbnails of a multimedia panel. It turns each content answer
// into entries, puts stored bytes in place of server paths offline, and opens
// the viewer on a tap.
class MultimediaImageCarousel : public QWidget, public IMBThumbnailList {
    Q_OBJECT
public:
    static constexpr int THUMBNAIL_SIZE = 150;
    static inline const QString NO_SOURCE_LOG = QStringLiteral("Impossible de charger l'image, source non renvoyée");

    explicit MultimediaImageCarousel(OrvikMobileGP* application = nullptr, QWidget* parent = nullptr);
    ~MultimediaImageCarousel() override;

    void setDataProvider(const XmlAnswer& content) override;

    MBControllerBase* manager() const { return m_manager; }
    // None keeps the controller held.
    void setManager(MBControllerBase* manager);

    const QList<MultimediaCarouselEntry>& entries() const { return m_entries; }
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    // The height the last content answer asked for (150 or 0).
    int stripHeight() const { return m_stripHeight; }
    MultimediaPopUp* viewer() const;
    MultimediaImageRenderer* renderer(int index) const;
    // The row's scrolling area, which a finger drags sideways.
    QScrollArea* scrollArea() const { return m_scroll; }

    // The entry of one `file` element; none when it is left out.
    static std::optional<MultimediaCarouselEntry> entryFor(const pugi::xml_node& file);
    // Text after the last "." (the whole text without one), upper-cased.
    static QString extensionOf(const QString& path);

    // A tap on the entry at that index.
    void openViewer(int index);

signals:
    void entriesShown();

protected:
    // A finger or the mouse slides the row sideways; a press that did not
    // slide is a tap on the thumbnail under it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEntries(const QList<MultimediaCarouselEntry>& entries);
    void replaceWithStoredBytes(QList<MultimediaCarouselEntry> entries);
    void replaceWithPendingPhotos(QList<MultimediaCarouselEntry> entries);
    void pressAt(const QPoint& globalPosition);
    void moveTo(const QPoint& globalPosition);
    int rendererAt(const QPoint& globalPosition) const;

    OrvikMobileGP* m_application;
    QPointer<MBControllerBase> m_manager;
    QList<MultimediaCarouselEntry> m_entries;
    QList<MultimediaImageRenderer*> m_renderers;
    int m_selectedIndex = -1;
    int m_stripHeight = 0;
    QPointer<MultimediaPopUp> m_viewer;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    // The slide in progress.
    bool m_pressed = false;
    bool m_dragged = false;
    QPoint m_pressAt;
    int m_pressValue = 0;
};
