#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QtTest>

// Writes what a widget shows to <build>/screenshots/<name>.png, so that
// anyone can look at the screens as the user sees them.
inline QString writeScreenshot(QWidget* widget, const QString& name)
{
    QDir dir(QCoreApplication::applicationDirPath());
    while (!dir.exists(QStringLiteral("CMakeCache.txt")) && dir.cdUp()) {
    }
    if (!dir.exists(QStringLiteral("CMakeCache.txt")))
        dir.setPath(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("screenshots"));
    const QString path = dir.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
    // A name may hold a sub-folder ("journeys/...").
    QDir().mkpath(QFileInfo(path).path());
    QCoreApplication::processEvents();
    const bool written = widget->window()->grab().save(path);
    if (!written)
        qWarning("screenshot %s not written", qPrintable(path));
    return written ? path : QString();
}
