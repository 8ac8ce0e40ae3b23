/*
 * Drives the sheet manager from request to result: opening, showing, editing and saving sheets,
 * online and offline. The fixture supplies the manager, a fake server, the stores and a parser; a
 * test opens a SheetBodyDouble, changes rows and calls validateEntries, then looks at the commands
 * sent, the log, the stores and the body. RequestManager::IS_ONLINE (network) and
 * ConnectionPool::CONNECTION_POOL_TYPE (store mode) are separate static switches, set one by one.
 * Answers and store writes arrive later, so checks wait with QTRY macros or settleStores.
 */
#include "RecordingProxSearches.h"
#include "SheetManagerFixture.h"

#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "infosheet/sheet/IFicheInfoFactory.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "storage/stores/InfoSheetSyncPersistor.h"
#include "storage/stores/MGESearchResultModel.h"
#include "storage/stores/ModifGeomEdition.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/util/XMLUtils.h"
#include "protocol/ui/IPopUpHost.h"
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"

namespace {

// A pop-up host that notes each message as it opens and, at that very
// moment, runs what the test wants to check.
class NotingHost : public IPopUpHost {
public:
    EventDispatcher& hostEvents() override { return m_events; }
    int hostWidth() const override { return 400; }
    int hostHeight() const override { return 700; }
    int screenDensity() const override { return 160; }
    // Reparents the pop-up to the hidden layer, so Qt deletes it with the host. The text is noted
    // before the callback runs, and the callback runs inside this call, so it sees the state as it
    // is at the moment the user would be told.
    void addPopUp(PopUpBase* popUp) override
    {
        popUp->setParent(&m_layer);
        if (auto* message = dynamic_cast<BasicPopUp*>(popUp)) {
            texts << message->alertText();
            if (onMessage)
                onMessage(message->alertText());
        }
    }
    // A closed pop-up stays a child of the layer until the host goes.
    void removePopUp(PopUpBase*) override {}

    QStringList texts;
    std::function<void(const QString&)> onMessage;

private:
    EventDispatcher m_events;
    QWidget m_layer;
};

// Returns the latest matching line, or an empty string when nothing matches. The tests rely on
// that: isEmpty() means the text was not logged.
QString lastLogLine(const QString& text)
{
    const QStringList lines = StorageFixture::logged(text);
    return lines.isEmpty() ? QString() : lines.last();
}

// The ACTION items before the client-parameters block.
QString actionBeforeParams(const FakeRequest& request)
{
    // section() with 0, 0 keeps what stands before the first separator, and the whole text if
    // there is none. "GetInfo!IDENT=12!PARAMXML=<PARAMXML>" gives "GetInfo!IDENT=12".
    return request.value(QStringLiteral("ACTION")).section(QStringLiteral("!PARAMXML="), 0, 0);
}

// Makes a new body per request and counts them, so a test can tell whether the factory was asked
// at all. It keeps no pointer to what it hands out; the tests find the body again through the
// announced event.
class BodyFactory : public IFicheInfoFactory {
public:
    IFicheInfo* getView(const FicheInfoEvent&) override
    {
        ++made;
        return new SheetBodyDouble();
    }
    int made = 0;
};

} // namespace

class tst_FicheInfoManager : public QObject {
    Q_OBJECT
private slots:
    // setUp and tearDown surround each test and each data row, so requests, log lines and stored
    // sheets can be counted from a fresh start.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void onlineSheetIsFetchedParsedCachedAndAnnounced();
    void getInfoCommandFollowsTheResult_data();
    void getInfoCommandFollowsTheResult();
    void requestWithoutComponentGetsOneFromTheFactory();
    void twoSheetsAskedAtOnceWithoutAScreenBothArrive();
    void requestsThatCannotStartLeaveTheBusyState_data();
    void requestsThatCannotStartLeaveTheBusyState();
    void joinedAddFormSendsTheJoinAndTakesTheNewId();
    void savedValuesFollowTheRows();
    void emptyReadOnlyValueIsSavedEmpty_data();
    void emptyReadOnlyValueIsSavedEmpty();
    void invalidEntriesAreNeitherSentNorStored();
    void onlineSaveChangesTheNextSheet();
    void refusedSaveKeepsTheFormAndTellsTheUser();
    void onlyOneCodeOneReadsAsSaved_data();
    void onlyOneCodeOneReadsAsSaved();
    void savesOfNewRecordsUseAddRecordAlpha();
    void offlineReadComesFromTheStoreLater();
    void offlineEditOfAShownSheetAnswersAtOnce();
    void offlineReadOfAnUncachedSheetTellsTheUser();
    void selectionSheetComesFromTheSelectionStoresAndIsCached();
    void hostileLayerNameStaysATableName();
    void offlineSaveOfAnExistingObjectQueuesOneEditPerSave();
    void offlineSaveRecordsOnlyTheFieldsTheUserChanged();
    void offlineSaveIsConfirmedOnlyOnceOnDisk();
    void offlineSaveThatCannotBeWrittenKeepsTheForm();
    void offlineSaveWithoutAQueueNeverSaysSaved();
    void offlineSaveOfAnAddedObject_data();
    void offlineSaveOfAnAddedObject();
    void additionOpensTheOfflineModelFormWithItsPendingValues();
    void mergeWritesPendingValuesIntoTheModel();
    void sheetThatCannotBeParsedLeavesTheBodyAsItWas_data();
    void sheetThatCannotBeParsedLeavesTheBodyAsItWas();

private:
    SheetManagerFixture f;
};

// Follows one sheet through the whole online path: a single GetInfo, the parsed values in the
// body, the announcement to listeners and the copy in the store.
void tst_FicheInfoManager::onlineSheetIsFetchedParsedCachedAndAnnounced()
{
    QList<IFicheInfo*> announced;
    f.manager->addEventListener(FicheInfoEvent::DATA_RECEIVED, [&](Event& e) {
        announced << static_cast<FicheInfoEvent&>(e).view();
    });
    SheetBodyDouble body;
    const SearchResultModelPtr srm = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
    QVERIFY(f.open(body, srm));

    QCOMPARE(f.commandCount("GetInfo"), 1);
    QCOMPARE(SheetManagerFixture::value(body, "NOM"), QStringLiteral("École Jules Ferry"));
    QCOMPARE(body.manager, f.manager.get());
    // The body keeps the very result it was opened for, not a copy of it.
    QCOMPARE(body.result, srm);
    QVERIFY(body.source.isXml());
    QVERIFY(!body.adding);
    QCOMPARE(announced, QList<IFicheInfo*>{&body});
    QVERIFY(f.parser.proxy);

    // Online answers are kept for viewing offline.
    f.settleStores();
    const XmlAnswer cached = f.stores->getInfoSheet(FakeInfoSheets::SCHOOLS, "12");
    QVERIFY(cached.isXml());
    // Asked for with the edition flag, the same sheet is not there: opening for viewing stores the
    // viewing copy alone.
    QVERIFY(f.stores->getInfoSheet(FakeInfoSheets::SCHOOLS, "12", true).isNull());
}

