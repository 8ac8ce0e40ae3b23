/*
 * Exercises the screen that lists edits waiting to be sent, from stored rows and button clicks
 * down to what the sender receives. A typical test fills the pending-edit store and the fake
 * multimedia store, then opens the screen, which reads both. Sending is replaced by a callback
 * that records the items in runs and the end-of-run function in completions, so the test plays the
 * sender itself: it deletes what was sent, then calls the completion. Multimedia loads can be held
 * and answered later, which makes the states between the two reads observable.
 */
#include "../app/Screenshots.h"
#include "../app/ShellTestSupport.h"
#include "FakeOfflineMultimedia.h"

#include "app/widgets/ItemList.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/ViewNavigator.h"
#include "offline/OfflineDiffView.h"
#include "offline/OfflineInstaller.h"
#include "offline/OfflineSyncManager.h"
#include "offline/OfflineSyncView.h"
#include "offline/PendingEditRow.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/ScreenDensity.h"
#include "search/search/ProxSearchManager.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/QueuedPersistor.h"

#include <QLabel>

namespace {

// Edits and fake media share this one stamp, so all expected texts can be built from WHEN_TEXT.
// Its one-digit hour, minute and second pin the zero padding: 9, 5, 7 must read 09:05:07.
const QDateTime WHEN(QDate(2026, 3, 14), QTime(9, 5, 7));
const QString WHEN_TEXT = QStringLiteral("14.03.2026 à 09:05:07");
// A record row's hash: the prefix and a 32-character identifier.
const QString RECORD_HASH = QStringLiteral("ID_ADDITION_PREFIX_MULTIMEDIA_DB_") + QString(32, QLatin1Char('f'));
// The hash of an addition made offline.
const QString ADDITION_HASH = QString(32, QLatin1Char('a'));

// The three strings use the notation the row counts from. Additions and moves are NOSHAPE entries
// joined by "|", while deletions are identifiers that each end in "_", so "12_13_" stands for two.
ModifGeomEditionPtr geometryEdit(const QString& layer, const QString& added, const QString& edited = {},
                                 const QString& deleted = {})
{
    auto edit = std::make_shared<ModifGeomEdition>();
    edit->setLayerName(layer);
    edit->setAdded(added);
    edit->setEdited(edited);
    edit->setDeleted(deleted);
    edit->setBounds(QStringLiteral("0@0@10@10"));
    edit->setDate(WHEN);
    return edit;
}

// Sets no layer name and none of the added, edited or deleted strings, which is what sets it apart
// from geometryEdit. The row for it shows a fixed label and the date instead of counts.
ModifGeomEditionPtr attributeEdit(const QString& alphaJ)
{
    auto edit = std::make_shared<ModifGeomEdition>();
    edit->setInfoName(QStringLiteral("Ecoles"));
    edit->setAlphaJ(alphaJ);
    edit->setUpdateFields(QStringLiteral("NOM=Jean Zay"));
    edit->setDate(WHEN);
    return edit;
}

// The proximity searches, as far as this screen asks them.
class RecordingProxSearchManager : public ProxSearchManager {
public:
    // Neither override calls the base class, so no search runs. The argument is written into the
    // text, which lets a test check the order and the value of the calls in one comparison.
    void reset(bool refresh) override { calls << (refresh ? "reset(true)" : "reset(false)"); }
    void forceRefresh() override { calls << "forceRefresh"; }
    QStringList calls;
};

}

