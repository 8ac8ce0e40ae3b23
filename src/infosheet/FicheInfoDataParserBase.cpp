/*
 * Adapts the generic parse call to a typed one that subclasses can override, with defaults that
 * yield no data and no type.
 */
#include "infosheet/FicheInfoDataParserBase.h"

#include "app/IFicheInfo.h"

std::any FicheInfoDataParserBase::parseXML(const pugi::xml_node& answer, const QVariantList& arguments)
{
    // Arguments are positional, owner then edition flag; missing ones become null and false.
    IFicheInfo* owner = arguments.size() > 0 ? arguments.at(0).value<IFicheInfo*>() : nullptr;
    const bool isEdition = arguments.size() > 1 && arguments.at(1).toBool();
    FicheInfoDataBasePtr data = parseXML(answer, owner, isEdition);
    // A null result becomes an empty std::any, so has_value() tells whether anything was parsed.
    if (!data)
        return {};
    return data;
}

FicheInfoDataBasePtr FicheInfoDataParserBase::parseXML(const pugi::xml_node& answer, IFicheInfo* owner, bool isEdition)
{
    Q_UNUSED(answer);
    Q_UNUSED(owner);
    Q_UNUSED(isEdition);
    return nullptr;
}

QString FicheInfoDataParserBase::getFicheInfoType(const pugi::xml_node& valeurInfo, bool isBeingUpdated)
{
    Q_UNUSED(valeurInfo);
    Q_UNUSED(isBeingUpdated);
    return QString();
}

QList<FicheInfoDataParserBase::Hook>& FicheInfoDataParserBase::hooks()
{
    // Created on first use, whatever the order of static initialisation.
    static QList<Hook> list;
    return list;
}
