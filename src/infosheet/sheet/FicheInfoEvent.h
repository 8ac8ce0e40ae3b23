#pragma once

#include "infosheet/sheet/UIFicheInfoJoinParameters.h"
#include "protocol/events/Event.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/model/SearchResultModel.h"

class IFicheInfo;

// The one event of the information-sheet chain, dispatched on the sheet
// manager: open requests, the request for a body and for its data, the
// announcement of loaded data, the values to save. A listener that serves a
// request instead of the manager registers above priority 0 and stops it.
class FicheInfoEvent : public Event {
public:
    static inline const QString OPEN_INFO = QStringLiteral("openInfo");
    static inline const QString OPEN_EMPTY_INFO = QStringLiteral("openEmptyInfo");
    static inline const QString GET_VIEW = QStringLiteral("getView");
    static inline const QString GET_DATA = QStringLiteral("getData");
    static inline const QString GET_PDF = QStringLiteral("getPDF");
    static inline const QString GET_WORD = QStringLiteral("getWord");
    static inline const QString GET_HTML = QStringLiteral("getHTML");
    static inline const QString DATA_RECEIVED = QStringLiteral("dataReceived");
    static inline const QString GET_EDITION_POSTDATA = QStringLiteral("getEditionPostData");

    // One field name with its text value per pair.
    using PostEditionData = RequestFormatter::Record;

    FicheInfoEvent(const QString& type, SearchResultModelPtr srm, IFicheInfo* view = nullptr, bool isEdition = false,
                   UIFicheInfoJoinParametersPtr joinParams = nullptr, PostEditionData postEditionData = {});

    const SearchResultModelPtr& srm() const { return m_srm; }
    IFicheInfo* view() const { return m_view; }
    void setView(IFicheInfo* view) { m_view = view; }
    bool isEdition() const { return m_isEdition; }
    void setIsEdition(bool isEdition) { m_isEdition = isEdition; }
    // Never taken from the event a new one is built from.
    bool isForAdding() const { return m_isForAdding; }
    void setIsForAdding(bool isForAdding) { m_isForAdding = isForAdding; }
    const UIFicheInfoJoinParametersPtr& joinParams() const { return m_joinParams; }
    void setJoinParams(const UIFicheInfoJoinParametersPtr& joinParams) { m_joinParams = joinParams; }
    const PostEditionData& postEditionData() const { return m_postEditionData; }

    // The same event for a re-dispatch of this very event.
    std::unique_ptr<Event> clone() const override;

private:
    SearchResultModelPtr m_srm;
    IFicheInfo* m_view;
    bool m_isEdition;
    bool m_isForAdding = false;
    UIFicheInfoJoinParametersPtr m_joinParams;
    PostEditionData m_postEditionData;
};
