/*
 * Turns the `file` elements of a content answer into a row of square thumbnails and opens the
 * viewer on a tapped one. Online the entries are shown at once; offline they first pass through
 * the stored files and then the pending photos, where paths are replaced by picture bytes.
 * showEntries() ends each of these routes and rebuilds the row. Touch and mouse input pass through
 * one event filter that tells a slide from a tap. The viewer opens only after setManager() has
 * supplied a controller.
 */
#include "plugins/multimedia/MultimediaImageCarousel.h"

#include "plugins/multimedia/IMultimediaStorageOwner.h"
#include "plugins/multimedia/MBControllerBase.h"
#include "plugins/multimedia/MultimediaBrowserAssets.h"
#include "plugins/multimedia/MultimediaImageRenderer.h"
#include "plugins/multimedia/MultimediaPopUp.h"
#include "plugins/multimedia/MultimediaStoragePersistor.h"

#include "app/ports/IFicheInfo.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/plugins/PluginManager.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/BooleanPredicate.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/sql/PredicatePrinter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTouchEvent>

namespace {

// Written in upper case because extensionOf() returns upper case.
const QStringList DOCUMENT_EXTENSIONS{QStringLiteral("DOC"), QStringLiteral("DOCX"), QStringLiteral("XLS"),
                                      QStringLiteral("XLSX"), QStringLiteral("PDF")};

QString attributeText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

} // namespace

MultimediaImageCarousel::MultimediaImageCarousel(OrvikMobileGP* application, QWidget* parent)
    : QWidget(parent), m_application(application)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row scrolls under the finger; a bar would eat into the thumbnails.
    // The slide is followed here for touches and the mouse alike: a gesture
    // scroller hears only one of them, and keeps taps from the thumbnails.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // The viewport covers the gaps between thumbnails; the thumbnails get the same filter when
    // they are made, so a slide can begin on either.
    m_scroll->viewport()->installEventFilter(this);
    m_row = new QWidget(m_scroll);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setAlignment(Qt::AlignVCenter);
    // The stretch stays last and keeps a short row at the left; thumbnails are inserted in front
    // of it.
    m_rowLayout->addStretch();
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll);
    setFixedHeight(0);
}

// The flag is shared by all strips, so it is cleared only when this strip's own viewer is open.
MultimediaImageCarousel::~MultimediaImageCarousel()
{
    // The viewer lives on the pop-up layer, not under the strip.
    if (m_viewer && m_viewer->isOpen())
        MultimediaPopUp::IS_POPUP_OPENED = false;
    delete m_viewer;
}

// A null manager is ignored and the former one stays.
void MultimediaImageCarousel::setManager(MBControllerBase* manager)
{
    if (manager)
        m_manager = manager;
}

// "pics/tree.jpg" gives "JPG". A path without a dot comes back whole, so "tree" gives "TREE".
QString MultimediaImageCarousel::extensionOf(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.mid(dot + 1)).toUpper();
}