class TestOfflineSyncView : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        shell.setUp();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123456789abcdef0123456789abcdef");
        // These intervals are static and so outlive the test; cleanup puts them back with
        // resetIntervals.
        QueuedPersistor::setIntervals(20, 20, 20);
        stores = std::make_unique<ModifGeomPersistorManager>();
        // The application receives a plain pointer while the fixture keeps ownership, as with
        // searches and media below. cleanup therefore has to destroy the application before any of
        // the three.
        shell.app->modifGeomPersistorManager = stores.get();
        OfflineInstaller::install(*shell.app);
        searches = std::make_unique<RecordingProxSearchManager>();
        shell.app->proxSearchManager = searches.get();
        media = std::make_unique<FakeOfflineMultimedia>();
        media->date = WHEN;
        // Has to follow install, since the sync manager is reached through the application that
        // install has just equipped.
        shell.app->offlineSyncManager->setMultimedia(media.get());
        runs.clear();
        completions.clear();
    }
    void cleanup()
    {
        // The application goes first because it still points at the three objects released next.
        shell.app.reset();
        searches.reset();
        media.reset();
        stores.reset();
        ConnectionPool::getInstance()->reset();
        PersistorBase::resetSharedValues();
        QueuedPersistor::resetIntervals();
        shell.tearDown();
    }

    void rowsTellWhatWaits_data();
    void rowsTellWhatWaits();
    void pendingEditsComeBeforeMultimediaAndRecordRowsAreNeverListed();
    void withoutMultimediaStoreTheEditsAreListedAndTheButtonsStayUsable();
    void sendAllLeavesOutItemsOfOfflineAdditions();
    void sendingTheSelectedItem();
    void removingTheSelectedItem();
    void reloadBroadcastReloadsAndAnOlderAnswerNeverWins();
    void informationIconOpensTheChangedValues();
    void viewRequestPushesTheScreenOverTheApplicationsStores();

private:
    ModifGeomEditionPersistor* store() { return stores->getModifGeomEditionPersistor(); }
    // Adding only queues the edits. The wait lasts until the keys are loaded and nothing is left
    // unwritten, so a screen opened afterwards finds the rows in the database.
    void storeEdits(const QList<ModifGeomEditionPtr>& edits)
    {
        store()->addMGE(edits);
        QTRY_VERIFY(store()->keysLoaded() && !store()->hasUnwrittenObjects());
    }
    // What the sender does once a row is accepted.
    void removeFromStore(const ModifGeomEditionPtr& edit)
    {
        // The removal reports through a callback, so the flag is polled while the event loop runs.
        // Calling a completion before this point could let the screen reload a row that is about
        // to vanish.
        bool removed = false;
        store()->removeMGE(edit->id(), [&removed] { removed = true; });
        QTRY_VERIFY(removed);
    }
    // Assembles the services by hand, unlike a view request, so that sync can be swapped for a
    // recorder. The navigator owns the pushed view; the returned pointer is borrowed, and is null
    // if another kind of view ended up active.
    OfflineSyncView* openScreen()
    {
        OfflineSyncView::Services services;
        services.modifGeomPersistorManager = stores.get();
        services.offlineSyncManager = shell.app->offlineSyncManager;
        services.proxSearchManager = searches.get();
        services.infoSheetPersistorManager = shell.app->infoSheetPersistorManager;
        // Nothing is sent and done is not called here. The run stays open until the test calls the
        // stored function, which leaves time to change the stores in between.
        services.sync = [this](const QList<ModifGeomEditionPtr>& items, std::function<void()> done) {
            runs << items;
            completions << done;
        };
        shell.navigator()->pushView(std::make_unique<OfflineSyncView>(services));
        return qobject_cast<OfflineSyncView*>(shell.navigator()->activeView());
    }
    // Joins label and message as "label | message", so one list comparison checks the texts, the
    // number of rows and their order.
    static QStringList rowTexts(OfflineSyncView* screen)
    {
        QStringList texts;
        for (int i = 0; i < screen->list()->rowCount(); ++i)
            texts << screen->rowAt(i)->labelText() + " | " + screen->rowAt(i)->messageText();
        return texts;
    }
    // Items are compared by label rather than by pointer, because the screen reads its own objects
    // back from the store.
    static QStringList sentLabels(const QList<ModifGeomEditionPtr>& items)
    {
        QStringList labels;
        for (const ModifGeomEditionPtr& item : items)
            labels << PendingEditRow::labelOf(*item);
        return labels;
    }
    QStringList alerts() const
    {
        // Looks through the whole window, as a pop-up need not be a child of the screen, and skips
        // hidden ones so that closed alerts do not count.
        QStringList texts;
        for (BasicPopUp* popUp : shell.window->findChildren<BasicPopUp*>())
            if (popUp->isVisible())
                texts << popUp->alertText();
        return texts;
    }
    // Ten pixels from the left edge is clear of the information icon at the right end, so the tap
    // selects the row without opening the changed values.
    static void select(OfflineSyncView* screen, int row) { screen->rowAt(row)->clickAt(10); }
    static bool buttonsEnabled(OfflineSyncView* screen)
    {
        return screen->sendAllButton()->isEnabled() && screen->reloadButton()->isEnabled()
            && screen->removeButton()->isEnabled() && screen->sendButton()->isEnabled();
    }
    // Not the negation of buttonsEnabled: with some buttons on and others off, both functions
    // return false. Each therefore proves that the four buttons change together.
    static bool buttonsDisabled(OfflineSyncView* screen)
    {
        return !screen->sendAllButton()->isEnabled() && !screen->reloadButton()->isEnabled()
            && !screen->removeButton()->isEnabled() && !screen->sendButton()->isEnabled();
    }

    ShellFixture shell;
    // These objects are lent to the application by plain pointer, so they must stay alive until
    // cleanup has reset it.
    std::unique_ptr<ModifGeomPersistorManager> stores;
    std::unique_ptr<RecordingProxSearchManager> searches;
    std::unique_ptr<FakeOfflineMultimedia> media;
    // Filled in step with completions: completions.at(i) ends the run whose items are runs.at(i).
    QList<QList<ModifGeomEditionPtr>> runs;
    QList<std::function<void()>> completions;
};

