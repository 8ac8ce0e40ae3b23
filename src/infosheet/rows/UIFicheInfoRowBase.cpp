/*
 * Builds the two cells of a form row from its XML node and keeps the label's width in step with
 * the application's. loadXML() empties the row through clearRow(), reads the label and icon, makes
 * the label cell when the label is to be shown, and leaves an empty value cell that row kinds fill
 * through valueLayout(). Loading, a host resize and a change of editability all end in
 * applyLabelWidth(). Cells and validators are held by QPointer, since they can be deleted
 * elsewhere before the row.
 */
#include "infosheet/rows/UIFicheInfoRowBase.h"

#include "app/ports/IFicheInfo.h"
#include "infosheet/validation/InputValidator.h"
#include "infosheet/validation/ValidatorType.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/model/ServerConfig.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace {
// Shared by all rows and not owned: nothing here deletes the manager.
IGeolocationManager* s_geolocationManager = nullptr;

QWidget* newValueCell()
{
    auto* cell = new QWidget();
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return cell;
}
} // namespace

// The value cell exists from construction on, the label cell only once loadXML() has found a label
// to show.
UIFicheInfoRowBase::UIFicheInfoRowBase(QObject* parent) : QObject(parent), m_gridItem2(newValueCell()) {}

UIFicheInfoRowBase::~UIFicheInfoRowBase()
{
    // Called from a destructor, this runs this class's dispose(), not an override in a row kind.
    dispose();
    delete m_gridItem1.data();
    delete m_gridItem2.data();
}

// A row kind calls this first and adds its control and validators afterwards, because both are
// cleared here.
void UIFicheInfoRowBase::loadXML(const pugi::xml_node& node)
{
    clearRow();

    const pugi::xml_node titre = node.child("TITRE");
    // A TITRE that is present but empty gives an empty label; the Intitule attribute is read only
    // when there is no TITRE at all.
    m_label = titre ? textOf(titre) : attributeOf(node, "Intitule");
    // Added before the label is tested below, so an offline field without a title still shows the
    // suffix, while a label starting with "_" stays hidden.
    if (attributeOf(firstVal(node), "offline") == QLatin1String("true"))
        m_label += OFFLINE_SUFFIX;

    const QString picto = textOf(node.child("PICTO"));
    m_iconUrl = picto.isEmpty() ? QString() : getActualImageURL(picto);

    // A row can be loaded more than once but must listen once. Without a host the flag stays false
    // and the next load tries again.
    if (!m_listening) {
        if (IPopUpHost* host = IPopUpHost::current()) {
            host->hostEvents().addEventListener(HostResizeEvent::RESIZE, this, &UIFicheInfoRowBase::onHostResize);
            m_listening = true;
        }
    }

    const QString trimmed = m_label.trimmed();
    if (!trimmed.isEmpty() && !trimmed.startsWith(u'_')) {
        auto* cell = new QWidget();
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (!m_iconUrl.isEmpty()) {
            m_icon = new QLabel(cell);
            m_icon->setFixedWidth(ICON_WIDTH);
            cellLayout->addWidget(m_icon);
            // The loader is a child of the icon label and goes with it when the row is rebuilt.
            // The callback holds a QPointer so that it can tell when the label is gone.
            auto* loader = new ImageLoader(m_icon);
            QPointer<QLabel> icon = m_icon;
            loader->load(m_iconUrl, [icon](const QImage& image) {
                // The height follows the width: an image of 32 by 48 becomes 16 by 24.
                if (icon && !image.isNull())
                    icon->setPixmap(QPixmap::fromImage(image.scaledToWidth(ICON_WIDTH, Qt::SmoothTransformation)));
            });
        }
        m_labelControl = new QLabel(m_label, cell);
        m_labelControl->setWordWrap(true);
        m_labelControl->setTextFormat(Qt::PlainText);
        m_labelControl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cellLayout->addWidget(m_labelControl, 1);
        m_gridItem1 = cell;
    }
    applyLabelWidth();

    m_validators.clear();
}

