/*
 * Draws a triangle by touch on a running client and follows it from the pins on the map, through
 * the requests received, to the object the server then holds. The ground position of each corner
 * is worked out before the first press and serves as the reference for the vertices sent. The
 * geometry goes first, in EditionTool; the attributes follow in Geocode, whose IDGEO names the
 * stored parcel. The steps depend on their order, and most wait for the state the next one needs.
 */
#include "JourneyRun.h"

#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "protocol/ui/BasicButton.h"

#include "FakeEditableLayer.h"

// A field user draws a parcel on the editable layer, validates it online and
// fills in its attributes.
class tst_Journey3GeometryEdit : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey3GeometryEdit() : JourneyRun(QStringLiteral("journey3")) {}

private:
    // The static_cast is not checked at run time, so the application must really hold a
    // ModifGeomManager here.
    ModifGeomManager* edits() const { return static_cast<ModifGeomManager*>(app()->modifGeomManager); }

private slots:
    // Qt Test calls this after each test function, also when a QVERIFY has left it early.
    void cleanup() { endRun(); }

    void aPolygonIsDrawnAndValidated()
    {
        startServer(false);
        startClient();
        logInToTheSample();
        // A failed QVERIFY returns from the helper it stands in, not from its caller, so the
        // caller has to stop by itself.
        if (QTest::currentTestFailed())
            return;
        tap(visibleWidget(QStringLiteral("modifGeomButton")));
        QVERIFY(waitForText(QStringLiteral("Parcelles")));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("edit_list"));
        tap(visibleTextPoint(QStringLiteral("Parcelles")));
        QVERIFY(waitFor([this] { return activeView<MapView>() && activeView<MapView>()->currentState() == MapView::MODIFGEOM_STATE; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("editing"));
        ModifGeomMarkerManager* pins = edits()->modifGeomMarkerManager();
        QVERIFY(pins);
        // Pins are counted from this base, so any already there do not matter.
        const int before = int(pins->addedMarkers().size());
        // Window coordinates, at least 150 pixels apart.
        const QList<QPoint> corners{{120, 560}, {300, 560}, {210, 440}};
        // Where the user put them on the ground.
        QList<QPointF> ground;
        // Converted before the presses, from window to viewport and then to ground coordinates, so
        // the reference does not come from the pins themselves.
        for (const QPoint& corner : corners)
            ground << *map()->convertViewToSys(QPointF(mapWidget()->viewport()->mapFrom(window(), corner)));
        // One new pin is awaited per press: with none before, the presses wait for 1, 2 and 3
        // pins.
        for (int i = 0; i < corners.size(); ++i)
            holdUntil(corners[i], [&] { return int(pins->addedMarkers().size()) == before + i + 1; });
        shot(QStringLiteral("drawn"));
        QCOMPARE(int(pins->addedMarkers().size()), before + 3);

        tap(visibleWidget(QStringLiteral("validModifGeomButton")));
        // Polled before the pop-up may exist, hence the null test first.
        QVERIFY(waitFor([this] { return edits()->reportPopUp() && edits()->reportPopUp()->leftButton()->isVisible(); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("report"));
        tap(edits()->reportPopUp()->leftButton());
        QVERIFY(waitFor([this] { return !commands(QStringLiteral("EditionTool")).isEmpty(); }));
        // The server can have the request before the client has dealt with its answer, so the end
        // of editing is awaited separately.
        QVERIFY(waitFor([this] { return !edits()->isEditing(); }));
        // Then the new parcel's attributes.
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("GeocodingView"); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("attributes"));
        // No field is named here; the check on Couche_Pellar.NOM below shows where the text went.
        tap(shownField());
        typeText(QStringLiteral("AB 200"));
        tap(visibleWidget(QStringLiteral("validButton")));
        QVERIFY(waitFor([this] { return !commands(QStringLiteral("Geocode")).isEmpty(); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("attributes_sent"));
        const FakeRequest attributes = commands(QStringLiteral("Geocode")).last();
        QCOMPARE(FakeCommandAnswers::actionItems(attributes).value(QStringLiteral("MODIFNAME")), QStringLiteral("Parcelles"));
        QCOMPARE(attributes.value(QStringLiteral("Couche_Pellar.NOM")), QStringLiteral("AB 200"));

        // The server received the drawn polygon, vertex by vertex, as geometry text.
        const QHash<QString, QString> sent = FakeCommandAnswers::actionItems(commands(QStringLiteral("EditionTool")).last());
        QCOMPARE(sent.value(QStringLiteral("MODIFNAME")), QStringLiteral("Parcelles"));
        QList<FakeEditableLayer::Item> added;
        QVERIFY(FakeEditableLayer::parseGeometryText(sent.value(QStringLiteral("ADDED")), &added));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().shape.type, int(FakeEditableLayer::POLYGON));
        // Works on a copy: a ring sent as A, B, C, A is cut to three points here, while the full
        // ring stays in added for the comparison with the stored parcel.
        QList<QPointF> points = added.first().shape.points;
        if (points.size() > 1 && points.first() == points.last())
            points.removeLast();
        QCOMPARE(points.size(), 3);
        // Ground units per pixel: at 0.5, a vertex must lie less than 1 unit from its corner.
        const double pixel = map()->getZoom();
        // The ring may start at any corner and run either way. The corners are too far apart for
        // one vertex to match two of them.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::any_of(points.cbegin(), points.cend(),
                                 [&](const QPointF& p) { return QLineF(p, ground[i]).length() < 2 * pixel; }),
                     qPrintable(QStringLiteral("vertex %1 not where it was drawn").arg(i)));

        // The server keeps the parcel where it was drawn, under the id it answered, with its name.
        const QString id = FakeCommandAnswers::actionItems(attributes).value(QStringLiteral("IDGEO"));
        QVERIFY2(id.toInt() >= FakeEditableLayer::FIRST_ADDED_ID, qPrintable(id));
        const std::optional<GroundObject> parcel = server()->ground().object(FakeEditableLayer::LAYER_NAME, id);
        QVERIFY(parcel);
        QCOMPARE(parcel->kind, int(GroundObject::POLYGON));
        QCOMPARE(parcel->parts.size(), 1);
        // Compared with the ring as sent, including a closing vertex if there was one.
        QCOMPARE(parcel->parts.first(), added.first().shape.points);
        QCOMPARE(parcel->attributes.value(QStringLiteral("NOM")), QStringLiteral("AB 200"));
        QCOMPARE(parcel->name, QStringLiteral("AB 200"));
        // And the editable layer the client loads next holds it.
        QVERIFY(FakeEditableLayer(server()->ground()).shapes().contains(id.toInt()));
    }
};

JOURNEY_MAIN(tst_Journey3GeometryEdit)
#include "tst_Journey3GeometryEdit.moc"
