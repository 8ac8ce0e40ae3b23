#pragma once

#include <QGraphicsObject>

// A transparent group laid over the map at the map's size: the map screen's
// markers group and bubble group. It paints nothing itself. Children that are
// owned elsewhere (display markers, bubbles) are only detached when the group
// goes, never deleted with it.
class OverlayCanvas : public QGraphicsObject {
    Q_OBJECT
public:
    explicit OverlayCanvas(QGraphicsItem* parent = nullptr);
    ~OverlayCanvas() override;

    double width() const { return m_width; }
    double height() const { return m_height; }
    void setSize(double width, double height);

    // Marks a child as owned by someone else (see the class comment).
    static void setNotOwned(QGraphicsItem* child, bool notOwned = true);
    static bool isNotOwned(const QGraphicsItem* child);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void resized();

private:
    double m_width = 0;
    double m_height = 0;
};
