#pragma once

#include <QObject>
#include <QString>

// Login progress bar look (LOGINPROGRESSBAR); kept, not used.
class LoginProgressBarStyle {
    Q_GADGET
    Q_PROPERTY(uint textColor MEMBER textColor)
    Q_PROPERTY(QString textFontWeight MEMBER textFontWeight)
    Q_PROPERTY(uint barColor MEMBER barColor)
public:
    uint textColor = 0;
    QString textFontWeight;
    uint barColor = 0;
};