// Each row sets up a result and the two flags, and gives the exact command text expected before
// the client parameters.
void tst_FicheInfoManager::getInfoCommandFollowsTheResult_data()
{
    QTest::addColumn<QString>("nameRech");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fields");
    QTest::addColumn<bool>("edition");
    QTest::addColumn<QString>("action");

    const QString head = QStringLiteral("GetInfo!EMPRISE=ALL!OUTPUTSIZE=0@0!");
    // The name École is set on the result but CHAMPS1 goes out empty, because search fields are
    // switched off in this row.
    QTest::newRow("sheet name") << QString() << "École" << "" << false << false
                                << head + "INFONAME=Ecoles!IDENT=12!CHAMPS1=";
    // With a search name the object is addressed by SELECT and ALPHAJ, with an @ after the id,
    // instead of INFONAME and IDENT. This is also the one row opened for editing, and the one with
    // MAJ=yes.
    QTest::newRow("search name, for editing") << "Ecoles" << "École" << "" << false << true
                                              << head + "SELECT=Ecoles!ALPHAJ=12@!MAJ=yes!CHAMPS1=";
    // CHAMPS2 appears once the result has a value. With search fields off, both keys are present
    // but empty; the next row switches them on and both are filled.
    QTest::newRow("search fields off keep the keys empty") << QString() << "École" << "Ferry" << false << false
                                                           << head + "INFONAME=Ecoles!IDENT=12!CHAMPS1=!CHAMPS2=";
    QTest::newRow("search fields on") << QString() << "École" << "Ferry" << true << false
                                      << head + "INFONAME=Ecoles!IDENT=12!CHAMPS1=École!CHAMPS2=Ferry";
    // The name is a null string here, and CHAMPS1 still has to end right after the equals sign.
    QTest::newRow("absent name is sent empty, never as null") << QString() << QString() << "" << true << false
                                                              << head + "INFONAME=Ecoles!IDENT=12!CHAMPS1=";
}

void tst_FicheInfoManager::getInfoCommandFollowsTheResult()
{
    QFETCH(QString, nameRech);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, fields);
    QFETCH(bool, edition);
    QFETCH(QString, action);

    FormatterFactory::getInstance()->setUseChampsValues(fields);
    const SearchResultModelPtr srm = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
    srm->setNameRech(nameRech);
    srm->setName(name);
    srm->setValue(value);
    SheetBodyDouble body;
    const bool opened = f.open(body, srm, edition);
    // The flag lives in a singleton. It is switched back before the checks, because a failing
    // QVERIFY leaves the function at once and would carry the setting into later tests.
    FormatterFactory::getInstance()->setUseChampsValues(false);
    QVERIFY(opened);

    const FakeRequest request = f.server->commands("GetInfo").last();
    QCOMPARE(actionBeforeParams(request), action);
    // The word null is sent as text, not an empty value.
    QCOMPARE(request.value("XSL"), QStringLiteral("null"));
    QVERIFY(request.value("ACTION").contains("!PARAMXML=<PARAMXML>"));
    QCOMPARE(body.edition, edition);
}

// A request made without a body goes first to the listeners of GET_VIEW. If one of them supplies a
// body the factory is left alone, otherwise the factory makes one; the test plays both cases in
// turn.
void tst_FicheInfoManager::requestWithoutComponentGetsOneFromTheFactory()
{
    BodyFactory factory;
    f.manager->setFicheInfoFactory(&factory);
    QList<IFicheInfo*> announced;
    f.manager->addEventListener(FicheInfoEvent::DATA_RECEIVED, [&](Event& e) {
        announced << static_cast<FicheInfoEvent&>(e).view();
    });

    // A shown screen takes the request first: the factory is not asked.
    SheetBodyDouble screenBody;
    // Acts as the shown screen. Stopping the event keeps it from the listeners that follow, and
    // the GET_DATA event then carries the request on with the screen's body. Priority 3 is there
    // so that it is called ahead of the default handling.
    const ListenerId screen = f.manager->addEventListener(
        FicheInfoEvent::GET_VIEW,
        [&](Event& e) {
            auto& request = static_cast<FicheInfoEvent&>(e);
            e.stopImmediatePropagation();
            e.stopPropagation();
            FicheInfoEvent data(FicheInfoEvent::GET_DATA, request.srm(), &screenBody, request.isEdition());
            f.manager->dispatchEvent(data);
        },
        3);
    f.manager->openInfoSheet(SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12"), false);
    QTRY_COMPARE(announced.size(), 1);
    QCOMPARE(announced.first(), &screenBody);
    QCOMPARE(factory.made, 0);

    // With the screen's listener gone, nobody supplies a body and the second request falls to the
    // factory.
    f.manager->removeEventListener(FicheInfoEvent::GET_VIEW, screen);
    f.manager->openInfoSheet(SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "13"), true);
    QTRY_COMPARE(announced.size(), 2);
    QCOMPARE(factory.made, 1);
    auto* made = dynamic_cast<SheetBodyDouble*>(announced.last());
    QVERIFY(made && made != &screenBody);
    QVERIFY(made->edition);
    QCOMPARE(SheetManagerFixture::value(*made, "NOM"), QStringLiteral("École Victor Hugo"));
}

// Both requests are made in one go, before the event loop can deliver any answer. Each answer has
// to reach the body made for its own request, which a single remembered body could not ensure.
void tst_FicheInfoManager::twoSheetsAskedAtOnceWithoutAScreenBothArrive()
{
    BodyFactory factory;
    f.manager->setFicheInfoFactory(&factory);
    QList<IFicheInfo*> announced;
    f.manager->addEventListener(FicheInfoEvent::DATA_RECEIVED, [&](Event& e) {
        announced << static_cast<FicheInfoEvent&>(e).view();
    });
    // The second body is made while the first one's answer is still on its way.
    f.manager->openInfoSheet(SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12"), false);
    f.manager->openInfoSheet(SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "13"), false);
    // Both bodies exist as soon as openInfoSheet returns; the answers follow later.
    QCOMPARE(factory.made, 2);
    QTRY_COMPARE(announced.size(), 2);
    QStringList names;
    for (IFicheInfo* view : announced) {
        auto* body = dynamic_cast<SheetBodyDouble*>(view);
        QVERIFY(body);
        names << SheetManagerFixture::value(*body, "NOM");
    }
    // Names and order are both compared: 12 is announced before 13, each with its own school.
    QCOMPARE(names, (QStringList{QStringLiteral("École Jules Ferry"), QStringLiteral("École Victor Hugo")}));
    QCOMPARE(StorageFixture::loggedCount("Impossible de déterminer la view de l'objet FicheInfoEvent"), 0);
}

// Three requests that fail before anything is sent: no result, no body and no factory to make one,
// and an add form without its join parameters.
void tst_FicheInfoManager::requestsThatCannotStartLeaveTheBusyState_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withResult");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<QString>("log");

    QTest::newRow("no object") << FicheInfoEvent::OPEN_INFO << false << true << "Impossible de déterminer le SRM";
    QTest::newRow("no factory") << FicheInfoEvent::OPEN_INFO << true << false
                                << "Impossible de récupérer la FicheInfoFactory pour la construction de la view";
    QTest::newRow("add form without join") << FicheInfoEvent::OPEN_EMPTY_INFO << true << true
                                           << "Impossible de récupérer les paramètres de jointures";
}

