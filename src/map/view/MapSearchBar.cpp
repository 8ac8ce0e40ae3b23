/*
 * Runs the search controls of the map screen on widgets that are children of the view. Typing
 * restarts a timer whose end dispatches a suggestion request through the view, while OK or Return
 * dispatches a request for results. Suggestions arrive through addToDataProvider, which fills m_dp
 * and the visible list in the same order, so a clicked row is also the index of its result. The
 * build methods must run before connectControls, which uses the widgets of both.
 */
#include "map/view/MapSearchBar.h"

#include "app/config/ApplicationTheme.h"
#include "app/widgets/BackButton.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/config/SearchPanelConfig.h"
#include "app/shell/ViewNavigator.h"
#include "map/search/IMultiSuggestManager.h"
#include "map/search/IProxSearchModel.h"
#include "map/view/MapView.h"
#include "map/view/MapViewIcons.h"
#include "map/search/MultiSuggestResultIR.h"
#include "map/search/SuggestEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int OK_BUTTON_WIDTH = 64;
// What a phone-wide bar leaves beside the back and OK buttons.
constexpr int SEARCH_FIELD_MIN_WIDTH = 150;

} // namespace

MapSearchBar::MapSearchBar(MapView& view)
    : m_view(view)
    , m_timerTyping(new QTimer(&view))
{
    m_timerTyping->setSingleShot(true);
    // The view is the timer's parent and the context of the connection, so both end with the view.
    QObject::connect(m_timerTyping, &QTimer::timeout, &m_view, [this] { onTypingTimer(); });
}

void MapSearchBar::buildBar()
{
    m_searchButton = MapViewIcons::iconButton(QStringLiteral("zoom"), QStringLiteral("searchButton"), &m_view);
    m_searchBackButton = new BackButton(&m_view);
    m_searchBackButton->setObjectName(QStringLiteral("searchBackButton"));
    m_searchField = new QLineEdit(&m_view);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(MapView::SEARCH_PROMPT);
    m_searchField->setMinimumWidth(SEARCH_FIELD_MIN_WIDTH);
    m_searchField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_okButton = new QPushButton(QStringLiteral("OK"), &m_view);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    // Tapping OK must not take the keyboard focus away from the search field.
    m_okButton->setFocusPolicy(Qt::NoFocus);
    m_okButton->setMaximumWidth(OK_BUTTON_WIDTH);
}

void MapSearchBar::buildOverlays()
{
    m_suggestList = new QListWidget(&m_view);
    m_suggestList->setObjectName(QStringLiteral("suggestList"));
    m_suggestList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_suggestList->setItemDelegate(new MultiSuggestResultIR(m_suggestList));
    m_suggestList->hide();
    m_emptySuggestionsGroup = new QWidget(&m_view);
    m_emptySuggestionsGroup->setObjectName(QStringLiteral("emptySuggestionsGroup"));
    // The group lies over the map but lets taps through to what is under it.
    m_emptySuggestionsGroup->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptySuggestionsGroup->hide();
}

void MapSearchBar::connectControls()
{
    QObject::connect(m_searchButton, &QPushButton::clicked, &m_view, [this] { enterSearchState(); });
    QObject::connect(m_searchBackButton, &QPushButton::clicked, &m_view, [this] {
        m_view.setCurrentState(MapView::NORMAL_STATE);
        if (m_view.navigator())
            m_view.navigator()->setFocus();
    });
    QObject::connect(m_okButton, &QPushButton::clicked, &m_view, [this] { submitSearch(); });
    QObject::connect(m_searchField, &QLineEdit::returnPressed, &m_view, [this] { submitSearch(); });
    QObject::connect(m_searchField, &QLineEdit::textChanged, &m_view, [this] {
        // Each change restarts the wait, so several letters typed faster than the delay give one
        // request, carrying the whole text. Changes made by code, such as clear() on a filled
        // field, start it as well.
        m_timerTyping->stop();
        m_timerTyping->start(MapView::typingDelay);
    });
    QObject::connect(m_suggestList, &QListWidget::itemClicked, &m_view,
                     [this](QListWidgetItem* item) { pickSuggestion(m_suggestList->row(item)); });
}

