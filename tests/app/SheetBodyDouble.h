#pragma once

#include "app/ports/IFicheInfo.h"

#include <QWidget>

// A sheet body that only keeps what it is given: for the tests of whoever
// holds or fills a sheet without showing it.
class SheetBodyDouble : public IFicheInfo {
public:
    void setVisible(bool v) override { visible = v; }
    void setIncludeInLayout(bool include) override { inLayout = include; }
    // The widget is a member, so its address is good for as long as the double lives. If it is
    // given a parent, the double must be destroyed before that parent, which would otherwise
    // delete a member.
    QWidget* asWidget() override { return &widget; }
    QString getMapSize() const override { return QStringLiteral("0@0"); }
    const QMetaObject* getClass() const override { return nullptr; }
    std::shared_ptr<IFicheInfoData> dataToLoad() const override { return data; }
    void setDataToLoad(const std::shared_ptr<IFicheInfoData>& d) override { data = d; }
    const XmlAnswer& sourceXML() const override { return source; }
    void setSourceXML(const XmlAnswer& xml) override { source = xml; }
    IFicheInfoManager* ficheInfoManager() const override { return manager; }
    QWidget* exportBox() const override { return nullptr; }
    QWidget* controlBarInfoComponent() const override { return nullptr; }
    // The same widget as asWidget(); the cast is needed because this getter is const.
    QWidget* mainContentComponent() const override { return const_cast<QWidget*>(&widget); }
    void setFicheInfoManager(IFicheInfoManager* m) override
    {
        // A null manager is ignored and the earlier one stays; a test that wants none sets the
        // field directly.
        if (m)
            manager = m;
    }
    SearchResultModelPtr srm() const override { return result; }
    void setSrm(const SearchResultModelPtr& r) override { result = r; }
    bool isEdition() const override { return edition; }
    void setIsEdition(bool e) override { edition = e; }
    bool isPopUp() const override { return true; }
    bool isForAdding() const override { return adding; }
    void setIsForAdding(bool a) override { adding = a; }
    IFicheInfo* opener() const override { return openedFrom; }
    void setOpener(IFicheInfo* o) override { openedFrom = o; }
    void reload() override { ++reloads; }
    // An empty function, as for the failure case: it has to be tested before it is called, since
    // calling it throws.
    std::function<void()> onEditionSuccess() const override { return {}; }
    std::function<void()> onEditionFailure() const override { return {}; }
    void removeMe(Event*) override { ++removals; }
    std::shared_ptr<UIFicheInfoJoinParameters> joinParams() const override { return join; }
    void setJoinParams(const std::shared_ptr<UIFicheInfoJoinParameters>& j) override { join = j; }

    QWidget widget;
    bool visible = true;
    bool inLayout = true;
    std::shared_ptr<IFicheInfoData> data;
    XmlAnswer source;
    IFicheInfoManager* manager = nullptr;
    // Starts as an empty model instead of null, so srm() can be dereferenced before any setSrm.
    SearchResultModelPtr result = std::make_shared<SearchResultModel>();
    bool edition = false;
    bool adding = false;
    IFicheInfo* openedFrom = nullptr;
    int reloads = 0;
    int removals = 0;
    std::shared_ptr<UIFicheInfoJoinParameters> join;
};