void tst_FicheInfoManager::requestsThatCannotStartLeaveTheBusyState()
{
    QFETCH(QString, type);
    QFETCH(bool, withResult);
    QFETCH(bool, withBody);
    QFETCH(QString, log);

    // Counts the signals that end the busy state. Exactly one is expected; none would leave the
    // application blocked.
    int releases = 0;
    RequestManager::getInstance()->addEventListener(RequestManager::RELEASE_APPLICATION,
                                                    [&releases](Event&) { ++releases; });
    SheetBodyDouble body;
    FicheInfoEvent request(type, withResult ? SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "") : nullptr,
                           withBody ? &body : nullptr, true);
    f.manager->dispatchEvent(request);
    QVERIFY(!lastLogLine(log).isEmpty());
    QCOMPARE(releases, 1);
    // Gives a request that was wrongly started the time to reach the server; without the wait the
    // count of zero would prove nothing.
    QTest::qWait(50);
    QCOMPARE(f.commandCount(QString()), 0);
    QVERIFY(!body.data);
}

// Opens the form that adds a class to school 12. The join travels in two places: the name of the
// join field in ACTION, its value as a key of its own in the request.
void tst_FicheInfoManager::joinedAddFormSendsTheJoinAndTakesTheNewId()
{
    SheetBodyDouble opener;
    SheetBodyDouble body;
    const auto [srm, join] = f.openClassAddForm(body, opener);
    QVERIFY(body.data);

    const FakeRequest sent = f.server->commands("GetInfoAddRecordForm").last();
    QCOMPARE(actionBeforeParams(sent), QStringLiteral("GetInfoAddRecordForm!INFONAME=Classes!JOINFIELD=ID_ECOLE"));
    QCOMPARE(sent.value("ID_ECOLE"), QStringLiteral("12"));
    QVERIFY(body.adding);
    QCOMPARE(body.join, join);
    QCOMPARE(body.openedFrom, &opener);
    // The answer names the record the form will create.
    QCOMPARE(srm->champGeo(), QStringLiteral("3"));
    // The form arrives with the join field already filled with the school's id.
    QCOMPARE(SheetManagerFixture::value(body, "ID_ECOLE"), QStringLiteral("12"));
}

// Captures the values collected from the rows and stops there, so the rules for turning rows into
// pairs can be checked without a server or a store.
void tst_FicheInfoManager::savedValuesFollowTheRows()
{
    FicheInfoEvent::PostEditionData saved;
    // Called ahead of listeners with a lower priority; stopping the event at this point keeps the
    // save itself from starting.
    f.manager->addEventListener(
        FicheInfoEvent::GET_EDITION_POSTDATA,
        [&saved](Event& e) {
            saved = static_cast<FicheInfoEvent&>(e).postEditionData();
            e.stopImmediatePropagation();
        },
        5);
    // A read-only row is not checked but its value is saved; a choice saves its data.
    const QList<UIFicheInfoElementPtr> rows{
        RowDouble::make("NOM", {QStringLiteral("Jean Zay")}, true, true),
        RowDouble::make("HORAIRES", {QStringLiteral("8h"), QStringLiteral("17h")}),
        RowDouble::make("TYPE", {ChoiceEntry::toVariant(ChoiceEntry("P", "Primaire"))}),
        RowDouble::make("CODE", {QString("")}, false, true),
        RowDouble::make("VIDE", {QVariant()}),
    };
    SheetBodyDouble body;
    f.manager->validateEntries(rows, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12"), &body);

    // HORAIRES has two values and gives two pairs with the same key. TYPE gives the data P and not
    // the label Primaire. CODE is an empty string and is kept, VIDE is an invalid QVariant and is
    // left out, and the user is appended at the end.
    const FicheInfoEvent::PostEditionData expected{
        {"NOM", "Jean Zay"}, {"HORAIRES", "8h"}, {"HORAIRES", "17h"}, {"TYPE", "P"}, {"CODE", ""},
        {"UTILISATEUR_SAISIE", "demo"}};
    QCOMPARE(saved, expected);
    // The same pairs as one text: name and value joined by an equals sign, pairs separated by
    // __@@__. An empty value leaves "CODE=" and is not dropped.
    QCOMPARE(FicheInfoManagerBase::updateFieldsText(saved),
             QStringLiteral("NOM=Jean Zay__@@__HORAIRES=8h__@@__HORAIRES=17h__@@__TYPE=P__@@__CODE=__@@__"
                            "UTILISATEUR_SAISIE=demo"));
}

void tst_FicheInfoManager::emptyReadOnlyValueIsSavedEmpty_data()
{
    QTest::addColumn<bool>("offline");
    QTest::newRow("online: the key goes out empty") << false;
    QTest::newRow("offline: the pending edit holds it empty") << true;
}

// Uses the real two-label row loaded from XML rather than a RowDouble, because the value depends
// on how that class reads an empty VAL. An empty string must survive; a value read as invalid
// would be left out of the save.
void tst_FicheInfoManager::emptyReadOnlyValueIsSavedEmpty()
{
    QFETCH(bool, offline);
    // A read-only row as the parser makes it, its value empty in the answer.
    const QByteArray field = "<VALEUR_INFO><NAME>CODE</NAME><TITRE>Code</TITRE><COL_VALEUR>"
                             "<VAL type=\"value\" fieldType=\"string\" editable=\"false\"></VAL>"
                             "</COL_VALEUR></VALEUR_INFO>";
    pugi::xml_document document;
    QVERIFY(document.load_buffer(field.constData(), size_t(field.size())));
    auto code = std::make_shared<UIFicheInfoRowWithTwoLabels>();
    code->setName(QStringLiteral("CODE"));
    code->loadXML(document.first_child());
    const QList<UIFicheInfoElementPtr> rows{RowDouble::make("NOM", {QStringLiteral("Jean Zay")}), code};

    SheetBodyDouble form;
    if (offline) {
        // An object added offline: its form's values all travel in its pending edit.
        SheetManagerFixture::switchMode(ConnectionPool::OFFLINE);
        RequestManager::IS_ONLINE = false;
        // The adding flag and the prefixed id make this an object created offline. No opened sheet
        // is needed: the rows are handed straight to validateEntries.
        form.adding = true;
        form.result = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS,
                                                  GeocodingManagerBase::ID_ADDITION_PREFIX + "e5f6");
        f.manager->validateEntries(rows, form.result, &form);
        QList<ModifGeomEditionPtr> queued;
        // The assignment sits inside the condition so that each retry reads the queue again.
        QTRY_VERIFY((queued = f.pendingEdits()).size() == 1);
        QCOMPARE(queued.first()->updateFields(), QStringLiteral("NOM=Jean Zay__@@__CODE=__@@__UTILISATEUR_SAISIE=demo"));
    } else {
        form.result = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
        f.manager->validateEntries(rows, form.result, &form);
        QTRY_COMPARE(f.commandCount("Update"), 1);
        const FakeRequest update = f.server->commands("Update").last();
        QStringList keys;
        // The keys are listed because the value check alone is too weak: QCOMPARE treats a null
        // string, which may stand for a missing key, like an empty one.
        for (const FakeRequest::Pair& pair : update.pairs)
            keys << pair.first;
        QVERIFY2(keys.contains("CODE"), qPrintable(keys.join(',')));
        QCOMPARE(update.value("CODE"), QString(""));
    }
}

