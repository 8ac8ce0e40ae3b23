#pragma once

#include "offline/OfflineSyncManager.h"
#include "protocol/ui/BasicPopUp.h"

#include <QWidget>
#include <QtTest>

// Runs a sending to its end (true) or to a stop (false, once `reloads`, the
// count of reload broadcasts, has grown).
inline bool runSending(OfflineSyncManager& manager, const QList<ModifGeomEditionPtr>& items, const int& reloads)
{
    bool completed = false;
    const int before = reloads;
    manager.sync(items, [&] { completed = true; });
    if (!QTest::qWaitFor([&] { return completed || reloads > before; }, 10000))
        qWarning("the run neither ended nor stopped");
    QTest::qWait(20);
    return completed;
}

// The texts of the messages open in the window.
inline QStringList openAlerts(const QWidget& window)
{
    QStringList texts;
    for (BasicPopUp* popUp : window.findChildren<BasicPopUp*>())
        if (popUp->isOpen())
            texts << popUp->alertText();
    return texts;
}
