#pragma once

#include "protocol/events/ManagerBase.h"

#include <QPointer>
#include <QString>
#include <Qt>

#include <optional>

class CommandManager;
class MapContainer;
class ToolManager;

// Base of the map tools: turns pointer and touch input on the manager's map
// widget into map operations. Only an active tool listens to input; a tool is
// activated only once it has its manager. Never placed in the display tree.
class Tool : public ManagerBase {
    Q_OBJECT
public:
    explicit Tool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);
    ~Tool() override;

    // Cursor asked for while the tool is active; none and the value held are ignored.
    std::optional<Qt::CursorShape> defaultCursor() const { return m_defaultCursor; }
    void setDefaultCursor(std::optional<Qt::CursorShape> cursor);
    bool isDefault() const { return m_isDefault; }
    void setIsDefault(bool isDefault) { m_isDefault = isDefault; }
    ToolManager* toolManager() const;
    // None and the manager held are ignored.
    void setToolManager(ToolManager* manager);
    MapContainer* mapContainer() const;
    CommandManager* commandManager() const;

    // One-line help for the tool; empty here.
    virtual QString helpMessage() const { return QStringLiteral(""); }
    virtual void addListeners() {}
    virtual void removeListeners() {}
    virtual void activate();
    virtual void deactivate();

    // Between activate() and deactivate().
    bool isActive() const { return m_active; }

protected:
    // The widget the tool started listening to at its activation.
    MapContainer* inputContainer() const;

private:
    std::optional<Qt::CursorShape> m_defaultCursor;
    bool m_isDefault = false;
    QPointer<ToolManager> m_toolManager;
    QPointer<MapContainer> m_inputContainer;
    bool m_active = false;
};
