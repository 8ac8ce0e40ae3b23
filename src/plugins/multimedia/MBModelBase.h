/*
 * Keeps the directory list and the selected directory's content as two separate answers. The
 * getters return references to the members, so a reference kept by a caller shows the new value
 * after the next set.
 */
#pragma once

#include "plugins/multimedia/IMBModel.h"

#include "protocol/events/ManagerBase.h"

// The model that each multimedia controller makes for itself.
class MBModelBase : public ManagerBase, public IMBModel {
    Q_OBJECT
public:
    explicit MBModelBase(QObject* parent = nullptr);

    const XmlAnswer& repertories() const override { return m_repertories; }
    void setRepertories(const XmlAnswer& repertories) override;
    const XmlAnswer& selectedRepertory() const override { return m_selectedRepertory; }
    void setSelectedRepertory(const XmlAnswer& content) override;

private:
    XmlAnswer m_repertories;
    XmlAnswer m_selectedRepertory;
};
