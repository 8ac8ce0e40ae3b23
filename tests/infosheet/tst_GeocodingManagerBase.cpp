/*
 * Checks how the manager treats a validated edit by handing answers to the fixture and reading
 * back the queue, opened views, logs, alerts and requests. Online, the answer's new shapes are
 * queued, and the first one either opens the sheet its edit names or has its field definitions
 * asked for a form. Validating that form writes the shape, takes it off the queue and moves on to
 * the next one. Offline no request is made and the addition is known by its hash. Outcomes read
 * "valid:" with the shape's id, or "error:" with nothing after it.
 */
#include "GeocodingFixture.h"

#include "infosheet/rows/IUIFicheInfoRow.h"
#include "protocol/log/DebugMessage.h"

#include <QtTest>

namespace {

const QString LAYER = FakeEditableLayer::LAYER_NAME;

// Wraps field definitions in the envelope of a GetGeocodeInfo answer. The text is inserted as it
// is, without escaping, so it has to be well-formed markup itself.
QString fieldsAnswer(const QString& info)
{
    return QStringLiteral("<GEOCODEINFO><INFO>") + info + QStringLiteral("</INFO></GEOCODEINFO>");
}

QString rowClass(const GeocodingRowPtr& row)
{
    // Rows are held by an interface pointer, so a cross-cast finds their QObject side.
    // metaObject() is virtual and names the concrete class; a row that is not a QObject gives an
    // empty name.
    auto* object = dynamic_cast<QObject*>(row.get());
    return object ? QString::fromLatin1(object->metaObject()->className()) : QString();
}

}

// The geocoding of the shapes of a validated edit against the fake server:
// which shapes are asked, which sheet or form opens, and what is written.
class tst_GeocodingManagerBase : public QObject {
    Q_OBJECT

private slots:
    void aValidationWithoutNewShapesQueuesNothing_data()
    {
        // The answer's XML; a text without markup is a text answer, none is no answer.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("level");
        // Null, not just empty, stands for the missing answer, and it is logged as a warning; the
        // other cases are errors.
        QTest::newRow("no answer") << QString() << GeocodingManagerBase::NO_XML_LOG << int(DebugMessage::WARN);
        QTest::newRow("only changed and deleted shapes")
            << GeocodingFixture::newShapes({}, {"1"}, {"2"}).toString() << GeocodingManagerBase::NOTHING_TO_GEOCODE_LOG
            << int(DebugMessage::ERROR);
        QTest::newRow("blank added list") << "<EDITIONTOOL><ADDED> </ADDED></EDITIONTOOL>"
                                          << GeocodingManagerBase::NOTHING_TO_GEOCODE_LOG << int(DebugMessage::ERROR);
        QTest::newRow("a text answer") << "OK" << GeocodingManagerBase::NOTHING_TO_GEOCODE_LOG
                                       << int(DebugMessage::ERROR);
    }
    void aValidationWithoutNewShapesQueuesNothing()
    {
        QFETCH(QString, answer);
        // isNull() tells a missing answer from an empty text. After that the first character
        // decides: a text that starts like markup is parsed, while "OK" becomes a text answer.
        const XmlAnswer given = answer.isNull() ? XmlAnswer()
            : answer.startsWith(QLatin1Char('<')) ? XmlAnswer::parseText(answer)
                                                  : XmlAnswer::fromText(answer);
        QFETCH(QString, log);
        QFETCH(int, level);
        GeocodingFixture fx;
        QVERIFY(fx.listening);
        int notices = 0;
        // The queue tells each write of a list, even one that changes nothing, so a count of 0
        // shows that none of the three lists was written, although the second case gives changed
        // and deleted shapes.
        for (const QString& type : {GeocodingElementsModel::DATA_PROVIDER_ADDED_CHANGE,
                                    GeocodingElementsModel::DATA_PROVIDER_MODIFIED_CHANGE,
                                    GeocodingElementsModel::DATA_PROVIDER_DELETED_CHANGE})
            fx.queue().addEventListener(type, [&notices](Event&) { ++notices; });
        fx.validated(given);
        QVERIFY(fx.logged(log, level));
        QCOMPARE(notices, 0);
        QVERIFY(fx.queue().dataProviderModified().isEmpty());
        QVERIFY(fx.queue().dataProviderDeleted().isEmpty());
        // A request would leave through the event loop, so the loop runs for a moment before the
        // count is read; an immediate check could pass too early.
        QTest::qWait(20);
        QCOMPARE(fx.server.requestCount(), 0);
    }

