/*
 * Holds the state of one menu entry and tells listeners about changes. Values arrive from an XML
 * element, from fill or from single setters; simple fields pass through the change overloads,
 * which compare, store and then notify. Icons take a separate path through showIcon, because the
 * picture shown depends on the enabled state as well as on the icons set. Listeners run
 * synchronously after the field is stored, so they read the new value from the entry. The static
 * helpers at the end let list rows carry an entry in a QVariant and read its fields by name.
 */
#include "app/menu/MenuItem.h"

#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/util/XMLUtils.h"

#include <vector>

namespace {

QString attributeText(const pugi::xml_node& node, const char* name)
{
    // Absent reads as the empty text, never as none.
    const QString text = QString::fromUtf8(node.attribute(name).value());
    return text.isNull() ? QStringLiteral("") : text;
}

bool attributeIsTrue(const pugi::xml_node& node, const char* name)
{
    return attributeText(node, name) == QStringLiteral("true");
}

// Surrounding blanks are accepted: " 12 " gives 12, while "", "abc" and "1.5" give 0.
int integerOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A null pixmap is reported as an invalid QVariant, so a listener can test for no icon with
// isValid.
QVariant pixmapVariant(const QPixmap& pixmap)
{
    return pixmap.isNull() ? QVariant() : QVariant(pixmap);
}

} // namespace

MenuItem::MenuItem(QObject* parent) : QObject(parent) {}

MenuItem::MenuItem(const pugi::xml_node& item, QObject* parent) : QObject(parent)
{
    fillFromXML(item);
}

MenuItem::~MenuItem()
{
    // A deep tree would otherwise be freed by one nested destructor per level.
    if (!m_children)
        return;
    // The list is walked with a heap-allocated stack, so the depth of the tree does not consume
    // call stack.
    std::vector<MenuItemPtr> pending(m_children->begin(), m_children->end());
    m_children.reset();
    while (!pending.empty()) {
        MenuItemPtr item = std::move(pending.back());
        pending.pop_back();
        // A count of one means this loop holds the last reference, so the entry is about to die
        // and its children can be taken over. An entry still held elsewhere keeps its subtree
        // intact.
        if (item.use_count() == 1 && item->m_children) {
            pending.insert(pending.end(), item->m_children->begin(), item->m_children->end());
            // Drops the dying entry's own references, so its children can reach a count of one
            // when popped, and its destructor returns at once.
            item->m_children.reset();
        }
    }
}

void MenuItem::fillFromXML(const pugi::xml_node& item)
{
    setIsInteractive(attributeIsTrue(item, "interactive"));
    setShowDetails(attributeIsTrue(item, "details"));
    setLabel(attributeText(item, "name"));
    setId(attributeText(item, "id"));
    if (const pugi::xml_node help = item.child("HELP"))
        setHelp(XMLUtils::textContent(help));
    if (const pugi::xml_node image = item.child("IMAGE"))
        setIconPath(XMLUtils::textContent(image));
    // Without the element the code stays NO_TYPE (-1), whereas typeCode returns 0 for the same
    // input.
    if (const pugi::xml_node code = item.child("TYPEFONCTION"))
        setItemType(integerOf(XMLUtils::textContent(code)));
    if (const pugi::xml_node type = item.child("TYPE"))
        setType(XMLUtils::textContent(type));
    // Relies on the type code having been stored just above; other codes leave the geometry fields
    // untouched.
    if (m_itemType == 6) {
        QList<int> types;
        // A missing GEOMETRY_TYPES yields a null node with no children, hence an empty list.
        for (const pugi::xml_node& geometry : item.child("GEOMETRY_TYPES").children("GEOMETRY_TYPE"))
            types << integerOf(XMLUtils::textContent(geometry));
        setGeometryTypes(types);
        setInfoName(XMLUtils::textContent(item.child("GEOMETRY_INFO")));
    }
    setPluginIdentifier(XMLUtils::textContent(item.child("IDENT")));
}

int MenuItem::typeCode(const pugi::xml_node& item)
{
    return integerOf(XMLUtils::textContent(item.child("TYPEFONCTION")));
}

void MenuItem::notifyChange(const QString& field, const QVariant& oldValue, const QVariant& newValue)
{
    // Avoids building the event and its variants when nobody listens.
    if (!hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE))
        return;
    PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, field, oldValue, newValue);
    dispatchEvent(event);
}

void MenuItem::change(const QString& field, QString& slot, const QString& value)
{
    // Qt treats a null and an empty QString as equal, so nullness is compared too; going from
    // absent to "" counts as a change.
    if (slot == value && slot.isNull() == value.isNull())
        return;
    const QString old = slot;
    slot = value;
    notifyChange(field, old, value);
}

void MenuItem::change(const QString& field, bool& slot, bool value)
{
    if (slot == value)
        return;
    slot = value;
    // The values are known to differ here, so the old one is the negation of the new.
    notifyChange(field, !value, value);
}

void MenuItem::change(const QString& field, int& slot, int value)
{
    if (slot == value)
        return;
    const int old = slot;
    slot = value;
    notifyChange(field, old, value);
}

void MenuItem::setId(const QString& id)
{
    change(ID, m_id, id);
}

void MenuItem::setLabel(const QString& label)
{
    change(LABEL, m_label, label);
}

void MenuItem::setLabel2(const QString& label2)
{
    change(LABEL2, m_label2, label2);
}

