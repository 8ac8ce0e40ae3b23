#pragma once

#include "app/widgets/IconItemRenderer.h"

// A row of the results screen: the result's name (after its distance when
// the device position is known) over its value, and a forward arrow. The
// owning list hears a tap as ClickableDecoratorEvent "onClick".
class SearchResultRow : public IconItemRenderer {
    Q_OBJECT
public:
    static inline const QString DISTANCE_SEPARATOR = QStringLiteral("m - ");

    explicit SearchResultRow(bool showDistance = false, QWidget* parent = nullptr);

protected:
    void clicked(qreal x) override;

private:
    bool m_showDistance;
};
