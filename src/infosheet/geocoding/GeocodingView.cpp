/*
 * Builds a scrolling form from the rows passed as view data, and turns its two buttons into a
 * validation request or a return to the previous view. dataChanged fills the column once, ahead of
 * the stretch that the constructor puts at its end. The cells are only borrowed from the rows: the
 * form parents them while it is shown and the destructor detaches them.
 */
#include "infosheet/geocoding/GeocodingView.h"

#include "infosheet/rows/IUIFicheInfoRow.h"

#include "app/shell/ActionEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/ViewNavigator.h"
#include "map/view/MapViewIcons.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

GeocodingView::GeocodingView(QWidget* parent)
    : View(parent)
    , m_ficheInfo(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_ficheInfo))
    , m_cancelButton(MapViewIcons::iconButton(QStringLiteral("cancel"), QStringLiteral("cancelButton"), this))
    , m_validButton(MapViewIcons::iconButton(QStringLiteral("checkmark"), QStringLiteral("validButton"), this))
{
    setTitle(TITLE);
    m_ficheInfo->setObjectName(QStringLiteral("ficheInfo"));
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // This stretch keeps the rows at the top and must remain the last item, since rows and lines
    // are inserted at count() - 1.
    m_rowsLayout->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_ficheInfo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    setNavigationContent({m_cancelButton});
    setActionContent({m_validButton});
    connect(m_cancelButton, &QPushButton::clicked, this, &GeocodingView::cancel);
    connect(m_validButton, &QPushButton::clicked, this, &GeocodingView::valid);
}

GeocodingView::~GeocodingView()
{
    // The rows keep their cells, and the values entered, for the next showing.
    for (const QPointer<QWidget>& cell : std::as_const(m_cells)) {
        if (cell) {
            cell->hide();
            // Children still attached when the QWidget destructor runs are deleted with the form,
            // so the cells have to be detached in this body. The QPointer test skips a cell
            // already destroyed elsewhere.
            cell->setParent(nullptr);
        }
    }
}

void GeocodingView::dataChanged()
{
    // Only the first call builds the form; later data leaves the rows in place and is not read.
    if (m_built)
        return;
    m_built = true;
    const GeocodingRows rows = data().value<GeocodingRows>();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const GeocodingRowPtr& row = rows.at(i);
        if (!row)
            continue;
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("geocodingRow"));
        auto* rowLayout = new QVBoxLayout(holder);
        rowLayout->setContentsMargins(ROW_PADDING, ROW_PADDING, ROW_PADDING, ROW_PADDING);
        rowLayout->setSpacing(ROW_GAP);
        for (QWidget* cell : {row->getGridItem1(), row->getGridItem2()}) {
            if (!cell)
                continue;
            rowLayout->addWidget(cell);
            // The destructor of an earlier form hid the cell explicitly, and such a widget does
            // not reappear just because its new parent is shown.
            cell->show();
            m_cells.append(cell);
        }
        // With only the stretch present, count() is 1 and the row goes to index 0. After that row
        // and its two lines count() is 4, so the next row goes to index 3, again just before the
        // stretch.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, holder);
        if (i + 1 < rows.size()) {
            addLine(FIRST_LINE_COLOR);
            addLine(SECOND_LINE_COLOR);
        }
    }
}

void GeocodingView::addLine(const QColor& color)
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("separatorLine"));
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this the Window colour set below would not be painted as the line's background.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, line);
    m_lines.append(line);
}

void GeocodingView::valid()
{
    ViewNavigator* stack = navigator();
    if (!stack)
        return;
    ActionEvent action(ActionEvent::EXECUTE_ACTION, MobileConstants::VALID_CURRENT_GEOCODING);
    // The request goes out through the navigator, and the form neither checks its values nor pops
    // itself here, so it stays on screen until something else removes it.
    stack->dispatchEvent(action);
}

void GeocodingView::cancel()
{
    if (ViewNavigator* stack = navigator())
        stack->popView();
}