    void anOfflineAdditionOpensTheSheetItsEditNames_data()
    {
        QTest::addColumn<bool>("isAdd");
        QTest::addColumn<QString>("entryLabel");
        QTest::addColumn<QString>("entrySheet");
        QTest::addColumn<int>("entryType");
        QTest::addColumn<bool>("opens");
        const int edit = OrvikFunctionType::MODIF_GEOM;
        // The sheet opens if four things hold together: something was added, the entry's label is
        // the edition's name, the entry names a sheet, and it is a geometry edit entry. Each later
        // row breaks one of them.
        QTest::newRow("edit naming a sheet") << true << LAYER << "Parcelles cadastrales" << edit << true;
        QTest::newRow("edit without sheet") << true << LAYER << "" << edit << false;
        QTest::newRow("another edit's sheet") << true << "Voirie" << "Voies" << edit << false;
        QTest::newRow("not an edit entry") << true << LAYER << "Parcelles cadastrales" << OrvikFunctionType::LAYER
                                           << false;
        QTest::newRow("nothing added") << false << LAYER << "Parcelles cadastrales" << edit << false;
    }
    void anOfflineAdditionOpensTheSheetItsEditNames()
    {
        QFETCH(bool, isAdd);
        QFETCH(QString, entryLabel);
        QFETCH(QString, entrySheet);
        QFETCH(int, entryType);
        QFETCH(bool, opens);
        GeocodingFixture fx;
        fx.addEditEntry(entryLabel, entrySheet, entryType);
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        // The answer is empty here: the object's id comes from the addition hash, and the sheet
        // from the entry labelled with the edition's name.
        ModifGeomEvent event(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED, XmlAnswer());
        event.setIsAdd(isAdd);
        event.setAdditionHash(QStringLiteral("5f3c-77aa"));
        event.setEditionName(LAYER);
        fx.manager.onModifGeomValidated(event);

        QCOMPARE(fx.opened.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(fx.opened.first().viewId, MobileConstants::INFOSHEET_VIEW);
            const auto object = fx.opened.first().data.value<SearchResultModelPtr>();
            QVERIFY(object);
            QCOMPARE(object->champGeo(), QStringLiteral("ID_ADDITION_PREFIX_5f3c-77aa"));
            QCOMPARE(object->infoName(), entrySheet);
            QCOMPARE(fx.opened.first().params.toMap().value(QStringLiteral("isEdition")), QVariant(true));
        }
        // Offline there is no geocoding form, even without a sheet.
        QVERIFY(fx.logged(GeocodingManagerBase::NO_XML_LOG, DebugMessage::WARN) == false);
        QTest::qWait(20);
        QCOMPARE(fx.server.requestCount(), 0);
    }