void MenuItem::setData(const QVariant& data)
{
    if (m_data == data && m_data.isValid() == data.isValid())
        return;
    const QVariant old = m_data;
    m_data = data;
    notifyChange(DATA, old, data);
}

const MenuItemList& MenuItem::children() const
{
    // A shared empty list gives the returned reference something lasting to point to when no
    // children were set.
    static const MenuItemList none;
    return m_children ? *m_children : none;
}

void MenuItem::setChildren(const MenuItemList& children)
{
    m_children = children;
    // Notifies even when the same list is set again, and carries no values; listeners have to read
    // children() themselves.
    notifyChange(CHILDREN, QVariant(), QVariant());
}

void MenuItem::clearChildren()
{
    if (!m_children)
        return;
    // Returns to the unset state, so childrenSet() is false again, unlike after setting an empty
    // list.
    m_children.reset();
    notifyChange(CHILDREN, QVariant(), QVariant());
}

void MenuItem::setIsInteractive(bool interactive)
{
    change(IS_INTERACTIVE, m_isInteractive, interactive);
}

void MenuItem::setHelp(const QString& help)
{
    change(HELP, m_help, help);
}

void MenuItem::setType(const QString& type)
{
    change(TYPE, m_type, type);
}

void MenuItem::setToggled(bool toggled)
{
    change(TOGGLED, m_toggled, toggled);
}

void MenuItem::setIconPath(const QString& iconPath)
{
    change(ICON_PATH, m_iconPath, iconPath);
}

void MenuItem::setIcon(const QPixmap& icon)
{
    // Only the first non-null icon is remembered; later calls change the picture shown but not the
    // one restored on enabling.
    if (m_initialIcon.isNull() && !icon.isNull())
        m_initialIcon = icon;
    showIcon(icon);
}

void MenuItem::showIcon(const QPixmap& icon)
{
    // The cache key identifies the pixmap's data, not its look: copies of one pixmap match, while
    // two separate loads of the same image count as different.
    if (m_icon.cacheKey() == icon.cacheKey())
        return;
    const QPixmap old = m_icon;
    m_icon = icon;
    notifyChange(ICON, pixmapVariant(old), pixmapVariant(icon));
}

void MenuItem::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    notifyChange(ENABLED, !enabled, enabled);
    // The ENABLED notice goes out before the icon changes, so its listeners still see the previous
    // icon. With no disabled icon, the current one stays.
    if (enabled)
        showIcon(m_initialIcon);
    else if (!m_disabledIcon.isNull())
        showIcon(m_disabledIcon);
}

void MenuItem::setDisabledIcon(const QPixmap& icon)
{
    if (m_disabledIcon.cacheKey() != icon.cacheKey()) {
        const QPixmap old = m_disabledIcon;
        m_disabledIcon = icon;
        notifyChange(DISABLED_ICON, pixmapVariant(old), pixmapVariant(icon));
    }
    // An entry that is already disabled takes the new picture at once, so this may be called
    // before or after setEnabled(false).
    if (!m_enabled && !icon.isNull())
        showIcon(icon);
}

void MenuItem::setInfoName(const QString& infoName)
{
    change(INFO_NAME, m_infoName, infoName);
}

void MenuItem::setEventType(const QString& eventType)
{
    change(EVENT_TYPE, m_eventType, eventType);
}

void MenuItem::setItemType(int itemType)
{
    change(ITEM_TYPE, m_itemType, itemType);
}

void MenuItem::setPluginIdentifier(const QString& identifier)
{
    change(PLUGIN_IDENTIFIER, m_pluginIdentifier, identifier);
}

void MenuItem::setShowDetails(bool showDetails)
{
    change(SHOW_DETAILS, m_showDetails, showDetails);
}

void MenuItem::setGeometryTypes(const QList<int>& types)
{
    if (m_geometryTypes == types)
        return;
    const QList<int> old = m_geometryTypes;
    m_geometryTypes = types;
    notifyChange(GEOMETRY_TYPES, QVariant::fromValue(old), QVariant::fromValue(types));
}

void MenuItem::fill(const QString& label, const QString& help, const QString& iconPath, const QPixmap& icon,
                    int itemType, const QString& type, bool isInteractive, const QString& eventType)
{
    // Each setter notifies on its own, so listeners can see a half-filled entry. Omitted arguments
    // overwrite too: a call with only label and help resets the item type to -1 and the icon path
    // to null.
    setLabel(label);
    setHelp(help);
    setIconPath(iconPath);
    setIcon(icon);
    setItemType(itemType);
    setType(type);
    setIsInteractive(isInteractive);
    setEventType(eventType);
}

MenuItemPtr MenuItem::fromVariant(const QVariant& value)
{
    return value.canConvert<MenuItemPtr>() ? value.value<MenuItemPtr>() : MenuItemPtr();
}

QVariant MenuItem::toVariant(const MenuItemPtr& item)
{
    return QVariant::fromValue(item);
}

QString MenuItem::fieldText(const QVariant& value, const QString& field)
{
    const MenuItemPtr item = fromVariant(value);
    if (!item || field.isEmpty())
        return QStringLiteral("");
    // The lookup goes through Qt's property system, so names must match a Q_PROPERTY: "itemType"
    // on an entry with code 6 gives "6", and "toggled" gives "true" or "false". An unknown name
    // yields an invalid variant and thus "".
    const QVariant read = item->property(field.toUtf8().constData());
    return read.isValid() ? read.toString() : QStringLiteral("");
}
