/*
 * A plain value type whose options are Qt gadget properties, so code that knows only their names
 * can set them; the initialisers hold for options that nobody sets.
 */
#pragma once

#include <QObject>
#include <QString>

// The anonymous account of the theme (ANONYMOUS).
class AnonymousAccountConfig {
    Q_GADGET
    Q_PROPERTY(bool showLoginWindow MEMBER showLoginWindow)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString defaultUsername MEMBER defaultUsername)
    Q_PROPERTY(QString defaultPassword MEMBER defaultPassword)
    Q_PROPERTY(bool useCookiesPassword MEMBER useCookiesPassword)
public:
    bool showLoginWindow = true;
    bool enabled = true;
    QString defaultUsername;
    QString defaultPassword;
    bool useCookiesPassword = false;
};
