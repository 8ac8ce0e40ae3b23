#pragma once

#include "SampleClientRunTest.h"

#include "app/menu/MenuItem.h"
#include "app/menu/MenuOrvikEvent.h"
#include "map/view/MapView.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/events/EventBroker.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include "FakeEditableLayer.h"

#include <QPushButton>

// Base of the client runs that edit the sample's editable layer from the map
// screen: start the edit as the edits list does, draw the triangle with the
// pins, validate it through the report.
class EditClientRunTest : public SampleClientRunTest {
protected:
    static inline const QString LAYER = FakeEditableLayer::LAYER_NAME;
    // Three vertices beside the first parcel.
    static inline const QList<QPointF> TRIANGLE{{651500, 6861000}, {651700, 6861000}, {651600, 6861200}};

    ModifGeomManager* edits() const { return static_cast<ModifGeomManager*>(m_run->app->modifGeomManager); }
    MapView* mapView() const { return m_run->mapView(); }

    // The edit entry of the sample, as the screen's edits list broadcasts it.
    bool startEdit()
    {
        auto entry = std::make_shared<MenuItem>();
        entry->setLabel(LAYER);
        entry->setItemType(6);
        entry->setGeometryTypes({1});
        MenuOrvikEvent request(MenuOrvikEvent::ON_MODIF_GEOM_REQUESTED, entry);
        EventBroker::broadcast(request);
        return MapClientRun::waitFor(
            [this] { return mapView() && mapView()->currentState() == MapView::MODIFGEOM_STATE; });
    }
    // The triangle placed through the pins as the screen's GPS entry places them.
    bool drawTriangle()
    {
        ModifGeomMarkerManager* pins = edits()->modifGeomMarkerManager();
        if (!pins)
            return false;
        for (const QPointF& p : TRIANGLE)
            pins->addMarkerAtPositionSys(p);
        return pins->addedMarkers().size() == TRIANGLE.size();
    }
    bool validateFromTheScreen()
    {
        mapView()->validModifGeomButton()->click();
        ModifGeomReportPopUp* report = edits()->reportPopUp();
        if (!report)
            return false;
        report->leftButton()->click();
        return true;
    }
    // A first edit online fills the editable-layer store with the two
    // parcels, then is cancelled: offline edits read that store.
    bool fillTheEditableLayerStore()
    {
        if (!startEdit())
            return false;
        ModifGeomPersistorManager* stores = m_run->app->modifGeomPersistorManager;
        const bool filled = MapClientRun::waitFor([stores] {
            ModifGeomPersistor* store = stores->persistor(ModifGeomPersistorManager::format(LAYER));
            return store && store->hasKey("1_0") && store->hasKey("2_0");
        });
        mapView()->cancelModifGeomButton()->click();
        return MapClientRun::waitFor([this] { return !edits()->isEditing(); }) && filled;
    }
    // The pending edits once the queue has written at least one.
    QList<ModifGeomEditionPtr> pendingEdits()
    {
        ModifGeomEditionPersistor* pending = m_run->app->modifGeomPersistorManager->getModifGeomEditionPersistor();
        QList<ModifGeomEditionPtr> editions;
        MapClientRun::waitFor([&] {
            if (pending->keysInDB().isEmpty())
                return false;
            pending->loadMGEs([&](const QList<ModifGeomEditionPtr>& list) { editions = list; });
            return !editions.isEmpty();
        });
        return editions;
    }
};
