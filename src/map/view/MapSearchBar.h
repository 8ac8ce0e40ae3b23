#pragma once

#include "map/search/MultiSuggestResult.h"

#include <QList>
#include <QString>

class BackButton;
class Event;
class MapView;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

// The search part of the map screen: its action-bar button, the field with
// its back and OK buttons, and the suggestion list over the map.
class MapSearchBar {
public:
    explicit MapSearchBar(MapView& view);

    // The action-bar widgets, then those over the map, then their wiring.
    void buildBar();
    void buildOverlays();
    void connectControls();

    void enterSearchState();
    void leaveSearchState();
    void submitSearch();
    void resetSuggestions();
    void addToDataProvider(const QList<MultiSuggestResult>& items);
    QString getEnteredText() const;
    void reset();
    void pickSuggestion(int row);
    void onTextSearchesChange(Event& event);
    void refreshSearchButton();

    const QList<MultiSuggestResult>& suggestions() const { return m_dp; }
    QListWidget* suggestList() const { return m_suggestList; }
    QWidget* emptySuggestionsGroup() const { return m_emptySuggestionsGroup; }
    QPushButton* searchButton() const { return m_searchButton; }
    BackButton* searchBackButton() const { return m_searchBackButton; }
    QLineEdit* searchField() const { return m_searchField; }
    QPushButton* okButton() const { return m_okButton; }

private:
    void onTypingTimer();

    MapView& m_view;
    QTimer* m_timerTyping;
    QList<MultiSuggestResult> m_dp;
    QListWidget* m_suggestList = nullptr;
    QWidget* m_emptySuggestionsGroup = nullptr;
    QPushButton* m_searchButton = nullptr;
    BackButton* m_searchBackButton = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_okButton = nullptr;
};
