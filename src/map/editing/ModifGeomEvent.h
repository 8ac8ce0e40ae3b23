#pragma once

#include "protocol/events/Event.h"
#include "protocol/net/XmlAnswer.h"

#include <QString>
#include <QVariantList>

// The steps of a geometry edit that the map screen, the proximity searches and
// the geocoding follow. Built from a type and extra values: the first value is
// the layer name (validation, cancellation) or the answer (validated).
class ModifGeomEvent : public Event {
public:
    static inline const QString ON_MODIF_GEOM_VALIDATION = QStringLiteral("onModifGeomValidation");
    static inline const QString ON_MODIF_GEOM_CANCELLATION = QStringLiteral("onModifGeomCancellation");
    static inline const QString ON_MODIF_GEOM_VALIDATED = QStringLiteral("onModifGeomValidated");

    explicit ModifGeomEvent(const QString& type, const QVariantList& values = {});
    ModifGeomEvent(const QString& type, const XmlAnswer& xmlReturned);

    const QString& editionName() const { return m_editionName; }
    void setEditionName(const QString& name) { m_editionName = name; }
    // Null offline and for the other types.
    const XmlAnswer& xmlReturned() const { return m_xmlReturned; }
    bool isAdd() const { return m_isAdd; }
    void setIsAdd(bool isAdd) { m_isAdd = isAdd; }
    const QString& additionHash() const { return m_additionHash; }
    void setAdditionHash(const QString& hash) { m_additionHash = hash; }

    std::unique_ptr<Event> clone() const override;

private:
    QString m_editionName;
    XmlAnswer m_xmlReturned;
    bool m_isAdd = false;
    QString m_additionHash;
};
