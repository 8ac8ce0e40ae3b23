/*
 * Checks the pieces under the geocoding manager one at a time, without a server: how a shape is
 * read from its markup, which changes a shape and the queue announce, and which events hand out
 * their shape. Shape and queue follow opposite rules. A shape stays silent when its id is set to
 * the value it already has, while the queue announces a written list even when it is the same one.
 */
#include "infosheet/geocoding/GeocodingElementsModel.h"
#include "infosheet/geocoding/GeocodingEvent.h"
#include "infosheet/geocoding/GeocodingShape.h"
#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/net/XmlAnswer.h"

#include <QtTest>

// The shapes of the geocoding queue read from the new-shapes answer, the
// queue's notices and the geocoding events.
class tst_GeocodingQueue : public QObject {
    Q_OBJECT

private slots:
    void aShapeKeepsOnlyWhatItsAnswerGives_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("editionName");
        QTest::addColumn<bool>("hasCenter");
        QTest::newRow("every child") << "<SHAPE><ID>102</ID><LAYER>Parcelles</LAYER><TYPE>5</TYPE>"
                                        "<EDITION_NAME>Parcelles</EDITION_NAME><CENTERX>651500.5</CENTERX>"
                                        "<CENTERY>6861000</CENTERY></SHAPE>"
                                     << 102 << "Parcelles" << true;
        // -1 means that no id could be read, whether the element is missing or holds text like
        // "douze". 0 is kept apart from that as a real id.
        QTest::newRow("no id") << "<SHAPE><EDITION_NAME>Parcelles</EDITION_NAME></SHAPE>" << -1 << "Parcelles"
                               << false;
        QTest::newRow("id 0 is an id") << "<SHAPE><ID>0</ID></SHAPE>" << 0 << QString() << false;
        QTest::newRow("unreadable id") << "<SHAPE><ID>douze</ID></SHAPE>" << -1 << QString() << false;
        // A centre needs both coordinates; one alone gives none, not a point with 0 for the other.
        QTest::newRow("one coordinate") << "<SHAPE><ID>3</ID><CENTERX>651500</CENTERX></SHAPE>" << 3 << QString()
                                        << false;
    }
    void aShapeKeepsOnlyWhatItsAnswerGives()
    {
        QFETCH(QString, xml);
        const XmlAnswer answer = XmlAnswer::parseText(xml);
        const GeocodingShapePtr shape = GeocodingShape::fromXml(answer.root());
        QTEST(shape->id(), "id");
        QTEST(shape->editionName(), "editionName");
        QTEST(shape->center().has_value(), "hasCenter");
        // Reading alone does not mark a shape as an update; those queued as changed bear the mark.
        QVERIFY(!shape->isUpdate());
        // One case alone gives a centre, so the expected point can be written here instead of in a
        // column.
        if (shape->center())
            QCOMPARE(*shape->center(), QPointF(651500.5, 6861000));
    }

    void theGeometryKindIsNamedForTheUser_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QString() << "";
        // The single and the multiple form of a geometry share one label: 5 and 33 both show
        // "Polygone". A code with no label, such as 7, is shown as it came, and no type gives an
        // empty text.
        QTest::newRow("point") << "1" << "Ponctuel";
        QTest::newRow("multipoint") << "8" << "Ponctuel";
        QTest::newRow("line") << "3" << "Linéaire";
        QTest::newRow("multiline") << "32" << "Linéaire";
        QTest::newRow("polygon") << "5" << "Polygone";
        QTest::newRow("multipolygon") << "33" << "Polygone";
        QTest::newRow("unknown code") << "7" << "7";
    }
    void theGeometryKindIsNamedForTheUser()
    {
        QFETCH(QString, type);
        GeocodingShape shape;
        shape.setType(type);
        QTEST(shape.displayType(), "shown");
    }

    void aShapeTellsEachChangeOnce()
    {
        GeocodingShape shape;
        QStringList changes;
        shape.addEventListener(PropertyChangeEvent::PROPERTY_CHANGE, [&changes](Event& e) {
            const auto& change = static_cast<PropertyChangeEvent&>(e);
            changes << change.property() + QLatin1Char('=') + change.newValue().toString();
        });
        shape.setId(12);
        // The same id again gives no second notice: the expected list holds "id=12" once.
        shape.setId(12);
        shape.setEditionName(QStringLiteral("Parcelles"));
        shape.setIsUpdate(true);
        QCOMPARE(changes, (QStringList{"id=12", "editionName=Parcelles", "isUpdate=true"}));
    }

    void everyWriteOfAListIsTold()
    {
        GeocodingElementsModel queue;
        QStringList notices;
        for (const QString& type : {GeocodingElementsModel::DATA_PROVIDER_ADDED_CHANGE,
                                    GeocodingElementsModel::DATA_PROVIDER_MODIFIED_CHANGE,
                                    GeocodingElementsModel::DATA_PROVIDER_DELETED_CHANGE})
            queue.addEventListener(type, [&notices](Event& e) { notices << e.type(); });
        const GeocodingShapeList shapes{std::make_shared<GeocodingShape>()};
        queue.setDataProviderAdded(shapes);
        // The very same list is written again, yet told again: 2 notices for 2 writes.
        queue.setDataProviderAdded(shapes);
        QCOMPARE(notices.size(), 2);
        notices.clear();
        // reset() writes the three lists in the order added, changed, deleted, so it gives one
        // notice for each, also for those that were empty already.
        queue.reset();
        QCOMPARE(notices, (QStringList{GeocodingElementsModel::DATA_PROVIDER_ADDED_CHANGE,
                                       GeocodingElementsModel::DATA_PROVIDER_MODIFIED_CHANGE,
                                       GeocodingElementsModel::DATA_PROVIDER_DELETED_CHANGE}));
        QVERIFY(queue.dataProviderAdded().isEmpty());
    }

    void onlyTheShapeEventsCarryTheirShape_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("carried");
        QTest::newRow("valid edition") << GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION << true;
        QTest::newRow("show info") << GeocodingEvent::GEOCODING_ELEMENTS_SHOWINFO << true;
        QTest::newRow("zoom") << GeocodingEvent::GEOCODING_ELEMENTS_ZOOM << true;
        QTest::newRow("show locator") << GeocodingEvent::GEOCODING_ELEMENTS_SHOW_LOCATOR << true;
        QTest::newRow("hide locator") << GeocodingEvent::GEOCODING_ELEMENTS_HIDE_LOCATOR << true;
        QTest::newRow("error edition") << GeocodingEvent::GEOCODING_ELEMENTS_ERROR_EDITION << false;
        QTest::newRow("init") << GeocodingEvent::GEOCODING_ELEMENTS_INIT << false;
    }
    void onlyTheShapeEventsCarryTheirShape()
    {
        QFETCH(QString, type);
        QFETCH(bool, carried);
        const auto shape = std::make_shared<GeocodingShape>();
        // The shape is handed to the seven types alike; whether geocodingShape() gives it back
        // depends on the type. For the error and init types the result is not the shape passed in.
        GeocodingEvent event(type, {QVariant::fromValue(shape)});
        QCOMPARE(event.geocodingShape() == shape, carried);
        // A re-dispatched copy keeps it.
        const std::unique_ptr<Event> copy = event.clone();
        QCOMPARE(static_cast<GeocodingEvent&>(*copy).geocodingShape() == shape, carried);
        QCOMPARE(copy->type(), type);
    }
};

QTEST_MAIN(tst_GeocodingQueue)
#include "tst_GeocodingQueue.moc"
