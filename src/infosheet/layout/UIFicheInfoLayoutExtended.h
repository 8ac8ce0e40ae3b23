#pragma once

#include "infosheet/layout/UIFicheInfoLayoutBase.h"

#include <QString>

// The layout of a sheet with a presentation: a tree of tabs and fieldsets
// holding references. Only the elements named by a reference of a
// second-level container are placed; the linked references of the first two
// levels give their settings to the linked choice rows they name.
class UIFicheInfoLayoutExtended : public UIFicheInfoLayoutBase {
public:
    static inline const QString CONTAINER = QStringLiteral("ct");
    static inline const QString REFERENCE = QStringLiteral("ref");

    // Reads the "ct" and "ref" children of `xml` into `container`; a
    // container is complete before it is appended.
    void buildLayout(const pugi::xml_node& xml, IUIFicheInfoContainer* container, bool isEdition) override;

    void initLayout(const QList<UIFicheInfoElementPtr>& elements, QWidget* group,
                    const UIFicheInfoLayoutOptions& options) override;

protected:
    bool isShown(const IUIFicheInfoElement& element) const override;

private:
    // Copies a linked reference's settings to the first element of its name
    // when that is a linked choice row.
    static void applyReference(const UIFicheInfoReferencePtr& reference, const QList<UIFicheInfoElementPtr>& elements);
};
