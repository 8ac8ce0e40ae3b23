/*
 * Drives a real FicheInfoManager against a fake server and stores on disk, and lets tests read
 * back what the manager delivers. After setUp(), open() or openClassAddForm() dispatches an event
 * and runs the event loop until a record reaches the body. RowParser turns the answer's fields
 * into RowDouble rows, which row() and value() then look up by name. The work mode is static state
 * in ConnectionPool, so setUp() and tearDown() both put it back to ONLINE.
 */
#pragma once

// What the sheet-manager tests share: the fake server with the sample's
// sheets, a logged-in session, temporary stores, a parser that makes simple
// rows out of the server's fields, and a sheet body that counts its reloads.

#include "../layers/TestSession.h"
#include "../storage/StorageTestSupport.h"
#include "../app/SheetBodyDouble.h"

#include "FakeCommandAnswers.h"
#include "FakeInfoSheets.h"
#include "FakeServer.h"

#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/sheet/FicheInfoDataBase.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/FicheInfoManager.h"
#include "infosheet/sheet/IFicheInfoDataParser.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/validation/InputValidator.h"
#include "protocol/model/SearchResultModel.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/InfoSheetAsyncPersistor.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include <QtTest>

#include <memory>

// One field of a sheet: its name, label, values and a "required" check on its
// first value when the answer asks for one.
class RowDouble : public IUIFicheInfoRow {
public:
    void loadXML(const pugi::xml_node& xml) override
    {
        // pugixml gives empty nodes and empty text for whatever is missing, so a field without
        // TITRE or COL_VALEUR loads as an empty label and one empty value, not editable.
        m_label = QString::fromUtf8(xml.child("TITRE").child_value());
        const pugi::xml_node val = xml.child("COL_VALEUR").child("VAL");
        m_editable = QByteArray(val.attribute("editable").value()) == "true";
        // A VAL of type "filter" holds its current choice in a CUR_VAL child: with CUR_VAL 12 the
        // row's value is "12". For other types the text of VAL itself is the value.
        const QString current = QByteArray(val.attribute("type").value()) == "filter"
                                    ? QString::fromUtf8(val.child("CUR_VAL").child_value())
                                    : QString::fromUtf8(val.child_value());
        m_values = {current};
        if (QByteArray(val.attribute("required").value()) == "true") {
            m_validator = std::make_unique<InputValidator>();
            m_validator->setRequired(true);
            m_validator->bind(&m_holder);
        }
        m_holder.setProperty("text", current);
    }
    QString getName() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }
    // The row keeps no owner: getOwner() stays null even after setOwner().
    IFicheInfo* getOwner() const override { return nullptr; }
    void setOwner(IFicheInfo*) override {}
    void dispose() override {}
    QString getType() const override { return QStringLiteral("Double"); }
    QVariantList getValues() const override { return m_values; }
    void setValues(const QVariantList& values) override
    {
        m_values = values;
        // The holder gets the posted text, so an entry with data "12" and label "Chêne" is
        // mirrored as "12". An empty list clears the text.
        m_holder.setProperty("text", values.isEmpty() ? QString() : ChoiceEntry::postedValue(values.first()));
    }
    QString getLabel() const override { return m_label; }
    QString getTableName() const override { return QString(); }
    void setTableName(const QString&) override {}
    QList<InputValidator*> getValidators() const override
    {
        return m_validator ? QList<InputValidator*>{m_validator.get()} : QList<InputValidator*>{};
    }
    bool getIsEditable() const override { return m_editable; }
    void setIsEditable(bool editable) override { m_editable = editable; }
    QWidget* getGridItem1() const override { return nullptr; }
    QWidget* getGridItem2() const override { return nullptr; }

    // A row built without an answer.
    static std::shared_ptr<RowDouble> make(const QString& name, const QVariantList& values, bool editable = true,
                                           bool required = false)
    {
        auto row = std::make_shared<RowDouble>();
        row->m_name = name;
        // The label is derived from the name so that the two differ: "NOM" is labelled "nom".
        row->m_label = name.toLower();
        row->m_editable = editable;
        if (required) {
            row->m_validator = std::make_unique<InputValidator>();
            row->m_validator->setRequired(true);
            row->m_validator->bind(&row->m_holder);
        }
        // Goes through setValues() so that the holder's text is filled as well; setting m_values
        // alone would leave the object the validator is bound to without a text.
        row->setValues(values);
        return row;
    }

private:
    QString m_name;
    QString m_label;
    QVariantList m_values;
    bool m_editable = false;
    // Takes the place of an input widget: the validator is bound to it, and its dynamic property
    // "text" follows the row's first value.
    QObject m_holder;
    // Null unless the field is required. Declared after m_holder, so it is destroyed before the
    // object it is bound to.
    std::unique_ptr<InputValidator> m_validator;
};

