#pragma once

#include "protocol/ui/OverlayPopUpHost.h"

#include <QWidget>
#include <QtTest>

#include <memory>

// A shown top-level window with the pop-up host installed over it, as the
// application object will set it up; taken down again in reverse order.
struct PopUpTestApplication {
    QWidget window;
    std::unique_ptr<OverlayPopUpHost> host;

    explicit PopUpTestApplication(QSize size = {480, 800})
    {
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        host = std::make_unique<OverlayPopUpHost>(&window);
        IPopUpHost::setCurrent(host.get());
    }
    ~PopUpTestApplication()
    {
        IPopUpHost::setCurrent(nullptr);
        host.reset();
    }
    // Keys reach the host through the window, as the platform delivers them.
    void press(int key) { QTest::keyClick(window.windowHandle(), Qt::Key(key)); }
};
