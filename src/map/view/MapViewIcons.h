#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QList>
#include <QString>

class QPushButton;
class QWidget;

// The drawn icons of the map screen, by name ("zoom", "layers_1", "pencil",
// "pin_map", "cog", "checkmark", "cancel", "trash", "zoom_minus", "zoom_plus",
// "zoom_position", "zoom_search_result", "zoom_search_result_position",
// "arrow_two_head"), at a side in pixels (one of the density sizes).
class MapViewIcons {
public:
    static QPixmap pixmap(const QString& name, int size, const QColor& color = Qt::white);
    // At the current screen density.
    static QIcon icon(const QString& name, const QColor& color = Qt::white);
    static int currentSize();
    // A flat action-bar button showing the named icon at the current density.
    static QPushButton* iconButton(const QString& name, const QString& objectName, QWidget* parent);
    // A round button over the map, dark on a light disc so it reads on any map.
    static QPushButton* mapButton(const QString& name, const QString& objectName, QWidget* parent);
    // The buttons stacked in a named column over the map.
    static QWidget* buttonColumn(const QString& objectName, const QList<QPushButton*>& buttons, QWidget* parent);
};
