/*
 * Adds navigation to the simple joined table: icons that open the sheet of an existing record and
 * a button that asks for a new one. The base class builds records and blocks first, and the icons
 * are then matched to them by position. Both actions reach the manager through the owner sheet at
 * the moment of the tap. The owner must be set before loading, because loading also stores it as
 * the opener in the join parameters. setJoinInfo must run before addButton, whose caption uses one
 * of those parameters.
 */
#include "infosheet/rows/UIFicheInfoTableJoin.h"

#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "infosheet/rows/JoinTable.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/DensityIcons.h"
#include "protocol/ui/ScreenDensity.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString attributeText(const pugi::xml_node& node, const char* name)
{
    // A missing node or attribute reads as an empty string, so callers need no test of their own.
    return QString::fromUtf8(node.attribute(name).value());
}

// A round "i", the sign of a record's own sheet.
QIcon infoIcon(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2B, 0x7B, 0xD6));
    // The half-pixel inset keeps the smoothed edge inside the pixmap: with a side of 24 the circle
    // runs from 0.5 to 23.5.
    painter.drawEllipse(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
    QFont font = painter.font();
    font.setBold(true);
    // The letter takes two thirds of the side, but at least 8 pixels: 24 gives 16, while 9 would
    // give 6 and is raised to 8.
    font.setPixelSize(std::max(8, side * 2 / 3));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("i"));
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

UIFicheInfoTableJoin::UIFicheInfoTableJoin() : m_joinParameters(std::make_shared<UIFicheInfoJoinParameters>()) {}

void UIFicheInfoTableJoin::loadXML(const pugi::xml_node& xml)
{
    // This must come first: the loop below reads the blocks and records that it creates.
    UIFicheInfoTableSimple::loadXML(xml);
    const pugi::xml_node ident = xml.child("VALEUR_IDENT");
    // The identifier element names the joined sheet when it exists; otherwise the first value
    // element does. If neither has the attribute, the name is empty.
    const pugi::xml_node source = ident ? ident : xml.child("VALEUR_INFO");
    m_joinedInfosheet = attributeText(source.child("TABLEFROM"), "joinedInfosheet");
    m_joinParameters->setOpener(getOwner());

    const int side = DensityIcons::sizeForDensity(ScreenDensity::current());
    const QList<JoinTable*> shown = blocks();
    // Block k belongs to record k, and the loop stops at the end of the shorter list.
    for (qsizetype k = 0; k < shown.size() && k < records().size(); ++k) {
        const std::optional<QString>& identifier = records()[k].identifier;
        if (!identifier) {
            // The null entry keeps the icon list in step with the blocks. If only the second of
            // three records lacks an identifier, the list is icon, null, icon.
            m_infoIcons.append(nullptr);
            continue;
        }
        auto* icon = new QToolButton;
        icon->setObjectName(QStringLiteral("infoIcon"));
        icon->setAutoRaise(true);
        icon->setIcon(infoIcon(side));
        icon->setIconSize(QSize(side, side));
        icon->setFixedSize(side, side);
        const QString id = *identifier;
        // The handler keeps its own copy of the identifier, so it does not depend on the record
        // list staying unchanged. With the icon as context object, the connection ends when the
        // icon is destroyed.
        QObject::connect(icon, &QToolButton::clicked, icon, [this, id] { openRecord(id); });
        shown[k]->setInfoIcon(icon);
        m_infoIcons.append(icon);
    }
}

QList<QToolButton*> UIFicheInfoTableJoin::infoIcons() const
{
    QList<QToolButton*> icons;
    // An entry is null for a record without an identifier, and also for an icon that has since
    // been destroyed.
    for (const QPointer<QToolButton>& icon : m_infoIcons)
        icons.append(icon.data());
    return icons;
}

void UIFicheInfoTableJoin::setJoinInfo(const QList<pugi::xml_node>& joins)
{
    // An empty list leaves the earlier parameters as they are. Of several joins, only the first is
    // read.
    if (joins.isEmpty())
        return;
    const pugi::xml_node& item = joins.first();
    m_joinParameters->joinfield = attributeText(item, "joinfield");
    m_joinParameters->joininfosheet = attributeText(item, "joininfosheet");
    m_joinParameters->joinvalue = attributeText(item, "joinvalue");
    m_joinParameters->tablefrom = attributeText(item, "tablefrom");
}

void UIFicheInfoTableJoin::addButton()
{
    // Repeated calls add no second button while the first one is alive. Nothing is added either
    // once the group has been destroyed.
    if (m_addButton || !getDisplayObject())
        return;
    // The caption is fixed here: a joininfosheet of "Arbres" gives "Ajouter un élement (Arbres)",
    // and a later setJoinInfo does not change it.
    auto* button = new BasicButton(ADD_BUTTON_START + m_joinParameters->joininfosheet + ADD_BUTTON_END);
    button->setObjectName(QStringLiteral("addRecordButton"));
    QObject::connect(button, &QPushButton::clicked, button, [this] { openEmptyRecord(); });
    groupLayout()->addWidget(button);
    m_addButton = button;
}

void UIFicheInfoTableJoin::openRecord(const QString& identifier)
{
    IFicheInfo* owner = getOwner();
    IFicheInfoManager* manager = owner ? owner->ficheInfoManager() : nullptr;
    // Without an owner, or with an owner that has no manager yet, the tap does nothing.
    if (!manager)
        return;
    auto srm = std::make_shared<SearchResultModel>();
    srm->setChampGeo(identifier);
    srm->setInfoName(m_joinedInfosheet);
    // The owner travels with the model in the navigation data, so the target screen receives both
    // the record wanted and the sheet it was asked from.
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW,
                       InfoSheetView::navigationData(srm, owner));
    manager->dispatchEvent(go);
}

void UIFicheInfoTableJoin::openEmptyRecord()
{
    IFicheInfo* owner = getOwner();
    IFicheInfoManager* manager = owner ? owner->ficheInfoManager() : nullptr;
    if (!manager)
        return;
    auto srm = std::make_shared<SearchResultModel>();
    srm->setChampGeo(QStringLiteral(""));
    srm->setInfoName(m_joinedInfosheet);
    // Unlike openRecord, this goes out as a sheet event rather than a navigation. It passes no
    // sheet, asks for edition mode, and hands over the shared join parameters, which carry the
    // opener and the join values.
    FicheInfoEvent add(FicheInfoEvent::OPEN_EMPTY_INFO, srm, nullptr, true, m_joinParameters);
    manager->dispatchEvent(add);
}
