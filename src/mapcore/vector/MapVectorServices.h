#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/vector/PointReference.h"

#include <QList>
#include <QPointer>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CommandManager;
class Feature;
class Geometry;
class IGeometryFormatter;
class IMapView;
class QObject;
class SelectionManager;

// What a map widget offers its vector layers and the editing screens: the
// default styles, the snap search, copy and paste, and the exports and edit
// report of the features. Logged under the widget's name.
class MapVectorServices {
public:
    static inline const QString COPY_GONE =
        QStringLiteral("La géométrie copiée n'existe plus (sa couche a été retirée), collage impossible");

    // The selection is the widget's and outlives these services.
    MapVectorServices(IMapView* view, SelectionManager* selection);

    // Where the geometry texts of an edit are written; the writer registers itself at start-up.
    static void setGeometryFormatter(std::shared_ptr<IGeometryFormatter> formatter);
    static IGeometryFormatter* geometryFormatter();

    // "SnapPoint", "SnapLine" or "SnapNone" (SnapMode).
    const QString& snapMode() const { return m_snapMode; }
    void setSnapMode(const QString& mode) { m_snapMode = mode; }
    // Features waiting to be pasted; a copy goes with the layer it was made on.
    QList<Feature*> copiedFeatures() const;
    void setCopiedFeatures(const QList<Feature*>& features);

    // Style of ordinary geometries and of geometries being drawn.
    GeometryStyle* defaultGeometryStyle() const { return m_defaultStyle.get(); }
    void setDefaultGeometryStyle(const GeometryStyle& style) { *m_defaultStyle = style; }
    const GeometryStyle& defaultSelectedGeometryStyle() const { return m_selectedStyle; }
    void setDefaultSelectedGeometryStyle(const GeometryStyle& style) { m_selectedStyle = style; }
    const GeometryStyle& defaultEditionGeometryStyle() const { return m_editionStyle; }
    void setDefaultEditionGeometryStyle(const GeometryStyle& style) { m_editionStyle = style; }
    const GeometryStyle& defaultSelectedEditionGeometryStyle() const { return m_selectedEditionStyle; }
    void setDefaultSelectedEditionGeometryStyle(const GeometryStyle& style) { m_selectedEditionStyle = style; }
    const GeometryStyle& defaultSelectionLayerGeometryStyle() const { return m_selectionLayerStyle; }
    void setDefaultSelectionLayerGeometryStyle(const GeometryStyle& style) { m_selectionLayerStyle = style; }

    // The default style that applies to a geometry in its state; a geometry of the
    // selection layer also keeps it as its final style.
    GeometryStyle getGeometryStyle(Geometry* geometry);
    void modifyFillColorOnSelection(quint32 color);
    void modifyLineWidthOnSelection(int width);
    // The best vertex or segment point to snap to near a point in map units, over
    // the snappable draw layers; none with snapping off.
    std::optional<PointReference> getBestSnapPoint(const QPointF& point);
    QList<Feature*> getSelectedFeatures() const;
    // Pastes copiedFeatures into the working draw layer as one command.
    void pasteSelection(CommandManager* commandManager);
    // [added text, edited text, deleted ids text] of a draw layer, or none.
    std::optional<QStringList> getModGeomFeaturesWithOrvikFormat(const QString& layerId);
    // The edited geometries that were not added, hidden ones included, or none.
    std::optional<QList<Geometry*>> getEditedFeatures(const QString& layerId);
    QString getAllFeaturesWithOrvikFormat();
    std::optional<QString> getFeaturesWithOrvikFormatByMapId(const QString& id);
    QString getLatestModifGeomReport();

private:
    // The widget, as the log lines name it.
    const QObject* origin() const;

    IMapView* m_view;
    SelectionManager* m_selection;
    QString m_snapMode;
    QList<QPointer<Feature>> m_copiedFeatures;
    std::unique_ptr<GeometryStyle> m_defaultStyle;
    GeometryStyle m_selectedStyle;
    GeometryStyle m_editionStyle;
    GeometryStyle m_selectedEditionStyle;
    GeometryStyle m_selectionLayerStyle;
};
