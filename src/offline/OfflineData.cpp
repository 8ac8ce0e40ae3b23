/*
 * Turns the `pack` elements of a server answer into packages, still in their default state, and
 * tells a package's listeners when its state moves to a different value.
 */
#include "offline/OfflineData.h"

#include "protocol/net/XmlAnswer.h"

#include <pugixml.hpp>

void OfflineData::setState(int state)
{
    // Storing the same value again stays silent, so listeners react to real changes.
    if (state == m_state)
        return;
    m_state = state;
    Event changed(STATE_CHANGED);
    dispatchEvent(changed);
}

QList<OfflineDataPtr> OfflineData::readPackageList(const XmlAnswer& answer)
{
    QList<OfflineDataPtr> out;
    for (const pugi::xml_node& pack : answer.root().children("pack")) {
        auto data = std::make_shared<OfflineData>();
        data->label = QString::fromUtf8(pack.attribute("label").value());
        bool isNumber = false;
        const int type = QString::fromUtf8(pack.attribute("type").value()).trimmed().toInt(&isNumber);
        // A missing or non-numeric type falls back to DATA: " 2 " reads as 2, "abc" as DATA.
        data->type = isNumber ? type : OfflineDataType::DATA;
        data->size = QString::fromUtf8(pack.attribute("size").value());
        data->zip = QString::fromUtf8(pack.attribute("zip").value());
        for (const pugi::xml_node& url : pack.children("data"))
            data->datas << QString::fromUtf8(url.child_value()).trimmed();
        out << data;
    }
    return out;
}
