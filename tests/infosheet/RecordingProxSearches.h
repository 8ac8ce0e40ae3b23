#pragma once

#include "app/ports/IProxSearchManager.h"
#include "protocol/model/SearchResultModel.h"

#include <QStringList>

// The proximity searches as the sheets reach them: records resets and
// highlights ("champGeo highlighted refresh", flags as 0 or 1).
class RecordingProxSearches : public IProxSearchManager {
public:
    void setProxMenuItems(const QList<std::shared_ptr<MenuItem>>&) override {}
    void addStartupProxSearchName(const QString&) override {}
    void reset(bool refresh) override { resets << refresh; }
    void setMarkerAsHighlighted(const SearchResultModel& result, bool highlighted, bool refresh) override
    {
        highlights << QStringLiteral("%1 %2 %3").arg(result.champGeo()).arg(int(highlighted)).arg(int(refresh));
    }

    QList<bool> resets;
    QStringList highlights;
};
