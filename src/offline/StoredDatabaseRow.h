#pragma once

#include "app/widgets/ClickableDecoratorItemRendererAS.h"
#include "offline/InfoStoredData.h"

// A database's row: its label, its size, and a trash zone at its right end.
class StoredDatabaseRow : public ClickableDecoratorItemRendererAS {
    Q_OBJECT
public:
    static constexpr int TRASH_SIZE = 28;

    explicit StoredDatabaseRow(QWidget* parent = nullptr);
    ~StoredDatabaseRow() override;

    void setData(const QVariant& data) override;

private:
    void onDetailsChanged(Event& event);

    InfoStoredDataPtr m_row;
};
