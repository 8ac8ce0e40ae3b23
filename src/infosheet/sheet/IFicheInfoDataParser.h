#pragma once

#include "infosheet/sheet/FicheInfoDataBase.h"
#include "protocol/net/IXmlParser.h"

#include <QMetaType>

class IFicheInfo;

// Turns an information-sheet answer into a parsed sheet. The generic
// parseXML takes the owner (IFicheInfo*) and the edit flag as arguments.
class IFicheInfoDataParser : public IXmlParser {
public:
    using IXmlParser::parseXML;

    // The parsed sheet, or none when the answer has no "INFO". The parser adds
    // to the answer document itself (joined tables without records).
    virtual FicheInfoDataBasePtr parseXML(const pugi::xml_node& answer, IFicheInfo* owner, bool isEdition = false) = 0;
    // Elements that load images get it.
    virtual void setUseProxy(bool useProxy) = 0;
};

Q_DECLARE_METATYPE(IFicheInfo*)
