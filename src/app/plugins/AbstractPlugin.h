#pragma once

#include "app/plugins/IPlugin.h"

#include <QPointer>

// The base of the built-in plugins: keeps the host, the name and the
// component elements; subclasses override the listener hooks.
class AbstractPlugin : public IPlugin {
    Q_OBJECT
public:
    static inline const QString DEFAULT_ACTION = QStringLiteral("defaultAction");

    explicit AbstractPlugin(QObject* parent = nullptr);
    ~AbstractPlugin() override;

    IPluginManager* getManager() const override;
    void setManager(IPluginManager* manager) override;
    void setComponentsConfig(const ComponentsConfig& components) override { m_components = components; }
    const ComponentsConfig& getComponentsConfig() const { return m_components; }
    void addPluginEventListeners() override {}
    void init() override {}
    void loadXML(const XmlAnswer&) override {}
    void dispose() override;
    QString getName() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }

    // The container code of the components of that name: their container
    // attribute, or the drag panel "0" when that is empty or there is none.
    QString getComponentContainerByName(const QString& name) const;

protected:
    virtual void removePluginEventListeners() {}
    // Tells the host that this plugin's start is done.
    void moduleInitialized();

private:
    ComponentsConfig m_components;
    QString m_name;
    // The host is a QObject: a plugin that outlives it must not report to it.
    QPointer<QObject> m_managerGuard;
    IPluginManager* m_manager = nullptr;
};