void TestOfflineSyncView::rowsTellWhatWaits_data()
{
    QTest::addColumn<ModifGeomEditionPtr>("item");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("icon");

    const QString onRoutes = "Sur ROUTES le " + WHEN_TEXT;
    // Two "|" separate three added entries, giving "3 ajouts", and the single edited entry gives
    // "1 déplacement". The coordinates after each "@" do not affect the count.
    QTest::newRow("three added, one moved")
        << geometryEdit("ROUTES", "NOSHAPE@cx=1@cy=2|NOSHAPE@cx=3@cy=4|NOSHAPE@cx=5@cy=6", "NOSHAPE@cx=7@cy=8")
        << onRoutes << "3 ajouts, 1 déplacement" << false;
    QTest::newRow("one deletion") << geometryEdit("ROUTES", {}, {}, "305_") << onRoutes << "1 suppression" << false;
    // Checks the plural on one side only: one addition stays "1 ajout" while "12_13_" gives "2
    // suppressions". The empty edited string adds no part about moves.
    QTest::newRow("two deletions and one addition")
        << geometryEdit("ROUTES", "NOSHAPE@cx=1@cy=2", {}, "12_13_") << onRoutes << "1 ajout, 2 suppressions"
        << false;
    // All three strings are filled, yet none holds a countable entry: there is no NOSHAPE, and
    // "12" lacks the closing "_". The message then falls back to the date rather than showing
    // zeros.
    QTest::newRow("nothing to count") << geometryEdit("ROUTES", "POINT", "LINE", "12") << onRoutes
                                      << "Le " + WHEN_TEXT << false;
    // Whatever the identifier holds, even an offline addition's.
    QTest::newRow("attribute edit") << attributeEdit("ID_ADDITION_PREFIX_" + ADDITION_HASH)
                                    << "Edition alphanumérique" << "Le " + WHEN_TEXT << true;
    // Has neither a layer nor attribute values. The label comes from the key set here, and the
    // hash must not show in the text.
    auto photo = std::make_shared<ModifGeomEdition>();
    photo->setMkey("/data/photos/");
    photo->setMultimediaHash(ADDITION_HASH);
    photo->setDate(WHEN);
    QTest::newRow("photo taken offline") << photo << "Elément multimédia sur /data/photos/" << "Le " + WHEN_TEXT
                                         << false;
}

