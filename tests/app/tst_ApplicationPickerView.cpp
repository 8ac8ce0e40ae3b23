/*
 * Drives the application list screen and its edit pop-up with simulated clicks and keys, over a
 * real store in a temporary folder. PickerFixture builds the window, navigator and store, gives
 * the view its services as callbacks, and records in opened what the view asks to launch. The
 * store answers through the event loop, so a test calls show() and then waits with listed() before
 * it looks at the panels. Entries from keep() and a launched application must be in place before
 * show().
 */
#include "app/screens/ApplicationPickerView.h"
#include "app/widgets/ClickableDecoratorItemRendererAS.h"
#include "app/screens/EditApplicationPopUp.h"
#include "app/widgets/ItemList.h"
#include "app/widgets/LoadingOverlay.h"
#include "app/widgets/NoNewLineTextArea.h"
#include "app/shell/ViewNavigator.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicPopUp.h"
#include "storage/stores/ApplicationPersistor.h"

#include "../protocol/PopUpTestApplication.h"
#include "../storage/StorageTestSupport.h"
#include "Screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(std::optional<QString>)

// The application list in a navigator over a phone-sized window, on a real
// application-list store in a temporary folder.
struct PickerFixture {
    // Set up first and torn down last, because the store's file lives in its folder.
    StorageFixture storage;
    std::unique_ptr<PopUpTestApplication> app;
    std::unique_ptr<ApplicationPersistor> store;
    ViewNavigator* navigator = nullptr;
    ApplicationPickerView* picker = nullptr;
    // Read each time the view asks for the store, so a test can grant it while the view is
    // polling.
    bool storeGranted = true;
    // The application given at launch, if there is one; show() hands it to the view.
    std::optional<ApplicationModel> launched;
    QList<ApplicationModel> opened;

    void setUp(QSize size = {480, 800})
    {
        storage.setUp();
        storeGranted = true;
        launched.reset();
        opened.clear();
        // These are statics shared by the process, set here so that every test starts with the
        // same short delays. A poll every 10 ms lets waits of 50 ms cover several polls.
        BasicPopUp::setDefaultHideDelay(200);
        LoadingOverlay::FADE_DURATION = 0;
        ApplicationPickerView::POLL_INTERVAL = 10;
        app = std::make_unique<PopUpTestApplication>(size);
        auto* layout = new QVBoxLayout(&app->window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new ViewNavigator;
        layout->addWidget(navigator);
        store = std::make_unique<ApplicationPersistor>();
        // The store opens asynchronously; waiting here lets the tests write to it at once.
        QTRY_VERIFY(store->isInit());
    }
    void tearDown()
    {
        // Deleting the navigator takes it out of its parent window, so app.reset() does not delete
        // it a second time. It also removes the views while the store they use still exists.
        delete navigator;
        navigator = nullptr;
        app.reset();
        store.reset();
        storage.tearDown();
    }
    ApplicationPickerView* show()
    {
        ApplicationPickerView::Services services;
        // A null pointer stands for a store that is not granted yet, which keeps the view polling.
        services.applicationPersistor = [this] { return storeGranted ? store.get() : nullptr; };
        services.initialApplicationModel = [this] { return launched; };
        services.connectToWeb = [this](const ApplicationModel& model) { opened << model; };
        // The navigator owns the view; picker is just a pointer to it and is valid as long as the
        // navigator is.
        picker = navigator->pushView<ApplicationPickerView>(QVariant(), services);
        return picker;
    }
    // Waits for the list to show `rows` entries.
    bool listed(int rows)
    {
        // listData() is null until the store has answered, so listed(0) means "answered with an
        // empty list" and not "no answer yet".
        return QTest::qWaitFor([&] { return picker->listData() && picker->listData()->size() == rows; }, 3000);
    }
    static ApplicationModel model(const QString& name, const QString& url)
    {
        ApplicationModel model;
        model.setName(name);
        model.setUrl(url);
        return model;
    }
    void keep(const QString& name, const QString& url)
    {
        ApplicationModel entry = model(name, url);
        bool done = false;
        // The lambda refers to the local done, so the wait below must see it called before this
        // function returns. It also ensures that the entry is stored before show().
        store->putApplication(entry, [&] { done = true; });
        QTRY_VERIFY(done);
    }
    // The text of the message pop-up shown last, or none.
    std::optional<QString> message() const
    {
        // The cast skips other kinds of pop-up, such as one that has no alert text. No match gives
        // nullopt, which differs from a message with an empty text.
        for (PopUpBase* popUp : app->host->openPopUps())
            if (auto* basic = qobject_cast<BasicPopUp*>(popUp))
                return basic->alertText();
        return std::nullopt;
    }
    // Asks whether the widget would be visible if its window were, so the result does not depend
    // on the window being on screen.
    static bool shown(QWidget* widget) { return widget->isVisibleTo(widget->window()); }
};

class tst_ApplicationPickerView : public QObject {
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void emptyStoreShowsTheFirstUsePanelWithoutTheAddButton()
    {
        f.show();
        // The panels are chosen when the store answers, so visibility is checked after this wait.
        QVERIFY(f.listed(0));
        QCOMPARE(f.navigator->titleLabel()->text(), QStringLiteral("Mes cartes"));
        QVERIFY(PickerFixture::shown(f.picker->addApp()));
        QVERIFY(!PickerFixture::shown(f.picker->appListGroup()));
        QVERIFY(!PickerFixture::shown(f.picker->addApplicationButton()));
        writeScreenshot(f.navigator, QStringLiteral("ApplicationPickerView_firstUse"));
    }

