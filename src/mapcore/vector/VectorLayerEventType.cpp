/*
 * Defines the three change kinds as static objects, each built from its lower-case text, and a
 * table pairing their upper-case constant names with their addresses.
 */
#include "mapcore/vector/VectorLayerEventType.h"

const VectorLayerEventType VectorLayerEventType::UNDEF(QStringLiteral("undef"));
const VectorLayerEventType VectorLayerEventType::VISIBILITY(QStringLiteral("visibility"));
const VectorLayerEventType VectorLayerEventType::GEOMETRY(QStringLiteral("geometry"));

const QList<Enum::Constant>& VectorLayerEventType::enumConstants()
{
    static const QList<Enum::Constant> constants = {
        {QStringLiteral("UNDEF"), &UNDEF},
        {QStringLiteral("VISIBILITY"), &VISIBILITY},
        {QStringLiteral("GEOMETRY"), &GEOMETRY},
    };
    return constants;
}