// Rows for the sheet's own fields, in answer order; no answer without "INFO".
class RowParser : public IFicheInfoDataParser {
public:
    std::any parseXML(const pugi::xml_node& answer, const QVariantList& arguments = {}) override
    {
        // Arguments go by position: the sheet first, then a flag. Missing ones read as null and
        // false, because QVariantList::value() returns an invalid QVariant out of range. The
        // std::any holds a FicheInfoDataBasePtr, and std::any_cast must name exactly that type.
        return parseXML(answer, arguments.value(0).value<IFicheInfo*>(), arguments.value(1).toBool());
    }
    FicheInfoDataBasePtr parseXML(const pugi::xml_node& answer, IFicheInfo*, bool) override
    {
        // Counted before the answer is examined, so an answer that yields no record counts too.
        ++parses;
        const pugi::xml_node info = answer.child("INFO");
        if (!info)
            return nullptr;
        auto data = std::make_shared<FicheInfoDataBase>();
        data->setInfoName(QString::fromUtf8(answer.child("COUCHE").child("NAME").child_value()));
        data->setIdent(QString::fromUtf8(info.child("IDENT").child_value()));
        QList<UIFicheInfoElementPtr> rows;
        for (const pugi::xml_node field : info.children("VALEUR_INFO")) {
            // Fields of other tables are dropped, and looking them up later with row() gives null.
            if (QByteArray(field.child("TABLEFROM").child_value()) != "_orvikinfo_")
                continue;
            auto row = std::make_shared<RowDouble>();
            row->setName(QString::fromUtf8(field.child("NAME").child_value()));
            row->loadXML(field);
            rows << row;
        }
        data->setFicheInfoComps(rows);
        return data;
    }
    // Only recorded, for tests to read in `proxy`; parsing does not depend on it.
    void setUseProxy(bool useProxy) override { proxy = useProxy; }

    int parses = 0;
    bool proxy = false;
};

// The manager is given plain pointers to the parser, the stores and the edits, all owned here.
// Whatever replaces or destroys one of these must destroy the manager first.
class SheetManagerFixture {
public:
    static constexpr int SHORT_DELAY_MS = 10;

    void setUp()
    {
        // The storage and the static settings come before openStores(), and the answers are
        // installed before the server listens, so that the session opened next finds them.
        storage.setUp();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("sheets");
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        server = std::make_unique<FakeServer>();
        FakeCommandAnswers::install(*server);
        QVERIFY(server->listen());
        openTestSession(*server);
        openStores();
    }

    void tearDown()
    {
        // The reverse of setUp(): the manager goes before the stores it points to, and the
        // temporary storage goes last, once no store object is left to use it.
        manager.reset();
        stores.reset();
        edits.reset();
        server.reset();
        RequestManager::resetInstance();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        storage.tearDown();
    }

    // A manager on fresh store objects over the same files (as after a restart).
    void openStores()
    {
        // What is written before the stores close, as at the end of a run.
        if (edits)
            QVERIFY(StorageFixture::waitIdle(*edits->getModifGeomEditionPersistor()));
        // Destroyed before the two assignments below, which delete the old stores it still points
        // to.
        manager.reset();
        stores = std::make_unique<InfoSheetPersistorManager>();
        edits = std::make_unique<ModifGeomPersistorManager>();
        manager = std::make_unique<FicheInfoManager>();
        manager->setFicheInfoDataParser(&parser);
        manager->setInfoSheetPersistorManager(stores.get());
        manager->setModifGeomPersistorManager(edits.get());
        manager->setLocalReadDelay(SHORT_DELAY_MS);
    }

    static SearchResultModelPtr result(const QString& infoName, const QString& id)
    {
        // An empty id makes a result for an object that does not exist yet, as openClassAddForm()
        // does.
        auto srm = std::make_shared<SearchResultModel>();
        srm->setInfoName(infoName);
        srm->setChampGeo(id);
        return srm;
    }

    // Opens the sheet into `body` and waits until it is announced.
    bool open(SheetBodyDouble& body, const SearchResultModelPtr& srm, bool isEdition = false)
    {
        // Cleared first, or the wait below would end at once on the record of an earlier sheet.
        body.data.reset();
        body.result = srm;
        FicheInfoEvent event(FicheInfoEvent::OPEN_INFO, srm, &body, isEdition);
        manager->dispatchEvent(event);
        // Runs the event loop until the record arrives; false means that none came within 5
        // seconds.
        return QTest::qWaitFor([&body] { return bool(body.data); }, 5000);
    }

