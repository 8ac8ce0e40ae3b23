#pragma once

#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/model/SearchResultModel.h"

#include <QGraphicsScene>
#include <QImage>

#include <memory>

// A map of 400 by 400 pixels showing one map unit per pixel (map y = 400 -
// pixel y), with a markers group of its size over it, so that a marker's map
// position reads as its pixel anchor.
struct BitmapMarkerFixture {
    static constexpr double SIZE = 400;

    explicit BitmapMarkerFixture(bool withExtent = true)
    {
        map = new MapContainer(SIZE, SIZE);
        scene.addItem(map);
        if (withExtent)
            map->setExtent(MapExtent(SIZE, 0, SIZE, 0));
        canvas = new OverlayCanvas();
        canvas->setSize(SIZE, SIZE);
        scene.addItem(canvas);
    }

    // A search result whose anchor is the pixel (x, y); (0, 0) in map units has no position.
    static SearchResultModelPtr result(const QString& champGeo, double x, double y, const QString& name = {})
    {
        auto model = std::make_shared<SearchResultModel>();
        model->setNameRech(QStringLiteral("RECH"));
        model->setChampGeo(champGeo);
        model->setName(name);
        model->setCenterX(x);
        model->setCenterY(SIZE - y);
        return model;
    }
    static QString markerId(const QString& champGeo) { return QStringLiteral("RECH||") + champGeo; }

    // An icon of one colour.
    static QImage icon(int width, int height, QColor color = QColor(0, 160, 0))
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    }
    static bool transparentAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

    QGraphicsScene scene;
    MapContainer* map = nullptr;
    OverlayCanvas* canvas = nullptr;
};
