#pragma once

#include "app/widgets/ClickableDecoratorItemRendererAS.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QPixmap>

#include <functional>

// A row of the pending-edits screen: what waits (a geometry edit, an
// attribute edit or a multimedia item) and since when. Attribute edits
// carry an information icon whose tap opens their changed values.
class PendingEditRow : public ClickableDecoratorItemRendererAS {
    Q_OBJECT
public:
    static inline const QString ATTRIBUTE_EDIT_LABEL = QStringLiteral("Edition alphanumérique");
    static inline const QString MULTIMEDIA_LABEL = QStringLiteral("Elément multimédia sur ");
    // Shapes counted in the geometry texts.
    static inline const QString SHAPE_MARK = QStringLiteral("NOSHAPE");
    static inline const QString DELETION_MARK = QStringLiteral("_");

    // Told of every tap on the row, before the row's own event.
    using TapHandler = std::function<void(PendingEditRow* row)>;

    explicit PendingEditRow(TapHandler onTap = {}, QWidget* parent = nullptr);

    void setData(const QVariant& data) override;

    ModifGeomEditionPtr item() const { return data().value<ModifGeomEditionPtr>(); }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    static QString labelOf(const ModifGeomEdition& item);
    static QString messageOf(const ModifGeomEdition& item);
    // Neither a geometry edit nor a multimedia item.
    static bool isAttributeEdit(const ModifGeomEdition& item);
    // 48 pixels at 320 dpi, 32 at 240, 16 below.
    static int informationIconSize(int densityClass);
    static QPixmap informationIcon(int size);

protected:
    void clicked(qreal x) override;

private:
    TapHandler m_onTap;
    bool m_selected = false;
};
