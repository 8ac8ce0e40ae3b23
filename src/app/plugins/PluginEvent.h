#pragma once

#include "protocol/events/Event.h"
#include "protocol/net/XmlAnswer.h"

#include <QString>
#include <QVariantList>

#include <functional>

// An event between the plugin host and its plugins. It bubbles and can be
// cancelled; its payload depends on its type.
class PluginEvent : public Event {
public:
    static inline const QString LOAD_FINISHED = QStringLiteral("LoadFinished");
    static inline const QString PRELOAD_FINISHED = QStringLiteral("PreloadFinished");
    static inline const QString PLUGIN_LOADED = QStringLiteral("PluginLoaded");
    static inline const QString ON_XML_LOADED = QStringLiteral("OnXMLLoaded");

    using CallBack = std::function<void()>;

    explicit PluginEvent(const QString& type);
    // "PluginLoaded" takes a first argument that is a function as its
    // callback, "OnXMLLoaded" one that is XML as its document; any other type
    // keeps its arguments, when there are any, as the method parameters.
    static PluginEvent withArguments(const QString& type, const QVariantList& arguments);

    const CallBack& callBack() const { return m_callBack; }
    void setCallBack(CallBack callBack) { m_callBack = std::move(callBack); }
    const XmlAnswer& xmlLoaded() const { return m_xmlLoaded; }
    void setXmlLoaded(XmlAnswer xml) { m_xmlLoaded = std::move(xml); }
    const QVariantList& paramsForMethod() const { return m_paramsForMethod; }
    void setParamsForMethod(QVariantList params) { m_paramsForMethod = std::move(params); }

    std::unique_ptr<Event> clone() const override;

private:
    CallBack m_callBack;
    XmlAnswer m_xmlLoaded;
    QVariantList m_paramsForMethod;
};
