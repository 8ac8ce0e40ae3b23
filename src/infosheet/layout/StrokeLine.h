#pragma once

#include "mapcore/render/BaseStroke.h"

#include <QWidget>

// A full-width horizontal line drawn with a stroke: the separators under the
// rows of a sheet and under the blocks of a joined table.
class StrokeLine : public QWidget {
    Q_OBJECT
public:
    explicit StrokeLine(const BaseStroke& stroke, QWidget* parent = nullptr);

    const BaseStroke& stroke() const { return m_stroke; }
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BaseStroke m_stroke;
};
