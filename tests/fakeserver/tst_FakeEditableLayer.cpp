#include "FakeEditableLayer.h"

#include <QtTest>

// The fake server's editable layer takes the client's geometry texts and
// gives the result back in the next edit-layer answer.
class tst_FakeEditableLayer : public QObject {
    Q_OBJECT

private slots:
    void anEditionChangesWhatTheNextLoadGives()
    {
        FakeEditableLayer layer;
        QByteArray answer;
        const QString added = "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@3_0@651000,6863000 651100,6863000 "
                              "651100,6863100 :POINTS:NOSHAPE@4_0@cx=651500@cy=6863500:LIGNES:TEXT:HTMLTEXT:";
        const QString edited = "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@1_0@651000,6861000 651500,6861000 "
                               "651500,6861500 :POINTS:LIGNES:TEXT:HTMLTEXT:";
        QVERIFY(layer.applyEdition(added, edited, "2_0", &answer));
        QVERIFY(answer.contains("<ADDED><SHAPE><ID>100</ID>"));
        QVERIFY(answer.contains("<UPDATED><SHAPE><ID>1</ID>"));
        QVERIFY(answer.contains("<DELETED><ID>2</ID></DELETED>"));

        QCOMPARE(layer.shapes().keys(), (QList<int>{1, 100, 101}));
        QCOMPARE(layer.shapes().value(1).points.size(), 3);
        QCOMPARE(layer.shapes().value(101).type, FakeEditableLayer::POINT);
        const QByteArray loaded = layer.editLayerAnswer(651000, 6860000, 1000, 4000);
        QVERIFY(loaded.contains("<o id=\"1\""));
        QVERIFY(loaded.contains("<s type=\"2\" orig=\"0,1000\" coord=\"500,0,0,500\"/>"));
        QVERIFY(!loaded.contains("<o id=\"2\""));
        QVERIFY(loaded.contains("<o id=\"100\""));
    }

    void anUnreadableTextChangesNothing()
    {
        FakeEditableLayer layer;
        QByteArray answer;
        QVERIFY(!layer.applyEdition("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@x@1,2 :POINTS:LIGNES:TEXT:HTMLTEXT:",
                                    QString(), "1_0", &answer));
        QCOMPARE(layer.shapes().keys(), (QList<int>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(tst_FakeEditableLayer)
#include "tst_FakeEditableLayer.moc"