    void onlyTheFirstShapeOfAnEditNamingASheetOpens()
    {
        GeocodingFixture fx;
        fx.addEditEntry(LAYER, QStringLiteral("Parcelles cadastrales"));
        fx.validated(GeocodingFixture::newShapes({"101", "102"}));
        QCOMPARE(fx.openedViews(), QStringList{MobileConstants::INFOSHEET_VIEW});
        const auto object = fx.opened.first().data.value<SearchResultModelPtr>();
        // Online the object bears the server's id as it is, with no prefix.
        QCOMPARE(object->champGeo(), QStringLiteral("101"));
        QCOMPARE(object->infoName(), QStringLiteral("Parcelles cadastrales"));
        QCOMPARE(fx.opened.first().params.toMap().value(QStringLiteral("isEdition")), QVariant(true));
        // The first shape stays queued; the second waits for the next edit.
        QCOMPARE(fx.queuedIds(), (QList<int>{101, 102}));
        QTest::qWait(20);
        QVERIFY(fx.askedShapes().isEmpty());

        // The new answer brings its own first shape forward: 103 opens, not 102 left from the edit
        // before.
        fx.validated(GeocodingFixture::newShapes({"103"}));
        QCOMPARE(fx.opened.size(), 2);
        QCOMPARE(fx.opened.last().data.value<SearchResultModelPtr>()->champGeo(), QStringLiteral("103"));
    }

    void theShapesOfAnEditWithoutSheetAreGeocodedInTurn()
    {
        GeocodingFixture fx;
        QVERIFY(fx.listening);
        // The three lists are the added, changed and deleted shapes. Shape 1 is both added and
        // changed, yet its fields are asked for once.
        fx.validated(GeocodingFixture::newShapes({"1", "2"}, {"1"}, {"7"}));
        QCOMPARE(fx.queue().dataProviderModified().size(), 1);
        QVERIFY(fx.queue().dataProviderModified().first()->isUpdate());
        QCOMPARE(fx.queue().dataProviderDeleted().first()->id(), 7);
        QVERIFY(fx.waitForForm());
        // Shape 2 is not asked while the form of shape 1 is open; it waits for the write.
        QCOMPARE(fx.askedShapes(), QStringList{"1"});
        QCOMPARE(FakeCommandAnswers::actionItems(fx.server.commands("GetGeocodeInfo").first()).value("MODIFNAME"),
                 LAYER);
        QCOMPARE(fx.manager.controller()->editedGeocodingShape()->id(), 1);
        const GeocodingRows rows = fx.opened.last().data.value<GeocodingRows>();
        QCOMPARE(rows.size(), 6);
        // The view gets the controller's own rows with the navigation, so what is typed there is
        // what the controller later writes.
        QCOMPARE(rows, fx.manager.controller()->geocodingForm());

        // When the success is told, the next shape is already asked.
        QList<int> editedAtSuccess;
        bool emptiedBeforeSuccess = false;
        // The order of steps inside a success is what counts, so the state is recorded while the
        // event is told, not after. For shape 1 the edited shape is already 2 and the log of an
        // emptied queue is absent; for shape 2 that log comes first.
        fx.manager.addEventListener(GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION, [&](Event&) {
            editedAtSuccess << fx.manager.controller()->editedGeocodingShape()->id();
            emptiedBeforeSuccess = fx.logged(GeocodingManagerBase::NO_ADDED_FEATURES_LOG, DebugMessage::WARN);
        });
        fx.manager.validateCurrentGeocoding();
        QTRY_COMPARE(fx.outcomes, QStringList{"valid:1"});
        QCOMPARE(editedAtSuccess, QList<int>{2});
        QVERIFY(!emptiedBeforeSuccess);
        QCOMPARE(fx.queuedIds(), QList<int>{2});
        QVERIFY(fx.waitForForm(2));
        QCOMPARE(fx.askedShapes(), (QStringList{"1", "2"}));

        // The last one empties the queue before its success is told.
        fx.manager.validateCurrentGeocoding();
        QTRY_COMPARE(fx.outcomes, (QStringList{"valid:1", "valid:2"}));
        QVERIFY(emptiedBeforeSuccess);
        QVERIFY(fx.queuedIds().isEmpty());
        QCOMPARE(fx.server.commands("Geocode").size(), 2);
        QCOMPARE(fx.askedShapes().size(), 2);
    }