void UIFicheInfoRowBase::clearRow()
{
    // The label and icon are children of this cell, so their QPointers become null with it and no
    // old label is reported when the new one is hidden.
    delete m_gridItem1.data();
    // The cell may have been deleted along with the parent it was placed in.
    if (!m_gridItem2)
        m_gridItem2 = newValueCell();
    m_gridItem2->setMinimumHeight(0);
    // takeAt() hands the item over but does not delete its widget, so both are deleted here.
    while (QLayoutItem* item = valueLayout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_iconUrl.clear();
}

void UIFicheInfoRowBase::dispose()
{
    // Makes a second call harmless, such as the destructor's after an explicit dispose().
    if (!m_listening)
        return;
    m_listening = false;
    if (IPopUpHost* host = IPopUpHost::current())
        host->hostEvents().removeEventListener(HostResizeEvent::RESIZE, this, &UIFicheInfoRowBase::onHostResize);
}

IFicheInfo* UIFicheInfoRowBase::getOwner() const
{
    // The flag tells an owner that never had a widget, which is returned as it is, from one whose
    // widget has been deleted, which gives null.
    return m_ownerHasWidget && !m_ownerWidget ? nullptr : m_owner;
}

void UIFicheInfoRowBase::setOwner(IFicheInfo* owner)
{
    m_owner = owner;
    m_ownerWidget = owner ? owner->asWidget() : nullptr;
    m_ownerHasWidget = m_ownerWidget != nullptr;
}

QList<InputValidator*> UIFicheInfoRowBase::getValidators() const
{
    QList<InputValidator*> validators;
    for (const QPointer<InputValidator>& validator : m_validators) {
        if (validator)
            validators.append(validator);
    }
    return validators;
}

void UIFicheInfoRowBase::setIsEditable(bool editable)
{
    m_isEditable = editable;
    applyLabelWidth();
}

QWidget* UIFicheInfoRowBase::getGridItem1() const
{
    return m_gridItem1;
}

QWidget* UIFicheInfoRowBase::getGridItem2() const
{
    return m_gridItem2;
}

bool UIFicheInfoRowBase::isVertical() const
{
    return m_isEditable && stacksWhenEditable();
}

QBoxLayout* UIFicheInfoRowBase::valueLayout() const
{
    // The cast relies on newValueCell() giving each value cell a QVBoxLayout.
    return m_gridItem2 ? static_cast<QBoxLayout*>(m_gridItem2->layout()) : nullptr;
}

void UIFicheInfoRowBase::onHostResize(HostResizeEvent& event)
{
    Q_UNUSED(event);
    applyLabelWidth();
}

// A width of 1080 gives (1080 - 80) / 2 = 500; one of 80 or less gives 0, never a negative width.
int UIFicheInfoRowBase::labelWidthFor(int applicationWidth)
{
    return std::max(0, (applicationWidth - LABEL_WIDTH_ROOM) / 2);
}

void UIFicheInfoRowBase::applyLabelWidth()
{
    if (!m_gridItem1 || !m_labelControl)
        return;
    const Qt::Alignment alignment = (isVertical() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    m_labelControl->setAlignment(alignment);
    m_gridItem1->layout()->setAlignment(alignment);
    IPopUpHost* host = IPopUpHost::current();
    // Undoes the fixed width of an earlier pass; otherwise a row that becomes editable would keep
    // its label at half the width.
    if (isVertical() || !host) {
        m_gridItem1->setMinimumWidth(0);
        m_gridItem1->setMaximumWidth(QWIDGETSIZE_MAX);
        m_labelControl->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    const int width = labelWidthFor(host->hostWidth());
    m_gridItem1->setFixedWidth(width);
    m_labelControl->setMaximumWidth(width);
}

// A path holding a full http or https address is kept. "/img/a.png" is put after the server
// address, "a.png" after the address and the folder. The parts are joined without adding a slash,
// and without a configuration the path comes back alone.
QString UIFicheInfoRowBase::getActualImageURL(const QString& path)
{
    if (path.contains(QLatin1String("http:/")) || path.contains(QLatin1String("https:/")))
        return path;
    IFormatterFactory* factory = FormatterFactory::getInstance();
    const std::shared_ptr<ServerConfig> config = factory ? factory->serverConfig() : nullptr;
    const QString address = config ? config->serverAddress() : QString("");
    if (path.startsWith(u'/'))
        return address + path;
    return address + (config ? config->folder() : QString("")) + path;
}

IGeolocationManager* UIFicheInfoRowBase::geolocationManager()
{
    return s_geolocationManager;
}

void UIFicheInfoRowBase::setGeolocationManager(IGeolocationManager* manager)
{
    s_geolocationManager = manager;
}

void UIFicheInfoRowBase::addValidator(InputValidator* validator)
{
    if (validator)
        m_validators.append(validator);
}

// COL_VALEUR decides where the type is read: when it is present the node's own Type is not
// consulted, even if no VAL has a type. A fieldType that is present but empty ends the search and
// gives null.
QString UIFicheInfoRowBase::getValidatorType(const pugi::xml_node& node)
{
    QString valueType;
    if (const pugi::xml_node col = colValeur(node)) {
        // The first VAL that carries a type.
        for (pugi::xml_node val = col.child("VAL"); val; val = val.next_sibling("VAL")) {
            if (val.attribute("fieldType")) {
                valueType = attributeOf(val, "fieldType");
                break;
            }
        }
    } else {
        valueType = attributeOf(node, "Type");
    }
    if (valueType.isEmpty())
        return QString();
    return ValidatorType::getValidatorTypeFromValueType(valueType);
}

pugi::xml_node UIFicheInfoRowBase::colValeur(const pugi::xml_node& node)
{
    return node.child("COL_VALEUR");
}

// pugixml answers a missing child with a null node whose own lookups are empty too, so callers can
// chain these without testing.
pugi::xml_node UIFicheInfoRowBase::firstVal(const pugi::xml_node& node)
{
    return colValeur(node).child("VAL");
}

QString UIFicheInfoRowBase::textOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.text().get());
}

// A missing attribute and an empty one both give an empty string; where the difference matters,
// the attribute itself must be tested.
QString UIFicheInfoRowBase::attributeOf(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}