void TestOfflineSyncView::rowsTellWhatWaits()
{
    QFETCH(ModifGeomEditionPtr, item);
    QFETCH(QString, label);
    QFETCH(QString, message);
    QFETCH(bool, icon);
    // The row is used on its own, without list or screen, so a failure here points at the texts
    // and not at loading or layout.
    PendingEditRow row;
    row.setData(QVariant::fromValue(item));
    QCOMPARE(row.labelText(), label);
    QCOMPARE(row.messageText(), message);
    QCOMPARE(row.hasDecorator(), icon);
    // A width is expected only where there is an icon, hence the condition.
    if (icon)
        QCOMPARE(row.decoratorWidth(), PendingEditRow::informationIconSize(ScreenDensity::current()));
}

void TestOfflineSyncView::pendingEditsComeBeforeMultimediaAndRecordRowsAreNeverListed()
{
    // The sizes are steps, not a scale: going from 160 to 320 doubles the density but triples the
    // icon, from 16 to 48.
    QCOMPARE(PendingEditRow::informationIconSize(ScreenDensity::DPI_320), 48);
    QCOMPARE(PendingEditRow::informationIconSize(ScreenDensity::DPI_240), 32);
    QCOMPARE(PendingEditRow::informationIconSize(ScreenDensity::DPI_160), 16);

    // Four edits are stored but three are expected in the list. The attribute edit holding
    // RECORD_HASH is left out, while the multimedia entry with the same hash below is listed.
    storeEdits({geometryEdit("ROUTES", "NOSHAPE|NOSHAPE|NOSHAPE", "NOSHAPE"), attributeEdit(RECORD_HASH),
                attributeEdit("57"), geometryEdit("PARCELLES", {}, {}, "88_")});
    media->entries = {{4, "/data/photos/", ADDITION_HASH}, {9, "D:\\base\\MULTIMEDIA_DB_", RECORD_HASH}};
    // Parks the load in heldLoads instead of answering it, so the screen can be examined while it
    // is still waiting.
    media->holdLoads = true;

    OfflineSyncView* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->title(), QStringLiteral("Envois en attente"));
    // The edits show while the photos load, with the buttons held.
    QTRY_COMPARE(media->heldLoads.size(), 1);
    QCOMPARE(rowTexts(screen), (QStringList{"Sur ROUTES le " + WHEN_TEXT + " | 3 ajouts, 1 déplacement",
                                            "Edition alphanumérique | Le " + WHEN_TEXT,
                                            "Sur PARCELLES le " + WHEN_TEXT + " | 1 suppression"}));
    QCOMPARE(screen->sendAllButton()->text(), QStringLiteral("Chargement ..."));
    QVERIFY(buttonsDisabled(screen));

    // The checks that follow do not wait: the answer has to fill the list and release the buttons
    // within this call.
    media->answerLoads();
    QCOMPARE(screen->sendAllButton()->text(), QStringLiteral("Tout envoyer"));
    QVERIFY(buttonsEnabled(screen));
    // Skips the three edits already checked, which also proves that the photos were appended after
    // them.
    QCOMPARE(rowTexts(screen).mid(3), (QStringList{"Elément multimédia sur /data/photos/ | Le " + WHEN_TEXT,
                                                   "Elément multimédia sur D:\\base\\MULTIMEDIA_DB_ | Le " + WHEN_TEXT}));
    // Only the attribute edit carries the information icon.
    QList<bool> icons;
    for (int i = 0; i < screen->list()->rowCount(); ++i)
        icons << screen->rowAt(i)->hasDecorator();
    QCOMPARE(icons, (QList<bool>{false, true, false, false, false}));
    // The sender knows the photos, with what it needs to send them.
    const QList<ModifGeomEditionPtr>& known = shell.app->offlineSyncManager->multimediaMGEs;
    // Both photos are handed over, including the one of an offline addition that is not sent by
    // itself. Key 4 is that of the first entry.
    QCOMPARE(known.size(), 2);
    QCOMPARE(known.at(0)->key(), 4);
    QCOMPARE(known.at(1)->multimediaHash(), RECORD_HASH);
    QCOMPARE(known.at(0)->bytes(), QByteArray("jpeg"));

    select(screen, 1);
    // Once the rows are laid out at the list's width.
    QTRY_COMPARE(screen->rowAt(0)->shownLabelText(), screen->rowAt(0)->labelText());
    writeScreenshot(screen, QStringLiteral("offline_sync_view"));
}

