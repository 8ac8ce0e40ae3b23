#pragma once

// A shown map view with a command manager and a tool manager, a journal of
// the map events tools raise, and helpers that synthesise touch and mouse
// input on the view.

#include "TestLayers.h"

#include "mapcore/commands/CommandManager.h"
#include "mapcore/view/FrameTicker.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/tools/ToolManager.h"

#include <QtTest>

class ToolJournal {
public:
    explicit ToolJournal(MapContainer* map) : map(map)
    {
        for (const QString& type :
             {MapEvent::START_PANNING, MapEvent::PANNED, MapEvent::STOP_PANNING, MapEvent::ON_CLICKED_NO_PAN,
              MapEvent::ON_CLICK_MAP_INFO, MapEvent::ZOOMED, MapEvent::ZOOMED_BY, MapEvent::ON_EXTENT_CHANGED,
              QStringLiteral("multiTouchEnd")})
            ids.append({type, map->addEventListener(type, [this](Event& e) { lines << describe(e); })});
    }
    // Stops listening: the widget then has no listener for taps, for instance.
    ~ToolJournal()
    {
        for (const auto& [type, id] : ids)
            map->removeEventListener(type, id);
    }

    static QString describe(Event& e)
    {
        auto* m = dynamic_cast<MapEvent*>(&e);
        QString entry = e.type();
        if (!m)
            return entry;
        if (m->panDelta)
            entry += QStringLiteral(":%1,%2").arg(m->panDelta->x()).arg(m->panDelta->y());
        if (m->clickCoord)
            entry += QStringLiteral(":%1,%2").arg(m->clickCoord->x()).arg(m->clickCoord->y());
        if (!std::isnan(m->tolerance))
            entry += QStringLiteral(":t%1").arg(m->tolerance);
        if (m->newExtent)
            entry += u':' + m->newExtent->toVYServString();
        if (!std::isnan(m->zoomDelta))
            entry += QStringLiteral(":%1").arg(m->zoomDelta);
        return entry;
    }

    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    int count(const QString& type) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line == type || line.startsWith(type + u':') ? 1 : 0;
        return n;
    }

    QStringList lines;
    MapContainer* map;
    QList<std::pair<QString, ListenerId>> ids;
};

class ToolFixture {
public:
    // 640 by 480 pixels showing west 0, east 1280, south 0, north 960: 2 map units per pixel.
    ToolFixture() : map(new MapContainer())
    {
        map->setIsLinearProjection(true);
        view.setMapContainer(map);
        view.resize(640, 480);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("map view not exposed");
        map->setExtent(MapExtent(960, 0, 1280, 0));
        commands.setMapContainer(map);
        tools.setCommandManager(&commands);
        tools.setMapContainer(map);
        journal = std::make_unique<ToolJournal>(map);
    }

    static QPointingDevice* device()
    {
        static QPointingDevice* touchScreen = QTest::createTouchDevice();
        return touchScreen;
    }
    // One touch event: the given points change, the other fingers down stay still.
    void touch(const QList<std::tuple<char, int, QPoint>>& changes)
    {
        auto sequence = QTest::touchEvent(view.viewport(), device());
        QSet<int> changed;
        for (const auto& [kind, id, p] : changes) {
            changed.insert(id);
            if (kind == 'p') {
                sequence.press(id, p);
                down.insert(id, p);
            } else if (kind == 'm') {
                sequence.move(id, p);
                down.insert(id, p);
            } else {
                sequence.release(id, p);
                down.remove(id);
            }
        }
        for (auto it = down.cbegin(); it != down.cend(); ++it)
            if (!changed.contains(it.key()))
                sequence.stationary(it.key());
    }
    void press(int id, QPoint p) { touch({{'p', id, p}}); }
    void move(int id, QPoint p) { touch({{'m', id, p}}); }
    void release(int id, QPoint p) { touch({{'r', id, p}}); }
    void tap(QPoint p, int id = 0)
    {
        press(id, p);
        release(id, p);
    }
    static void frame() { FrameTicker::getInstance()->tick(); }
    // The system takes the touches away (a call, a system gesture): the
    // platform sends the cancel to the window, which passes it on to the
    // widgets that took the touches. No finger is lifted. (Then the platform
    // releases the mouse button it pressed for a touch: release() stands in
    // for that where a test needs it.)
    void cancelTouches()
    {
        QTouchEvent cancel(QEvent::TouchCancel, device());
        QCoreApplication::sendEvent(view.windowHandle(), &cancel);
        down.clear();
    }

    void mousePress(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, m, p);
    }
    void mouseMove(QPoint p) { QTest::mouseMove(view.viewport(), p); }
    void mouseRelease(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, m, p);
    }
    // As widgets get it: press, release, the double click in place of the second press, release.
    void mouseDoubleClick(QPoint p, Qt::KeyboardModifiers m = {})
    {
        mousePress(p, m);
        mouseRelease(p, m);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, m, p);
        mouseRelease(p, m);
    }

    QString extent() const { return map->getExtent().toVYServString(); }

    FxMapContainer view;
    MapContainer* map;
    CommandManager commands;
    ToolManager tools;
    std::unique_ptr<ToolJournal> journal;
    QHash<int, QPoint> down;
};
