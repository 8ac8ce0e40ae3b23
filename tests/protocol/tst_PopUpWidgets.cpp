/*
 * Checks the sizes and the drawing of the widgets that pop-ups are built from: buttons, labels,
 * list rows and the skin around them. Icon sizes come from the density class of the current host,
 * so a test that depends on one installs a DensityHost before it builds its widgets. Buttons are
 * compared through the pixels they paint, and the skin's outline through the points of the path
 * that outlinePath() returns.
 */
#include "../app/Screenshots.h"

#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicLabel.h"
#include "protocol/ui/DensityIcons.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/IconItemRendererArrowAS.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/PopUpSkinMobile.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Installs a host whose density class is forced.
struct DensityHost {
    QWidget window;
    std::unique_ptr<OverlayPopUpHost> host;
    explicit DensityHost(int dpi)
    {
        window.resize(480, 800);
        host = std::make_unique<OverlayPopUpHost>(&window);
        host->setScreenDensity(dpi);
        IPopUpHost::setCurrent(host.get());
    }
    // Runs before the members are destroyed, so the host is withdrawn while it still exists. The
    // host then goes before the window, which is declared first.
    ~DensityHost() { IPopUpHost::setCurrent(nullptr); }
};

// Lists the positions in the order they are traced, so neighbours in the list are neighbours on
// the outline. The control points of curves are listed too.
QList<QPointF> points(const QPainterPath& path)
{
    QList<QPointF> result;
    for (int i = 0; i < path.elementCount(); ++i)
        result << QPointF(path.elementAt(i));
    return result;
}

} // namespace

class TestPopUpWidgets : public QObject {
    Q_OBJECT
private slots:
    void iconSizeFollowsDensity_data();
    void iconSizeFollowsDensity();
    void buttonIsFullWidthAndCarriesData();
    void buttonWithoutIconShowsOnlyItsLabel_data();
    void buttonWithoutIconShowsOnlyItsLabel();
    void buttonIconSitsAtTheRightEndClearOfTheLabel();
    void labelShadowIsOnePixelAbove();
    void arrowOnlyForAPositiveOffset_data();
    void arrowOnlyForAPositiveOffset();
    void cornerRadiusHasAFloor_data();
    void cornerRadiusHasAFloor();
    void skinKeepsRoomForItsArrow();
    void rowsShareOneArrowSource();
};

void TestPopUpWidgets::iconSizeFollowsDensity_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("side");
    QTest::newRow("160 dpi") << 160 << 24;
    QTest::newRow("240 dpi") << 240 << 32;
    QTest::newRow("320 dpi") << 320 << 48;
    // Not one of the three classes, so it gets the smallest side and not the largest.
    QTest::newRow("480 dpi") << 480 << 24;
}

void TestPopUpWidgets::iconSizeFollowsDensity()
{
    QFETCH(int, dpi);
    QFETCH(int, side);
    DensityHost host(dpi);
    BasicButton button("Valider");
    QCOMPARE(button.iconSide(), side);
    IconItemRendererArrowAS row;
    QCOMPARE(row.iconSide(), side);
    QVERIFY(row.rowHeight() >= side);
    QCOMPARE(DensityIcons::chevron(side).size(), QSize(side, side));
    // Chosen once: a later change of density leaves the button as it is.
    host.host->setScreenDensity(dpi == 320 ? 160 : 320);
    // The new density stands for another side in each row: 48 where the button has 24 or 32, and
    // 24 where it has 48.
    QCOMPARE(button.iconSide(), side);
}

void TestPopUpWidgets::buttonIsFullWidthAndCarriesData()
{
    DensityHost host(160);
    QWidget container;
    auto* layout = new QHBoxLayout(&container);
    // Without margins the button gets the container's whole width, 400.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new BasicButton("Ajouter une image");
    layout->addWidget(button);
    container.resize(400, 100);
    // The container is never shown, so the layout has to be applied by hand before the width is
    // read.
    layout->activate();
    QCOMPARE(button->width(), 400);
    QVERIFY(button->height() >= BasicButton::MIN_HEIGHT);
    QCOMPARE(button->label(), QString("Ajouter une image"));
    // Before setData() the data is an invalid QVariant, not an empty value.
    QVERIFY(!button->data().isValid());
    button->setData(QVariant::fromValue(42));
    QCOMPARE(button->data().toInt(), 42);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void TestPopUpWidgets::buttonWithoutIconShowsOnlyItsLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("width");
    QTest::newRow("narrow, back") << "Précédent" << 110;
    QTest::newRow("narrow, delete") << "Supprimer" << 100;
    QTest::newRow("full width") << "Valider" << 400;
}