// Puts two blanks into NOM, which the form refuses, and tries to save in both store modes. The
// check comes before the choice between sending and storing, so neither may happen.
void tst_FicheInfoManager::invalidEntriesAreNeitherSentNorStored()
{
    SheetBodyDouble body;
    QVERIFY(f.open(body, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12"), true));
    SheetManagerFixture::row(body, "NOM")->setValues({QStringLiteral("  ")});
    for (const QString& mode : {ConnectionPool::ONLINE, ConnectionPool::OFFLINE}) {
        ConnectionPool::CONNECTION_POOL_TYPE = mode;
        f.manager->validateEntries(body.data->ficheInfoComps(), body.result, &body);
    }
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    // One failure per mode.
    QCOMPARE(StorageFixture::loggedCount("Validation échouée"), 2);
    // The log writes the line break as an escape.
    QVERIFY(!lastLogLine("Les champs suivants sont incorrects:\\nNom: ").isEmpty());
    // Leaves time for a wrongly sent Update to arrive before counting none.
    QTest::qWait(50);
    QCOMPARE(f.commandCount("Update"), 0);
    QVERIFY(f.pendingEdits().isEmpty());
    // The form is not reloaded, so the entry stays there to be corrected.
    QCOMPARE(body.reloads, 0);
}

// Saves two changed fields and then opens the same sheet in a new body, so the values read at the
// end come from a fresh request and not from the form.
void tst_FicheInfoManager::onlineSaveChangesTheNextSheet()
{
    QList<bool> successes;
    f.manager->addEventListener(FicheInfoManagerBase::UPDATE_SUCCESS, [&](Event& e) {
        successes << static_cast<FicheInfoEvent&>(e).isEdition();
    });
    SheetBodyDouble body;
    const SearchResultModelPtr srm = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
    QVERIFY(f.open(body, srm, true));
    SheetManagerFixture::row(body, "NOM")->setValues({QStringLiteral("École Jean Zay")});
    SheetManagerFixture::row(body, "EFFECTIF")->setValues({QStringLiteral("230")});
    f.manager->validateEntries(body.data->ficheInfoComps(), srm, &body);
    // The reload marks the end of the save; the request is inspected after it.
    QTRY_COMPARE(body.reloads, 1);
    QCOMPARE(successes, QList<bool>{true});

    const FakeRequest update = f.server->commands("Update").last();
    QCOMPARE(update.value("IDFIELD"), QStringLiteral("12"));
    QCOMPARE(update.value("INFONAME"), QStringLiteral("Ecoles"));
    QCOMPARE(update.value("NOM"), QStringLiteral("École Jean Zay"));
    // The user comes last before the keys every command ends with.
    QStringList keys;
    for (const FakeRequest::Pair& pair : update.pairs)
        keys << pair.first;
    // LOCATION is the first of the closing keys, so the user must stand directly before it.
    QCOMPARE(keys.at(keys.indexOf("LOCATION") - 1), QStringLiteral("UTILISATEUR_SAISIE"));
    QCOMPARE(update.value("UTILISATEUR_SAISIE"), QStringLiteral("demo"));

    SheetBodyDouble again;
    QVERIFY(f.open(again, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12")));
    QCOMPARE(SheetManagerFixture::value(again, "NOM"), QStringLiteral("École Jean Zay"));
    QCOMPARE(SheetManagerFixture::value(again, "EFFECTIF"), QStringLiteral("230"));
}

// The server turns down "deux cents" for a numeric field. The form must stay as it is, with the
// text typed, and the user must be told the reason the server gave.
void tst_FicheInfoManager::refusedSaveKeepsTheFormAndTellsTheUser()
{
    SheetBodyDouble body;
    const SearchResultModelPtr srm = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
    QVERIFY(f.open(body, srm, true));
    // Held to compare pointers later: the body must still have this very data object, not a
    // reparsed one.
    const auto rows = body.data;
    SheetManagerFixture::row(body, "EFFECTIF")->setValues({QStringLiteral("deux cents")});
    f.manager->validateEntries(rows->ficheInfoComps(), srm, &body);
    QTRY_VERIFY(!lastLogLine("Edition de fiche info échouée").isEmpty());

    QCOMPARE(body.reloads, 0);
    QCOMPARE(body.removals, 0);
    QCOMPARE(body.data, rows);
    QCOMPARE(SheetManagerFixture::value(body, "EFFECTIF"), QStringLiteral("deux cents"));
    // The message for the user contains the server's own explanation after the general text.
    const QString told = lastLogLine(FicheInfoManagerBase::SAVE_REFUSED_MESSAGE);
    QVERIFY(told.contains("Valeur illisible pour Effectif"));
}

// An answer counts as a success when the root holds one CODE or code element with the bare text 1
// and nothing else. Blank text between elements is ignored.
void tst_FicheInfoManager::onlyOneCodeOneReadsAsSaved_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("CODE 1") << "<RESULT><CODE>1</CODE></RESULT>" << true;
    QTest::newRow("code 1") << "<RESULT><code>1</code></RESULT>" << true;
    QTest::newRow("laid out on lines") << "<RESULT>\n  <CODE>1</CODE>\n</RESULT>" << true;
    // A message beside the code means the server had something to say, so even code 1 is not taken
    // as a success.
    QTest::newRow("CODE 1 and a message") << "<RESULT><CODE>1</CODE><MESSAGE>verrou</MESSAGE></RESULT>" << false;
    QTest::newRow("a text beside") << "<RESULT>non<CODE>1</CODE></RESULT>" << false;
    // The text of CODE is not trimmed, unlike the line breaks around the element two rows above.
    QTest::newRow("CODE 1 with blanks") << "<RESULT><CODE> 1 </CODE></RESULT>" << false;
    QTest::newRow("CODE 1 inside another") << "<RESULT><R><CODE>1</CODE></R></RESULT>" << false;
}

void tst_FicheInfoManager::onlyOneCodeOneReadsAsSaved()
{
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    QCOMPARE(FicheInfoManagerBase::isSaveAccepted(XmlAnswer::parseText(answer)), saved);
}

// A new record goes out as AddRecordAlpha and not as Update, and the body leaves its adding state
// afterwards.
void tst_FicheInfoManager::savesOfNewRecordsUseAddRecordAlpha()
{
    SheetBodyDouble opener;
    SheetBodyDouble body;
    const SearchResultModelPtr srm = f.openClassAddForm(body, opener).first;
    QVERIFY(body.data);

    SheetManagerFixture::row(body, "NOM_CLASSE")->setValues({QStringLiteral("CM2 C")});
    srm->setInfoName(body.data->infoName());
    f.manager->validateEntries(body.data->ficheInfoComps(), srm, &body);
    // A joined addition reloads its opener and, outside the continue list, leaves for the map.
    QTRY_COMPARE(body.removals, 1);
    QCOMPARE(opener.reloads, 1);
    QVERIFY(!body.adding);
    QCOMPARE(body.reloads, 0);
    // The ACTION is compared whole: it names the sheet and carries no client parameters.
    const FakeRequest add = f.server->commands("AddRecordAlpha").last();
    QCOMPARE(add.value("ACTION"), QStringLiteral("AddRecordAlpha!INFONAME=Classes"));
    QCOMPARE(add.value("NOM_CLASSE"), QStringLiteral("CM2 C"));
    QCOMPARE(f.commandCount("Update"), 0);

    // Reopening the school shows that the new class is in its sheet, so the record was really
    // attached by the join.
    SheetBodyDouble school;
    QVERIFY(f.open(school, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12")));
    QVERIFY(school.source.toString().contains("CM2 C"));
}

// Network and store mode are varied separately. Without network the online cache answers; with the
// network up but the mode offline, the downloaded package answers. Either condition alone is
// enough to keep the request away from the server.
void tst_FicheInfoManager::offlineReadComesFromTheStoreLater()
{
    // A package downloaded for offline work, and the online cache.
    f.putSheet(ConnectionPool::OFFLINE, FakeInfoSheets::SCHOOLS, "12", false,
               [](QString& text) { text.replace("École Jules Ferry", "École du paquet"); });
    SheetBodyDouble body;
    QVERIFY(f.open(body, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12")));
    // The online copy has to be written before the loop reads it back.
    f.settleStores();
    // The opening above has already sent a GetInfo, so the final check compares with this count
    // and not with zero.
    const int asked = f.commandCount("GetInfo");

    const QList<std::tuple<bool, QString, QString>> cases{
        {false, ConnectionPool::ONLINE, QStringLiteral("École Jules Ferry")},
        {true, ConnectionPool::OFFLINE, QStringLiteral("École du paquet")}};
    for (const auto& [network, mode, expected] : cases) {
        RequestManager::IS_ONLINE = network;
        SheetManagerFixture::switchMode(mode);
        int releases = 0;
        // The listener refers to the counter of this loop turn and is removed at the end of the
        // turn, before that counter goes out of scope.
        const ListenerId id = RequestManager::getInstance()->addEventListener(
            RequestManager::RELEASE_APPLICATION, [&releases](Event&) { ++releases; });
        SheetBodyDouble local;
        local.result = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
        FicheInfoEvent request(FicheInfoEvent::OPEN_INFO, local.result, &local);
        f.manager->dispatchEvent(request);
        // Released at once; the sheet follows on a later turn.
        QCOMPARE(releases, 1);
        // Nothing has been filled in when dispatchEvent returns; the store is read later, even
        // though the busy state is already over.
        QVERIFY(!local.data);
        QTRY_VERIFY(local.data);
        QCOMPARE(SheetManagerFixture::value(local, "NOM"), expected);
        RequestManager::getInstance()->removeEventListener(RequestManager::RELEASE_APPLICATION, id);
    }
    QCOMPARE(f.commandCount("GetInfo"), asked);
}

// Switches a displayed sheet to its edition form and back, offline. Both copies are put in the
// package, since each mode reads its own.
void tst_FicheInfoManager::offlineEditOfAShownSheetAnswersAtOnce()
{
    for (const bool isEdition : {false, true})
        f.putSheet(ConnectionPool::OFFLINE, FakeInfoSheets::SCHOOLS, "12", isEdition);
    RequestManager::IS_ONLINE = false;
    SheetManagerFixture::switchMode(ConnectionPool::OFFLINE);
    SheetBodyDouble body;
    QVERIFY(f.open(body, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12")));
    const auto shown = body.data;

    // The pencil, then the cancel button, on the sheet already shown: each
    // form comes on the next turn, however long a first opening waits.
    f.manager->setLocalReadDelay(60 * 60 * 1000);
    for (const bool isEdition : {true, false}) {
        const auto before = body.data;
        FicheInfoEvent request(FicheInfoEvent::OPEN_INFO, body.result, &body, isEdition);
        f.manager->dispatchEvent(request);
        // A new data object is the sign that the form was replaced. With the delay set to
        // 3,600,000 ms, a read that waited for it would run into the timeout of this check.
        QTRY_VERIFY(body.data != before);
        QCOMPARE(body.edition, isEdition);
    }
    // Going back to viewing parses the sheet again and does not bring back the first object.
    QVERIFY(body.data != shown);
}

// The network alone is switched off. Sheet 99 was not stored, so the request ends with a technical
// log line and a message for the user, and the body stays without data.
void tst_FicheInfoManager::offlineReadOfAnUncachedSheetTellsTheUser()
{
    RequestManager::IS_ONLINE = false;
    SheetBodyDouble body;
    FicheInfoEvent request(FicheInfoEvent::OPEN_INFO, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "99"),
                           &body);
    f.manager->dispatchEvent(request);
    // Waits five times the fixture's short delay, so the late read has had its turn before the
    // checks.
    QTest::qWait(SheetManagerFixture::SHORT_DELAY_MS * 5);
    QVERIFY(!body.data);
    QVERIFY(!lastLogLine("Impossible de récupérer la fiche info en offline (fiche info pas dans SQL)").isEmpty());
    QVERIFY(!lastLogLine(FicheInfoManager::OFFLINE_SHEET_MISSING_MESSAGE).isEmpty());
    QCOMPARE(f.commandCount("GetInfo"), 0);
}

// A result whose search name belongs to a downloaded selection is answered from that selection's
// store, even while online and without a GetInfo.
void tst_FicheInfoManager::selectionSheetComesFromTheSelectionStoresAndIsCached()
{
    // A downloaded selection keeps its sheets in a store of its own.
    QString text = QString::fromUtf8(FakeInfoSheets().sheetAnswer(FakeInfoSheets::SCHOOLS, "13", false));
    // The name is changed so that this copy can be told from the server's. Quotes are doubled
    // afterwards because the text goes into an SQL literal: l'eau becomes l''eau.
    text.replace("École Victor Hugo", "École de la sélection").replace("'", "''");
    const QString file = f.storage.docs + "/sheets/offline/selectioninfosheet_ecoles.sqlite";
    QDir().mkpath(QFileInfo(file).path());
    QVERIFY(StorageFixture::exec(file, {"CREATE TABLE Ecoles (alphaj TEXT PRIMARY KEY, xml XML, date DATETIME)",
                                        "INSERT INTO Ecoles VALUES('13', '" + text + "', '')"}));
    // The persistor takes the table name Ecoles and the file name without its ending, matching the
    // table and file created just before.
    InfoSheetSyncPersistor selection(FakeInfoSheets::SCHOOLS, QStringLiteral("selectioninfosheet_ecoles"));
    f.stores->addSelectionInfoSheetPersistor(FakeInfoSheets::SCHOOLS, &selection);

    SheetBodyDouble body;
    const SearchResultModelPtr srm = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "13");
    // The prefix selection_ and the name ecoles correspond to the selectioninfosheet_ecoles store
    // registered above.
    srm->setNameRech(QStringLiteral("selection_ecoles"));
    QVERIFY(f.open(body, srm));
    QCOMPARE(SheetManagerFixture::value(body, "NOM"), QStringLiteral("École de la sélection"));
    QCOMPARE(f.commandCount("GetInfo"), 0);
    // Read while online: kept in the online store as well.
    f.settleStores();
    QVERIFY(f.stores->getInfoSheet(FakeInfoSheets::SCHOOLS, "13").isXml());
}

// A layer name also names its table in the store. This one has a double quote, a semicolon, a
// comment mark and an apostrophe, so the sheet can be written and read back only if the name is
// treated as one quoted identifier.
void tst_FicheInfoManager::hostileLayerNameStaysATableName()
{
    const QString name = QStringLiteral("Ecoles\"; DROP TABLE x; --'");
    QString text = QString::fromUtf8(FakeInfoSheets().sheetAnswer(FakeInfoSheets::SCHOOLS, "12", false));
    // Escaped so that the answer stays well-formed XML; the parser gives the original characters
    // back.
    text.replace("<NAME>Ecoles</NAME>", "<NAME>" + name.toHtmlEscaped() + "</NAME>");
    SheetBodyDouble body;
    body.result = SheetManagerFixture::result(name, "12");
    FicheInfoEvent request(FicheInfoEvent::GET_DATA, body.result, &body);
    RequestManager::IS_ONLINE = true;
    // The answer goes directly to the handler, as if the server had just sent it; no request is
    // made.
    f.manager->getDataFromOrvikHandler(XmlAnswer::parseText(text), &request);
    QVERIFY(body.data);
    f.settleStores();
    QVERIFY(f.stores->getInfoSheet(name, "12").isXml());
    QCOMPARE(StorageFixture::loggedCount("DROP TABLE", DebugMessage::ERROR), 0);
}

// Saves sheet 12 twice offline with different names. Each save makes an entry of its own in the
// queue, and the second does not overwrite the first.
void tst_FicheInfoManager::offlineSaveOfAnExistingObjectQueuesOneEditPerSave()
{
    for (const bool isEdition : {false, true})
        f.putSheet(ConnectionPool::OFFLINE, FakeInfoSheets::SCHOOLS, "12", isEdition);

    RequestManager::IS_ONLINE = false;
    SheetManagerFixture::switchMode(ConnectionPool::OFFLINE);
    RecordingProxSearches searches;
    // The recorder is local to this function, so the manager is given null again once the marks
    // have been compared.
    f.manager->setProxSearchManager(&searches);
    for (const QString& name : {QStringLiteral("École Jean Zay"), QStringLiteral("École Jean Moulin")}) {
        SheetBodyDouble form;
        QVERIFY(f.open(form, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12"), true));
        SheetManagerFixture::row(form, "NOM")->setValues({name});
        form.result->setInfoName(form.data->infoName());
        f.manager->validateEntries(form.data->ficheInfoComps(), form.result, &form);
        // The consultation copy changed: the store reloads the form once written.
        QTRY_COMPARE(form.reloads, 1);
    }
    QVERIFY(!lastLogLine(FicheInfoManagerBase::OFFLINE_SAVED_MESSAGE).isEmpty());
    QCOMPARE(f.commandCount("Update"), 0);
    // Each save marks the object's proximity marker as waiting to be sent.
    QCOMPARE(searches.highlights, (QStringList{"12 1 1", "12 1 1"}));
    f.manager->setProxSearchManager(nullptr);

    // Still there for a client started again.
    f.openStores();
    const QList<ModifGeomEditionPtr> queued = f.pendingEdits();
    QCOMPARE(queued.size(), 2);
    for (const ModifGeomEditionPtr& pending : queued) {
        QCOMPARE(pending->alphaJ(), QStringLiteral("12"));
        // For an object that exists already, the edit names it both as its id and as the one
        // replaced.
        QCOMPARE(pending->deleted(), QStringLiteral("12"));
        QCOMPARE(pending->infoName(), FakeInfoSheets::SCHOOLS);
        QVERIFY(pending->updateFields().endsWith("__@@__UTILISATEUR_SAISIE=demo"));
        QVERIFY(pending->date().isValid());
    }
    // The queue keeps the order of the saves, the latest last.
    QVERIFY(queued.last()->updateFields().startsWith("NOM=École Jean Moulin__@@__"));
    // The viewing copy shows the last name saved, although nothing has been sent to the server.
    SheetBodyDouble reread;
    QVERIFY(f.open(reread, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12")));
    QCOMPARE(SheetManagerFixture::value(reread, "NOM"), QStringLiteral("École Jean Moulin"));
}

// Two forms each change one field. The second edit must hold EFFECTIF alone: NOM, already changed
// by the first save, is not recorded a second time.
void tst_FicheInfoManager::offlineSaveRecordsOnlyTheFieldsTheUserChanged()
{
    for (const bool isEdition : {false, true})
        f.putSheet(ConnectionPool::OFFLINE, FakeInfoSheets::SCHOOLS, "12", isEdition);
    RequestManager::IS_ONLINE = false;
    SheetManagerFixture::switchMode(ConnectionPool::OFFLINE);
    const QList<std::pair<QString, QString>> saves{{"NOM", QStringLiteral("École Jean Zay")}, {"EFFECTIF", "230"}};
    for (const auto& [name, value] : saves) {
        SheetBodyDouble form;
        QVERIFY(f.open(form, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12"), true));
        SheetManagerFixture::row(form, name)->setValues({value});
        form.result->setInfoName(form.data->infoName());
        f.manager->validateEntries(form.data->ficheInfoComps(), form.result, &form);
        // The reload means the copy has been written, so the next form starts from the first
        // save's result.
        QTRY_COMPARE(form.reloads, 1);
    }
    // Each edit holds its own change and the user; the fields left alone stay out.
    QStringList recorded;
    for (const ModifGeomEditionPtr& pending : f.pendingEdits())
        recorded << pending->updateFields();
    QCOMPARE(recorded, (QStringList{QStringLiteral("NOM=École Jean Zay__@@__UTILISATEUR_SAISIE=demo"),
                                    QStringLiteral("EFFECTIF=230__@@__UTILISATEUR_SAISIE=demo")}));
    // The copy marks as waiting exactly what the edits hold, as the changed-values screen shows it.
    f.settleStores();
    const XmlAnswer copy = f.stores->getInfoSheet(FakeInfoSheets::SCHOOLS, "12");
    QVERIFY(copy.isXml());
    QStringList waiting;
    // A field without COL_VALEUR or VAL needs no special case: pugi returns empty nodes, whose
    // attribute value is an empty text and does not match.
    for (const pugi::xml_node& field : XMLUtils::descendants(copy.root(), "VALEUR_INFO"))
        if (QByteArray(field.child("COL_VALEUR").child("VAL").attribute("offline").value()) == "true")
            waiting << QString::fromUtf8(field.child("NAME").child_value());
    // The marks add up: the second save must not clear the one left by the first.
    QCOMPARE(waiting, (QStringList{"NOM", "EFFECTIF"}));
}

// Looks at both files from outside the stores at the very moment the confirmation opens. A message
// shown before the writes were finished would find the old content there.
void tst_FicheInfoManager::offlineSaveIsConfirmedOnlyOnceOnDisk()
{
    for (const bool isEdition : {false, true})
        f.putSheet(ConnectionPool::OFFLINE, FakeInfoSheets::SCHOOLS, "12", isEdition);
    RequestManager::IS_ONLINE = false;
    SheetManagerFixture::switchMode(ConnectionPool::OFFLINE);
    SheetBodyDouble form;
    QVERIFY(f.open(form, SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12"), true));
    QCOMPARE(f.pendingEdits().size(), 0);

    // What another connection finds on disk when the user is told it is kept.
    const QString sheets = f.storage.docs + "/sheets/offline/app_infosheet.sqlite";
    const QString queue = f.storage.docs + "/sheets/db/app_modifgeom_edition.sqlite";
    QVERIFY(QFileInfo::exists(sheets));
    QVERIFY(QFileInfo::exists(queue));
    QList<QVariantList> editsOnDisk;
    QList<QVariantList> copyOnDisk;
    // Starts at -1, which means the message did not come; 0 would mean that it came before the
    // reload.
    int reloadsWhenTold = -1;
    NotingHost host;
    host.onMessage = [&](const QString& text) {
        // Messages with another text are noted by the host but do not trigger the reading.
        if (!text.startsWith(FicheInfoManagerBase::OFFLINE_SAVED_SHORT_MESSAGE))
            return;
        editsOnDisk = StorageFixture::query(queue, "SELECT updateFields FROM editions");
        copyOnDisk = StorageFixture::query(sheets, "SELECT xml FROM Ecoles WHERE alphaj = '12'");
        reloadsWhenTold = form.reloads;
    };
    IPopUpHost::setCurrent(&host);
    SheetManagerFixture::row(form, "NOM")->setValues({QStringLiteral("École Jean Zay")});
    form.result->setInfoName(form.data->infoName());
    f.manager->validateEntries(form.data->ficheInfoComps(), form.result, &form);
    // A wait that returns a bool is used instead of QTRY_VERIFY, which would leave the function on
    // failure with the local host still set as the current one.
    const bool told = QTest::qWaitFor([&host] { return !host.texts.isEmpty(); }, 5000);
    IPopUpHost::setCurrent(nullptr);
    QVERIFY(told);

    // One message in all: no second confirmation for the sheet copy beside the one for the edit.
    QCOMPARE(host.texts.size(), 1);
    QCOMPARE(editsOnDisk.size(), 1);
    QVERIFY(editsOnDisk.first().value(0).toString().contains("NOM=École Jean Zay"));
    QCOMPARE(copyOnDisk.size(), 1);
    QVERIFY(copyOnDisk.first().value(0).toString().contains("École Jean Zay"));
    // The form turns into the sheet with its new values together with the message.
    QCOMPARE(reloadsWhenTold, 1);
}

// When the queue cannot be written, the user gets the failure message and nothing else, and the
// form is neither reloaded nor closed.
void tst_FicheInfoManager::offlineSaveThatCannotBeWrittenKeepsTheForm()
{
    // The queue's file refuses every new edit, as a full disk would.
    QCOMPARE(f.pendingEdits().size(), 0);
    const QString queue = f.storage.docs + "/sheets/db/app_modifgeom_edition.sqlite";
    // The trigger makes SQLite abort each INSERT on editions with an error while reads still work.
    // CREATE TRIGGER needs the table to exist, which the exec result confirms.
    QVERIFY(StorageFixture::exec(queue, {"CREATE TRIGGER refused BEFORE INSERT ON editions "
                                         "BEGIN SELECT RAISE(ABORT, 'disque plein'); END"}));
    SheetManagerFixture::switchMode(ConnectionPool::OFFLINE);
    RequestManager::IS_ONLINE = false;
    NotingHost host;
    IPopUpHost::setCurrent(&host);
    SheetBodyDouble form;
    form.result = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
    f.manager->validateEntries({RowDouble::make("NOM", {QStringLiteral("École Jean Zay")})}, form.result, &form);
    const bool told = QTest::qWaitFor([&host] { return !host.texts.isEmpty(); }, 5000);
    // Taken back before the check, since a failed check would return while the host is still
    // registered.
    IPopUpHost::setCurrent(nullptr);
    QVERIFY(told);
    QCOMPARE(host.texts, QStringList{FicheInfoManagerBase::OFFLINE_WRITE_FAILED_MESSAGE});
    QCOMPARE(form.reloads, 0);
    QCOMPARE(form.removals, 0);
    QVERIFY(StorageFixture::exec(queue, {"DROP TRIGGER refused"}));
}

// Without a queue there is nowhere to keep the edit. The manager must say that it was not saved,
// and the confirmation must not appear even in its short form.
void tst_FicheInfoManager::offlineSaveWithoutAQueueNeverSaysSaved()
{
    f.manager->setModifGeomPersistorManager(nullptr);
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    SheetBodyDouble form;
    form.result = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
    f.manager->validateEntries({RowDouble::make("NOM", {QStringLiteral("École Jean Zay")})}, form.result, &form);
    // Long enough for a late confirmation to show up before its absence is checked.
    QTest::qWait(SheetManagerFixture::SHORT_DELAY_MS * 3);
    QVERIFY(lastLogLine(FicheInfoManagerBase::OFFLINE_SAVED_SHORT_MESSAGE).isEmpty());
    QVERIFY(!lastLogLine(FicheInfoManager::OFFLINE_NOT_SAVED_MESSAGE).isEmpty());
    // The form stays with what the user typed.
    QCOMPARE(form.reloads, 0);
    QCOMPARE(form.removals, 0);
}

void tst_FicheInfoManager::offlineSaveOfAnAddedObject_data()
{
    QTest::addColumn<bool>("pendingAddition");
    QTest::newRow("the addition's pending edit takes the values") << true;
    QTest::newRow("no pending edit: one is made with the values") << false;
}

// Saves the form of an object added offline. If the queue already has the addition, with its
// geometry, that entry receives the values; if not, a new entry is made. In both cases the queue
// ends with exactly one.
void tst_FicheInfoManager::offlineSaveOfAnAddedObject()
{
    QFETCH(bool, pendingAddition);
    const QString hash = QStringLiteral("a1b2");
    if (pendingAddition) {
        auto added = std::make_shared<ModifGeomEdition>();
        added->setLayerName(FakeInfoSheets::PARCELS);
        // Present in the addition made on the map alone; a later check uses it to tell a completed
        // entry from a new one.
        added->setAdded(QStringLiteral("POLYGON((0 0,1 0,1 1,0 0))"));
        added->setAdditionHash(hash);
        f.edits->getModifGeomEditionPersistor()->addMGE({added});
        QCOMPARE(f.pendingEdits().size(), 1);
    }
    SheetManagerFixture::switchMode(ConnectionPool::OFFLINE);
    RequestManager::IS_ONLINE = false;
    SheetBodyDouble form;
    form.adding = true;
    // The id is the addition prefix followed by the hash, which is how the save finds the pending
    // entry for this object.
    form.result = SheetManagerFixture::result(FakeInfoSheets::PARCELS,
                                              GeocodingManagerBase::ID_ADDITION_PREFIX + hash);
    const QList<UIFicheInfoElementPtr> rows{RowDouble::make("NUMERO", {QStringLiteral("AB 103")})};
    f.manager->validateEntries(rows, form.result, &form);
    // Back to the map once the addition's pending edit holds the values.
    QCOMPARE(form.removals, 0);
    QTRY_COMPARE(form.removals, 1);
    QCOMPARE(form.reloads, 0);

    QList<ModifGeomEditionPtr> queued;
    // Waits for the values too, because with an earlier addition the queue has one entry from the
    // start. The size is tested first, so first() is not called on an empty list.
    QTRY_VERIFY((queued = f.pendingEdits()).size() == 1
                && queued.first()->updateFields() == "NUMERO=AB 103__@@__UTILISATEUR_SAISIE=demo");
    const ModifGeomEditionPtr& pending = queued.first();
    QCOMPARE(pending->alphaJ(), form.result->champGeo());
    QCOMPARE(pending->additionHash(), hash);
    QCOMPARE(pending->infoName(), FakeInfoSheets::PARCELS);
    // The geometry survives the save when the addition was queued beforehand; an entry made by the
    // save has none.
    QCOMPARE(pending->added().isEmpty(), !pendingAddition);

    // A form cancelled afterwards takes the addition out of the queue.
    f.manager->removeMGEByHash(hash);
    QTRY_VERIFY(f.pendingEdits().isEmpty());
}

// Opening the form of an object added offline uses the package's empty model, stored under
// MODEL_EMPTY_ADD as its id, and fills in the values held by the pending edit. The server is not
// asked.
void tst_FicheInfoManager::additionOpensTheOfflineModelFormWithItsPendingValues()
{
    // The downloaded package keeps an empty model form per sheet in the offline folder.
    f.putSheet(ConnectionPool::OFFLINE, FakeInfoSheets::PARCELS, FicheInfoManager::MODEL_EMPTY_ADD, true);
    // The online copies are open already when the addition is tapped.
    QVERIFY(f.stores->getInfoSheet(FakeInfoSheets::PARCELS, "1", true).isNull());

    auto mge = std::make_shared<ModifGeomEdition>();
    // SURFACE has nothing after the equals sign, and the form has to show it empty.
    mge->setUpdateFields(QStringLiteral("NUMERO=AB 104__@@__SURFACE="));
    auto srm = std::make_shared<MGESearchResultModel>(mge);
    srm->setInfoName(FakeInfoSheets::PARCELS);
    srm->setChampGeo(GeocodingManagerBase::ID_ADDITION_PREFIX + "c3d4");
    SheetBodyDouble body;
    QVERIFY(f.open(body, srm, true));
    QVERIFY(body.adding);
    QCOMPARE(SheetManagerFixture::value(body, "NUMERO"), QStringLiteral("AB 104"));
    QCOMPARE(SheetManagerFixture::value(body, "SURFACE"), QString(""));
    // The model was found in the offline folder, yet the mode is still online afterwards.
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::ONLINE);
    QCOMPARE(f.commandCount("GetInfo"), 0);
}

// Each field of the model shows one merging rule, and the whole text is compared so that nothing
// else may change.
void tst_FicheInfoManager::mergeWritesPendingValuesIntoTheModel()
{
    const XmlAnswer model = XmlAnswer::parseText(
        "<R><INFO>"
        "<VALEUR_INFO><NAME>A</NAME><COL_VALEUR><VAL type=\"value\" editable=\"true\">0</VAL></COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_INFO><NAME>B</NAME><COL_VALEUR><VAL>b</VAL></COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_INFO><NAME>C</NAME><COL_VALEUR><VAL>c</VAL></COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_INFO><NAME>D</NAME><COL_VALEUR><VAL type=\"filter\"><FILTER/></VAL></COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_INFO><NAME>E</NAME><COL_VALEUR/></VALEUR_INFO>"
        "</INFO></R>");
    ModifGeomEdition edit;
    // A appears twice and the last value, 2, wins. B has an empty value and keeps its b. C is
    // split at the first equals sign and becomes x=y. D is a choice, so P goes into a CUR_VAL
    // after the FILTER. E has no VAL and is left untouched.
    edit.setUpdateFields("A=1__@@__B=__@@__C=x=y__@@__D=P__@@__E=e__@@__A=2");
    const XmlAnswer merged = FicheInfoManager::mergeUpdateFieldsWithXML(&edit, model);
    QCOMPARE(merged.toString(),
             QStringLiteral("<R><INFO>"
                            "<VALEUR_INFO><NAME>A</NAME><COL_VALEUR><VAL type=\"value\" editable=\"true\">2</VAL>"
                            "</COL_VALEUR></VALEUR_INFO>"
                            "<VALEUR_INFO><NAME>B</NAME><COL_VALEUR><VAL>b</VAL></COL_VALEUR></VALEUR_INFO>"
                            "<VALEUR_INFO><NAME>C</NAME><COL_VALEUR><VAL>x=y</VAL></COL_VALEUR></VALEUR_INFO>"
                            "<VALEUR_INFO><NAME>D</NAME><COL_VALEUR><VAL type=\"filter\"><FILTER/><CUR_VAL>P</CUR_VAL>"
                            "</VAL></COL_VALEUR></VALEUR_INFO>"
                            "<VALEUR_INFO><NAME>E</NAME><COL_VALEUR/></VALEUR_INFO>"
                            "</INFO></R>"));
    // An edit without values gives the model back unchanged, and a null model gives a null result.
    ModifGeomEdition empty;
    QCOMPARE(FicheInfoManager::mergeUpdateFieldsWithXML(&empty, model).toString(), model.toString());
    QVERIFY(FicheInfoManager::mergeUpdateFieldsWithXML(&edit, XmlAnswer()).isNull());
}

// Parsing can fail in two ways, by returning null or by throwing, and an answer can come from the
// server or from the store.
void tst_FicheInfoManager::sheetThatCannotBeParsedLeavesTheBodyAsItWas_data()
{
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("local");
    QTest::newRow("no INFO, online") << false << false;
    QTest::newRow("element the factory does not know, online") << true << false;
    QTest::newRow("element the factory does not know, read locally") << true << true;
}

// The body already shows a sheet when the new one fails. It must keep that sheet, and listeners
// must not be told of new data.
void tst_FicheInfoManager::sheetThatCannotBeParsedLeavesTheBodyAsItWas()
{
    QFETCH(bool, throws);
    QFETCH(bool, local);
    // Throws like the element factory on a type it does not know.
    class FailingParser : public RowParser {
    public:
        explicit FailingParser(bool throws) : m_throws(throws) {}
        FicheInfoDataBasePtr parseXML(const pugi::xml_node&, IFicheInfo*, bool) override
        {
            if (m_throws)
                throw std::runtime_error("UIFicheInfoFactory::Type non reconnu");
            return nullptr;
        }

    private:
        bool m_throws;
    } failing(throws);
    if (local) {
        // Sheet 12 goes into the online store and the network is cut, so the failing parse takes
        // place after a local read.
        f.putSheet(ConnectionPool::ONLINE, FakeInfoSheets::SCHOOLS, "12", false);
        RequestManager::IS_ONLINE = false;
    }
    f.manager->setFicheInfoDataParser(&failing);
    int announced = 0;
    f.manager->addEventListener(FicheInfoEvent::DATA_RECEIVED, [&announced](Event&) { ++announced; });
    SheetBodyDouble body;
    const auto shown = std::make_shared<FicheInfoDataBase>();
    body.data = shown;
    body.result = SheetManagerFixture::result(FakeInfoSheets::SCHOOLS, "12");
    FicheInfoEvent request(FicheInfoEvent::OPEN_INFO, body.result, &body);
    f.manager->dispatchEvent(request);
    QTRY_VERIFY(!lastLogLine("Erreur lors du parse de la fiche info. Abort").isEmpty());
    // The failing parser is local to this function, so the fixture's own goes back into the
    // manager before the function ends.
    f.manager->setFicheInfoDataParser(&f.parser);
    // The same object as before the request, compared by pointer.
    QCOMPARE(body.data, shown);
    QCOMPARE(announced, 0);
    // The text of the exception is carried into the log line, which is how the cause can be found
    // afterwards.
    if (throws)
        QVERIFY(lastLogLine("Erreur lors du parse de la fiche info. Abort").contains("Type non reconnu"));
}

// Supplies main(); the .moc include after it provides the meta-object code for the test class,
// which is defined in this .cpp file.
QTEST_MAIN(tst_FicheInfoManager)
#include "tst_FicheInfoManager.moc"
