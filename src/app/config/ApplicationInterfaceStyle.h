/*
 * Holds display options as gadget properties that can be set by name, with initialisers for those
 * left unset.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Interface options of the theme (INTERFACE).
class ApplicationInterfaceStyle {
    Q_GADGET
    Q_PROPERTY(QString flexAppName MEMBER flexAppName)
    Q_PROPERTY(QString mapPosition MEMBER mapPosition)
    Q_PROPERTY(bool legendAutomatic MEMBER legendAutomatic)
    Q_PROPERTY(bool showWord MEMBER showWord)
    Q_PROPERTY(bool showHtml MEMBER showHtml)
    Q_PROPERTY(bool openInfoWithOneResult MEMBER openInfoWithOneResult)
    Q_PROPERTY(QString joinDataValidateContinue MEMBER joinDataValidateContinue)
    Q_PROPERTY(QStringList joinDataValidateContinueInfoNames MEMBER joinDataValidateContinueInfoNames)
public:
    QString flexAppName;
    QString mapPosition = QStringLiteral("left");
    bool legendAutomatic = true;
    bool showWord = true;
    bool showHtml = true;
    bool openInfoWithOneResult = false;
    // ApplicationThemeBase::applyTheme() splits this text at "||" into the list below, so "a||b"
    // becomes the names a and b; while the text is empty the list is left alone.
    QString joinDataValidateContinue = QStringLiteral("");
    QStringList joinDataValidateContinueInfoNames;
};
