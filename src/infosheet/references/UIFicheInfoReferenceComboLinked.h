#pragma once

#include "infosheet/references/UIFicheInfoReferenceBase.h"

// A reference to a linked choice list of an edit form, with the settings it
// gives to that list.
class UIFicheInfoReferenceComboLinked : public UIFicheInfoReferenceBase {
public:
    QString searchName = QStringLiteral("");
    QString filterName = QStringLiteral("");
    QString filterDepends = QStringLiteral("");
    QString nextLinked = QStringLiteral("");
};
