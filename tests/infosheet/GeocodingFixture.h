#pragma once

#include "../layers/TestSession.h"

#include "app/menu/ExtrasManagerBase.h"
#include "app/menu/MenuItem.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "infosheet/geocoding/GeocodingEvent.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "infosheet/geocoding/MobileGeocodingController.h"
#include "map/editing/ModifGeomEvent.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/SearchResultModel.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/sql/ConnectionPool.h"

#include "FakeCommandAnswers.h"
#include "FakeEditableLayer.h"
#include "FakeServer.h"

#include <QWidget>

#include <memory>

// A geocoding manager on the fake server's sample session, with a navigator
// that writes down the screens asked for, the extras entries it looks up and
// its outcome events.
struct GeocodingFixture {
    struct Opened {
        QString viewId;
        QVariant data;
        QVariant params;
    };

    GeocodingFixture()
    {
        // Drops the lines of earlier tests, which logged() would otherwise find.
        DebugLogger::reset();
        FakeCommandAnswers::install(server);
        // The constructor goes on either way, so a test should check this flag before it relies on
        // answers.
        listening = server.listen();
        openTestSession(server);
        RequestManager::getInstance()->setResendDelays(5, 5);
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        window.resize(400, 600);
        popUps = std::make_unique<OverlayPopUpHost>(&window);
        IPopUpHost::setCurrent(popUps.get());
        manager.setExtrasManager(&extras);
        manager.setNavigator(&navigator);
        navigator.addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
            // The cast is unchecked: whatever is dispatched under GO_TO_VIEW must be a
            // NavigationEvent.
            const auto& go = static_cast<NavigationEvent&>(e);
            opened.append({go.viewId(), go.data(), go.params()});
        });
        manager.addEventListener(GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION, [this](Event& e) {
            const GeocodingShapePtr& shape = static_cast<GeocodingEvent&>(e).geocodingShape();
            // A shape with id 12 is written as "valid:12", a null shape as "valid:none".
            outcomes << QStringLiteral("valid:") + (shape ? QString::number(shape->id()) : QStringLiteral("none"));
        });
        manager.addEventListener(GeocodingEvent::GEOCODING_ELEMENTS_ERROR_EDITION, [this](Event& e) {
            // Gives "error:shape" when the event carries a shape and plain "error:" when it does
            // not.
            outcomes << QStringLiteral("error:")
                    + (static_cast<GeocodingEvent&>(e).geocodingShape() ? QStringLiteral("shape") : QString());
        });
    }
    ~GeocodingFixture()
    {
        // Cleared before the members go, so the current host does not point to popUps once that is
        // destroyed. The connection type is put back too, since a test may have changed it.
        IPopUpHost::setCurrent(nullptr);
        RequestManager::resetInstance();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    }

    // The edit's entry of the extras list, naming a sheet or none.
    void addEditEntry(const QString& label, const QString& infoName, int type = OrvikFunctionType::MODIF_GEOM)
    {
        auto entry = std::make_shared<MenuItem>();
        entry->setLabel(label);
        entry->setItemType(type);
        entry->setInfoName(infoName);
        // The list is read, extended and set again, so repeated calls add up and the entries keep
        // their order.
        MenuItemList items = extras.getExtrasItems();
        items.append(entry);
        extras.setExtrasItems(items);
    }

    // A new-shapes answer: the SHAPEs of the added and updated lists (each
    // a layer shape id, or a whole SHAPE text), then the deleted ids.
    static XmlAnswer newShapes(const QStringList& added, const QStringList& updated = {},
                               const QStringList& deleted = {})
    {
        // An item that starts with "<" goes in as it stands; any other is taken as an id. So
        // newShapes({"7"}) puts one SHAPE with ID 7 under ADDED and leaves UPDATED and DELETED
        // empty. Nothing is escaped, so the texts must be valid XML.
        const auto shapes = [](const QStringList& list) {
            QString out;
            for (const QString& s : list)
                out += s.startsWith(QLatin1Char('<'))
                    ? s
                    : QStringLiteral("<SHAPE><ID>%1</ID><LAYER>Parcelles</LAYER><TYPE>5</TYPE>"
                                     "<EDITION_NAME>Parcelles</EDITION_NAME></SHAPE>")
                          .arg(s);
            return out;
        };
        QString ids;
        for (const QString& id : deleted)
            ids += QStringLiteral("<ID>") + id + QStringLiteral("</ID>");
        return XmlAnswer::parseText(QStringLiteral("<EDITIONTOOL><STATUS>OK</STATUS><ADDED>") + shapes(added)
                                    + QStringLiteral("</ADDED><UPDATED>") + shapes(updated)
                                    + QStringLiteral("</UPDATED><DELETED>") + ids
                                    + QStringLiteral("</DELETED></EDITIONTOOL>"));
    }
    void validated(const XmlAnswer& answer)
    {
        // Calls the manager's handler directly, without dispatching the event. Answers to server
        // requests arrive later through the event loop, hence waitForForm().
        ModifGeomEvent event(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED, answer);
        manager.onModifGeomValidated(event);
    }

    GeocodingElementsModel& queue() const { return manager.controller()->model(); }
    QList<int> queuedIds() const
    {
        QList<int> ids;
        for (const GeocodingShapePtr& shape : queue().dataProviderAdded())
            ids << shape->id();
        return ids;
    }
    QStringList openedViews() const
    {
        QStringList ids;
        for (const Opened& o : opened)
            ids << o.viewId;
        return ids;
    }
    // The shape ids of the field definitions asked, in order.
    QStringList askedShapes() const
    {
        QStringList ids;
        // Read from the requests the server received, so a definition that caused no request does
        // not show here.
        for (const FakeRequest& r : server.commands(QStringLiteral("GetGeocodeInfo")))
            ids << FakeCommandAnswers::actionItems(r).value(QStringLiteral("IDGEO"));
        return ids;
    }
    bool logged(const QString& text, int level) const
    {
        // Text and level must both match exactly; part of a message is not enough.
        for (const DebugMessage& m : DebugLogger::cacheLog())
            if (m.message() == text && m.type() == level)
                return true;
        return false;
    }
    QStringList alerts() const
    {
        QStringList texts;
        // Finds pop-ups at any depth under the window.
        for (BasicPopUp* popUp : window.findChildren<BasicPopUp*>())
            texts << popUp->alertText();
        return texts;
    }
    // Waits until the field definitions of the queue's first shape made the form.
    bool waitForForm(int forms = 1) const
    {
        // Counts over the fixture's whole life: to wait for a second form pass 2, since 1 is
        // already met by the first and returns at once. Gives false after 5 s.
        return QTest::qWaitFor([this, forms] { return openedViews().count(MobileConstants::GEOCODING_VIEW) >= forms; },
                               5000);
    }

    // Members are destroyed from the last to the first, so the order matters: the manager goes
    // before the navigator and extras it was given, the host before its window, and the server
    // last.
    FakeServer server;
    bool listening = false;
    QWidget window;
    std::unique_ptr<OverlayPopUpHost> popUps;
    ExtrasManagerBase extras;
    ManagerBase navigator;
    GeocodingManagerBase manager;
    QList<Opened> opened;
    QStringList outcomes;
};