void TestOfflineSyncView::withoutMultimediaStoreTheEditsAreListedAndTheButtonsStayUsable()
{
    storeEdits({geometryEdit("ROUTES", "NOSHAPE")});
    // With holdLoads set as well, a load asked for by mistake would stay visible in heldLoads. The
    // list being empty shows that no load was requested, not that one was already answered.
    media->store = false;
    media->holdLoads = true;
    OfflineSyncView* screen = openScreen();
    QTRY_COMPARE(screen->list()->rowCount(), 1);
    QVERIFY(media->heldLoads.isEmpty());
    QCOMPARE(screen->sendAllButton()->text(), QStringLiteral("Tout envoyer"));
    QVERIFY(buttonsEnabled(screen));
    screen->sendAllButton()->click();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(sentLabels(runs.at(0)), QStringList{"Sur ROUTES le " + WHEN_TEXT});
}

void TestOfflineSyncView::sendAllLeavesOutItemsOfOfflineAdditions()
{
    storeEdits({attributeEdit("57"), geometryEdit("ROUTES", "NOSHAPE")});
    // Entry 4 has a bare identifier as hash and belongs to an offline addition; entry 9 carries
    // the record prefix and entry 11 has no hash. With the two edits that makes five rows, of
    // which four are sent.
    media->entries = {{4, "/data/photos/", ADDITION_HASH}, {9, "D:\\base\\MULTIMEDIA_DB_", RECORD_HASH},
                      {11, "/data/docs/", QString()}};
    OfflineSyncView* screen = openScreen();
    QTRY_COMPARE(screen->list()->rowCount(), 5);
    screen->sendAllButton()->click();
    QCOMPARE(runs.size(), 1);
    // In list order: the edits first, then the photos that go on their own.
    QCOMPARE(sentLabels(runs.at(0)),
             (QStringList{"Edition alphanumérique", "Sur ROUTES le " + WHEN_TEXT,
                          "Elément multimédia sur D:\\base\\MULTIMEDIA_DB_", "Elément multimédia sur /data/docs/"}));

    // Only the photo of an addition left: nothing to send.
    removeFromStore(runs.at(0).at(0));
    removeFromStore(runs.at(0).at(1));
    // Drops entries 11 and 9, the two photos that were sent, and leaves entry 4. The test does
    // this because no real sender ran.
    media->entries.removeLast();
    media->entries.removeLast();
    // Ending the run makes the screen read the stores again, so the deletions above have to come
    // first.
    completions.at(0)();
    QTRY_COMPARE(screen->list()->rowCount(), 1);
    QTRY_VERIFY(buttonsEnabled(screen));
    // The list is not empty, but nothing in it may go alone. sync must not be called with an empty
    // list, so runs keeps its single entry.
    screen->sendAllButton()->click();
    QCOMPARE(runs.size(), 1);
}

