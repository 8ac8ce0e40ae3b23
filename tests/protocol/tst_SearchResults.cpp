/*
 * Checks how a paged result list keeps its full content apart from the view it shows. The tests
 * fill a list with results numbered from 1 and read them back through champGeo(), whose text is
 * that number. Adding results or choosing a page leaves a refreshed view alone until
 * refreshContent() brings it in line.
 */
#include "protocol/model/SearchResults.h"

#include <QtTest>

class TestSearchResults : public QObject {
    Q_OBJECT
private slots:
    void pagingBy30();
    void viewChangesOnlyOnRefresh();
    void removeOnlyFromTheShownPage();
    void joinedValuesCoverTheWholeList();
    void withoutPagingTheViewIsTheWholeList();
};

static SearchResultModelPtr result(int i)
{
    auto model = std::make_shared<SearchResultModel>();
    model->fill(QString("n%1").arg(i), QString("v%1").arg(i), QString::number(i), 0, 0, QString("S"));
    return model;
}

static SearchResults* filled(SearchResults* results, int count)
{
    for (int i = 1; i <= count; ++i)
        results->addSearchResultWithoutRefresh(result(i));
    // One refresh serves the whole batch; without it a view that was refreshed before would not
    // show the new rows.
    results->refreshContent();
    return results;
}

void TestSearchResults::pagingBy30()
{
    SearchResults results("S");
    filled(&results, 61);
    QCOMPARE(results.numElements(), 61);
    QCOMPARE(results.getNumPages(), 3);
    QCOMPARE(results.viewLength(), 30);
    // Index 29 is the last row of page 1. Index 30 gives null although the list holds 61, because
    // the index counts within the shown page.
    QCOMPARE(results.getSearchResultAt(29)->champGeo(), QStringLiteral("30"));
    QVERIFY(!results.getSearchResultAt(30));

    int refreshes = 0;
    // Added after the filling, so that refresh is not counted: changing the page and refreshing
    // must raise one event between them.
    results.addEventListener(SearchResults::COLLECTION_CHANGE, [&refreshes](Event&) { ++refreshes; });
    results.setCurrentPage(3);
    results.refreshContent();
    QCOMPARE(refreshes, 1);
    QCOMPARE(results.viewLength(), 1);
    QCOMPARE(results.getSearchResultAt(0)->champGeo(), QStringLiteral("61"));
}

void TestSearchResults::viewChangesOnlyOnRefresh()
{
    SearchResults results("S");
    results.addSearchResultWithoutRefresh(result(1));
    // Before the first refresh the view is the whole list.
    QCOMPARE(results.viewLength(), 1);
    results.refreshContent();
    results.addSearchResultWithoutRefresh(result(2));
    QCOMPARE(results.numElements(), 2);
    QCOMPARE(results.viewLength(), 1);

    filled(&results, 40);
    results.setCurrentPage(2);
    QCOMPARE(results.getSearchResultAt(0)->champGeo(), QStringLiteral("1"));
    results.refreshContent();
    // The list is now 1, 2, then 1 to 40. Page 2 starts at index 30, which is index 28 of the
    // second batch, hence 29.
    QCOMPARE(results.getSearchResultAt(0)->champGeo(), QStringLiteral("29"));
}

void TestSearchResults::removeOnlyFromTheShownPage()
{
    SearchResults results("S");
    filled(&results, 35);
    // Index 32 lies on page 2 while page 1 is shown, so removing it must change nothing.
    const SearchResultModelPtr offPage = results.content().at(32);
    results.removeSearchResult(offPage);
    QCOMPARE(results.numElements(), 35);

    const SearchResultModelPtr onPage = results.getSearchResultAt(0);
    results.removeSearchResult(onPage);
    QCOMPARE(results.numElements(), 34);
    // The removal renews the view by itself: row 31 moves up from page 2 to fill the last place.
    QCOMPARE(results.getSearchResultAt(0)->champGeo(), QStringLiteral("2"));
    QCOMPARE(results.getSearchResultAt(29)->champGeo(), QStringLiteral("31"));
}

void TestSearchResults::joinedValuesCoverTheWholeList()
{
    SearchResults empty("S");
    QCOMPARE(empty.alphaJs(), QString(""));
    QCOMPARE(empty.names(), QString(""));
    QCOMPARE(empty.getNumPages(), 0);

    SearchResults results("S");
    filled(&results, 31);
    QCOMPARE(results.rawAlphaJs().size(), 31);
    QVERIFY(results.alphaJs().startsWith("1@2@3@"));
    QVERIFY(results.alphaJs().endsWith("@30@31"));
    QVERIFY(results.names().endsWith("n30@n31"));
    QVERIFY(results.values().startsWith("v1@v2"));
}

void TestSearchResults::withoutPagingTheViewIsTheWholeList()
{
    SearchResults results("S", false);
    filled(&results, 45);
    // No refresh follows this addition, yet row 46 must be visible at once.
    results.addSearchResultWithoutRefresh(result(46));
    QCOMPARE(results.viewLength(), 46);
    QCOMPARE(results.getSearchResultAt(45)->champGeo(), QStringLiteral("46"));
}

QTEST_GUILESS_MAIN(TestSearchResults)
#include "tst_SearchResults.moc"