// Nothing but the plain button's own drawing: no mark over a narrow label.
void TestPopUpWidgets::buttonWithoutIconShowsOnlyItsLabel()
{
    QFETCH(QString, label);
    QFETCH(int, width);
    DensityHost host(160);
    BasicButton button(label);
    QPushButton plain(label);
    // Neither button is shown, so both are sized and polished by hand; otherwise they could differ
    // for reasons other than their drawing.
    for (QPushButton* b : {static_cast<QPushButton*>(&button), &plain}) {
        b->resize(width, BasicButton::MIN_HEIGHT);
        b->ensurePolished();
    }
    QCOMPARE(button.grab().toImage(), plain.grab().toImage());
}

// A square of one colour, larger than the 32 pixel icon expected below, so that the icon has to be
// scaled down to fit.
QPixmap filled(QColor colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    return pixmap;
}

void TestPopUpWidgets::buttonIconSitsAtTheRightEndClearOfTheLabel()
{
    DensityHost host(240);
    QWidget row;
    row.resize(400, 3 * BasicButton::MIN_HEIGHT + 20);
    auto* layout = new QVBoxLayout(&row);
    auto* withIcon = new BasicButton("Ajouter une image", &row);
    withIcon->setIcon(QIcon(filled(Qt::red)));
    auto* line = new QHBoxLayout;
    auto* back = new BasicButton("Précédent", &row);
    auto* remove = new BasicButton("Supprimer", &row);
    line->addWidget(back);
    line->addWidget(remove);
    layout->addWidget(withIcon);
    layout->addLayout(line);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    writeScreenshot(&row, QStringLiteral("basic_buttons"));

    const int side = withIcon->iconSide();
    QCOMPARE(side, 32);
    const QImage image = withIcon->grab().toImage();
    const int iconLeft = withIcon->width() - BasicButton::ICON_PADDING - side;
    // Measured from the right edge: the padding, then the side of the icon, centred from top to
    // bottom. In a button 50 pixels high an icon of 32 would start at (50 - 32) / 2 = 9.
    const QRect icon(iconLeft, (withIcon->height() - side) / 2, side, side);
    // Drawn at the density's size, at the right end, and the label stays out of it.
    for (QPoint p : {icon.topLeft(), icon.bottomRight(), icon.center()})
        QCOMPARE(image.pixelColor(p), QColor(Qt::red));
    // Just outside the left and top edges the colour must have ended. With the red corners above,
    // this fixes the size of the icon and not only its place.
    QVERIFY(image.pixelColor(icon.left() - 2, icon.center().y()) != QColor(Qt::red));
    QVERIFY(image.pixelColor(icon.center().x(), icon.top() - 2) != QColor(Qt::red));
    // The hint has room for the text and the icon side by side, so a layout that respects it does
    // not push one over the other.
    QVERIFY(withIcon->sizeHint().width() >= withIcon->fontMetrics().horizontalAdvance(withIcon->text()) + side);
}

void TestPopUpWidgets::labelShadowIsOnePixelAbove()
{
    BasicLabel label("Titre");
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(label.graphicsEffect());
    QVERIFY(shadow);
    // A negative y moves the shadow up. With no blur it is a sharp copy of the text.
    QCOMPARE(shadow->offset(), QPointF(0, -1));
    QCOMPARE(shadow->blurRadius(), 0.0);
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 255));
}

void TestPopUpWidgets::arrowOnlyForAPositiveOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("arrow");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("40") << 40 << true;
}

