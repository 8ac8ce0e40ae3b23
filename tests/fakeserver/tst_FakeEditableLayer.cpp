#include "FakeEditableLayer.h"
#include "SampleGround.h"

#include <QtTest>

// The fake server's editable layer takes the client's geometry texts and
// gives the result back in the next edit-layer answer, from the ground it
// works on.
class tst_FakeEditableLayer : public QObject {
    Q_OBJECT

private slots:
    void anEditionChangesWhatTheNextLoadGives()
    {
        SampleGround ground = SampleGround::initial();
        FakeEditableLayer layer(ground);
        const QList<int> shipped = layer.shapes().keys();
        QCOMPARE(shipped, FakeEditableLayer::SURVEYED_PARCELS);
        QByteArray answer;
        const QString added = "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@3_0@651000,6863000 651100,6863000 "
                              "651100,6863100 :POINTS:NOSHAPE@4_0@cx=651500@cy=6863500:LIGNES:TEXT:HTMLTEXT:";
        const QString edited = "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@1_0@651000,6861000 651500,6861000 "
                               "651500,6861500 :POINTS:LIGNES:TEXT:HTMLTEXT:";
        QStringList ids;
        QVERIFY(layer.applyEdition(added, edited, "2_0", &answer, &ids));
        QCOMPARE(ids, (QStringList{"100", "101"}));
        QVERIFY(answer.contains("<ADDED><SHAPE><ID>100</ID>"));
        QVERIFY(answer.contains("<UPDATED><SHAPE><ID>1</ID>"));
        QVERIFY(answer.contains("<DELETED><ID>2</ID></DELETED>"));

        QList<int> expected = shipped;
        expected.removeAll(2);
        expected << 100 << 101;
        QCOMPARE(layer.shapes().keys(), expected);
        QCOMPARE(layer.shapes().value(1).points.size(), 3);
        QCOMPARE(layer.shapes().value(101).type, FakeEditableLayer::POINT);
        // On the ground it was given: the moved parcel keeps its record.
        QCOMPARE(ground.object("Parcelles", "1")->parts.first().size(), 3);
        QCOMPARE(ground.object("Parcelles", "1")->attributes.value("NUMERO"), QStringLiteral("AB 101"));
        QVERIFY(!ground.object("Parcelles", "2"));
        QCOMPARE(ground.object("Parcelles", "101")->parts, (QList<QList<QPointF>>{{QPointF(651500, 6863500)}}));
        const QByteArray loaded = layer.editLayerAnswer(651000, 6860000, 1000, 4000);
        QVERIFY(loaded.contains("<o id=\"1\""));
        QVERIFY(loaded.contains("<s type=\"2\" orig=\"0,1000\" coord=\"500,0,0,500\"/>"));
        QVERIFY(!loaded.contains("<o id=\"2\""));
        QVERIFY(loaded.contains("<o id=\"100\""));

        // An id is never given twice, even once its object is deleted.
        QVERIFY(layer.applyEdition(QString(), QString(), "101_0", &answer));
        ids.clear();
        QVERIFY(layer.applyEdition(added, QString(), QString(), &answer, &ids));
        QCOMPARE(ids, (QStringList{"102", "103"}));
        // The town's other parcels are drawn, not edited: an edition leaves them as they are.
        const GroundObject other = *ground.object("Parcelles", "3");
        QVERIFY(layer.applyEdition(QString(), "POLYGONES:NOSHAPE@3_0@651000,6863000 651100,6863000 651100,6863100 :",
                                   "4_0", &answer));
        QVERIFY(answer.contains("<UPDATED></UPDATED><DELETED></DELETED>"));
        QCOMPARE(ground.object("Parcelles", "3")->parts, other.parts);
        QVERIFY(ground.object("Parcelles", "4"));
    }

    void anUnreadableTextChangesNothing()
    {
        FakeEditableLayer layer;
        const QList<int> shipped = layer.shapes().keys();
        QByteArray answer;
        QVERIFY(!layer.applyEdition("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@x@1,2 :POINTS:LIGNES:TEXT:HTMLTEXT:",
                                    QString(), "1_0", &answer));
        QCOMPARE(layer.shapes().keys(), shipped);
        // The layer's own copy: the ground as shipped is never changed.
        QVERIFY(layer.applyEdition(QString(), QString(), "1_0", &answer));
        QVERIFY(!layer.shapes().contains(1));
        QVERIFY(SampleGround::initial().object("Parcelles", "1"));
    }
};

QTEST_GUILESS_MAIN(tst_FakeEditableLayer)
#include "tst_FakeEditableLayer.moc"
