#pragma once

#include "protocol/events/Event.h"
#include "protocol/model/SearchResultModel.h"

#include <QString>

class IInfoBubble;

// What a bubble asks of its manager, and what the manager tells its listeners.
class InfoBubbleEvent : public Event {
public:
    // A bubble changed its size: place it again and hold it in view.
    static inline const QString REFRESH_POSITION = QStringLiteral("refreshPosition");
    static inline const QString CLOSE_BUBBLE = QStringLiteral("closeBubble");
    // A bubble asks for its sheet, with its result.
    static inline const QString GET_INFO = QStringLiteral("getInfo");
    static inline const QString ADD_TO_ROUTING = QStringLiteral("addToRouting");
    // A link inside a bubble, with its address in linkValue.
    static inline const QString ON_LINK_CLICKED = QStringLiteral("onLinkClicked");
    // The bubble's sheet has nothing to show.
    static inline const QString BUBBLE_OPENED = QStringLiteral("bubbleOpened");

    InfoBubbleEvent(const QString& type, IInfoBubble* infoBubble = nullptr,
                    SearchResultModelPtr searchResultModel = nullptr, QString linkValue = QString(),
                    bool bubbles = false, bool cancelable = false);
    std::unique_ptr<Event> clone() const override;

    IInfoBubble* infoBubble() const { return m_infoBubble; }
    const SearchResultModelPtr& searchResultModel() const { return m_searchResultModel; }
    const QString& linkValue() const { return m_linkValue; }

private:
    IInfoBubble* m_infoBubble;
    SearchResultModelPtr m_searchResultModel;
    QString m_linkValue;
};
