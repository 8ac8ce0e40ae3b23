#pragma once

#include "app/ports/IFicheInfoManager.h"
#include "app/shell/NavigationEvent.h"
#include "infosheet/sheet/FicheInfoEvent.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// The sheet manager of the tests: writes down the requests dispatched on it
// (its own "getData" and "getPDF" handlers have the default priority) and the
// answers handed back to it.
class RecordingFicheInfoManager : public IFicheInfoManager {
public:
    RecordingFicheInfoManager()
    {
        addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& event) {
            auto& go = static_cast<NavigationEvent&>(event);
            // views and viewData grow together, so one index belongs to one request; the four
            // emptyForm lists below work the same way.
            views << go.viewId();
            viewData << go.data();
        });
        addEventListener(FicheInfoEvent::OPEN_EMPTY_INFO, [this](Event& event) {
            auto& open = static_cast<FicheInfoEvent&>(event);
            emptyForms << open.srm();
            emptyFormEdition << open.isEdition();
            emptyFormJoins << open.joinParams();
            emptyFormViews << open.view();
        });
        addEventListener(FicheInfoEvent::GET_DATA, [this](Event&) { ++ownGetData; });
        addEventListener(FicheInfoEvent::GET_PDF, [this](Event&) { ++ownGetPdf; });
    }
    void openInfo(const SearchResultModelPtr&, IFicheInfo*) override {}
    void getDataFromOrvikHandler(const XmlAnswer& sheet, FicheInfoEvent* event) override
    {
        answers << sheet;
        // The event may be null. Then false and a null pointer are stored, which keeps the three
        // lists aligned by index.
        forAdding << (event && event->isForAdding());
        joins << (event ? event->joinParams() : nullptr);
    }

    QStringList views;
    QVariantList viewData;
    QList<SearchResultModelPtr> emptyForms;
    QList<bool> emptyFormEdition;
    QList<UIFicheInfoJoinParametersPtr> emptyFormJoins;
    // Plain pointers, not owned: compare them, but do not follow them once the view may be gone.
    QList<IFicheInfo*> emptyFormViews;
    int ownGetData = 0;
    int ownGetPdf = 0;
    QList<XmlAnswer> answers;
    QList<bool> forAdding;
    QList<UIFicheInfoJoinParametersPtr> joins;
};
