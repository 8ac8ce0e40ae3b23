#pragma once

#include <QString>

class MBController;
class QWidget;

// A multimedia panel as the plugin base sees it: it is given the object's
// multimedia key and the edition flag, added to the sheet, then initialised.
class IMultimediaComponent {
public:
    virtual ~IMultimediaComponent() = default;

    virtual void setChampGeo(const QString& key) = 0;
    virtual QString getChampGeo() const = 0;
    virtual void setCanAdd(bool canAdd) = 0;
    // Listens to the controller's panel events and asks the object's files.
    virtual void init() = 0;
    virtual MBController* controller() const = 0;
    virtual QWidget* asWidget() = 0;
};
