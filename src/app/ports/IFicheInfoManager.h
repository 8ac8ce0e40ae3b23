#pragma once

#include "protocol/events/ManagerBase.h"
#include "protocol/model/SearchResultModel.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class FicheInfoEvent;
class IApplicationManager;
class IFicheInfo;
class IPluginManager;
class IUIFicheInfoElement;

// The information-sheet manager as the plugins, the bubbles and the sheet
// screens see it; the information-sheet library implements it. Every request
// about a sheet is a FicheInfoEvent dispatched on it; listeners with a higher
// priority may take a request before the manager does.
class IFicheInfoManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    virtual IApplicationManager* applicationManager() const { return nullptr; }
    // The parser reaches the plugins through it.
    virtual IPluginManager* pluginManager() const { return nullptr; }

    // Takes the sheet answer of the "getData" request `event`; a plugin that
    // took the request hands its own answer here. A null event is refused.
    virtual void getDataFromOrvikHandler(const XmlAnswer& sheet, FicheInfoEvent* event)
    {
        Q_UNUSED(sheet);
        Q_UNUSED(event);
    }
    // Checks the entries of an edited sheet and, when they pass, saves them.
    virtual void validateEntries(const QList<std::shared_ptr<IUIFicheInfoElement>>& elements,
                                 const SearchResultModelPtr& srm, IFicheInfo* ficheInfo)
    {
        Q_UNUSED(elements);
        Q_UNUSED(srm);
        Q_UNUSED(ficheInfo);
    }
    // Takes the server's answer to a save made from `ficheInfo`.
    virtual void validateEntriesHandler(const XmlAnswer& answer, IFicheInfo* ficheInfo)
    {
        Q_UNUSED(answer);
        Q_UNUSED(ficheInfo);
    }

    // Fills `ficheInfo` with the sheet of `result` ("openInfo"); without a
    // component, one is asked for ("getView").
    virtual void openInfo(const SearchResultModelPtr& result, IFicheInfo* ficheInfo) = 0;
    // A sheet screen's request (the action GET_INFO_SHEET): "openInfo" with no
    // component, for editing when `isEdition`.
    virtual void openInfoSheet(const SearchResultModelPtr& result, bool isEdition)
    {
        Q_UNUSED(isEdition);
        openInfo(result, nullptr);
    }

    // Drops the pending edits of an object added offline whose form was cancelled.
    virtual void removeMGEByHash(const QString& hash) { Q_UNUSED(hash); }
    // The deletion of an object from its sheet; `done` runs once it is deleted.
    // Returns false when the system cannot delete it (`done` is then never called).
    virtual bool removeSRM(const SearchResultModelPtr& srm, std::function<void()> done)
    {
        Q_UNUSED(srm);
        Q_UNUSED(done);
        return false;
    }
};