// Chooses the icon by type: images and PDFs use their thumbnail path, the other types a fixed icon
// picked by extension. An image without a path, a document with an unlisted extension or an
// unknown type gives no entry and leaves no gap in the strip.
std::optional<MultimediaCarouselEntry> MultimediaImageCarousel::entryFor(const pugi::xml_node& file)
{
    const QString type = attributeText(file, "type");
    const QString thumbPath = attributeText(file, "remoteThumbPath");
    const QString label = attributeText(file, "label");
    const QString pathExtension = extensionOf(thumbPath);
    const QString labelExtension = label.isEmpty() ? pathExtension : extensionOf(label);

    QString source;
    if (type == QLatin1String("image") || type == QLatin1String("pdf")) {
        if (thumbPath.isEmpty())
            DebugLogger::warn(NO_SOURCE_LOG, "MultimediaImageCarousel", "setDataProvider");
        else
            source = thumbPath;
    } else if (type == QLatin1String("document")) {
        // A label need not end in an extension: "Site plan" yields "SITE PLAN", which is not
        // listed, so a thumbnail path ending in ".pdf" decides and gives the PDF icon.
        const QString extension = DOCUMENT_EXTENSIONS.contains(labelExtension) ? labelExtension : pathExtension;
        if (extension == QLatin1String("DOC") || extension == QLatin1String("DOCX"))
            source = MultimediaBrowserAssets::DOC_FILE;
        else if (extension == QLatin1String("XLS") || extension == QLatin1String("XLSX"))
            source = MultimediaBrowserAssets::XLS_FILE;
        else if (extension == QLatin1String("PDF"))
            source = MultimediaBrowserAssets::PDF_FILE;
    } else if (type == QLatin1String("other")) {
        source = labelExtension == QLatin1String("3GP") || labelExtension == QLatin1String("MP4")
                     ? MultimediaBrowserAssets::VIDEO_FILE
                     : MultimediaBrowserAssets::UNKNOWN_FILE;
    }
    if (source.isEmpty())
        return std::nullopt;
    MultimediaCarouselEntry entry;
    // Stored as a QString on purpose: the offline steps tell a path still to be looked up from
    // loaded bytes by the type held in the QVariant.
    entry.iconPath = source;
    entry.imagePath = QString(attributeText(file, "remotepath"));
    // A copy in its own document, so the entry does not depend on the answer it was read from.
    entry.data = XmlAnswer::parseText(XmlAnswer::nodeText(file));
    return entry;
}

void MultimediaImageCarousel::setDataProvider(const XmlAnswer& content)
{
    QList<MultimediaCarouselEntry> entries;
    for (pugi::xml_node file = content.root().child("file"); file; file = file.next_sibling("file"))
        if (std::optional<MultimediaCarouselEntry> entry = entryFor(file))
            entries.append(*entry);

    // Without entries the strip shrinks to nothing. The height is set before the offline lookups,
    // so the layout does not wait for them.
    m_stripHeight = entries.isEmpty() ? 0 : THUMBNAIL_SIZE;
    setFixedHeight(m_stripHeight);
    if (ConnectionPool::CONNECTION_POOL_TYPE != ConnectionPool::OFFLINE) {
        showEntries(entries);
        return;
    }
    replaceWithStoredBytes(std::move(entries));
}

// First offline step: swaps paths for stored file bytes. The database plugin is preferred over the
// directory one as owner of the store.
void MultimediaImageCarousel::replaceWithStoredBytes(QList<MultimediaCarouselEntry> entries)
{
    PluginManagerBase* host = m_application ? m_application->pluginManager : nullptr;
    IPlugin* plugin = nullptr;
    if (host)
        plugin = host->MULTIMEDIA_DB_PLUGIN_INSTANCE() ? host->MULTIMEDIA_DB_PLUGIN_INSTANCE()
                                                       : host->MULTIMEDIA_PLUGIN_INSTANCE();
    // The storage interface is not part of IPlugin, hence the run-time cast; it also gives null
    // when neither plugin is there.
    auto* owner = dynamic_cast<IMultimediaStorageOwner*>(plugin);
    if (!owner)
        return;
    MultimediaStoragePersistor* storage = owner->getMultimediaStoragePersistor();
    if (!storage) {
        replaceWithPendingPhotos(std::move(entries));
        return;
    }
    const QPointer<MultimediaImageCarousel> self(this);
    storage->loadMPEs([self, entries](const QList<MultimediaPersitorEntity>& rows) mutable {
        if (!self)
            return;
        // Each row serves the first entry whose icon or picture path equals its key. A replaced
        // field no longer holds text, so a further row with that key moves on to the next entry.
        for (const MultimediaPersitorEntity& row : rows) {
            for (MultimediaCarouselEntry& entry : entries) {
                const bool icon = MultimediaCarouselEntry::holdsText(entry.iconPath) && entry.iconPath.toString() == row.mkey;
                const bool image =
                    MultimediaCarouselEntry::holdsText(entry.imagePath) && entry.imagePath.toString() == row.mkey;
                if (!icon && !image)
                    continue;
                if (icon)
                    entry.iconPath = row.bytes;
                if (image)
                    entry.imagePath = row.bytes;
                break;
            }
        }
        self->replaceWithPendingPhotos(std::move(entries));
    });
}

