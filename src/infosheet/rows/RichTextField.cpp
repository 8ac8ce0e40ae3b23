/*
 * Sizes the browser to its text and fetches the text's images one after another. While laying out
 * new html the document asks loadResource() for each image; a proxied one not yet known is queued
 * in m_pending and answered with nothing for the moment. loadNextImage() works through that queue,
 * keeps each result in m_images and has the document laid out again. New content, a new width or a
 * loaded image leads to fitHeight(), which fixes the widget's height.
 */
#include "infosheet/rows/RichTextField.h"

#include "infosheet/sheet/UIFicheInfoLinkOpener.h"

#include "protocol/net/ImageLoader.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/util/StringUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

RichTextField::RichTextField(QWidget* parent) : QTextBrowser(parent)
{
    // With links not opened by the browser itself, a tap only emits anchorClicked, and onAnchor()
    // decides what happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &RichTextField::onAnchor);
    // Tied to the layout of the present document: setHtml() and setPlainText() refill that same
    // document, but setDocument() would lose this connection.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &RichTextField::fitHeight);
}

RichTextField::~RichTextField() = default;

void RichTextField::setRichText(const QString& html)
{
    // Emptied before the new text goes in, because laying it out queues its images; clearing
    // afterwards would drop them.
    m_pending.clear();
    setHtml(ServerConfig::FULL_PROXY_PATH.isEmpty()
                ? html
                : StringUtils::prefixImageUrlsWithProxy(ServerConfig::FULL_PROXY_PATH, html));
    fitHeight();
}

void RichTextField::setPlainValue(const QString& text)
{
    m_pending.clear();
    setPlainText(text);
    fitHeight();
}

QVariant RichTextField::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return QVariant();
    const QString source = name.toString();
    // A failed image is stored as a null QImage, so it is found here too and does not reach the
    // queue.
    const auto known = m_images.constFind(source);
    if (known != m_images.constEnd())
        return *known;
    // Nothing is read from disk or from another server: only the proxy.
    if (ServerConfig::FULL_PROXY_PATH.isEmpty() || !source.startsWith(ServerConfig::FULL_PROXY_PATH))
        return QVariant();
    // The document can ask for one image several times, so a source is queued once. Only the first
    // entry starts a load; later ones are reached when loadNextImage() is called again after each
    // answer.
    if (!m_pending.contains(source)) {
        m_pending.append(source);
        if (m_pending.size() == 1)
            loadNextImage();
    }
    return QVariant();
}

// Loads the head of the queue and leaves it there until the answer, because the failure listener
// knows the failed source only as the first entry.
void RichTextField::loadNextImage()
{
    if (m_pending.isEmpty())
        return;
    if (!m_loader) {
        // One loader serves all images, so its failure listeners are added once, when it is made.
        m_loader = new ImageLoader(this);
        // A failed image shows nothing and is not asked for again.
        for (const QString& failure : {LoaderEvent::IO_ERROR_EVENT, LoaderEvent::SECURITY_ERROR_EVENT}) {
            m_loader->addEventListener(failure, this, [this](Event&) {
                if (m_pending.isEmpty())
                    return;
                m_images.insert(m_pending.takeFirst(), QImage());
                loadNextImage();
            });
        }
    }
    const QString source = m_pending.first();
    m_loader->load(source, [this, source](const QImage& image) {
        m_images.insert(source, image);
        m_pending.removeAll(source);
        // Laid out again with the image now known.
        document()->addResource(QTextDocument::ImageResource, QUrl(source), image);
        // The text was laid out without the image's size; marking it all dirty makes the document
        // measure it again.
        document()->markContentsDirty(0, document()->characterCount());
        fitHeight();
        loadNextImage();
    });
}

QString RichTextField::linkTarget(const QString& href)
{
    const QString trimmed = href.trimmed();
    // An address given as "www..." has no scheme: it is a web one.
    if (trimmed.startsWith(QLatin1String("www"), Qt::CaseInsensitive))
        return QStringLiteral("http://") + trimmed;
    return trimmed;
}

void RichTextField::onAnchor(const QUrl& url)
{
    const QString target = linkTarget(url.toString());
    if (UIFicheInfoLinkOpener::openInBrowser(target))
        emit linkOpened(QUrl(target));
}

void RichTextField::fitHeight()
{
    document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : width());
    // Rounded up so that the last line is not cut: a content height of 40.2 gives 41 before the
    // margins.
    const int height = int(std::ceil(document()->size().height())) + contentsMargins().top() + contentsMargins().bottom();
    // An empty text still takes the height of one line.
    if (height != this->height())
        setFixedHeight(std::max(height, fontMetrics().height()));
    updateGeometry();
}

void RichTextField::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    // fitHeight() changes the height and so causes another resize; reacting to the width alone
    // ends that loop.
    if (event->size().width() != event->oldSize().width())
        fitHeight();
}

QSize RichTextField::sizeHint() const
{
    return QSize(QTextBrowser::sizeHint().width(), height());
}

QSize RichTextField::minimumSizeHint() const
{
    return QSize(0, height());
}
