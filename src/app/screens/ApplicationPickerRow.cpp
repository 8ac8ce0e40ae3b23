/*
 * Tells the base renderer how to read a name and a URL out of the ApplicationModel held in the
 * row's QVariant, then sets the row's height and decorator.
 */
#include "app/screens/ApplicationPickerRow.h"

#include "app/widgets/AppIcons.h"
#include "protocol/model/ApplicationModel.h"

ApplicationPickerRow::ApplicationPickerRow(QWidget* parent)
    : ClickableDecoratorItemRendererAS(parent)
{
    setFieldReader([](const QVariant& data, const QString& field) {
        const ApplicationModel model = data.value<ApplicationModel>();
        if (field == QStringLiteral("name"))
            return model.name();
        if (field == QStringLiteral("url"))
            return model.url();
        // Any other field name reads as empty text.
        return QString();
    });
    setLabelField(QStringLiteral("name"));
    setMessageField(QStringLiteral("url"));
    setRowMinHeight(ROW_MIN_HEIGHT);
    setDecorator(AppIcons::pencil(AppIcons::currentSize()));
}
