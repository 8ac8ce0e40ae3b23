#pragma once

#include "layers/overlays/PositionnedComponent.h"
#include "mapcore/render/DrawingSurface.h"

#include <pugixml.hpp>

#include <QList>

#include <functional>

class NotStaticImage;
class TextOutlines;

// The scale bar fed by the server's ECHELLE block: a label, a length in
// pixels and the scale denominator. This base is the "Image Scale" style,
// which shows a picture of the bar when one is set; the drawn styles override
// paint(). The drawing is kept as a retained surface and cached as a bitmap,
// redrawn only when new scale data arrives.
class NotStaticScaleBase : public PositionnedComponent {
    Q_OBJECT
public:
    // Longest bar, in pixels, when no map gives its width.
    static constexpr double MAX_BAR_WIDTH = 4096;

    explicit NotStaticScaleBase(MapContainer* container, QGraphicsItem* parent = nullptr);
    ~NotStaticScaleBase() override;

    // An ECHELLE element; an empty node changes nothing. The bar is never
    // longer than the map is wide.
    void setXMLData(const pugi::xml_node& echelle);

    QString getImageURL() const { return m_urlImage; }
    void setImageURL(const QString& url) { m_urlImage = url; }
    QString getScaleText() const { return m_textScale; }
    void setScaleText(const QString& text) { m_textScale = text; }
    int getCompWidth() const { return m_compWidth; }
    void setCompWidth(int width) { m_compWidth = width; }
    uint getScaleValue() const { return m_scaleValue; }
    void setScaleValue(uint value) { m_scaleValue = value; }
    // The bar's picture, made on first use; it re-places the bar once loaded.
    NotStaticImage* getNotStaticImage(const QString& url);

    const QList<TextOutlines*>& labels() const { return m_labels; }
    const DrawingSurface& surface() const { return m_surface; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    // Draws the bar from the current data, then re-places it.
    virtual void paint();
    // Labels of the previous drawing go before the new ones are added.
    void removeLabels();
    TextOutlines* addLabel(const QString& text, int size, double x, double y);
    // Starts a new drawing on the surface.
    DrawingSurface& beginDrawing();
    void endDrawing();
    // The path drawn twice: white 4 pixels thick, then black 2 pixels thick over it.
    void strokeWithWhiteEdge(const std::function<void(DrawingSurface&)>& path);

private:
    QString m_urlImage;
    QString m_textScale;
    int m_compWidth = 0;
    uint m_scaleValue = 0;
    NotStaticImage* m_notStaticImage = nullptr;
    DrawingSurface m_surface;
    QList<TextOutlines*> m_labels;
};
