#pragma once

#include "infosheet/rows/IUIFicheInfoElement.h"

#include <QString>

class IFicheInfo;

// Makes the form element of an element type (a row or a table).
class UIFicheInfoFactory {
public:
    static inline const QString UNKNOWN_TYPE_ERROR = QStringLiteral("UIFicheInfoFactory::Type non reconnu");

    UIFicheInfoFactory() = delete;

    // A new element of the class for `type`, its owner set when one is given.
    // Throws std::runtime_error(UNKNOWN_TYPE_ERROR) for a type without class
    // ("TableEditable" included); it reaches the application's handler of
    // uncaught errors.
    static UIFicheInfoElementPtr createFicheInfoComp(const QString& type, IFicheInfo* owner = nullptr);
};
