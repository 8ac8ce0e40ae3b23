/*
 * Holds the search field's prompt, icon path and label as gadget properties, null until something
 * sets them.
 */
#pragma once

#include <QObject>
#include <QString>

// The map screen's search field (SEARCH).
class SearchPanelConfig {
    Q_GADGET
    Q_PROPERTY(QString searchPrompt MEMBER searchPrompt)
    Q_PROPERTY(QString iconPath MEMBER iconPath)
    Q_PROPERTY(QString label MEMBER label)
public:
    QString searchPrompt;
    QString iconPath;
    QString label;
};
