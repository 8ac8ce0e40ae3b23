#pragma once

#include "infosheet/rows/IUIFicheInfoElement.h"
#include "infosheet/layout/IUIFicheInfoLayout.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QString>

#include <memory>

class FicheInfoDataCarte;

// A parsed information sheet: the answer's header values, the sheet's flags,
// its form elements in order and the layout made for its presentation. Only
// the element list is written through this interface (by the sheet body).
class IFicheInfoData {
public:
    virtual ~IFicheInfoData() = default;

    // A copy of the answer's first "PARAMXML"; null when there is none.
    virtual const XmlAnswer& paramXML() const = 0;
    virtual QString logoUrl() const = 0;
    virtual QString copyright() const = 0;
    virtual QString port() const = 0;
    virtual std::shared_ptr<FicheInfoDataCarte> carte() const = 0;
    virtual bool canUdpate() const = 0;
    virtual bool canDelete() const = 0;
    virtual QString infoTitle() const = 0;
    virtual QString infoName() const = 0;
    virtual QString ident() const = 0;
    virtual QString multimediaPath() const = 0;
    virtual QList<UIFicheInfoElementPtr> ficheInfoComps() const = 0;
    virtual void setFicheInfoComps(const QList<UIFicheInfoElementPtr>& comps) = 0;
    virtual UIFicheInfoLayoutPtr ficheInfoLayout() const = 0;
};

using FicheInfoDataPtr = std::shared_ptr<IFicheInfoData>;