void TestPopUpWidgets::arrowOnlyForAPositiveOffset()
{
    QFETCH(int, offset);
    QFETCH(bool, arrow);
    // The arguments are the width, the height, the corner radius and the arrow offset.
    const QPainterPath path = PopUpSkinMobile::outlinePath(300, 200, 0, offset);
    const QRectF bounds = path.boundingRect();
    QCOMPARE(bounds.width(), 300.0);
    if (!arrow) {
        QCOMPARE(bounds.top(), 0.0);
        return;
    }
    // The arrow rises 16 above the top edge at y = 0, so the box itself keeps its height.
    QCOMPARE(bounds.top(), -16.0);
    const QList<QPointF> outline = points(path);
    // Up from the top edge to the tip 40 pixels left of the right edge, and down again.
    const qsizetype tip = outline.indexOf(QPointF(260, -16));
    // indexOf() gives -1 if the tip is missing, and the point before it is read next. The tip is
    // at 300 - 40 = 260, and the feet are 15 to each side, at 245 and 275.
    QVERIFY(tip > 0);
    QCOMPARE(outline.at(tip - 1), QPointF(245, 0));
    QCOMPARE(outline.at(tip + 1), QPointF(275, 0));
}

// A radius below 10 is raised to 10; a larger one is kept.
void TestPopUpWidgets::cornerRadiusHasAFloor_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<qreal>("radius");
    QTest::newRow("unset") << 0 << 10.0;
    QTest::newRow("4") << 4 << 10.0;
    QTest::newRow("20") << 20 << 20.0;
}

void TestPopUpWidgets::cornerRadiusHasAFloor()
{
    QFETCH(int, style);
    QFETCH(qreal, radius);
    const QPainterPath path = PopUpSkinMobile::outlinePath(300, 200, style, 0);
    // Traced clockwise from the top edge, which starts after the corner.
    QCOMPARE(QPointF(path.elementAt(0)), QPointF(radius, 0));
    // With no arrow the top edge is a single line, so its second point is where the next corner
    // begins: 290 for a radius of 10, 280 for 20.
    QCOMPARE(QPointF(path.elementAt(1)), QPointF(300 - radius, 0));
    // The very corner is cut away by the rounding, while the centre of its arc is inside.
    QVERIFY(!path.contains(QPointF(0.5, 0.5)));
    QVERIFY(path.contains(QPointF(radius, radius)));
}

void TestPopUpWidgets::skinKeepsRoomForItsArrow()
{
    PopUpSkinMobile skin;
    // 200 for the box and 16 for the arrow. Until an offset is set, the box takes all 216.
    skin.resize(300, 216);
    QCOMPARE(skin.boxRect(), QRect(0, 0, 300, 216));
    skin.setArrowOffset(40);
    QCOMPARE(skin.boxRect(), QRect(0, 16, 300, 200));
    // The same 16 pixels are kept free at the top of the contents, so children stay below the
    // arrow.
    QCOMPARE(skin.contentsMargins().top(), 16);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(skin.graphicsEffect());
    QVERIFY(shadow);
    // alphaF() returns a float in Qt 6 and QCOMPARE wants both sides of one type, hence 0.6f.
    QCOMPARE(shadow->color().alphaF(), 0.6f);
    // A distance of 5 at 45 degrees, about 3.54 to the right and as much down.
    QVERIFY(qFuzzyCompare(shadow->offset().x(), 5 / std::sqrt(2.0)));
    QVERIFY(qFuzzyCompare(shadow->offset().y(), 5 / std::sqrt(2.0)));
    // Painting the arrow stays clear of a crash on a tiny box.
    skin.resize(1, 1);
    // grab() makes the skin paint at once without being shown, here with an arrow offset of 40 in
    // a box one pixel wide.
    skin.grab();
}

void TestPopUpWidgets::rowsShareOneArrowSource()
{
    IconItemRendererArrowAS first;
    IconItemRendererArrowAS second;
    Q_UNUSED(first);
    Q_UNUSED(second);
    const QIcon& source = IconItemRendererArrowAS::arrowSource();
    // The same address both times: the icon is one shared object returned by reference, not a copy
    // for each row.
    QCOMPARE(&source, &IconItemRendererArrowAS::arrowSource());
    const QList<QSize> sizes = source.availableSizes();
    // One for each side that a density class asks for.
    QVERIFY(sizes.contains(QSize(24, 24)));
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(48, 48)));
}

QTEST_MAIN(TestPopUpWidgets)
#include "tst_PopUpWidgets.moc"
