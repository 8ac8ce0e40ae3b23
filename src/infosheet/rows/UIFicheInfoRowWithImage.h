#pragma once

#include "infosheet/rows/IUIFicheInfoProxy.h"
#include "infosheet/rows/UIFicheInfoRowBase.h"

#include <QPointer>

class Event;
class ImageLoader;

// An image of the object, as wide as the row and at most MAX_HEIGHT high;
// an image that cannot be loaded is hidden and takes no room. Images of
// other hosts are fetched through the image proxy only.
class UIFicheInfoRowWithImage : public UIFicheInfoRowBase, public IUIFicheInfoProxy {
    Q_OBJECT
public:
    static constexpr int MAX_HEIGHT = 400;

    explicit UIFicheInfoRowWithImage(QObject* parent = nullptr);
    ~UIFicheInfoRowWithImage() override;

    bool useProxy() const override { return m_useProxy; }
    void setUseProxy(bool useProxy) override { m_useProxy = useProxy; }

    void loadXML(const pugi::xml_node& node) override;
    // The path as used (with the proxy prefix when the proxy is used).
    QVariantList getValues() const override;
    // Replaces the path; the shown image stays.
    void setValues(const QVariantList& values) override;

    // The address the image is loaded from; empty without image.
    const QString& imageUrl() const { return m_imageUrl; }
    QLabel* imageControl() const { return m_image; }
    bool isLoading() const { return m_loading; }

    // The proxy address of an image URL (the URL percent-encoded).
    static QString proxiedUrl(const QString& url);
    // What a path is loaded from: through the proxy when asked, or when the
    // image lies on another host than the server.
    static QString loadUrlFor(const QString& path, bool useProxy);

private:
    void onImage(const QImage& image);
    void onFailure();
    void onLoadFailed(Event& event);

    bool m_useProxy = false;
    bool m_loading = false;
    QString m_path;
    QString m_imageUrl;
    QPointer<QLabel> m_image;
    ImageLoader* m_loader = nullptr;
};
