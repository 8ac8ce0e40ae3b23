/*
 * Draws dashed lines and checks where the dashes fall. DashedLine writes its strokes to a
 * DrawingSurface, which is replayed onto an image whose row 5 is read back as text. The place in
 * the pattern carries over from one lineTo to the next, so each expected value depends on the
 * calls before it.
 */
#include "mapcore/render/DashedLine.h"
#include "mapcore/render/DrawingSurface.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
// Which columns of row 5 are drawn.
QString columns(const DrawingSurface& s, int width = 50)
{
    QImage image(width, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        s.replay(&p);
    }
    QString out;
    for (int x = 0; x < width; ++x)
        out += qAlpha(image.pixel(x, 5)) ? QLatin1Char('#') : QLatin1Char('.');
    return out;
}
}

class TestDashedLine : public QObject {
    Q_OBJECT
private slots:
    void patternRunsAcrossVertices();
    void exactDashEndsInGap();
    void setDash();
};

void TestDashedLine::patternRunsAcrossVertices()
{
    DrawingSurface s;
    DashedLine dash(&s, 10, 5);
    dash.lineStyle(0, 0, 1);
    dash.moveTo(0, 5.5);
    dash.lineTo(32, 5.5);
    QVERIFY(dash.isLine());
    // Dashes cover 0 to 10, 15 to 25 and 30 to 32, so 8 of the third dash's 10 units are left
    // over.
    QCOMPARE(dash.overflow(), 8.0);
    const QString first = columns(s);
    QCOMPARE(first.mid(1, 8), QString(8, '#'));
    QCOMPARE(first.mid(11, 3), QString(3, '.'));
    QCOMPARE(first.mid(16, 8), QString(8, '#'));
    QCOMPARE(first.mid(26, 3), QString(3, '.'));
    QCOMPARE(first.at(31), QLatin1Char('#'));
    QCOMPARE(first.mid(34), QString(16, '.'));

    dash.lineTo(42, 5.5);
    QVERIFY(!dash.isLine());
    // The gap runs from 40 to 45; at 42 there are 3 units of it left.
    QCOMPARE(dash.overflow(), 3.0);
    const QString second = columns(s);
    QCOMPARE(second.mid(31, 9), QString(9, '#')); // the dash runs on to 40
    QCOMPARE(second.mid(41), QString(9, '.'));
    QCOMPARE(dash.pen(), QPointF(42, 5.5));
}

void TestDashedLine::exactDashEndsInGap()
{
    DrawingSurface s;
    DashedLine dash(&s, 10, 5);
    dash.moveTo(0, 0);
    dash.lineTo(10, 0);
    // A dash used up exactly switches to the gap at once, with nothing left over.
    QVERIFY(!dash.isLine());
    QCOMPARE(dash.overflow(), 0.0);
    dash.lineTo(15, 0);
    QVERIFY(dash.isLine());
    QCOMPARE(dash.overflow(), 0.0);
}

void TestDashedLine::setDash()
{
    DrawingSurface s;
    DashedLine dash(&s, 10, 5);
    dash.setDash(4, 2);
    QCOMPARE(dash.getDash(), qMakePair(4.0, 2.0));
}

QTEST_MAIN(TestDashedLine)
#include "tst_DashedLine.moc"
