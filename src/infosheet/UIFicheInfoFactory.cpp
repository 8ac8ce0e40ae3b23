#include "infosheet/UIFicheInfoFactory.h"

#include <stdexcept>

UIFicheInfoElementPtr UIFicheInfoFactory::createFicheInfoComp(const QString& type, IFicheInfo* owner)
{
    Q_UNUSED(type);
    Q_UNUSED(owner);
    throw std::runtime_error(UNKNOWN_TYPE_ERROR.toStdString());
}
