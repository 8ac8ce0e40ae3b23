/*
 * Runs the client against a fake server through whole edits: a triangle is drawn and validated, a
 * form or sheet opens, and the checks read both the screen and the requests received. init()
 * brings a fresh run to the map in online mode, and cleanup() puts the static settings back so
 * that the offline test does not affect the next one. Much happens through the event loop, so the
 * tests wait for a view to appear or for loading to end. form() and row() look up the live objects
 * at each call, so they follow a form that closes and reopens.
 */
#include "../app/Screenshots.h"
#include "../map/EditClientRunTest.h"

#include "app/widgets/LoadingOverlay.h"
#include "app/menu/MenuItem.h"
#include "app/menu/MenuOrvikEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/menu/ExtrasManager.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "infosheet/geocoding/GeocodingView.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "infosheet/rows/UIFicheInfoRowComboBox.h"
#include "infosheet/geocoding/MobileGeocodingController.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/ChoiceList.h"
#include "protocol/ui/PickAnchorPopUp.h"
#include "protocol/events/EventBroker.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include "FakeEditableLayer.h"

#include <QLineEdit>
#include <QPushButton>

// The running client with the sample application: a polygon drawn on the
// editable layer and validated gets its attributes from the geocoding form
// online, or opens its sheet as an edit form offline.
class tst_GeocodingClientRun : public EditClientRunTest {
    Q_OBJECT

    GeocodingView* form() const { return qobject_cast<GeocodingView*>(m_run->app->viewNavigator()->activeView()); }
    GeocodingManagerBase* geocoding() const { return m_run->app->geocodingManager; }

    // The triangle drawn with the pins and validated from the map screen.
    bool drawAndValidateTriangle() { return drawTriangle() && validateFromTheScreen(); }
    // The form's row of that field name.
    IUIFicheInfoRow* row(const QString& name) const
    {
        for (const GeocodingRowPtr& row : geocoding()->controller()->geocodingForm())
            if (row->getName() == name)
                return row.get();
        return nullptr;
    }
    // Null when the form has no such row, or when the row's second grid item is absent or holds no
    // line edit. Some tests use the result directly, so the name has to be that of a text field.
    QLineEdit* textField(const QString& name) const
    {
        IUIFicheInfoRow* found = row(name);
        return found && found->getGridItem2() ? found->getGridItem2()->findChild<QLineEdit*>() : nullptr;
    }

private slots:
    void init()
    {
        // The pool type is static and shared by the whole test program. It is set before the run
        // starts so that the way to the map is done online.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        // The screenshots show the screens, not the busy overlay fading out.
        LoadingOverlay::FADE_DURATION = 0;
        setUpRun(false);
        runToMap();
        InfoSheetInstaller::install(*m_run->app);
        RequestManager::getInstance()->setResendDelays(5, 5);
    }
    void cleanup()
    {
        // Qt Test calls cleanup() after a failed check too, so the static pool type and fade
        // duration are restored whatever the test's result.
        tearDownRun();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LoadingOverlay::FADE_DURATION = LoadingOverlay::DEFAULT_FADE_DURATION;
    }

