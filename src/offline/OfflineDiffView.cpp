/*
 * Shows the changed fields of one pending edit, each beside its title. When the view receives the
 * edit, it reads the sheet saved offline for that object and walks the edit's list of name=value
 * items. An item gets a row if the sheet has a field of that name whose first value is marked
 * offline; the field's XML sets up the row, and the edit supplies the text shown. Without an edit,
 * a sheet manager, updated fields or a readable sheet, only the header band appears.
 */
#include "offline/OfflineDiffView.h"

#include "app/widgets/BackButton.h"
#include "app/shell/ViewNavigator.h"
#include "infosheet/layout/StrokeLine.h"
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"
#include "map/markers/MarkerPinImages.h"
#include "mapcore/render/BaseStroke.h"
#include "protocol/ui/DensityIcons.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/InfoSheetPersistorManager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <pugixml.hpp>

namespace {

// The first field of that name, anywhere in the sheet.
pugi::xml_node fieldNamed(const pugi::xml_node& root, const QString& name)
{
    // pugixml hands out names as UTF-8 here, so the wanted name is converted once for the whole
    // search. An empty node comes back when nothing matches.
    const QByteArray wanted = name.toUtf8();
    return root.find_node([&wanted](const pugi::xml_node& node) {
        return qstrcmp(node.name(), "VALEUR_INFO") == 0 && wanted == node.child("NAME").child_value();
    });
}

}

OfflineDiffView::OfflineDiffView(InfoSheetPersistorManager* sheets, QWidget* parent)
    : View(parent), m_sheets(sheets), m_backButton(new BackButton), m_header(new QWidget(this))
{
    setTitle(TITLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The band above the rows, with the map pin of the object.
    auto* band = new QHBoxLayout(m_header);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a density of 160 is assumed. The pin is scaled to the resulting height and
    // its width follows.
    const int size = DensityIcons::sizeForDensity(screen ? int(screen->logicalDotsPerInch()) : 160);
    auto* pin = new QLabel(m_header);
    pin->setPixmap(QPixmap::fromImage(MarkerPinImages::pin(MarkerPinImages::EDIT_PIN_COLOR))
                       .scaledToHeight(size, Qt::SmoothTransformation));
    band->addWidget(pin);
    band->addWidget(new QLabel(m_header), 1);
    m_header->setAutoFillBackground(true);
    layout->addWidget(m_header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_group = new QWidget;
    m_groupLayout = new QVBoxLayout(m_group);
    m_groupLayout->setSpacing(ROW_GAP);
    m_groupLayout->setContentsMargins(8, 8, 8, 8);
    m_groupLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_group);
    layout->addWidget(scroll, 1);

    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
}

OfflineDiffView::~OfflineDiffView() = default;

QList<UIFicheInfoRowWithTwoLabels*> OfflineDiffView::rows() const
{
    QList<UIFicheInfoRowWithTwoLabels*> out;
    // The pointers stay owned by m_rows and are valid no longer than the view.
    for (const auto& row : m_rows)
        out << row.get();
    return out;
}

void OfflineDiffView::dataChanged()
{
    // Built once, from the edit it was opened with.
    if (!m_rows.empty())
        return;
    // A build that made no row leaves m_rows empty, so the next change of data tries again. Data
    // of another type gives a null edit, on which build returns.
    build(data().value<ModifGeomEditionPtr>());
}

void OfflineDiffView::build(const ModifGeomEditionPtr& edit)
{
    if (!edit || !m_sheets || edit->updateFields().isEmpty())
        return;
    // The consultation copy saved offline, read from the offline folder
    // whatever the work mode: the mode itself is never switched.
    XmlAnswer sheet = m_sheets->getOfflineInfoSheet(edit->infoName(), edit->alphaJ());
    if (!sheet.isXml())
        return;
    const pugi::xml_node root = sheet.root();
    for (const QString& item : edit->updateFields().split(InfoSheetPersistorManager::UPDATE_FIELDS_SEPARATOR)) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // Cut at the first equals sign, so a value may contain others: "NOTE=a=b" gives the name
        // NOTE and the value "a=b".
        const QString name = item.left(equals);
        const QString value = item.mid(equals + 1);
        const pugi::xml_node field = fieldNamed(root, name);
        if (!field)
            continue;
        const pugi::xml_node values = field.child("COL_VALEUR");
        const pugi::xml_node first = values.child("VAL");
        // The first value speaks for the field: if it is missing or not marked as waiting, the
        // field gets no row.
        if (!first || QString::fromUtf8(first.attribute("offline").value()) != QLatin1String("true"))
            continue;
        // Shown as a value like any other, without the mark of a value to send.
        for (pugi::xml_node val = values.child("VAL"); val; val = val.next_sibling("VAL")) {
            // Has to happen before loadXML, which is given this same tree. The change stays in the
            // sheet object of this call; nothing here writes it back.
            pugi::xml_attribute mark = val.attribute("offline");
            if (!mark)
                mark = val.append_attribute("offline");
            mark.set_value("false");
        }
        auto row = std::make_unique<UIFicheInfoRowWithTwoLabels>();
        row->loadXML(field);
        // The edit's value replaces the text loaded from the sheet, so it must be set after
        // loadXML: "true" reads "oui", "false" reads "non", and other values stay as they are.
        const QString shown = value == QLatin1String("true") ? YES : value == QLatin1String("false") ? NO : value;
        if (QLabel* plain = row->lb2())
            plain->setText(shown);
        else if (RichTextField* rich = row->richText())
            rich->setPlainText(shown);
        addRow(std::move(row));
    }
}

void OfflineDiffView::addRow(std::unique_ptr<UIFicheInfoRowWithTwoLabels> row)
{
    // Tested before the new row is stored, so the pair of strokes stands between rows and not
    // above the first: three rows have four strokes.
    if (!m_rows.empty()) {
        m_groupLayout->addWidget(new StrokeLine(BaseStroke(0x000000), m_group));
        m_groupLayout->addWidget(new StrokeLine(BaseStroke(0x999999), m_group));
    }
    auto* line = new QWidget(m_group);
    line->setMinimumHeight(ROW_HEIGHT);
    auto* cells = new QHBoxLayout(line);
    cells->setContentsMargins(0, 0, 0, 0);
    if (QWidget* label = row->getGridItem1())
        cells->addWidget(label);
    if (QWidget* value = row->getGridItem2())
        cells->addWidget(value, 1);
    m_groupLayout->addWidget(line);
    // m_rows is a member, so its row objects are destroyed before the QWidget base deletes the
    // child widgets left on the page.
    m_rows.push_back(std::move(row));
}
