#pragma once

#include "app/shell/ViewNavigator.h"

#include <QWidget>
#include <QtTest>

#include <memory>

// A phone-sized window showing a screen stack, for screens tested on their own.
struct ScreenStackFixture {
    std::unique_ptr<QWidget> window;
    ViewNavigator* navigator = nullptr;

    bool show()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        navigator = new ViewNavigator(window.get());
        navigator->resize(400, 600);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    void close()
    {
        window.reset();
        navigator = nullptr;
    }
};