void MapSearchBar::enterSearchState()
{
    // The state comes first because it puts the field into the action bar, where it can then take
    // the focus.
    m_view.setCurrentState(MapView::SEARCH_STATE);
    if (!MapView::ON_SEARCH_MESSAGE.isEmpty())
        VyAlert::infoLight(MapView::ON_SEARCH_MESSAGE);
    m_searchField->setFocus();
}

void MapSearchBar::leaveSearchState()
{
    // Acts in the search state only: MapView calls this on activation and on new data, and an edit
    // or a measurement in progress must keep its state.
    if (m_view.currentState() == MapView::SEARCH_STATE)
        m_view.setCurrentState(MapView::NORMAL_STATE);
}

void MapSearchBar::onTypingTimer()
{
    m_timerTyping->stop();
    SuggestEvent event(SuggestEvent::ON_GET_SUGGESTIONS, m_searchField->text());
    m_view.dispatchEvent(event);
}

void MapSearchBar::submitSearch()
{
    SuggestEvent event(SuggestEvent::RETRIEVE_RESULTS);
    m_view.dispatchEvent(event);
}

void MapSearchBar::resetSuggestions()
{
    // Data and rows are emptied together; leftovers in one of them would make a click pick the
    // wrong result.
    m_dp = {};
    m_suggestList->clear();
}

void MapSearchBar::addToDataProvider(const QList<MultiSuggestResult>& items)
{
    if (!m_suggestList) {
        DebugLogger::error(MapView::NO_SUGGEST_LIST_LOG, &m_view, QStringLiteral("addToDataProvider"));
        return;
    }
    // The cap holds for one call and only online, where the entries past it are dropped. Offline a
    // block is taken whole. Successive calls append, so the list as a whole can grow beyond the
    // cap.
    const QList<MultiSuggestResult> block =
        (items.size() <= MapView::MAX_RESULT_PER_SEARCH || !RequestManager::IS_ONLINE)
        ? items
        : items.mid(0, MapView::MAX_RESULT_PER_SEARCH);
    QList<MultiSuggestResult> next = m_dp;
    next.append(block);
    m_dp = next;
    // Giving the list as parent appends the row to it, which keeps row n matched to m_dp.at(n).
    for (const MultiSuggestResult& entry : block)
        MultiSuggestResultIR::fill(*new QListWidgetItem(m_suggestList), entry);
}

QString MapSearchBar::getEnteredText() const
{
    return m_searchField->text();
}

void MapSearchBar::reset()
{
    if (m_searchField)
        m_searchField->clear();
    resetSuggestions();
}

void MapSearchBar::pickSuggestion(int row)
{
    // A disabled entry stays visible in the list but cannot be picked.
    if (row < 0 || row >= m_dp.size() || !m_dp.at(row).enabled)
        return;
    if (IMultiSuggestManager* suggest = m_view.multiSuggestManager())
        suggest->retrieveSearchResultsForSuggestion(m_dp.at(row));
}

void MapSearchBar::onTextSearchesChange(Event&)
{
    refreshSearchButton();
}

void MapSearchBar::refreshSearchButton()
{
    IMultiSuggestManager* suggest = m_view.multiSuggestManager();
    // With no suggest manager there is nothing to judge by, and the button keeps its present
    // visibility.
    if (!suggest)
        return;
    // Stays false when offline without a stored points model, which hides the button.
    bool shown = false;
    IProxSearchModel* model = m_view.proxSearchModel();
    if (RequestManager::IS_ONLINE) {
        shown = !suggest->textSearches().isEmpty();
    } else if (model) {
        // Offline the suggestions come from the stored points of interest:
        // any entry, a group's children included, is enough.
        shown = !model->proxMenuItems().isEmpty();
    }
    m_view.setContentVisible(m_searchButton, shown);
    const ApplicationTheme* theme = m_view.app().applicationTheme;
    const SearchPanelConfig* search = theme ? theme->searchPanelConfig() : nullptr;
    // The configured prompt replaces the default one only when an online search is really offered.
    if (RequestManager::IS_ONLINE && shown && search)
        m_searchField->setPlaceholderText(search->searchPrompt);
}
