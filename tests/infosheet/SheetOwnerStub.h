/*
 * Gives the tests of single sheet elements an owner and a manager without any server, store or
 * screen. An element under test asks its owner for the manager and dispatches on it; the manager's
 * listeners copy the request into lists the test then reads. The owner stub answers the rest of
 * the sheet interface with fixed or simply stored values.
 */
#pragma once

#include "app/IFicheInfo.h"
#include "app/IFicheInfoManager.h"
#include "app/NavigationEvent.h"
#include "infosheet/FicheInfoEvent.h"

#include <QWidget>

#include <memory>

// The sheet manager of the tests: writes down the requests dispatched on it.
class RecordingFicheInfoManager : public IFicheInfoManager {
public:
    // The listeners capture this object, so it must stay where it was built while events are
    // dispatched on it.
    RecordingFicheInfoManager()
    {
        addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& event) {
            // The cast is unchecked: whatever is dispatched under this type must be a
            // NavigationEvent.
            auto& go = static_cast<NavigationEvent&>(event);
            views << go.viewId();
            viewData << go.data();
        });
        addEventListener(FicheInfoEvent::OPEN_EMPTY_INFO, [this](Event& event) {
            auto& open = static_cast<FicheInfoEvent&>(event);
            // The four lists grow together, so the same index in each describes one request.
            emptyForms << open.srm();
            emptyFormEdition << open.isEdition();
            emptyFormJoins << open.joinParams();
            emptyFormViews << open.view();
        });
    }
    // Direct calls leave no trace; only dispatched events are recorded.
    void openInfo(const SearchResultModelPtr&, IFicheInfo*) override {}

    QStringList views;
    QVariantList viewData;
    QList<SearchResultModelPtr> emptyForms;
    QList<bool> emptyFormEdition;
    QList<UIFicheInfoJoinParametersPtr> emptyFormJoins;
    // Plain pointers that are not owned; compare them, but do not follow them once the view may be
    // gone.
    QList<IFicheInfo*> emptyFormViews;
};

// A sheet body that only knows its manager and its widget: the owner of the
// elements under test.
class SheetOwnerStub : public IFicheInfo {
public:
    explicit SheetOwnerStub(IFicheInfoManager* manager) : m_manager(manager) {}

    void setVisible(bool visible) override { m_widget.setVisible(visible); }
    void setIncludeInLayout(bool) override {}
    // The widget is a member of the stub, so callers must not delete it. Widgets parented to it
    // are deleted along with the stub.
    QWidget* asWidget() override { return &m_widget; }
    QString getMapSize() const override { return QStringLiteral("0@0"); }
    const QMetaObject* getClass() const override { return nullptr; }
    std::shared_ptr<IFicheInfoData> dataToLoad() const override { return nullptr; }
    void setDataToLoad(const std::shared_ptr<IFicheInfoData>&) override {}
    const XmlAnswer& sourceXML() const override { return m_source; }
    void setSourceXML(const XmlAnswer& xml) override { m_source = xml; }
    IFicheInfoManager* ficheInfoManager() const override { return m_manager; }
    QWidget* exportBox() const override { return nullptr; }
    QWidget* controlBarInfoComponent() const override { return nullptr; }
    QWidget* mainContentComponent() const override { return nullptr; }
    void setFicheInfoManager(IFicheInfoManager* manager) override
    {
        // Null is ignored and the manager from the constructor stays, so elements always find the
        // last real one.
        if (manager)
            m_manager = manager;
    }
    SearchResultModelPtr srm() const override { return m_srm; }
    void setSrm(const SearchResultModelPtr& srm) override { m_srm = srm; }
    // Stays false whatever setIsEdition is given, since the setter drops its argument.
    bool isEdition() const override { return false; }
    void setIsEdition(bool) override {}
    bool isPopUp() const override { return false; }
    bool isForAdding() const override { return false; }
    void setIsForAdding(bool) override {}
    IFicheInfo* opener() const override { return m_opener; }
    void setOpener(IFicheInfo* opener) override { m_opener = opener; }
    void reload() override {}
    // Both callbacks are empty functions; a caller has to test them before the call, as calling an
    // empty one throws.
    std::function<void()> onEditionSuccess() const override { return {}; }
    std::function<void()> onEditionFailure() const override { return {}; }
    void removeMe(Event*) override {}
    std::shared_ptr<UIFicheInfoJoinParameters> joinParams() const override { return m_joinParams; }
    void setJoinParams(const std::shared_ptr<UIFicheInfoJoinParameters>& joinParams) override
    {
        m_joinParams = joinParams;
    }

private:
    IFicheInfoManager* m_manager;
    // A real widget held by value, so a QApplication must exist before the stub is built.
    QWidget m_widget;
    XmlAnswer m_source;
    SearchResultModelPtr m_srm;
    IFicheInfo* m_opener = nullptr;
    std::shared_ptr<UIFicheInfoJoinParameters> m_joinParams;
};
