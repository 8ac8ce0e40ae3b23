#include "JourneyRun.h"

#include "layers/NotStaticImage.h"
#include "layers/VYServerImageLayer.h"
#include "map/MapManager.h"
#include "mapcore/LayerManager.h"
#include "mapcore/MapContainer.h"

// A field user's first start: the application list, the sample application
// added by its address, the login, and the map.
class tst_Journey1FirstStart : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey1FirstStart() : JourneyRun(QStringLiteral("journey1")) {}

private:
    QLineEdit* shownField() const
    {
        View* view = activeView<View>();
        if (!view)
            return nullptr;
        for (QLineEdit* field : view->findChildren<QLineEdit*>())
            if (field->isVisible())
                return field;
        return nullptr;
    }

private slots:
    void cleanup() { endRun(); }

    void addOpenAndLogIn()
    {
        startServer();
        startClient();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("ApplicationPickerView"); }));
        QVERIFY(waitForText(QStringLiteral("Ouvrir")));
        shot(QStringLiteral("application_list"));

        tap(shownField());
        typeText(applicationUrl());
        tap(visibleText(QStringLiteral("Ouvrir")));
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("LoginView"); }));
        QVERIFY(waitForText(QStringLiteral("Se connecter")));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("login"));

        tap(visibleWidget(QStringLiteral("loginInput")));
        typeText(QStringLiteral("demo"));
        tap(visibleWidget(QStringLiteral("passInput")));
        typeText(QStringLiteral("demo"));
        tap(visibleText(QStringLiteral("Se connecter")));
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("MapView"); }));
        QVERIFY(waitFor([this] { return app()->loggedOnce() && !app()->isLoading(); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("map"));
        QCOMPARE(commands(QStringLiteral("ConnectXML")).size(), 1);
    }
};

JOURNEY_MAIN(tst_Journey1FirstStart)
#include "tst_Journey1FirstStart.moc"
