/*
 * Runs the shared panel with a database controller, which needs the sheet name besides the key, so
 * infoName has to be copied over before the list is asked.
 */
#include "plugins/multimedia/MultimediaComponentDB.h"

#include "plugins/multimedia/MultimediaControllerDB.h"

MultimediaComponentDB::MultimediaComponentDB(OrvikMobileGP* application, QWidget* parent)
    : MultimediaComponent(new MultimediaControllerDB(application), application, parent)
{
}

void MultimediaComponentDB::init()
{
    listenToController();
    if (auto* controller = qobject_cast<MultimediaControllerDB*>(this->controller())) {
        controller->_infoName = infoName;
        controller->getRepertoriesFromServer(getChampGeo());
    }
}
