#pragma once

#include "offline/OfflineDataItemRenderer.h"

// The packages screen's row: a package row ending with a right-pointing arrow.
class OfflinePackageRow : public OfflineDataItemRenderer {
    Q_OBJECT
public:
    static constexpr int ARROW_SIZE = 24;

    explicit OfflinePackageRow(QWidget* parent = nullptr);
};