    void aPolygonDrawnOnlineGetsItsAttributesFromTheForm()
    {
        QVERIFY(startEdit());
        QVERIFY(drawAndValidateTriangle());
        QVERIFY(MapClientRun::waitFor([this] { return form() != nullptr; }));
        QCOMPARE(m_server->commands("GetGeocodeInfo").size(), 1);
        // The id is kept to compare it with the one in the write below: both requests must concern
        // the same shape.
        const QString shapeId = FakeCommandAnswers::actionItems(m_server->commands("GetGeocodeInfo").first())
                                    .value(QStringLiteral("IDGEO"));
        QVERIFY(shapeId.toInt() >= 100);
        QCOMPARE(form()->title(), QStringLiteral("Détails sur l'édition"));
        // The form can be active while the application still loads, so typing waits for the end of
        // loading.
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));

        QLineEdit* name = textField(QStringLiteral("NOM"));
        QVERIFY(name);
        name->setText(QStringLiteral("Le Grand Pré"));
        QLineEdit* surface = textField(QStringLiteral("SURFACE"));
        QVERIFY(surface);
        surface->setText(QStringLiteral("1250.5"));
        writeScreenshot(form(), QStringLiteral("geocoding_form"));
        // The choice written is the picked entry's value, not its label.
        auto* nature = dynamic_cast<UIFicheInfoRowComboBox*>(row(QStringLiteral("NATURE")));
        QVERIFY(nature);
        // Picking takes three steps: open the list, click the entry, wait for the list to close.
        // Item 1 is the second entry, shown as "Pré"; its value "P" is what the request carries
        // below.
        nature->openPickList();
        QVERIFY(nature->pickList());
        ChoiceList* choices = nature->pickList()->list();
        QCOMPARE(choices->item(1)->text(), QStringLiteral("Pré"));
        // An item view takes mouse events on its viewport, and visualItemRect() gives coordinates
        // in that viewport, so the click lands in the middle of the entry.
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualItemRect(choices->item(1)).center());
        QTRY_VERIFY(!nature->pickList());

        form()->validButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return mapView() != nullptr && !m_run->app->isLoading(); }));
        QCOMPARE(m_server->commands("Geocode").size(), 1);
        const FakeRequest sent = m_server->commands("Geocode").first();
        QCOMPARE(FakeCommandAnswers::actionItems(sent).value(QStringLiteral("IDGEO")), shapeId);
        // Fields are sent as table name, dot, field name. Those of the layer come under
        // Couche_Pellar, the one of the PROPRIETAIRE table under that table's name.
        QCOMPARE(sent.value(QStringLiteral("Couche_Pellar.NOM")), QStringLiteral("Le Grand Pré"));
        QCOMPARE(sent.value(QStringLiteral("Couche_Pellar.SURFACE")), QStringLiteral("1250.5"));
        QCOMPARE(sent.value(QStringLiteral("Couche_Pellar.NATURE")), QStringLiteral("P"));
        QCOMPARE(sent.value(QStringLiteral("PROPRIETAIRE.NOM_PROPRIETAIRE")), QStringLiteral(""));
        QVERIFY(geocoding()->controller()->model().dataProviderAdded().isEmpty());
        // The form went with the write.
        for (View* view : m_run->app->viewNavigator()->views())
            QVERIFY(!qobject_cast<GeocodingView*>(view));
    }

    void anInvalidEntryKeepsTheFormAndWhatWasTyped()
    {
        QVERIFY(startEdit());
        QVERIFY(drawAndValidateTriangle());
        QVERIFY(MapClientRun::waitFor([this] { return form() != nullptr && !m_run->app->isLoading(); }));
        // SURFACE takes a number, so this text fails the client's own check before a request is
        // made.
        textField(QStringLiteral("SURFACE"))->setText(QStringLiteral("grande"));
        form()->validButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
        QVERIFY(form());
        QCOMPARE(textField(QStringLiteral("SURFACE"))->text(), QStringLiteral("grande"));
        QVERIFY(m_server->commands("Geocode").isEmpty());

        // Put right, the same form writes.
        textField(QStringLiteral("SURFACE"))->setText(QStringLiteral("80"));
        form()->validButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return mapView() != nullptr && !m_run->app->isLoading(); }));
        QCOMPARE(m_server->commands("Geocode").size(), 1);
    }

    void aWriteLeftUnansweredIsNotActedOnWithTheNextOne()
    {
        QVERIFY(startEdit());
        QVERIFY(drawAndValidateTriangle());
        QVERIFY(MapClientRun::waitFor([this] { return form() != nullptr && !m_run->app->isLoading(); }));
        // The fault hits a single Geocode request, so the second click below gets a normal answer.
        m_server->failCommand("Geocode", FakeFault::error(12), 1);
        form()->validButton()->click();
        // Both conditions are needed: the request is counted before its answer is handled, and the
        // end of loading alone would not show that a request had left.
        QVERIFY(MapClientRun::waitFor(
            [this] { return m_server->commands("Geocode").size() == 1 && !m_run->app->isLoading(); }));
        QVERIFY(form());

        // Emptied so that the count below covers the second attempt alone. Were the first write's
        // handling still waiting, the one answer would lead to the map twice and the count would
        // be 2.
        m_run->views.clear();
        form()->validButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return mapView() != nullptr && !m_run->app->isLoading(); }));
        QCOMPARE(m_server->commands("Geocode").size(), 2);
        QCOMPARE(m_run->views.count(MobileConstants::MAP_VIEW), 1);
    }

    void aCancelledFormComesBackWithTheSessionsNewShapes()
    {
        QVERIFY(startEdit());
        QVERIFY(drawAndValidateTriangle());
        QVERIFY(MapClientRun::waitFor([this] { return form() != nullptr && !m_run->app->isLoading(); }));
        const int shapeId = geocoding()->controller()->editedGeocodingShape()->id();
        form()->cancelButton()->click();
        // No wait: cancelling goes back to the map within the click itself, and the shape stays
        // first in the queue.
        QVERIFY(mapView());
        QCOMPARE(geocoding()->controller()->model().dataProviderAdded().first()->id(), shapeId);

        // The server still lists the shape among the session's new shapes.
        geocoding()->displayGeoCodeNewShapesBack();
        QVERIFY(MapClientRun::waitFor([this] { return form() != nullptr && !m_run->app->isLoading(); }));
        QCOMPARE(m_server->commands("GetGeometryModification").size(), 1);
        QCOMPARE(m_server->commands("GetGeocodeInfo").size(), 2);
        QCOMPARE(FakeCommandAnswers::actionItems(m_server->commands("GetGeocodeInfo").last()).value("IDGEO"),
                 QString::number(shapeId));
    }

    void aPolygonDrawnOfflineOpensItsSheetAsAnEditForm()
    {
        // The first edit online fills the editable-layer store.
        QVERIFY(fillTheEditableLayerStore());
        // An offline addition opens a sheet only if the layer's edit entry names one, so the entry
        // gets its sheet name here.
        for (const MenuItemPtr& item : m_run->app->extrasManager->getExtrasItems())
            if (item->label() == LAYER)
                item->setInfoName(QStringLiteral("Parcelles cadastrales"));

        QObject guard;
        SearchResultModelPtr opened;
        QVariant context;
        // The navigation event carries the object to show as data and the opening context as
        // parameters. Moves to other views are ignored.
        m_run->app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, &guard, [&](Event& e) {
            const auto& go = static_cast<NavigationEvent&>(e);
            if (go.viewId() == MobileConstants::INFOSHEET_VIEW) {
                opened = go.data().value<SearchResultModelPtr>();
                context = go.params();
            }
        }, 20);
        // Offline starts only now, as the store had to be filled online. The request log is
        // emptied so that the later check covers the offline edit alone.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        m_server->clearRequests();
        QVERIFY(startEdit());
        QVERIFY(drawAndValidateTriangle());
        QVERIFY(MapClientRun::waitFor([&opened] { return opened != nullptr; }));
        QCOMPARE(opened->infoName(), QStringLiteral("Parcelles cadastrales"));
        QCOMPARE(context.toMap().value(QStringLiteral("isEdition")), QVariant(true));
        QVERIFY(m_server->commands("GetGeocodeInfo").isEmpty());

        const QList<ModifGeomEditionPtr> editions = pendingEdits();
        QCOMPARE(editions.size(), 1);
        // The server has given no id for this shape, so the sheet's object is identified by the
        // prefix followed by the addition hash of the single pending edit.
        QCOMPARE(opened->champGeo(), GeocodingManagerBase::ID_ADDITION_PREFIX + editions.first()->additionHash());
    }
};

QTEST_MAIN(tst_GeocodingClientRun)
#include "tst_GeocodingClientRun.moc"
