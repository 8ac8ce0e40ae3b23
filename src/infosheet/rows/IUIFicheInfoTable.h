#pragma once

#include "infosheet/rows/IUIFicheInfoElement.h"

// A form element that shows the records of a joined table.
class IUIFicheInfoTable : public IUIFicheInfoElement {
};
