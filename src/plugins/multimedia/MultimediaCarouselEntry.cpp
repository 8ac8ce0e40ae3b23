/*
 * Finds a thumbnail's icon or picture source by field name and reads attributes of its `file`
 * element; an unknown field name gives an invalid QVariant.
 */
#include "plugins/multimedia/MultimediaCarouselEntry.h"

QVariant MultimediaCarouselEntry::field(const QString& name) const
{
    if (name == QLatin1String("iconPath"))
        return iconPath;
    if (name == QLatin1String("imagePath"))
        return imagePath;
    return {};
}

QString MultimediaCarouselEntry::attribute(const char* name) const
{
    const pugi::xml_attribute found = data.root().attribute(name);
    return found ? QString::fromUtf8(found.value()) : QString();
}
