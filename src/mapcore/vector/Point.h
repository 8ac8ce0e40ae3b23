#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <span>

class Point;
using PointPtr = std::shared_ptr<Point>;
using PointList = QList<PointPtr>;

// A vertex in map units. Points are shared and mutable: a geometry, its rings
// and the references of hit tests may hold the same object, and moving it
// moves the vertex everywhere. Look-ups of a given point compare identity,
// look-ups by coordinates compare x and y exactly.
class Point {
public:
    Point() = default;
    Point(double px, double py) : x(px), y(py) {}
    explicit Point(const QPointF& p) : x(p.x()), y(p.y()) {}

    static PointPtr create(double x, double y) { return std::make_shared<Point>(x, y); }
    static PointPtr create(const QPointF& p) { return std::make_shared<Point>(p.x(), p.y()); }

    PointPtr clone() const { return std::make_shared<Point>(x, y); }
    QPointF toPointF() const { return QPointF(x, y); }
    bool sameCoordinates(const Point& other) const { return x == other.x && y == other.y; }
    // "(x=1, y=2)", in the system's number form.
    QString toString() const;

    // New point objects at those coordinates, held in one allocation: each is
    // still a point of its own (shared, mutable, its own identity).
    static PointList createList(std::span<const Point> coordinates);
    // New point objects at the same coordinates.
    static PointList cloneList(const PointList& points);
    static QList<QPointF> toPointFs(const PointList& points);

    double x = 0;
    double y = 0;
};