// Second offline step: looks for photos not yet uploaded whose hash equals an icon text. If one of
// three entries already holds bytes, the filter is two comparisons joined by OR.
void MultimediaImageCarousel::replaceWithPendingPhotos(QList<MultimediaCarouselEntry> entries)
{
    auto hashes = std::make_shared<BooleanPredicate>(Operator::OR);
    for (const MultimediaCarouselEntry& entry : entries) {
        if (!MultimediaCarouselEntry::holdsText(entry.iconPath))
            continue;
        auto compare = std::make_shared<ComparePredicate>(Operator::IN);
        compare->setLeft(std::make_shared<FieldExpression>(MultimediaPersistor::FIELD_HASH));
        compare->setRight(std::make_shared<LiteralExpression>(QStringList{entry.iconPath.toString()}));
        hashes->addPredicate(compare);
    }
    MultimediaPersistor* pending = m_application ? m_application->multimediaPersistor : nullptr;
    // If every icon is resolved, or there is no store of pending photos, the entries are shown as
    // they stand.
    if (hashes->getPredicates().isEmpty() || !pending) {
        showEntries(entries);
        return;
    }
    const QPointer<MultimediaImageCarousel> self(this);
    pending->loadMPEs(
        [self, entries](const QList<MultimediaPersitorEntity>& rows) mutable {
            if (!self)
                return;
            for (const MultimediaPersitorEntity& row : rows) {
                for (MultimediaCarouselEntry& entry : entries) {
                    if (MultimediaCarouselEntry::holdsText(entry.iconPath) && entry.iconPath.toString() == row.hash) {
                        entry.iconPath = row.bytes;
                        // An entry for a pending photo has the hash as both paths, so the same
                        // bytes serve as thumbnail and full picture.
                        entry.imagePath = row.bytes;
                        break;
                    }
                }
            }
            self->showEntries(entries);
        },
        {}, PredicatePrinter(hashes));
}

// Replaces the whole row. Deleting a thumbnail also takes it out of the layout, so the new ones
// can be inserted from position 0.
void MultimediaImageCarousel::showEntries(const QList<MultimediaCarouselEntry>& entries)
{
    qDeleteAll(m_renderers);
    m_renderers.clear();
    m_entries = entries;
    for (int index = 0; index < m_entries.size(); ++index) {
        auto* renderer = new MultimediaImageRenderer(m_row);
        renderer->setImageField(QStringLiteral("iconPath"));
        renderer->setFixedWidth(THUMBNAIL_SIZE);
        renderer->setMaximumHeight(THUMBNAIL_SIZE);
        renderer->setFixedHeight(THUMBNAIL_SIZE);
        renderer->setData(m_entries.at(index));
        renderer->installEventFilter(this);
        // The captured index stays right because thumbnails and entries are only replaced
        // together. The drag check keeps the end of a mouse slide from opening the viewer.
        connect(renderer, &MultimediaImageRenderer::clicked, this, [this, index] {
            if (!m_dragged)
                openViewer(index);
        });
        m_rowLayout->insertWidget(index, renderer);
        m_renderers.append(renderer);
    }
    m_selectedIndex = -1;
    setSelectedIndex(m_entries.isEmpty() ? -1 : 0);
    emit entriesShown();
}

// Remembers the finger and the scroll position together, since each later move is computed from
// this start and not from the previous move.
void MultimediaImageCarousel::pressAt(const QPoint& globalPosition)
{
    m_pressed = true;
    m_dragged = false;
    m_pressAt = globalPosition;
    m_pressValue = m_scroll->horizontalScrollBar()->value();
}

void MultimediaImageCarousel::moveTo(const QPoint& globalPosition)
{
    if (!m_pressed)
        return;
    const int dx = globalPosition.x() - m_pressAt.x();
    // Small movements still count as a tap. With a drag distance of 10, a press at x 300 and
    // scroll value 50, moving to 295 does nothing, while moving to 260 sets 50 + 40 = 90. Once a
    // slide has begun, coming back near the start still scrolls.
    if (!m_dragged && qAbs(dx) < QApplication::startDragDistance())
        return;
    m_dragged = true;
    m_scroll->horizontalScrollBar()->setValue(m_pressValue - dx);
}

