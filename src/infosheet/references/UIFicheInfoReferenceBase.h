#pragma once

#include "infosheet/references/IUIFicheInfoReference.h"

// The plain reference; every kind derives from it.
class UIFicheInfoReferenceBase : public IUIFicheInfoReference {
public:
    QString id() const override { return m_id; }
    void setId(const QString& id) override { m_id = id; }

private:
    QString m_id = QStringLiteral("");
};
