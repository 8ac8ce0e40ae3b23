/*
 * Reads a PARAMS element into the object and passes shared settings on to the tile providers and
 * the formatter factory. Two helpers decide what a missing attribute does: attribute() gives null,
 * which lets load() keep the value already there, while always() gives an empty text that replaces
 * it. Level counts pass through toLevelCount() before they are shared, so the object and the tile
 * providers get the same number.
 */
#include "app/config/ParamsConfig.h"

#include "layers/providers/CustomTiledProviders.h"

#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"

#include <cmath>

namespace {

// Null when the attribute is missing, its text otherwise.
QString attribute(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a ? QString::fromUtf8(a.value()) : QString();
}

QString always(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).as_string(""));
}

} // namespace

int ParamsConfig::toLevelCount(const QString& text)
{
    const QString t = text.trimmed();
    double value = 0;
    bool ok = false;
    // The prefix is cut off before the base-16 reading, so "0x1F" gives 31; digits too large for
    // 64 bits fail and end as 0.
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))
        value = double(t.mid(2).toULongLong(&ok, 16));
    else
        value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Wraps at 32 bits as a number-to-integer conversion does.
    const double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    // A negative remainder is first raised by 2^32 so that the unsigned step receives a value in
    // range: -1 becomes 4294967295 and ends as -1 again, 4294967297 ends as 1, and 3000000000 ends
    // as -1294967296.
    return int(qint32(quint32(qint64(wrapped < 0 ? wrapped + 4294967296.0 : wrapped))));
}

void ParamsConfig::load(const pugi::xml_node& params)
{
    if (const QString scales = attribute(params, "scaleValues"); !scales.isEmpty())
        scaleInitialArray = scales.split(QLatin1Char(','));
    if (const QString force = attribute(params, "forceExtentTileCache"); !force.isEmpty())
        forceExtent = force == QLatin1String("true");

    // The tile sources read the level settings; the numbers follow this file's rule.
    const QString ignore = attribute(params, "tmsLevelsToIgnore");
    const QString skip = attribute(params, "skipLowTMSLevels");
    if (!ignore.isEmpty())
        tmsLevelsToIgnore = toLevelCount(ignore);
    if (!skip.isEmpty())
        skipLowTMSLevels = toLevelCount(skip);
    // A null text marks a setting the file leaves out, so it differs from a given 0; an attribute
    // of "3.7" is passed on as "3".
    CustomTiledProviders::applyLevelSettings(ignore.isEmpty() ? QString() : QString::number(tmsLevelsToIgnore),
                                             skip.isEmpty() ? QString() : QString::number(skipLowTMSLevels));

    if (const QString combo = attribute(params, "allFiltersAreCombo"); !combo.isEmpty())
        allFiltersAreCombo = combo == QLatin1String("true");
    if (const QString size = attribute(params, "infoMapSize"); !size.isEmpty())
        infoMapSize = size;
    defaultDotDocument = always(params, "defaultDotDocument");
    wordMapSize = always(params, "wordMapSize");
    allFilled = always(params, "allFilled") == QLatin1String("true");
    // split() keeps empty parts, so a missing attribute gives a list holding one empty text, for
    // which isEmpty() is false.
    notAllFilledArray = always(params, "notAllFilledSearch").split(QLatin1Char(','));
    allFilledArray = always(params, "allFilledSearch").split(QLatin1Char(','));

    // Tests for null rather than empty: an attribute present but empty switches the setting off,
    // while a missing one leaves it untouched.
    if (const QString fields = attribute(params, "useSearchFields"); !fields.isNull())
        FormatterFactory::getInstance()->setUseChampsValues(fields == QLatin1String("true"));

    themePath = always(params, "themePath");
    configSpeSearch = params.child("configsearch");
}

void ParamsConfig::resetShared()
{
    scaleInitialArray.clear();
    CustomTiledProviders::resetLevelSettings();
}
