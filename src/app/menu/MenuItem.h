#pragma once

#include "app/menu/ISelectableItem.h"
#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include <pugixml.hpp>

class MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;
using MenuItemList = QList<MenuItemPtr>;

// One entry of the functionality tree, or any menu entry other code builds.
// Absent texts are null QStrings. Every setter that changes a value notifies
// "propertyChange" (PropertyChangeEvent) with the field's name, so that lists
// showing the entry follow it. The fields are also Q_PROPERTYs, so that rows
// read them by name (fieldText).
class MenuItem : public QObject, public EventDispatcher, public ISelectableItem {
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QString label2 READ label2 WRITE setLabel2)
    Q_PROPERTY(QVariant data READ data WRITE setData)
    Q_PROPERTY(bool hasChildren READ hasChildren)
    Q_PROPERTY(bool isInteractive READ isInteractive WRITE setIsInteractive)
    Q_PROPERTY(QString help READ help WRITE setHelp)
    Q_PROPERTY(QString type READ type WRITE setType)
    Q_PROPERTY(bool toggled READ toggled WRITE setToggled)
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath)
    Q_PROPERTY(QPixmap icon READ icon WRITE setIcon)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(QPixmap disabledIcon READ disabledIcon WRITE setDisabledIcon)
    Q_PROPERTY(QString infoName READ infoName WRITE setInfoName)
    Q_PROPERTY(QString eventType READ eventType WRITE setEventType)
    Q_PROPERTY(int itemType READ itemType WRITE setItemType)
    Q_PROPERTY(QString pluginIdentifier READ pluginIdentifier WRITE setPluginIdentifier)
    Q_PROPERTY(bool showDetails READ showDetails WRITE setShowDetails)
public:
    static inline const QString ID = QStringLiteral("id");
    static inline const QString LABEL = QStringLiteral("label");
    static inline const QString LABEL2 = QStringLiteral("label2");
    static inline const QString DATA = QStringLiteral("data");
    static inline const QString CHILDREN = QStringLiteral("children");
    static inline const QString IS_INTERACTIVE = QStringLiteral("isInteractive");
    static inline const QString HELP = QStringLiteral("help");
    static inline const QString TYPE = QStringLiteral("type");
    static inline const QString TOGGLED = QStringLiteral("toggled");
    static inline const QString ICON_PATH = QStringLiteral("iconPath");
    static inline const QString ICON = QStringLiteral("icon");
    static inline const QString ENABLED = QStringLiteral("enabled");
    static inline const QString DISABLED_ICON = QStringLiteral("disabledIcon");
    static inline const QString INFO_NAME = QStringLiteral("infoName");
    static inline const QString EVENT_TYPE = QStringLiteral("eventType");
    static inline const QString ITEM_TYPE = QStringLiteral("itemType");
    static inline const QString PLUGIN_IDENTIFIER = QStringLiteral("pluginIdentifier");
    static inline const QString SHOW_DETAILS = QStringLiteral("showDetails");
    static inline const QString GEOMETRY_TYPES = QStringLiteral("geometryTypes");

    // An entry without a type code.
    static constexpr int NO_TYPE = -1;

    explicit MenuItem(QObject* parent = nullptr);
    // Filled from one ITEM element of the functionality tree (not its ITEM children).
    explicit MenuItem(const pugi::xml_node& item, QObject* parent = nullptr);
    ~MenuItem() override;

    const QString& id() const { return m_id; }
    void setId(const QString& id);
    QString label() const override { return m_label; }
    void setLabel(const QString& label);
    const QString& label2() const { return m_label2; }
    void setLabel2(const QString& label2);
    const QVariant& data() const { return m_data; }
    void setData(const QVariant& data);

    // The sub-entries; empty when none were set.
    const MenuItemList& children() const;
    // False until children are set, also to an empty list.
    bool childrenSet() const { return m_children.has_value(); }
    void setChildren(const MenuItemList& children);
    void clearChildren();
    // Children are set and hold at least one entry.
    bool hasChildren() const { return m_children && !m_children->isEmpty(); }

    bool isInteractive() const { return m_isInteractive; }
    void setIsInteractive(bool interactive);
    const QString& help() const { return m_help; }
    void setHelp(const QString& help);
    const QString& type() const { return m_type; }
    void setType(const QString& type);
    bool toggled() const override { return m_toggled; }
    void setToggled(bool toggled) override;
    const QString& iconPath() const { return m_iconPath; }
    void setIconPath(const QString& iconPath);

    // The icon shown; the first non-empty one set is the initial icon, which
    // switching the entry on again restores.
    QPixmap icon() const { return m_icon; }
    void setIcon(const QPixmap& icon);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QPixmap disabledIcon() const { return m_disabledIcon; }
    void setDisabledIcon(const QPixmap& icon);

    const QString& infoName() const { return m_infoName; }
    void setInfoName(const QString& infoName);
    const QString& eventType() const { return m_eventType; }
    void setEventType(const QString& eventType);
    int itemType() const { return m_itemType; }
    void setItemType(int itemType);
    const QString& pluginIdentifier() const { return m_pluginIdentifier; }
    void setPluginIdentifier(const QString& identifier);
    bool showDetails() const { return m_showDetails; }
    void setShowDetails(bool showDetails);
    const QList<int>& geometryTypes() const { return m_geometryTypes; }
    void setGeometryTypes(const QList<int>& types);

    void fill(const QString& label, const QString& help, const QString& iconPath = QString(),
              const QPixmap& icon = QPixmap(), int itemType = NO_TYPE, const QString& type = QString(),
              bool isInteractive = false, const QString& eventType = QString());

    // The type code of an ITEM (its first TYPEFONCTION); 0 without one or
    // when it is not a number.
    static int typeCode(const pugi::xml_node& item);
    // The entry a list row carries, or null.
    static MenuItemPtr fromVariant(const QVariant& value);
    static QVariant toVariant(const MenuItemPtr& item);
    // A field of the entry held by `value`, read by name, as text ("" for none).
    static QString fieldText(const QVariant& value, const QString& field);

protected:
    // Notifies a changed field.
    void notifyChange(const QString& field, const QVariant& oldValue, const QVariant& newValue);
    void change(const QString& field, QString& slot, const QString& value);
    void change(const QString& field, bool& slot, bool value);
    void change(const QString& field, int& slot, int value);

private:
    void fillFromXML(const pugi::xml_node& item);
    void showIcon(const QPixmap& icon);

    QString m_id;
    QString m_label = QStringLiteral("");
    QString m_label2;
    QVariant m_data;
    std::optional<MenuItemList> m_children;
    bool m_isInteractive = false;
    QString m_help;
    QString m_type;
    bool m_toggled = false;
    QString m_iconPath;
    QPixmap m_icon;
    QPixmap m_initialIcon;
    bool m_enabled = true;
    QPixmap m_disabledIcon;
    QString m_infoName;
    QString m_eventType;
    int m_itemType = NO_TYPE;
    QString m_pluginIdentifier;
    bool m_showDetails = true;
    QList<int> m_geometryTypes;
};

Q_DECLARE_METATYPE(MenuItemPtr)