    void aShapeWithoutUsableIdIsNeverWritten_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("log");
        // A shape without an id is not even asked for. Id 0 and a missing edition name get their
        // form and are stopped at the write, with another log.
        QTest::newRow("no id") << "<SHAPE><EDITION_NAME>Parcelles</EDITION_NAME></SHAPE>" << false
                               << GeocodingController::NO_ID_LOG;
        QTest::newRow("id 0") << "<SHAPE><ID>0</ID><EDITION_NAME>Parcelles</EDITION_NAME></SHAPE>" << true
                              << GeocodingController::MISSING_INFO_LOG;
        QTest::newRow("no edition name") << "<SHAPE><ID>1</ID></SHAPE>" << true << GeocodingController::MISSING_INFO_LOG;
    }
    void aShapeWithoutUsableIdIsNeverWritten()
    {
        QFETCH(QString, shape);
        QFETCH(bool, asked);
        QFETCH(QString, log);
        GeocodingFixture fx;
        fx.server.setAnswer("GetGeocodeInfo", FakeCommandAnswers::sampleAnswer("GetGeocodeInfo.xml"));
        fx.validated(GeocodingFixture::newShapes({shape}));
        if (asked)
            QVERIFY(fx.waitForForm());
        else
            QTest::qWait(50);
        QCOMPARE(fx.askedShapes().size(), asked ? 1 : 0);
        fx.manager.validateCurrentGeocoding();
        QVERIFY(fx.logged(log, DebugMessage::ERROR));
        // The error is told within the call, so no wait is needed. Its event carries no shape,
        // hence nothing follows the colon.
        QCOMPARE(fx.outcomes, QStringList{"error:"});
        QTest::qWait(20);
        QVERIFY(fx.server.commands("Geocode").isEmpty());
    }

    void theFieldKindComesFromItsListAndType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("rowClass");
        // %1 is the type and %2 the content, which is a list or nothing. Titre becomes the row's
        // name and Intitule its label.
        const QString f = QStringLiteral("<CHAMP_COUCHE Titre=\"F\" Intitule=\"Champ\" Type=\"%1\" defaultValue=\"\">%2</CHAMP_COUCHE>");
        // An empty list element lets the type choose the row: a date input, a check box or a text
        // input. Without the element, even a date gets a combo box; a list holding just a space
        // counts as empty.
        QTest::newRow("date, empty list") << f.arg("date", "<LIST/>") << "UIFicheInfoRowWithDateInput";
        QTest::newRow("date, no list") << f.arg("date", "") << "UIFicheInfoRowComboBox";
        QTest::newRow("boolean, empty list") << f.arg("boolean", "<LIST/>") << "UIFicheInfoRowWithCheckBox";
        QTest::newRow("number, blank list") << f.arg("double", "<LIST> </LIST>") << "UIFicheInfoRowWithTextInput";
        QTest::newRow("text, choices")
            << f.arg("string", "<LIST><FILTER><CHOIX><VALEUR display=\"Terre\">T</VALEUR></CHOIX></FILTER></LIST>")
            << "UIFicheInfoRowComboBox";
    }
    void theFieldKindComesFromItsListAndType()
    {
        QFETCH(QString, field);
        GeocodingFixture fx;
        fx.server.setAnswer("GetGeocodeInfo", fieldsAnswer("<COUCHE>" + field + "</COUCHE>").toUtf8());
        fx.validated(GeocodingFixture::newShapes({"1"}));
        QVERIFY(fx.waitForForm());
        const GeocodingRows rows = fx.manager.controller()->geocodingForm();
        QCOMPARE(rows.size(), 1);
        QTEST(rowClass(rows.first()), "rowClass");
        QCOMPARE(rows.first()->getName(), QStringLiteral("F"));
        QCOMPARE(rows.first()->getLabel(), QStringLiteral("Champ"));
        QVERIFY(rows.first()->getIsEditable());
    }

    void theValuesAreWrittenUnderTheirTablesKeys_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("choice");
        QTest::newRow("checked, first choice") << true << "T";
        QTest::newRow("unchecked, other choice") << false << "B";
    }
    void theValuesAreWrittenUnderTheirTablesKeys()
    {
        QFETCH(bool, checked);
        QFETCH(QString, choice);
        GeocodingFixture fx;
        // The answer has a layer group, a table without name and a named table. The nameless
        // table's field goes under the layer's key, as Couche_Pellar.REF, and the element in
        // between that is neither group nor table is skipped. NOM occurs twice, so the key has to
        // carry the table to keep the two apart.
        fx.server.setAnswer(
            "GetGeocodeInfo",
            fieldsAnswer("<COUCHE><CHAMP_COUCHE Titre=\"NOM\" Intitule=\"Nom\" Type=\"string\" defaultValue=\"Les Prés\">"
                         "<LIST/></CHAMP_COUCHE>"
                         "<CHAMP_COUCHE Titre=\"CULTIVEE\" Intitule=\"Cultivée\" Type=\"boolean\" "
                         "defaultValue=\"false\"><LIST/></CHAMP_COUCHE>"
                         "<CHAMP_COUCHE Titre=\"NATURE\" Intitule=\"Nature\" Type=\"string\" defaultValue=\"T\"><LIST>"
                         "<FILTER><CHOIX><VALEUR display=\"Terre\">T</VALEUR><VALEUR display=\"Bois\">B</VALEUR>"
                         "</CHOIX></FILTER></LIST></CHAMP_COUCHE></COUCHE>"
                         "<AUTRE/>"
                         "<TABLE><CHAMP_TABLE Titre=\"REF\" Intitule=\"Référence\" Type=\"string\" defaultValue=\"R1\">"
                         "<LIST/></CHAMP_TABLE></TABLE>"
                         "<TABLE><TABLENAME>PROPRIETAIRE</TABLENAME><CHAMP_TABLE Titre=\"NOM\" Intitule=\"Propriétaire\" "
                         "Type=\"string\" defaultValue=\"Martin\"><LIST/></CHAMP_TABLE></TABLE>")
                .toUtf8());
        fx.validated(GeocodingFixture::newShapes({"2"}));
        QVERIFY(fx.waitForForm());
        const GeocodingRows rows = fx.manager.controller()->geocodingForm();
        // Rows follow the order of the answer: 3 from the layer and 1 from each table. So row 1 is
        // CULTIVEE and row 2 is NATURE.
        QCOMPARE(rows.size(), 5);
        // A check box takes its state as the text "true" or "false"; a choice is set by its value,
        // "B", not by its label, "Bois".
        rows.at(1)->setValues({checked ? QStringLiteral("true") : QStringLiteral("false")});
        rows.at(2)->setValues({choice});

        fx.manager.validateCurrentGeocoding();
        QTRY_COMPARE(fx.outcomes, QStringList{"valid:2"});
        const FakeRequest sent = fx.server.commands("Geocode").first();
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(sent);
        QCOMPARE(items.value("IDGEO"), QStringLiteral("2"));
        QCOMPARE(items.value("MODIFNAME"), LAYER);
        QCOMPARE(items.value("UPDATEINFO"), QStringLiteral("0"));
        QList<QPair<QString, QString>> written;
        for (const auto& pair : sent.pairs)
            if (pair.first.contains(QLatin1Char('.')))
                written << pair;
        const QList<QPair<QString, QString>> expected{
            {"Couche_Pellar.NOM", "Les Prés"},
            {"Couche_Pellar.CULTIVEE", checked ? "true" : "false"},
            {"Couche_Pellar.NATURE", choice},
            {"Couche_Pellar.REF", "R1"},
            {"PROPRIETAIRE.NOM", "Martin"},
        };
        // Compared as a list of pairs, so the fields' order counts as well as their values.
        // Untouched rows send their defaults, such as "R1".
        QCOMPARE(written, expected);
    }

    void fieldDefinitionsWithoutFieldShowNoForm()
    {
        GeocodingFixture fx;
        // The layer group is there but holds no field, so there would be nothing to fill in: the
        // user gets an alert instead of an empty form.
        fx.server.setAnswer("GetGeocodeInfo", fieldsAnswer("<IDGEO>1</IDGEO><COUCHE/>").toUtf8());
        fx.validated(GeocodingFixture::newShapes({"1"}));
        QTRY_VERIFY(fx.alerts().contains(MobileGeocodingController::NO_FIELD_TEXT));
        QVERIFY(fx.logged(GeocodingController::NO_FIELD_GROUP_LOG, DebugMessage::WARN));
        QVERIFY(!fx.openedViews().contains(MobileConstants::GEOCODING_VIEW));
        QVERIFY(fx.manager.controller()->geocodingForm().isEmpty());
    }

    void aRefusedWriteKeepsTheShapeAndItsForm_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("alert");
        // The alert is a fixed beginning followed by the status the server gave. With no status
        // nothing follows, and the blank after "l'écriture" stays.
        QTest::newRow("another status") << "<GEOCODE><INFO><STATUS><VALUE>Erreur SQL</VALUE></STATUS></INFO></GEOCODE>"
                                        << "Erreur lors de l'écriture Erreur SQL";
        QTest::newRow("no status") << "<GEOCODE><INFO/></GEOCODE>" << "Erreur lors de l'écriture ";
    }
    void aRefusedWriteKeepsTheShapeAndItsForm()
    {
        QFETCH(QString, answer);
        GeocodingFixture fx;
        fx.validated(GeocodingFixture::newShapes({"1", "2"}));
        QVERIFY(fx.waitForForm());
        const GeocodingRows form = fx.manager.controller()->geocodingForm();
        fx.server.setAnswer("Geocode", answer.toUtf8());
        fx.manager.validateCurrentGeocoding();
        QTRY_COMPARE(fx.outcomes, QStringList{"error:"});
        QTEST(fx.alerts().value(0), "alert");
        QCOMPARE(fx.queuedIds(), (QList<int>{1, 2}));
        // Rows are compared as pointers, so the form still holds the same objects, with what was
        // typed in them.
        QCOMPARE(fx.manager.controller()->geocodingForm(), form);
        QCOMPARE(fx.manager.controller()->editedGeocodingShape()->id(), 1);
        // The refused shape is neither asked again nor passed over for shape 2.
        QCOMPARE(fx.askedShapes(), QStringList{"1"});
    }

    void anInvalidFieldStopsTheWrite()
    {
        GeocodingFixture fx;
        fx.validated(GeocodingFixture::newShapes({"1"}));
        QVERIFY(fx.waitForForm());
        const GeocodingRows rows = fx.manager.controller()->geocodingForm();
        // "Surface (m²)" is a number.
        rows.at(1)->setValues({QStringLiteral("grande")});
        fx.manager.validateCurrentGeocoding();
        // The check fails on the client and is told within the call, so there is nothing to wait
        // for.
        QCOMPARE(fx.outcomes, QStringList{"error:"});
        QVERIFY(fx.logged(GeocodingController::VALIDATION_FAILED_LOG, DebugMessage::INFO));
        QVERIFY(fx.alerts().value(0).contains(QStringLiteral("Surface (m²)")));
        QTest::qWait(20);
        QVERIFY(fx.server.commands("Geocode").isEmpty());
        QCOMPARE(fx.queuedIds(), QList<int>{1});
    }

    void aValidationBeforeAnyFormFails()
    {
        GeocodingFixture fx;
        // No edit came before, so no shape is being edited; the call has to log that and tell an
        // error instead of reading a shape.
        fx.manager.validateCurrentGeocoding();
        QVERIFY(fx.logged(GeocodingController::NO_EDITED_SHAPE_LOG, DebugMessage::ERROR));
        QCOMPARE(fx.outcomes, QStringList{"error:"});
    }
};

QTEST_MAIN(tst_GeocodingManagerBase)
#include "tst_GeocodingManagerBase.moc"
