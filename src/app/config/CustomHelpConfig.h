#pragma once

#include <QObject>
#include <QString>

// The help page of the settings screen (CUSTOMHELP).
class CustomHelpConfig {
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString iconPath MEMBER iconPath)
    Q_PROPERTY(bool hasBackground MEMBER hasBackground)
public:
    QString url;
    QString label;
    QString iconPath;
    bool hasBackground = true;
};
