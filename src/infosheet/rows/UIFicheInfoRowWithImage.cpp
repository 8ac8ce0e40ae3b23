/*
 * Loads an image named by the sheet and fits it into the row. Loading picks the address, puts a
 * placeholder label in place and starts the request; the answer then ends in either a scaled
 * picture or a hidden label. The path reported as the row's value is kept apart from the address
 * fetched, as the two can differ. Load errors and null images share the same failure path.
 */
#include "infosheet/rows/UIFicheInfoRowWithImage.h"

#include "protocol/net/FormatterFactory.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/model/ServerConfig.h"

#include <QBoxLayout>
#include <QLabel>
#include <QUrl>

UIFicheInfoRowWithImage::UIFicheInfoRowWithImage(QObject* parent)
    : UIFicheInfoRowBase(parent), m_loader(new ImageLoader(this))
{
    m_loader->addEventListener(LoaderEvent::IO_ERROR_EVENT, this, &UIFicheInfoRowWithImage::onLoadFailed);
    m_loader->addEventListener(LoaderEvent::SECURITY_ERROR_EVENT, this, &UIFicheInfoRowWithImage::onLoadFailed);
}

UIFicheInfoRowWithImage::~UIFicheInfoRowWithImage() = default;

void UIFicheInfoRowWithImage::loadXML(const pugi::xml_node& node)
{
    UIFicheInfoRowBase::loadXML(node);
    // The earlier request is dropped before the state is reset, as its answer would act on the new
    // label.
    m_loader->killRequest();
    m_image = nullptr;
    m_loading = false;
    m_imageUrl.clear();

    const QString path = textOf(colValeur(node).child("IMAGE"));
    m_path = path;
    if (path.isEmpty())
        return;
    if (m_useProxy)
        m_path = proxiedUrl(path);
    // Takes the raw path, not m_path, which may already be proxied and would be encoded twice.
    m_imageUrl = loadUrlFor(path, m_useProxy);

    m_image = new QLabel(getGridItem2());
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_image->setMaximumHeight(MAX_HEIGHT);
    m_image->setText(QStringLiteral("…"));
    valueLayout()->addWidget(m_image);
    // Set before the request starts, so a callback that runs at once can still clear it.
    m_loading = true;
    m_loader->load(m_imageUrl, [this](const QImage& image) { onImage(image); });
}

QVariantList UIFicheInfoRowWithImage::getValues() const
{
    return {m_path};
}

void UIFicheInfoRowWithImage::setValues(const QVariantList& values)
{
    m_path = values.isEmpty() ? QString("") : values.first().toString();
}

QString UIFicheInfoRowWithImage::proxiedUrl(const QString& url)
{
    return ServerConfig::FULL_PROXY_PATH + RequestFormatter::encodeString(url);
}

QString UIFicheInfoRowWithImage::loadUrlFor(const QString& path, bool useProxy)
{
    if (useProxy)
        return proxiedUrl(path);
    const QString actual = getActualImageURL(path);
    // An image of the server itself needs no proxy; any other host goes through it.
    IFormatterFactory* factory = FormatterFactory::getInstance();
    const std::shared_ptr<ServerConfig> config = factory ? factory->serverConfig() : nullptr;
    const QUrl server(config ? config->serverAddress() : QString());
    const QUrl image(actual);
    const bool sameServer = image.scheme() == server.scheme() && image.host() == server.host()
                            && image.port() == server.port() && !image.host().isEmpty();
    return sameServer ? actual : proxiedUrl(actual);
}

void UIFicheInfoRowWithImage::onImage(const QImage& image)
{
    m_loading = false;
    if (!m_image)
        return;
    if (image.isNull()) {
        onFailure();
        return;
    }
    // At least 1, since scaling to width 0 would give a null image.
    const int width = std::max(1, m_image->width());
    QImage shown = image.width() > width ? image.scaledToWidth(width, Qt::SmoothTransformation) : image;
    // Wide images are shrunk first, then tall ones: 1600x1200 in an 800 wide label becomes
    // 800x600, then about 533x400. Small images are not enlarged.
    if (shown.height() > MAX_HEIGHT)
        shown = shown.scaledToHeight(MAX_HEIGHT, Qt::SmoothTransformation);
    m_image->setText(QString());
    m_image->setPixmap(QPixmap::fromImage(shown));
}

void UIFicheInfoRowWithImage::onFailure()
{
    m_loading = false;
    // A broken image takes no room: the value cell is left without visible content.
    if (m_image)
        m_image->hide();
}

void UIFicheInfoRowWithImage::onLoadFailed(Event& event)
{
    Q_UNUSED(event);
    onFailure();
}
