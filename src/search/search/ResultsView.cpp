/*
 * Shows search results as a list and passes the chosen ones to the results controller. Rows arrive
 * as the screen's data or in a request caught while the screen is active; both ways end in
 * setSrms, which measures, sorts and shows them. The text searches are fetched from the controller
 * once, with the first rows, and the step buttons move an index through them. A step only tells
 * the controller which search is selected; the rows stay until setSrms is called again.
 */
#include "search/search/ResultsView.h"

#include "app/widgets/AppIcons.h"
#include "app/widgets/BackButton.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/menu/TextSearch.h"
#include "app/shell/ViewNavigator.h"
#include "map/view/IGeolocationManager.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/build/MapManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "protocol/log/DebugLogger.h"
#include "search/search/MainResultsController.h"
#include "search/search/SearchResultRow.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A button that cannot act shows its icon faded.
QPushButton* actionButton(QPixmap (*draw)(int, const QColor&), const QString& objectName)
{
    const int side = AppIcons::currentSize();
    const QPixmap icon = draw(side, Qt::white);
    QIcon states(icon);
    // The disabled state has its own pixmap, at about a third of full opacity (80 of 255), so
    // setEnabled alone changes the look.
    states.addPixmap(draw(side, QColor(255, 255, 255, 80)), QIcon::Disabled);
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setIcon(states);
    button->setIconSize(icon.size());
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ResultsView::ResultsView(Services services, QWidget* parent)
    : View(parent), m_services(services), m_controller(services.mainResultsController),
      m_mainList(new ItemList(this)), m_backButton(new BackButton),
      m_previousButton(actionButton(&AppIcons::previousArrow, QStringLiteral("previousButton"))),
      m_nextButton(actionButton(&AppIcons::nextArrow, QStringLiteral("nextButton"))),
      m_globeButton(actionButton(&AppIcons::globe, QStringLiteral("globeButton")))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainList);
    // The factory reads m_hasPosition whenever a row is made, so setSrms has to update the flag
    // before it shows the rows.
    m_mainList->setRowFactory([this] { return new SearchResultRow(m_hasPosition); });
    m_mainList->addEventListener(ClickableDecoratorEvent::ON_CLICK, this, &ResultsView::onListClick);
    setNavigationContent({m_backButton});
    setActionContent({m_previousButton, m_nextButton, m_globeButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
    connect(m_previousButton, &QPushButton::clicked, this, &ResultsView::goToPrevSearch);
    connect(m_nextButton, &QPushButton::clicked, this, &ResultsView::goToNextSearch);
    connect(m_globeButton, &QPushButton::clicked, this, &ResultsView::onMapClick);
    // The index is still -1 here, so both step buttons start disabled.
    updateStepButtons();
}

// The registration names the screen as its context: it ends with the screen,
// and the navigator may already be gone when its screens are destroyed.
ResultsView::~ResultsView() = default;

void ResultsView::dataChanged()
{
    // Data of another type converts to an empty list, which clears the rows.
    setSrms(data().value<QList<SearchResultModelPtr>>());
}

// Subscribed while active only: a results screen under another screen leaves
// the requests to the routing.
void ResultsView::activated()
{
    // The id check keeps a repeated activation from subscribing twice.
    if (m_services.navigator && !m_goToViewId.isValid())
        m_goToViewId = m_services.navigator->addEventListener(
            NavigationEvent::GO_TO_VIEW, this, [this](Event& e) {
                if (auto* go = dynamic_cast<NavigationEvent*>(&e))
                    onGoToView(*go);
            },
            GO_TO_VIEW_PRIORITY);
    // No row stays selected: tapping the last row tapped acts again.
    showRows();
}

void ResultsView::deactivated()
{
    if (m_services.navigator && m_goToViewId.isValid())
        m_services.navigator->removeEventListener(NavigationEvent::GO_TO_VIEW, m_goToViewId);
    // An invalid id lets the next activation subscribe again.
    m_goToViewId = {};
}

void ResultsView::onGoToView(NavigationEvent& event)
{
    if (event.viewId() != MobileConstants::RESULTS_VIEW)
        return;
    // The routing listens at a lower priority and would otherwise push a second results screen.
    event.stopImmediatePropagation();
    setSrms(event.data().value<QList<SearchResultModelPtr>>());
}

void ResultsView::setSrms(const QList<SearchResultModelPtr>& results)
{
    std::optional<QPointF> position;
    if (m_services.geolocationManager)
        position = m_services.geolocationManager->latestPosition();
    m_hasPosition = position.has_value();
    QList<SearchResultModelPtr> rows;
    SearchResultModelPtr last;
    for (const SearchResultModelPtr& result : results) {
        if (!result)
            continue;
        // Remembered in arrival order, so the title comes from the last result delivered, not from
        // the farthest row.
        last = result;
        if (!position) {
            rows.append(result);
            continue;
        }
        const double dx = result->centerX() - position->x();
        const double dy = result->centerY() - position->y();
        // The straight-line distance is cut to a whole number: offsets of 30 and 40 give 50, and
        // 50.9 becomes 50 as well.
        result->setDistance(int(std::trunc(std::hypot(dx, dy))));
        // Inserting before the first strictly farther row keeps the list ascending and equal
        // distances in arrival order: a new 50 among 20, 50, 80 lands between 50 and 80. With no
        // farther row the iterator is the end, and the result is appended.
        auto farther = std::find_if(rows.begin(), rows.end(), [&result](const SearchResultModelPtr& placed) {
            return placed->distance() > result->distance();
        });
        rows.insert(farther, result);
    }
    // Empty input clears the rows but keeps the earlier title.
    if (last)
        setTitle(last->nameRech());
    m_dp = rows;
    showRows();
    if (!m_isInit)
        initTextSearches();
}

void ResultsView::showRows()
{
    QVariantList rows;
    for (const SearchResultModelPtr& result : std::as_const(m_dp))
        rows.append(QVariant::fromValue(result));
    m_mainList->setDataProvider(rows);
}

void ResultsView::initTextSearches()
{
    // Set before the fetch and whatever it returns, so later rows do not fetch again, even after
    // an empty answer.
    m_isInit = true;
    if (m_controller)
        m_textSearches = m_controller->getTextSearchWithSuggestions();
    if (m_textSearches.isEmpty()) {
        DebugLogger::error(NO_SEARCH_LOG, this, QStringLiteral("initTextSearches"));
        // An index of -1 means no search, which disables both buttons and turns both step methods
        // into no-ops.
        m_textSearchIdx = -1;
        m_currentTextSearch.reset();
    } else {
        m_textSearchIdx = 0;
        m_currentTextSearch = m_textSearches.first();
    }
    updateStepButtons();
}

void ResultsView::goToPrevSearch()
{
    if (m_textSearchIdx > 0)
        stepTo(m_textSearchIdx - 1);
}

void ResultsView::goToNextSearch()
{
    // With three searches, index 1 can step to 2, but at 2 the test 3 < 3 fails. The button uses
    // the same condition; it is repeated here because this method is public.
    if (m_textSearchIdx >= 0 && m_textSearchIdx + 1 < m_textSearches.size())
        stepTo(m_textSearchIdx + 1);
}

void ResultsView::stepTo(int index)
{
    m_textSearchIdx = index;
    // The index is not checked here: at() needs a valid one, and both callers test the range
    // first.
    m_currentTextSearch = m_textSearches.at(index);
    updateStepButtons();
    if (m_controller)
        m_controller->onSelectedTextSearch(m_currentTextSearch);
}

void ResultsView::updateStepButtons()
{
    m_previousButton->setEnabled(m_textSearchIdx > 0);
    m_nextButton->setEnabled(m_textSearchIdx >= 0 && m_textSearchIdx + 1 < m_textSearches.size());
}

void ResultsView::onMapClick()
{
    // The QPointer turns null when the controller is destroyed, and the tap then does nothing.
    if (m_controller)
        m_controller->setSearchResults(m_dp, true);
}

void ResultsView::onSelectResult(const SearchResultModelPtr& result)
{
    if (m_controller && result)
        m_controller->setSearchResults(QList<SearchResultModelPtr>{result}, true);
}

void ResultsView::onListClick(ClickableDecoratorEvent& event)
{
    // An event carrying another type yields a null result, which onSelectResult ignores.
    onSelectResult(event.data().value<SearchResultModelPtr>());
}
