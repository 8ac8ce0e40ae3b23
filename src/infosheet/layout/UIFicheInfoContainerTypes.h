#pragma once

#include <QString>

// The kinds of presentation containers ("type" of a "ct"), compared exactly.
class UIFicheInfoContainerTypes {
public:
    UIFicheInfoContainerTypes() = delete;

    static inline const QString TAB = QStringLiteral("tab");
    static inline const QString FIELDSET = QStringLiteral("fieldset");
};
