/*
 * Creates the results controller as a child of the application and connects it to the managers and
 * the click tool found there. Those pointers are read once, so they must be set on the application
 * before install runs.
 */
#include "search/SearchInstaller.h"

#include "app/OrvikMobileGP.h"
#include "map/ClickMapToolHandler.h"
#include "map/InfoBubbleManager.h"
#include "map/MapManager.h"
#include "map/MultiMarkerManager.h"
#include "search/MainResultsController.h"
#include "search/ResultControllerBase.h"

namespace {

// The results controller; map queries hand it their answers.
void installResults(OrvikMobileGP& application)
{
    auto* controller = new MainResultsController(&application);
    // Gives null when the application's map manager is of another type.
    controller->setMapManager(dynamic_cast<MapManager*>(application.mapManager));
    controller->setMultiMarkerManager(application.multiMarkerManager);
    controller->setInfoBubbleManager(application.infoBubbleManager);
    controller->setNavigator(application.navigator());
    application.mainResultsController = controller;
    if (ClickMapToolHandler* handler = application.clickMapToolHandler) {
        handler->setMainResultController(controller);
        handler->setResultReader(std::make_unique<ResultControllerBase>());
    }
}

}

void SearchInstaller::install(OrvikMobileGP& application)
{
    installResults(application);
}