// Compares in each thumbnail's own coordinates, so the scroll position is already accounted for; a
// point in a gap gives -1.
int MultimediaImageCarousel::rendererAt(const QPoint& globalPosition) const
{
    for (int index = 0; index < m_renderers.size(); ++index) {
        const MultimediaImageRenderer* renderer = m_renderers.at(index);
        if (renderer->isVisible() && renderer->rect().contains(renderer->mapFromGlobal(globalPosition)))
            return index;
    }
    return -1;
}

// Mouse presses and releases are passed on, so the thumbnail can report its click. Touches are
// consumed here, so a tap has to be resolved here as well.
bool MultimediaImageCarousel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            pressAt(mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressed && (mouse->buttons() & Qt::LeftButton)) {
            moveTo(mouse->globalPosition().toPoint());
            // A move is withheld from the thumbnail only once it is a slide.
            if (m_dragged)
                return true;
        }
        break;
    }
    // Only the press ends here; m_dragged keeps its value until the next press, because the click
    // handler reads it afterwards.
    case QEvent::MouseButtonRelease:
        // The thumbnail's own release follows: it opens the viewer unless this was a slide.
        m_pressed = false;
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            break;
        // Only the first finger is followed.
        const QPoint at = touch->points().first().globalPosition().toPoint();
        if (event->type() == QEvent::TouchBegin)
            pressAt(at);
        else if (event->type() == QEvent::TouchUpdate)
            moveTo(at);
        else if (m_pressed) {
            m_pressed = false;
            // The consumed touch brings the thumbnail no click, so the tapped one is found by
            // position; a slide opens nothing.
            const int index = m_dragged ? -1 : rendererAt(at);
            if (index >= 0)
                openViewer(index);
        }
        // Qt sends the updates and the end of a touch only to a receiver that accepted its
        // beginning.
        event->accept();
        return true;
    }
    // A cancelled touch is neither a tap nor a slide, so nothing opens.
    case QEvent::TouchCancel:
        m_pressed = false;
        event->accept();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// An index outside the entries clears the selection: with three entries, 3 becomes -1.
void MultimediaImageCarousel::setSelectedIndex(int index)
{
    m_selectedIndex = index >= 0 && index < m_entries.size() ? index : -1;
}

MultimediaPopUp* MultimediaImageCarousel::viewer() const
{
    return m_viewer;
}

MultimediaImageRenderer* MultimediaImageCarousel::renderer(int index) const
{
    return index >= 0 && index < m_renderers.size() ? m_renderers.at(index) : nullptr;
}

// Does nothing further without a manager or a valid index. The viewer is created at the first
// opening and then filled again for each tap, so everything it shows must be set here every time.
void MultimediaImageCarousel::openViewer(int index)
{
    setSelectedIndex(index);
    if (!m_manager || m_selectedIndex < 0)
        return;
    if (!m_viewer) {
        m_viewer = new MultimediaPopUp(m_application);
        m_viewer->open();
    }
    MultimediaPopUp::IS_POPUP_OPENED = true;
    m_viewer->setIsAdmin(m_manager->isAdmin());
    m_viewer->setManager(m_manager);
    // The sheet the strip lies in, for elements without a sheet of their own.
    SearchResultModelPtr openerSheet;
    // Climbs from the strip towards the window and stops at the nearest sheet that has a model; a
    // sheet without one is passed over. If none is found the viewer receives null.
    for (QWidget* up = parentWidget(); up && !openerSheet; up = up->parentWidget())
        if (auto* sheet = dynamic_cast<IFicheInfo*>(up))
            openerSheet = sheet->srm();
    m_viewer->setOpenerSheet(openerSheet);
    // The entries are passed as shown, so offline the viewer gets the bytes already loaded and not
    // the paths.
    m_viewer->setDataProvider(m_entries, m_entries.at(m_selectedIndex));
    m_viewer->setInitialIndex(m_selectedIndex);
}