    // The add form of a class of school 12, opened from the school's sheet.
    std::pair<SearchResultModelPtr, UIFicheInfoJoinParametersPtr> openClassAddForm(SheetBodyDouble& body,
                                                                                    SheetBodyDouble& opener)
    {
        // The join carries the link to the school: the new class has no id of its own, and its
        // school field is to take the value 12. The body must come without data, since a record
        // already in it would end the wait early.
        auto join = std::make_shared<UIFicheInfoJoinParameters>();
        join->joinfield = FakeInfoSheets::CLASS_SCHOOL_FIELD;
        join->joininfosheet = FakeInfoSheets::CLASSES;
        join->joinvalue = QStringLiteral("12");
        join->setOpener(&opener);
        const SearchResultModelPtr srm = result(FakeInfoSheets::CLASSES, "");
        FicheInfoEvent request(FicheInfoEvent::OPEN_EMPTY_INFO, srm, &body, true, join);
        manager->dispatchEvent(request);
        if (!QTest::qWaitFor([&body] { return bool(body.data); }, 5000))
            qWarning("add form not loaded");
        // A timeout only warns and the pair is returned all the same, so tests should check
        // body.data.
        return {srm, join};
    }

    // The row of that name in the body's sheet.
    static RowDouble* row(const SheetBodyDouble& body, const QString& name)
    {
        if (!body.data)
            return nullptr;
        // The first row of that name wins. The pointer belongs to the body's record and is valid
        // only as long as that record lives. A row of another class gives null.
        for (const UIFicheInfoElementPtr& element : body.data->ficheInfoComps())
            if (element->getName() == name)
                return dynamic_cast<RowDouble*>(element.get());
        return nullptr;
    }
    static QString value(const SheetBodyDouble& body, const QString& name)
    {
        RowDouble* r = row(body, name);
        // A missing row and a row without values both read as a null string.
        return r && !r->getValues().isEmpty() ? ChoiceEntry::postedValue(r->getValues().first()) : QString();
    }

    void settleStores()
    {
        // Each queue must be ready before its idleness is checked.
        for (InfoSheetAsyncPersistor* q : stores->queuedPersistors()) {
            QVERIFY(StorageFixture::waitReady(*q));
            QVERIFY(StorageFixture::waitIdle(*q));
        }
    }

    // Every pending edit, once the queue has answered.
    QList<ModifGeomEditionPtr> pendingEdits()
    {
        QList<ModifGeomEditionPtr> out;
        bool done = false;
        ModifGeomEditionPersistor* queue = edits->getModifGeomEditionPersistor();
        if (!StorageFixture::waitReady(*queue) || !StorageFixture::waitIdle(*queue))
            qWarning("pending edits not ready");
        // The list arrives through a callback, so the event loop has to run until `done` is set.
        // After a timeout the result is an empty list and a warning.
        queue->loadMGEs([&](const QList<ModifGeomEditionPtr>& all) {
            out = all;
            done = true;
        });
        if (!QTest::qWaitFor([&done] { return done; }, 5000))
            qWarning("pending edits not read");
        return out;
    }

    // Cast to int because QCOMPARE wants the same type on both sides, and tests compare with int
    // literals.
    int commandCount(const QString& word) const { return int(server->commands(word).size()); }

    // The work mode as the offline screens switch it: connections move along.
    static void switchMode(const QString& mode)
    {
        // The switch goes on after this call returns; isSwitching() tells when it has ended.
        ConnectionPool::getInstance()->switchAsyncConnectionsToMode(mode);
        if (!QTest::qWaitFor([] { return !ConnectionPool::getInstance()->isSwitching(); }, 5000))
            qWarning("work mode not switched");
    }

    // Writes the sample's sheet of an object into the store of a work mode,
    // as a downloaded package does; `edit` changes it before.
    void putSheet(const QString& mode, const QString& name, const QString& id, bool isEdition,
                  const std::function<void(QString&)>& edit = {})
    {
        // Remembered so that the test carries on in the mode it was in.
        const QString previous = ConnectionPool::CONNECTION_POOL_TYPE;
        switchMode(mode);
        QString text = QString::fromUtf8(FakeInfoSheets().sheetAnswer(name, id, isEdition));
        // The default std::function is empty and tests false, so the sample is then stored
        // unchanged.
        if (edit)
            edit(text);
        stores->putInfoSheet(XmlAnswer::parseText(text), isEdition);
        // The write is queued: it has to finish before the mode changes back, so that it lands in
        // the store of `mode`.
        settleStores();
        switchMode(previous);
    }

    // Members are destroyed from the bottom up, so even without tearDown() the manager goes before
    // everything it points to. Keep it last.
    StorageFixture storage;
    std::unique_ptr<FakeServer> server;
    RowParser parser;
    std::unique_ptr<InfoSheetPersistorManager> stores;
    std::unique_ptr<ModifGeomPersistorManager> edits;
    std::unique_ptr<FicheInfoManager> manager;
};
