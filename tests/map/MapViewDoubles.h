/*
 * Replaces the services around the map screen with doubles that record what the screen asks and
 * let a test push changes into it. Calls from the screen end up in public lists, counters and
 * fields that the test reads afterwards. In the other direction, a test changes a double's data
 * through a method that stores the new value and then dispatches the matching event. openMapView
 * ties the geolocation and proximity doubles to a newly opened screen.
 */
#pragma once

#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/ViewNavigator.h"
#include "map/view/IGeolocationManager.h"
#include "map/search/IMultiSuggestManager.h"
#include "map/search/IProxSearchModel.h"
#include "map/search/ISearchView.h"
#include "map/view/MapView.h"
#include "map/search/SuggestEvent.h"

#include <QCoreApplication>
#include <QPointF>

#include <optional>

// Stand-ins for the search and geolocation services the map screen calls.
class SuggestManagerDouble : public IMultiSuggestManager {
public:
    void setTextSearches(const QList<std::shared_ptr<MenuItem>>& items) override
    {
        // Stored before the event goes out, so a listener that calls textSearches() gets the new
        // list.
        searches = items;
        Event changed(ON_TEXT_SEARCHES_CHANGE);
        dispatchEvent(changed);
    }
    // The view must not be null, since both listeners are attached to it at once. Suggestion
    // requests carry their text in the event, whereas a submitted search is read from the view's
    // entry field when the event arrives.
    void setSearchView(ISearchView* value) override
    {
        view = value;
        view->addEventListener(SuggestEvent::ON_GET_SUGGESTIONS, this, [this](Event& e) {
            asked << static_cast<SuggestEvent&>(e).text;
        });
        view->addEventListener(SuggestEvent::RETRIEVE_RESULTS, this,
                               [this](Event&) { submitted << view->getEnteredText(); });
    }
    void retrieveSearchResultsForSuggestion(const MultiSuggestResult& entry) override { picked << entry.value; }
    QList<std::shared_ptr<MenuItem>> textSearches() const override { return searches; }

    ISearchView* view = nullptr;
    QList<std::shared_ptr<MenuItem>> searches;
    QStringList asked;
    QStringList submitted;
    QStringList picked;
};

class GeolocationDouble : public IGeolocationManager {
public:
    bool isSupported() const override { return supported; }
    // Only counts the request; no position or event follows until the test calls move().
    void getGeolocation() override { ++requests; }
    std::optional<QPointF> latestPosition() const override { return position; }
    // A new position, as the sensor shows it.
    void move(const QPointF& to)
    {
        position = to;
        Event shown(ON_GEOLOCATION);
        dispatchEvent(shown);
    }

    bool supported = true;
    int requests = 0;
    // Empty until the first move(), which stands for a sensor that has not answered yet.
    std::optional<QPointF> position;
};

class ProxSearchModelDouble : public IProxSearchModel {
public:
    QList<std::shared_ptr<MenuItem>> proxMenuItems() const override { return items; }
    // Use this rather than writing to items, which would change the list without telling the
    // listeners.
    void replace(const QList<std::shared_ptr<MenuItem>>& entries)
    {
        items = entries;
        Event changed(ON_PROX_SEARCHES_CHANGE);
        dispatchEvent(changed);
    }
    QList<std::shared_ptr<MenuItem>> items;
};

#include "app/ports/IModifGeomManager.h"
#include "protocol/events/ManagerBase.h"

// The edit manager as the map screen hears it: its events and the edited layer.
class ModifGeomManagerDouble : public ManagerBase, public IModifGeomManager {
public:
    void validateModGeom(const QString&) override {}
    void loadModifGeom(const QString&, const std::optional<QList<int>>&, const std::optional<SpecificCommands>&) override
    {
    }
    void loadModifGeomHandler(const XmlAnswer&, const QVariantList&) override {}
    void validateModGeomHandler(const XmlAnswer&, const QVariantList&) override {}
    void onModifGeomCancellationHandler(ModifGeomEvent&) override {}
    void unloadCurrentModGeom() override {}
    void unloadModGeom(const QString&) override {}
    QString currentEditedLayer() const override { return layer; }
    void setCurrentEditedLayer(const QString& name) override { layer = name; }
    void setOnValidationCallback(ValidationCallback) override {}
    // Tests for a null string, not an empty one: setCurrentEditedLayer(QString()) ends the edit,
    // while a layer named \"\" still counts as being edited. The empty unload methods above leave
    // the layer as it is.
    bool isEditing() const override { return !layer.isNull(); }
    EventDispatcher* eventSource() override { return this; }

    QString layer;
};

// Opens the map screen; the doubles are in place before it completes.
inline MapView* openMapView(OrvikMobileGP& app, IGeolocationManager* geolocation, IProxSearchModel* proxSearches,
                            const QVariant& data = QVariant())
{
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW, data);
    app.navigator()->dispatchEvent(go);
    // Read straight after the dispatch, so the navigator has to switch views within that call. If
    // another kind of view is active, the cast gives null and the caller receives null.
    auto* view = qobject_cast<MapView*>(app.viewNavigator()->activeView());
    if (view) {
        view->setGeolocationManager(geolocation);
        view->setProxSearchModel(proxSearches);
    }
    QCoreApplication::processEvents();
    return view;
}