void TestOfflineSyncView::sendingTheSelectedItem()
{
    // Rows end up as 0 for ROUTES, 1 for PARCELLES and 2 for the photo, and the selections below
    // rely on that order.
    storeEdits({geometryEdit("ROUTES", "NOSHAPE"), geometryEdit("PARCELLES", "NOSHAPE")});
    media->entries = {{4, "/data/photos/", ADDITION_HASH}};
    OfflineSyncView* screen = openScreen();
    QTRY_COMPARE(screen->list()->rowCount(), 3);
    QTRY_VERIFY(buttonsEnabled(screen));

    // Nothing selected: nothing sent.
    screen->sendButton()->click();
    QVERIFY(runs.isEmpty());

    // The photo of an addition goes with it, never alone.
    select(screen, 2);
    QCOMPARE(screen->selectedIndex(), 2);
    QVERIFY(screen->rowAt(2)->isSelected());
    screen->sendButton()->click();
    QVERIFY(runs.isEmpty());
    QCOMPARE(alerts(), QStringList{"Cet élément multimédia sera automatiquement envoyé lorsque le POI correspondant "
                                   "(ajout) sera synchronisé"});

    select(screen, 1);
    // Selecting row 1 has to release row 2, since sending and removing act on one selected item.
    QVERIFY(!screen->rowAt(2)->isSelected());
    screen->sendButton()->click();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(sentLabels(runs.at(0)), QStringList{"Sur PARCELLES le " + WHEN_TEXT});

    // The sender deleted the row it sent; the list and the searches follow.
    removeFromStore(runs.at(0).at(0));
    completions.at(0)();
    // Both calls are made once, in this order, when the run ends.
    QCOMPARE(searches->calls, (QStringList{"reset(false)", "forceRefresh"}));
    QTRY_COMPARE(rowTexts(screen).size(), 2);
    QTRY_VERIFY(buttonsEnabled(screen));
    QVERIFY(rowTexts(screen).at(0).startsWith("Sur ROUTES"));
    // The old index 1 would now point at the photo, so a reload has to clear the selection.
    // Otherwise the next send or remove would hit a row the user did not choose.
    QCOMPARE(screen->selectedIndex(), -1);

    // A run that ends after the screen was left still refreshes the searches.
    select(screen, 0);
    screen->sendButton()->click();
    // Becomes null when the view is destroyed. That happens some time after popView, hence the
    // wait before the completion is called.
    QPointer<OfflineSyncView> left(screen);
    QVERIFY(shell.navigator()->popView());
    QTRY_VERIFY(!left);
    // The callback outlives the screen and must not touch it, yet it still has to reach the
    // searches. Two calls from the first run and two from this one make four.
    completions.last()();
    QCOMPARE(searches->calls.size(), 4);
}

void TestOfflineSyncView::removingTheSelectedItem()
{
    storeEdits({geometryEdit("ROUTES", "NOSHAPE"), attributeEdit("57")});
    media->entries = {{4, "/data/photos/", ADDITION_HASH}};
    OfflineSyncView* screen = openScreen();
    QTRY_COMPARE(screen->list()->rowCount(), 3);
    QTRY_VERIFY(buttonsEnabled(screen));

    screen->removeButton()->click();
    // A removal that must not happen cannot be awaited with a polling check, so the test gives a
    // mistaken one time to show up.
    QTest::qWait(50);
    QCOMPARE(screen->list()->rowCount(), 3);
    QVERIFY(media->removedKeys.isEmpty());
    QVERIFY(searches->calls.isEmpty());

    // A photo goes from the multimedia store only, without a question.
    select(screen, 2);
    screen->removeButton()->click();
    QCOMPARE(media->removedKeys, QList<int>{4});
    QTRY_COMPARE(screen->list()->rowCount(), 2);
    QCOMPARE(searches->calls, (QStringList{"reset(false)", "forceRefresh"}));
    // Reads the pending-edit store directly instead of trusting the list: both edits must still be
    // there after the photo with key 4 was removed.
    bool storeRowsLeft = false;
    store()->loadMGEs([&storeRowsLeft](const QList<ModifGeomEditionPtr>& rows) { storeRowsLeft = rows.size() == 2; });
    QTRY_VERIFY(storeRowsLeft);

    // A pending edit goes from the pending-edit store.
    select(screen, 0);
    screen->removeButton()->click();
    QTRY_COMPARE(rowTexts(screen), QStringList{"Edition alphanumérique | Le " + WHEN_TEXT});
    // Still only the photo's key, so removing a pending edit did not reach the multimedia store.
    QCOMPARE(media->removedKeys, QList<int>{4});
}

