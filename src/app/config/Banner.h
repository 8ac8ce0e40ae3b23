#pragma once

#include <QObject>
#include <QString>

// The banner picture (BANNER); only used with a banner holder.
class Banner {
    Q_GADGET
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QString repeatImage MEMBER repeatImage)
    Q_PROPERTY(QString align MEMBER align)
    Q_PROPERTY(int height MEMBER height)
    Q_PROPERTY(QString linkUrl MEMBER linkUrl)
public:
    QString source;
    QString repeatImage;
    QString align;
    int height = -1;
    QString linkUrl;
};