    void storeNotGrantedKeepsPollingAndShowsNothing()
    {
        f.storeGranted = false;
        f.show();
        QTest::qWait(50);
        QVERIFY(f.picker->isPolling());
        QVERIFY(!f.picker->listData());
        QVERIFY(!PickerFixture::shown(f.picker->addApp()));
        QVERIFY(!PickerFixture::shown(f.picker->appListGroup()));
        // Nothing else has to be triggered: the next poll finds the store, shows its list and ends
        // the polling.
        f.storeGranted = true;
        QVERIFY(f.listed(0));
        QVERIFY(!f.picker->isPolling());
    }

    // A list store that cannot open its file answers no list: the user can
    // still type an address rather than face an empty screen.
    void storeThatCannotOpenStillOffersTheUrlInput()
    {
        f.store.reset();
        // A plain file takes the place of the documents folder, so no database can be created
        // beneath it.
        QFile blocker(f.storage.docs + "/blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Done after the old store is gone and before the root moves, so that the new store opens
        // its own file under the new root.
        ConnectionPool::getInstance()->reset();
        StorageEnvironment::setDocumentsRoot(blocker.fileName());
        f.store = std::make_unique<ApplicationPersistor>();
        QTRY_VERIFY(f.store->isUnavailable());
        f.show();
        // An unavailable store counts as an empty list rather than as no answer, which also stops
        // the polling.
        QVERIFY(f.listed(0));
        QVERIFY(!f.picker->isPolling());
        QVERIFY(PickerFixture::shown(f.picker->addApp()));
        f.picker->webInput()->setText("http://carto.fr/");
        QTest::keyClick(f.picker->webInput(), Qt::Key_Return);
        QCOMPARE(f.opened.size(), 1);
    }

    void typedUrl_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty value means that the typed text is refused.
        QTest::addColumn<QString>("opened");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("scheme alone") << "http://" << "";
        QTest::newRow("scheme alone, blanks") << "  http://  " << "";
        QTest::newRow("seven characters") << "http:/a" << "";
        QTest::newRow("eight characters") << "http://a" << "http://a/";
        QTest::newRow("trimmed") << "  http://carto.fr/app/  " << "http://carto.fr/app/";
        QTest::newRow("one slash only") << "http://carto.fr/app/" << "http://carto.fr/app/";
        // The doubled backslashes put the characters \n and \R in the text, not real line breaks.
        // They are removed first and the final "/" is added afterwards.
        QTest::newRow("typed line breaks") << "http://carto.fr/app\\n\\R" << "http://carto.fr/app/";
        QTest::newRow("https") << "https://carto.fr/app" << "https://carto.fr/app/";
        QTest::newRow("https without host") << "https://" << "";
        QTest::newRow("other scheme") << "ftp://carto.fr/app/" << "";
        QTest::newRow("local file") << "file:///etc/passwd" << "";
        // Twenty characters, so it is long enough and is refused for its missing scheme.
        QTest::newRow("no scheme") << "carto.fr/application" << "";
    }
    // A refused URL shows one message and opens nothing; an accepted one opens
    // a new entry named after its URL, without storing it.
    void typedUrl()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        f.show();
        QVERIFY(f.listed(0));
        f.picker->webInput()->setText(typed);
        QTest::mouseClick(f.picker->validateButton(), Qt::LeftButton);
        if (opened.isEmpty()) {
            QVERIFY(f.opened.isEmpty());
            QCOMPARE(f.message(), std::optional<QString>(QStringLiteral("Veuillez entrer une URL valide")));
            return;
        }
        QVERIFY(!f.message());
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].url(), opened);
        QCOMPARE(f.opened[0].name(), opened);
        // -1 marks an entry that the store has not numbered; stored ones have an id above 0.
        QCOMPARE(f.opened[0].id(), -1);
        QVERIFY(f.listed(0));
    }

    void enterInTheUrlInputOpensIt()
    {
        f.show();
        QVERIFY(f.listed(0));
        f.picker->webInput()->setText("http://carto.fr");
        // Return takes the same path as the button, including the added "/".
        QTest::keyClick(f.picker->webInput(), Qt::Key_Return);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].url(), QStringLiteral("http://carto.fr/"));
    }

    void demonstrationOpensTheDemoMap()
    {
        f.show();
        QVERIFY(f.listed(0));
        QTest::mouseClick(f.picker->demoButton(), Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].name(), QStringLiteral("Metropolis Brell"));
        QCOMPARE(f.opened[0].url(), ApplicationPickerView::demoUrl());
        // Checks the form of the address and leaves its host open.
        QVERIFY(f.opened[0].url().startsWith("http://"));
        QVERIFY(f.opened[0].url().endsWith("/plan/"));
    }

    void tapOnARowOpensItsEntry()
    {
        f.keep("Voirie", "http://carto.fr/voirie/");
        f.keep("Eau", "http://carto.fr/eau/");
        f.show();
        QVERIFY(f.listed(2));
        QVERIFY(PickerFixture::shown(f.picker->appListGroup()));
        QVERIFY(!PickerFixture::shown(f.picker->addApp()));
        QVERIFY(PickerFixture::shown(f.picker->addApplicationButton()));
        writeScreenshot(f.navigator, QStringLiteral("ApplicationPickerView"));
        // Rows follow the order in which the entries were kept: Voirie is row 0 and Eau row 1.
        IconItemRenderer* row = f.picker->appList()->row(1);
        QCOMPARE(row->labelText(), QStringLiteral("Eau"));
        QCOMPARE(row->messageText(), QStringLiteral("http://carto.fr/eau/"));
        QVERIFY(row->height() >= 80);
        // Clicks near the left edge, because the right end of the row belongs to the pencil and
        // would open the edit pop-up instead.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].name(), QStringLiteral("Eau"));
        QVERIFY(f.opened[0].id() > 0);
        QVERIFY(!f.picker->editApplicationPopUp()->isOpen());
    }

    void addEditAndDeleteThroughThePopUp()
    {
        f.show();
        QVERIFY(f.listed(0));
        // Add, with the name left empty: named after its URL.
        f.picker->openEditPopUp(std::nullopt);
        // The picker reuses one pop-up for adding, editing and deleting, so this pointer serves
        // the whole test.
        EditApplicationPopUp* popUp = f.picker->editApplicationPopUp();
        QVERIFY(popUp->isOpen());
        QCOMPARE(popUp->label(), QStringLiteral("Ajouter"));
        QCOMPARE(popUp->webInput()->text(), QStringLiteral("http://"));
        QVERIFY(popUp->webName()->text().isEmpty());
        QVERIFY(!PickerFixture::shown(popUp->deleteButton()));
        // Goes through the same clean-up as a URL typed in the main screen: the blanks go and the
        // final "/" is added. With no name typed, that completed URL becomes the name.
        popUp->webInput()->setText(" http://carto.fr/voirie ");
        QTest::mouseClick(popUp->validButton(), Qt::LeftButton);
        QVERIFY(!popUp->isOpen());
        QVERIFY(f.listed(1));
        QCOMPARE(f.picker->listData()->at(0).name(), QStringLiteral("http://carto.fr/voirie/"));
        QVERIFY(PickerFixture::shown(f.picker->appListGroup()));
        QVERIFY(PickerFixture::shown(f.picker->addApplicationButton()));
        // Adding an entry stores it without launching it.
        QVERIFY(f.opened.isEmpty());

        // Edit from the row's pencil.
        auto* row = static_cast<ClickableDecoratorItemRendererAS*>(f.picker->appList()->row(0));
        // Five pixels inside the right edge falls on the pencil.
        row->clickAt(row->width() - 5);
        QVERIFY(popUp->isOpen());
        QCOMPARE(popUp->label(), QStringLiteral("Modifier"));
        QCOMPARE(popUp->webInput()->text(), QStringLiteral("http://carto.fr/voirie/"));
        QVERIFY(PickerFixture::shown(popUp->deleteButton()));
        popUp->webName()->setText("  Voirie ");
        writeScreenshot(f.navigator, QStringLiteral("EditApplicationPopUp"));
        QTest::mouseClick(popUp->validButton(), Qt::LeftButton);
        // The list already had one row before the edit, so listed(1) would pass at once; the new
        // name is what shows that the refresh is done. value(0) also accepts a list that is empty
        // for a moment, where at(0) would not.
        QTRY_COMPARE(f.picker->listData()->value(0).name(), QStringLiteral("Voirie"));
        QCOMPARE(f.picker->listData()->size(), 1);

        // Delete, without a confirmation: the first-use panel comes back.
        row = static_cast<ClickableDecoratorItemRendererAS*>(f.picker->appList()->row(0));
        // The row was looked up again above, since the list has been refreshed since the edit.
        row->clickAt(row->width() - 5);
        QTest::mouseClick(popUp->deleteButton(), Qt::LeftButton);
        QVERIFY(!popUp->isOpen());
        QVERIFY(f.listed(0));
        QVERIFY(PickerFixture::shown(f.picker->addApp()));
        QVERIFY(!PickerFixture::shown(f.picker->addApplicationButton()));
    }

    void popUpRefusesABadUrlAndStaysOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("scheme alone") << "http://";
        QTest::newRow("short") << "http:/";
        // Long enough to pass a length test, so it checks that the scheme itself is looked at.
        QTest::newRow("other scheme") << "javascript:alert(1)";
    }
    void popUpRefusesABadUrlAndStaysOpen()
    {
        QFETCH(QString, url);
        f.show();
        QVERIFY(f.listed(0));
        f.picker->openEditPopUp(std::nullopt);
        EditApplicationPopUp* popUp = f.picker->editApplicationPopUp();
        popUp->webInput()->setText(url);
        popUp->validate();
        QVERIFY(popUp->isOpen());
        QCOMPARE(f.message(), std::optional<QString>(QStringLiteral("Veuillez entrer une URL valide")));
        // Leaves time for a wrongly started write to show up in the list.
        QTest::qWait(30);
        QVERIFY(f.listed(0));
    }

    void addingAKnownUrlStoresNothing()
    {
        f.keep("Voirie", "http://carto.fr/voirie/");
        f.show();
        QVERIFY(f.listed(1));
        f.picker->openEditPopUp(std::nullopt);
        f.picker->editApplicationPopUp()->webInput()->setText("http://carto.fr/voirie/");
        f.picker->editApplicationPopUp()->webName()->setText("Autre nom");
        // Entries are matched by URL, not by name: the new name neither adds a second row nor
        // renames the first.
        f.picker->editApplicationPopUp()->validate();
        QTest::qWait(50);
        QVERIFY(f.listed(1));
        QCOMPARE(f.picker->listData()->at(0).name(), QStringLiteral("Voirie"));
    }

    void closingThePopUpGivesNoResult()
    {
        f.keep("Voirie", "http://carto.fr/voirie/");
        f.show();
        QVERIFY(f.listed(1));
        // Leaves the picker and comes back to it, so the checks below run on a view that has been
        // shown again, not just on a fresh one.
        f.navigator->pushView(std::make_unique<View>());
        f.navigator->popView();
        EditApplicationPopUp* popUp = f.picker->editApplicationPopUp();
        // The back key: taken by the pop-up, so the navigator does not hear it.
        f.picker->openEditPopUp(f.picker->listData()->at(0));
        // The result is true when a pop-up has taken the key.
        QVERIFY(f.app->host->deliverKeyDown(Qt::Key_Back));
        QVERIFY(!popUp->isOpen());
        // A tap beside the panel.
        f.picker->openEditPopUp(f.picker->listData()->at(0));
        // The panel is 450 wide and centred in a window of 480, which leaves 15 pixels on each
        // side; x = 3 is therefore outside it.
        QTest::mouseClick(popUp, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!popUp->isOpen());
        // A later result of the pop-up reaches nobody.
        popUp->deleteApplication();
        // The entry must still be there after the wait, since the closed pop-up no longer has
        // anyone listening for its result.
        QTest::qWait(50);
        QVERIFY(f.listed(1));
    }

    void launchUriApplicationIsStoredThenOpened()
    {
        // Must be set before show(), as the view looks at it when the store first answers.
        f.launched = PickerFixture::model("Lancée", "http://carto.fr/lancee/");
        f.show();
        QTRY_COMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].url(), QStringLiteral("http://carto.fr/lancee/"));
        QVERIFY(f.listed(1));
        QCOMPARE(f.picker->listData()->at(0).name(), QStringLiteral("Lancée"));
        // Only on the first answer of the store.
        f.picker->openEditPopUp(std::nullopt);
        f.picker->editApplicationPopUp()->webInput()->setText("http://carto.fr/autre/");
        f.picker->editApplicationPopUp()->validate();
        QVERIFY(f.listed(2));
        // The list was answered again after the addition, but the launch application is not opened
        // a second time.
        QCOMPARE(f.opened.size(), 1);
    }

    void launchUriApplicationAlreadyListedIsNotStoredTwice()
    {
        f.keep("Voirie", "http://carto.fr/voirie/");
        // Same URL as the stored entry under another name: it is opened all the same, and the list
        // stays at one row.
        f.launched = PickerFixture::model("http://carto.fr/voirie/", "http://carto.fr/voirie/");
        f.show();
        QTRY_COMPARE(f.opened.size(), 1);
        QTest::qWait(50);
        QVERIFY(f.listed(1));
    }

    void popUpPlacement_data()
    {
        QTest::addColumn<QSize>("host");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("panelWidth");
        // The panel takes the host's width less 30, up to 700: 480 gives 450, while 800 would give
        // 770 and is held at 700.
        QTest::newRow("phone portrait") << QSize(480, 800) << "portrait" << 450;
        QTest::newRow("phone landscape") << QSize(800, 480) << "landscape" << 700;
        // Equal sides count as landscape, and 600 - 30 = 570 stays below the limit.
        QTest::newRow("square") << QSize(600, 600) << "landscape" << 570;
    }
    void popUpPlacement()
    {
        QFETCH(QSize, host);
        QFETCH(QString, state);
        QFETCH(int, panelWidth);
        // Placed directly through place(), without a host or a store behind it.
        EditApplicationPopUp popUp;
        popUp.place(host.width(), host.height());
        QCOMPARE(popUp.currentState(), state);
        QCOMPARE(popUp.geometry(), QRect(QPoint(0, 0), host));
        QCOMPARE(popUp.inside()->width(), panelWidth);
        // The height keeps the same margin of 30, which matters most in landscape, where 480
        // leaves 450 for the panel.
        QVERIFY(popUp.inside()->height() <= host.height() - 30);
        QCOMPARE(popUp.inside()->geometry().center().x(), QRect(QPoint(0, 0), host).center().x());
    }

    void popUpFollowsTheApplicationsResize()
    {
        f.show();
        QVERIFY(f.listed(0));
        f.picker->openEditPopUp(std::nullopt);
        EditApplicationPopUp* popUp = f.picker->editApplicationPopUp();
        QCOMPARE(popUp->currentState(), QStringLiteral("portrait"));
        // The new size reaches the pop-up through the event loop, hence the retried comparisons.
        // 1000 - 30 = 970 is over the limit, so the panel is 700 wide.
        f.app->window.resize(1000, 500);
        QTRY_COMPARE(popUp->currentState(), QStringLiteral("landscape"));
        QTRY_COMPARE(popUp->inside()->width(), 700);
    }

private:
    // One fixture object for all the tests; setUp() and tearDown() rebuild its contents around
    // each of them.
    PickerFixture f;
};

QTEST_MAIN(tst_ApplicationPickerView)
#include "tst_ApplicationPickerView.moc"