void TestOfflineSyncView::reloadBroadcastReloadsAndAnOlderAnswerNeverWins()
{
    storeEdits({geometryEdit("ROUTES", "NOSHAPE")});
    media->entries = {{4, "/data/photos/", ADDITION_HASH}, {5, "/data/videos/", ADDITION_HASH}};
    media->holdLoads = true;
    OfflineSyncView* screen = openScreen();
    QTRY_COMPARE(media->heldLoads.size(), 1);

    // What a stopped run leaves behind shows at the broadcast.
    storeEdits({attributeEdit("57")});
    Event reload(OfflineSyncManager::RELOAD_OFFLINE_SYNC);
    // The first load is still unanswered at this point, so two loads are now open at once. The new
    // edit shows without waiting for either.
    EventBroker::broadcast(reload);
    QTRY_COMPARE(media->heldLoads.size(), 2);
    QCOMPARE(rowTexts(screen).size(), 2);

    // The newer load answers first; the older answer, which still held the
    // removed video, changes nothing.
    const auto older = media->heldLoads.takeFirst();
    // The older callback has been taken out of heldLoads, so answerLoads reaches only the newer
    // one. With the video gone, that answer holds one photo, and two edits plus one photo make
    // three rows.
    media->entries.removeLast();
    media->answerLoads();
    QCOMPARE(screen->list()->rowCount(), 3);
    QVERIFY(buttonsEnabled(screen));
    // Puts the video back so that items() returns what the older load would have delivered, namely
    // two entries. Neither the list nor the sync manager's own list may take them over.
    media->entries << FakeOfflineMultimedia::Entry{5, "/data/videos/", ADDITION_HASH};
    older(media->items());
    QCOMPARE(rowTexts(screen).last(), "Elément multimédia sur /data/photos/ | Le " + WHEN_TEXT);
    QCOMPARE(shell.app->offlineSyncManager->multimediaMGEs.size(), 1);

    // The reload button reads the stores again too.
    screen->reloadButton()->click();
    // This reload is the latest one, so its answer does count: two edits and two entries give four
    // rows.
    QTRY_COMPARE(media->heldLoads.size(), 1);
    media->answerLoads();
    QCOMPARE(screen->list()->rowCount(), 4);
}

void TestOfflineSyncView::informationIconOpensTheChangedValues()
{
    storeEdits({geometryEdit("ROUTES", "NOSHAPE"), attributeEdit("57")});
    OfflineSyncView* screen = openScreen();
    QTRY_COMPARE(screen->list()->rowCount(), 2);
    PendingEditRow* row = screen->rowAt(1);

    // Left of the icon the tap only selects.
    row->clickAt(10);
    QCOMPARE(shell.navigator()->activeView(), screen);
    QCOMPARE(screen->selectedIndex(), 1);

    // Two pixels from the right edge falls inside the icon, whatever the width of the row.
    row->clickAt(row->width() - 2);
    auto* diff = qobject_cast<OfflineDiffView*>(shell.navigator()->activeView());
    QVERIFY(diff);
    // Compares shared pointers: the detail view must receive the very object in the list, not a
    // copy with equal values.
    QCOMPARE(diff->data().value<ModifGeomEditionPtr>(), screen->items().at(1));
}

void TestOfflineSyncView::viewRequestPushesTheScreenOverTheApplicationsStores()
{
    // Opens the screen by its view name instead of openScreen, so the services come from what
    // install registered and not from the hand-made set.
    media->holdLoads = true;
    OfflineSyncView* screen = shell.open<OfflineSyncView>(MobileConstants::OFFLINE_SYNC_VIEW);
    QVERIFY(screen);
    // The multimedia side comes through the application's sync manager.
    QTRY_COMPARE(media->heldLoads.size(), 1);
    media->answerLoads();
    QVERIFY(buttonsEnabled(screen));
    // Both stores are empty, which is when the label takes the place of rows. The same screen must
    // hide it again once a reload finds an edit.
    QCOMPARE(screen->list()->rowCount(), 0);
    QVERIFY(screen->emptyLabel()->isVisible());
    writeScreenshot(screen, QStringLiteral("offline_sync_view_empty"));

    storeEdits({geometryEdit("ROUTES", "NOSHAPE")});
    screen->reloadButton()->click();
    QTRY_COMPARE(media->heldLoads.size(), 1);
    media->answerLoads();
    QCOMPARE(screen->list()->rowCount(), 1);
    QVERIFY(!screen->emptyLabel()->isVisible());
}

// The class with Q_OBJECT lives in a .cpp file, so the generated .moc file has to be included
// after it for the test to link.
QTEST_MAIN(TestOfflineSyncView)
#include "tst_OfflineSyncView.moc"
