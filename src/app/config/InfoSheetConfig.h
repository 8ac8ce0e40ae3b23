#pragma once

#include <QObject>

// Background of the information-sheet screen (INFOSHEET).
class InfoSheetConfig {
    Q_GADGET
    Q_PROPERTY(uint gradientColor1 MEMBER gradientColor1)
    Q_PROPERTY(uint gradientColor2 MEMBER gradientColor2)
public:
    uint gradientColor1 = 0;
    uint gradientColor2 = 0;
};
