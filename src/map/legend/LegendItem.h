#pragma once

#include "map/legend/CheckTreeType.h"
#include "map/legend/LegendItemLayerType.h"
#include "map/legend/LegendItemProperties.h"
#include "map/legend/LegendItemType.h"
#include "map/legend/ObservableFields.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

#include <pugixml.hpp>

class LegendItem;
using LegendItemPtr = std::shared_ptr<LegendItem>;

// One entry of the server's legend, or a layer entry ticked in a menu.
// Every setter announces its change.
class LegendItem : public ObservableFields {
public:
    // Filled from the element when one is given (WEB_SERVICE, GROUPE, COUCHE, ITEMANALYSE).
    explicit LegendItem(const pugi::xml_node& element = pugi::xml_node());

    const QString& id() const { return m_id; }
    void setId(const QString& value) { change(QStringLiteral("id"), m_id, value); }
    const QString& label() const { return m_label; }
    void setLabel(const QString& value) { change(QStringLiteral("label"), m_label, value); }
    const QVariant& data() const { return m_data; }
    void setData(const QVariant& value) { change(QStringLiteral("data"), m_data, value); }
    const QString& idauto() const { return m_idauto; }
    void setIdauto(const QString& value) { change(QStringLiteral("idauto"), m_idauto, value); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value) { change(QStringLiteral("enabled"), m_enabled, value); }
    const QString& type() const { return m_type; }
    void setType(const QString& value) { change(QStringLiteral("type"), m_type, value); }
    const QString& layerType() const { return m_layerType; }
    void setLayerType(const QString& value) { change(QStringLiteral("layerType"), m_layerType, value); }
    // Unticked whenever the entry cannot be ticked, whatever was stored.
    QString state() const { return m_properties->canTick() ? m_state : CheckTreeType::UNCHECKED; }
    void setState(const QString& value) { change(QStringLiteral("state"), m_state, value); }
    const QString& projection() const { return m_projection; }
    void setProjection(const QString& value) { change(QStringLiteral("projection"), m_projection, value); }
    const QString& url() const { return m_url; }
    void setUrl(const QString& value) { change(QStringLiteral("url"), m_url, value); }

    LegendItemProperties* properties() const { return m_properties.get(); }

    // Not owned: set by whoever builds the tree.
    LegendItem* parent() const { return m_parent; }
    void setParent(LegendItem* parent) { m_parent = parent; }
    const QList<LegendItemPtr>& children() const { return m_children; }
    void setChildren(const QList<LegendItemPtr>& children);
    bool hasChildren() const { return !m_children.isEmpty(); }

    // The entry is an analysis shown at start: its first child is an analysis class.
    bool isStartupAnalysis() const;

private:
    void fill(const pugi::xml_node& element);
    void applyStyle(const pugi::xml_node& style);

    QString m_id = QStringLiteral("");
    QString m_label;
    QVariant m_data;
    QString m_idauto;
    bool m_enabled = true;
    QString m_type = LegendItemType::LAYER;
    QString m_layerType = LegendItemLayerType::LAYER;
    QString m_state = CheckTreeType::CHECKED;
    QString m_projection;
    QString m_url;
    std::unique_ptr<LegendItemProperties> m_properties;
    LegendItem* m_parent = nullptr;
    QList<LegendItemPtr> m_children;
};
