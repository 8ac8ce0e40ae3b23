#pragma once

#include "app/ClickableDecoratorItemRendererAS.h"
#include "offline/InfoStoredData.h"

// A database's row: its label, its size, and a trash zone at its right end.
class StorageManagementViewInnerClass0 : public ClickableDecoratorItemRendererAS {
    Q_OBJECT
public:
    static constexpr int TRASH_SIZE = 28;

    explicit StorageManagementViewInnerClass0(QWidget* parent = nullptr);
    ~StorageManagementViewInnerClass0() override;

    void setData(const QVariant& data) override;

private:
    void onDetailsChanged(Event& event);

    InfoStoredDataPtr m_row;
};
