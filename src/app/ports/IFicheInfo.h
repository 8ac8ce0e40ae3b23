#pragma once

#include "protocol/events/EventDispatcher.h"
#include "protocol/model/SearchResultModel.h"
#include "protocol/net/XmlAnswer.h"

#include <QString>

#include <functional>
#include <memory>

class IFicheInfoData;
class IFicheInfoManager;
class QMetaObject;
class QWidget;
class UIFicheInfoJoinParameters;

// The body of an information sheet (the information-sheet library implements
// it): the manager fills it with an object, its answer and the parsed sheet;
// it sends its own requests back to the manager as sheet events. Observers
// listen on it for changes of its title and opener.
class IFicheInfo : public EventDispatcher {
public:
    ~IFicheInfo() override = default;

    virtual void setVisible(bool visible) = 0;
    // Out of the layout, it takes no room in its holder.
    virtual void setIncludeInLayout(bool include) = 0;
    // The widget that shows the body.
    virtual QWidget* asWidget() = 0;

    // The picture size sent with "GetInfo".
    virtual QString getMapSize() const = 0;
    // The class a pop-up body is made of when the body is not one itself.
    virtual const QMetaObject* getClass() const = 0;
    virtual std::shared_ptr<IFicheInfoData> dataToLoad() const = 0;
    // Lays the parsed sheet out (at once, or when the body is created).
    virtual void setDataToLoad(const std::shared_ptr<IFicheInfoData>& data) = 0;
    virtual const XmlAnswer& sourceXML() const = 0;
    virtual void setSourceXML(const XmlAnswer& xml) = 0;
    virtual IFicheInfoManager* ficheInfoManager() const = 0;
    virtual QWidget* exportBox() const = 0;
    virtual QWidget* controlBarInfoComponent() const = 0;
    // Where the rows live and plugins add their components.
    virtual QWidget* mainContentComponent() const = 0;
    // A null manager is ignored: the previous one stays.
    virtual void setFicheInfoManager(IFicheInfoManager* manager) = 0;
    virtual SearchResultModelPtr srm() const = 0;
    virtual void setSrm(const SearchResultModelPtr& srm) = 0;
    virtual bool isEdition() const = 0;
    virtual void setIsEdition(bool isEdition) = 0;
    virtual bool isPopUp() const = 0;
    virtual bool isForAdding() const = 0;
    virtual void setIsForAdding(bool isForAdding) = 0;
    // The sheet this joined sheet was opened from, or none.
    virtual IFicheInfo* opener() const = 0;
    virtual void setOpener(IFicheInfo* opener) = 0;
    // Fetches the sheet again into this body, for viewing.
    virtual void reload() = 0;
    // Called by the manager after a save that succeeded or failed; may be empty.
    virtual std::function<void()> onEditionSuccess() const = 0;
    virtual std::function<void()> onEditionFailure() const = 0;
    // Leaves the sheet for the map screen; `closeEvent` is a pop-up's close.
    virtual void removeMe(Event* closeEvent = nullptr) = 0;

    // The join of the request the body was last filled for; none outside a
    // joined table.
    virtual std::shared_ptr<UIFicheInfoJoinParameters> joinParams() const = 0;
    virtual void setJoinParams(const std::shared_ptr<UIFicheInfoJoinParameters>& joinParams) = 0;
};
