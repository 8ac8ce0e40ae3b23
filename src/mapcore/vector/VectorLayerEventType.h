/*
 * A string-valued enum whose constants are static objects, listed in one static table that the
 * virtual constants() hands to the Enum base.
 */
#pragma once

#include "protocol/util/Enum.h"

// Kinds of change a vector layer reports.
class VectorLayerEventType : public Enum {
public:
    static const VectorLayerEventType UNDEF;
    static const VectorLayerEventType VISIBILITY;
    static const VectorLayerEventType GEOMETRY;

    static const QList<Enum::Constant>& enumConstants();

    explicit VectorLayerEventType(const QString& value) : Enum(value) {}

protected:
    const QList<Enum::Constant>& constants() const override { return enumConstants(); }
};
