#pragma once

#include "mapcore/tools/EditionTool.h"
#include "mapcore/vector/GeometryType.h"

// Draws a polygon press by press: a moving run follows the pointer (the
// pointer position, its snap point, or a snap path), a press adds it as
// vertices, and the shape ends with a press on its first vertex (which it
// repeats) or a double click once it has enough vertices.
class PolygonTool : public EditionTool {
    Q_OBJECT
public:
    static inline const QString HELP = QStringLiteral(
        "Outil polygone : Vous pouvez double cliquer ou cliquer sur le point de départ pour fermer la forme (3 points "
        "minimum)");

    explicit PolygonTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    QString helpMessage() const override { return HELP; }
    int getGeometryType() const override { return GeometryType::POLYGON; }
    virtual int getMinimumPointsToFinish() const { return 3; }
    void addListeners() override;
    // Also finishes the shape in progress.
    void removeListeners() override;
    // Then forgets the shape's state (the last snap excepted).
    void finishShape(const MapInputEvent* event = nullptr) override;

    // The points computed at the last pointer move, and whether they are
    // appended to the geometry as temporary points.
    const PointList& latestTemporaryPoints() const { return m_latestTemporaryPoints; }
    bool tempPointAdded() const { return m_tempPointAdded; }

private:
    void onPress(MapInputEvent& event);
    void onMove(MapInputEvent& event);
    void onDoubleClick(MapInputEvent& event);
    // The moving run for a pointer position in map units, appended while drawing.
    void follow(const QPointF& p);
    void removeTemporaryPoints();

    PointList m_latestTemporaryPoints;
    bool m_tempPointAdded = false;
    std::optional<PointReference> m_latestSnappedPoint;
    std::optional<PointReference> m_latestPointReferenceSnapLine;
    PointPtr m_beforeLatestPointReference;
    PointPtr m_firstPointAdded;
    PointPtr m_lastPointAdded;
    // Where the pointer was last reported, in pixels.
    std::optional<QPointF> m_lastPointer;
    bool m_listensToDoubleClick = false;
};
