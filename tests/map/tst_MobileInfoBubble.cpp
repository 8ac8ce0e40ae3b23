/*
 * Drives the mobile info bubbles from a marker to what the user sees and can open. Helpers build
 * results and markers, a bubble takes them through setMarker or setSrm, and the tests read back
 * its lines, its model, its size or its painted pixels. Clicks end in the application's navigator,
 * where a listener set up before each test copies every request to open a view into m_goTo. An
 * empty m_goTo therefore proves that a click opened nothing. The last test checks how the
 * installer wires the bubble manager to the application.
 */
#include "../app/AppTestSupport.h"
#include "MarkerTestSupport.h"

#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "map/bubbles/InfoBubbleEvent.h"
#include "map/bubbles/InfoBubbleFactory.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/build/MapInstaller.h"
#include "map/build/MapManagerBase.h"
#include "mapcore/view/MapContainer.h"
#include "map/bubbles/InfoBubbleSkinMobile.h"
#include "map/bubbles/MobileInfoBubble.h"
#include "map/bubbles/MultiInfoBubble.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/PickAnchorPopUp.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// The name also becomes the first displayed text. The info name decides whether a click can open a
// sheet: null and empty both mean that there is none.
SearchResultModelPtr namedResult(const QString& name, const QString& infoName)
{
    auto result = searchResult(QStringLiteral("Ecoles"), name, 10, 20);
    result->setName(name);
    result->setDisplay1(name);
    result->setInfoName(infoName);
    return result;
}

// The marker starts with its model only; tests that need a cluster set the flag and the members
// themselves.
std::shared_ptr<NonGraphicMarker> markerOf(const MarkerModel& model)
{
    auto marker = std::make_shared<NonGraphicMarker>();
    marker->setModel(model);
    return marker;
}

} // namespace

class tst_MobileInfoBubble : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void linesNameTheResult_data();
    void linesNameTheResult();
    void modelFollowsTheMarkersKind();
    void clusterShowsHowManyResultsItHolds();
    void factoryChoosesTheBubbleByClustering_data();
    void factoryChoosesTheBubbleByClustering();
    void tapOpensTheSheetOnlyWithAnInfoName_data();
    void tapOpensTheSheetOnlyWithAnInfoName();
    void pointerClickOnTheBubbleOpensTheSheet();
    void pickedMemberOpensItsSheet_data();
    void pickedMemberOpensItsSheet();
    void labelsKeepClearOfTheApplicationsEdges();
    void arrowIsPaintedBelowTheBodyLeftOfItsMiddle();
    void installerGivesTheApplicationOneBubbleManager();

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OrvikMobileGP> m_application;
    // Holds copies, as the event it is filled from belongs to the sender and is only borrowed by
    // the listener.
    struct GoTo {
        QString viewId;
        QVariant data;
    };
    QList<GoTo> m_goTo;
};

void tst_MobileInfoBubble::init()
{
    DebugLogger::reset();
    m_window = std::make_unique<QWidget>();
    m_window->resize(360, 640);
    m_application = std::make_unique<OrvikMobileGP>(m_window.get());
    m_goTo.clear();
    // The application is new for each test, so the listener is registered again each time on its
    // navigator.
    m_application->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
        const auto& go = static_cast<NavigationEvent&>(e);
        m_goTo << GoTo{go.viewId(), go.data()};
    });
}

void tst_MobileInfoBubble::cleanup()
{
    // The application was built on the window, so it is destroyed first.
    m_application.reset();
    m_window.reset();
    EventBroker::clearAllSubscriptions();
    DebugLogger::reset();
}

void tst_MobileInfoBubble::linesNameTheResult_data()
{
    QTest::addColumn<QString>("labelField1");
    QTest::addColumn<QString>("display1");
    QTest::addColumn<QString>("labelField2");
    QTest::addColumn<QString>("display2");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");

    // A label goes before its text with one space between: "Nom" and "Jaurès" give "Nom Jaurès".
    QTest::newRow("labels before both") << "Nom" << "Jaurès" << "Ville" << "Brest" << "V" << "Nom Jaurès"
                                        << "Ville Brest";
    QTest::newRow("no labels") << "" << "Jaurès" << "" << "Brest" << "V" << "Jaurès" << "Brest";
    // The value takes the place of the missing text only; the label stays, so "Ville" and "29200"
    // give "Ville 29200".
    QTest::newRow("empty display2 shows the value") << "" << "Jaurès" << "Ville" << "" << "29200" << "Jaurès"
                                                    << "Ville 29200";
    // A null text counts like an empty one, and without a label no space is left in front of
    // "29200".
    QTest::newRow("absent display2 shows the value") << "" << "Jaurès" << "" << QString() << "29200" << "Jaurès"
                                                     << "29200";
}

void tst_MobileInfoBubble::linesNameTheResult()
{
    QFETCH(QString, labelField1);
    QFETCH(QString, display1);
    QFETCH(QString, labelField2);
    QFETCH(QString, display2);
    QFETCH(QString, value);
    QFETCH(QString, line1);
    QFETCH(QString, line2);

    auto result = searchResult(QStringLiteral("Ecoles"), QStringLiteral("1"), 10, 20);
    result->setLabelField1(labelField1);
    result->setDisplay1(display1);
    result->setLabelField2(labelField2);
    result->setDisplay2(display2);
    result->setValue(value);
    MobileInfoBubble bubble(m_application.get());
    // The result is given directly, without a marker, so only the making of the lines is under
    // test.
    bubble.setSrm(result);
    QCOMPARE(bubble.line1(), line1);
    QCOMPARE(bubble.line2(), line2);
}

void tst_MobileInfoBubble::modelFollowsTheMarkersKind()
{
    // One bubble receives three markers in turn, which shows that the proximity model of the first
    // does not linger when the next one has none.
    const ProxSearchSRMPtr prox = proxResult(proxSearch(QStringLiteral("Pharmacies")), QStringLiteral("3"), 1, 2);
    MobileInfoBubble bubble(m_application.get());
    bubble.setMarker(markerOf(MarkerModel(prox)));
    QCOMPARE(bubble.model(), prox);
    QCOMPARE(bubble.srm(), prox->srm());

    const SearchResultModelPtr plain = namedResult(QStringLiteral("Jaurès"), QString());
    bubble.setMarker(markerOf(MarkerModel(plain)));
    QVERIFY(!bubble.model());
    QCOMPARE(bubble.srm(), plain);
    // Checked before the empty model is set, so the entry found afterwards can only come from that
    // one.
    QVERIFY(!loggedCount(MobileInfoBubble::BAD_MODEL_LOG));

    bubble.setMarker(markerOf(MarkerModel()));
    QVERIFY(!bubble.model());
    QVERIFY(loggedCount(MobileInfoBubble::BAD_MODEL_LOG));
}

void tst_MobileInfoBubble::clusterShowsHowManyResultsItHolds()
{
    const auto search = proxSearch(QStringLiteral("Pharmacies"));
    QList<MarkerModel> members;
    for (int i = 0; i < 4; ++i)
        members << MarkerModel(proxResult(search, QString::number(i), i, i));
    // The cluster's own model is its first member, which is why srm() below is compared with that
    // member.
    auto marker = markerOf(members.first());
    marker->setClustered(true);
    marker->setClusteredData(members);

    MultiInfoBubble bubble(m_application.get());
    bubble.setMarker(marker);
    // The text counts the clustered data: four members give "4 résultats", and the second line
    // stays empty.
    QCOMPARE(bubble.line1(), QStringLiteral("4 résultats"));
    QCOMPARE(bubble.line2(), QString(""));
    // A cluster is never highlighted as one proximity result.
    QVERIFY(!bubble.model());
    QCOMPARE(bubble.srm(), members.first().proxSearchSRM()->srm());
    // An index past the end wraps round: with four members, 5 leads to member 1.
    QCOMPARE(bubble.memberResult(5), members.at(1).proxSearchSRM()->srm());
}

void tst_MobileInfoBubble::factoryChoosesTheBubbleByClustering_data()
{
    QTest::addColumn<bool>("clustered");
    QTest::newRow("single marker") << false;
    QTest::newRow("cluster") << true;
}

void tst_MobileInfoBubble::factoryChoosesTheBubbleByClustering()
{
    QFETCH(bool, clustered);
    const SearchResultModelPtr result = namedResult(QStringLiteral("Jaurès"), QString());
    auto marker = markerOf(MarkerModel(result));
    marker->setClustered(clustered);
    // The members are set in both rows, so the flag alone decides the class; a single marker with
    // members still gets the simple bubble.
    marker->setClusteredData({MarkerModel(result), MarkerModel(result)});

    InfoBubbleFactory factory(m_application.get());
    std::unique_ptr<IInfoBubble> bubble = factory.createInfoBubble(marker);
    QCOMPARE(bubble->marker(), IMarkerPtr(marker));
    QCOMPARE(dynamic_cast<MultiInfoBubble*>(bubble.get()) != nullptr, clustered);
    // A new bubble starts hidden, with routing and street view off and no sheet information, until
    // something asks for them.
    QVERIFY(!bubble->isVisible());
    QVERIFY(!bubble->showRouting());
    QVERIFY(!bubble->showStreetView());
    QVERIFY(!bubble->ficheInfo());

    int asked = 0;
    SearchResultModelPtr askedFor;
    bubble->addEventListener(InfoBubbleEvent::GET_INFO, [&](Event& e) {
        ++asked;
        askedFor = static_cast<InfoBubbleEvent&>(e).searchResultModel();
    });
    // One refresh sends one request, which carries the result of the marker, for the single bubble
    // and the cluster's alike.
    bubble->refreshFicheInfo();
    QCOMPARE(asked, 1);
    QCOMPARE(askedFor, result);
}

void tst_MobileInfoBubble::tapOpensTheSheetOnlyWithAnInfoName_data()
{
    QTest::addColumn<QString>("infoName");
    QTest::newRow("with a sheet") << "FicheEcole";
    QTest::newRow("empty info name") << "";
    QTest::newRow("absent info name") << QString();
}

void tst_MobileInfoBubble::tapOpensTheSheetOnlyWithAnInfoName()
{
    QFETCH(QString, infoName);
    const SearchResultModelPtr result = namedResult(QStringLiteral("Jaurès"), infoName);
    MobileInfoBubble bubble(m_application.get());
    bubble.setMarker(markerOf(MarkerModel(result)));
    // Called directly, so neither a scene nor a window is needed here.
    bubble.click();
    // isEmpty() holds for the null string as well, so both rows without a sheet take this branch:
    // no navigation, but a log entry.
    if (infoName.isEmpty()) {
        QVERIFY(m_goTo.isEmpty());
        QVERIFY(loggedCount(MobileInfoBubble::NO_INFO_SHEET_LOG));
        return;
    }
    QCOMPARE(m_goTo.size(), 1);
    QCOMPARE(m_goTo.first().viewId, MobileConstants::INFOSHEET_VIEW);
    // The view receives the same shared result the marker holds, not a copy of it.
    QCOMPARE(m_goTo.first().data.value<SearchResultModelPtr>(), result);
}

void tst_MobileInfoBubble::pointerClickOnTheBubbleOpensTheSheet()
{
    const SearchResultModelPtr result = namedResult(QStringLiteral("Jaurès"), QStringLiteral("FicheEcole"));
    QGraphicsScene scene(0, 0, 360, 400);
    QGraphicsView view(&scene);
    view.resize(360, 400);
    auto* bubble = new MobileInfoBubble(m_application.get());
    // The scene owns the bubble from here on and deletes it, so the test must not.
    scene.addItem(bubble);
    bubble->setMarker(markerOf(MarkerModel(result)));
    // The layout is settled now because the click point below is worked out from the width and
    // height.
    bubble->validateNow();
    bubble->setPos(40, 60);
    bubble->setVisible(true);
    view.show();
    // Pointer events are sent to a real window, which has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The bubble's corner is at (40, 60), so (20, 40) lies above and to the left of it.
    const QPoint outside = view.mapFromScene(QPointF(20, 40));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, outside);
    QVERIFY(m_goTo.isEmpty());
    // The middle goes from the bubble's own coordinates to the scene and then to the view, since
    // mouseClick expects viewport pixels.
    const QPoint inside = view.mapFromScene(bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2)));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, inside);
    QCOMPARE(m_goTo.size(), 1);
    QCOMPARE(m_goTo.first().data.value<SearchResultModelPtr>(), result);
}

void tst_MobileInfoBubble::pickedMemberOpensItsSheet_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("opens");
    // The row counts within the clustered data: 0 is "Jaurès" without an info name, 1 is "Zola"
    // with one.
    QTest::newRow("member with a sheet") << 1 << true;
    QTest::newRow("member without a sheet") << 0 << false;
}

void tst_MobileInfoBubble::pickedMemberOpensItsSheet()
{
    QFETCH(int, row);
    QFETCH(bool, opens);
    const SearchResultModelPtr bare = namedResult(QStringLiteral("Jaurès"), QString());
    const SearchResultModelPtr withSheet = namedResult(QStringLiteral("Zola"), QStringLiteral("FicheEcole"));
    // This member is wrapped in a proximity result; the sheet must still be asked for with the
    // plain result inside it.
    const ProxSearchSRMPtr prox = std::make_shared<ProxSearchSRM>(proxSearch(QStringLiteral("P")), withSheet);
    auto marker = markerOf(MarkerModel(bare));
    marker->setClustered(true);
    marker->setClusteredData({MarkerModel(bare), MarkerModel(prox)});
    MultiInfoBubble bubble(m_application.get());
    bubble.setMarker(marker);

    // On a cluster the click opens a list of the members and navigates nowhere yet.
    bubble.click();
    PickAnchorPopUp* list = bubble.pickList();
    QVERIFY(list);
    QVERIFY(list->isOpen());
    QCOMPARE(list->label(), QStringLiteral("Sélection"));
    QVERIFY(m_goTo.isEmpty());

    ListChangeEvent pick(ListChangeEvent::CHANGE, -1, row);
    // The choice goes straight to the list's handler. The list closes whichever member is picked,
    // even when no sheet follows.
    list->onListEventChange(pick);
    QVERIFY(!list->isOpen());
    QCOMPARE(m_goTo.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(m_goTo.first().data.value<SearchResultModelPtr>(), withSheet);
}

void tst_MobileInfoBubble::labelsKeepClearOfTheApplicationsEdges()
{
    MobileInfoBubble bubble(m_application.get());
    // Labels leave 90 pixels of the application's width free: 360 gives 270.
    QCOMPARE(bubble.labelMaxWidth(), 360 - 90);
    auto result = namedResult(QString(200, QChar(u'x')), QString());
    bubble.setSrm(result);
    bubble.validateNow();
    const double wide = bubble.width();
    // The label may take 270 at most; the rest of the sum is the padding on both sides, the gap
    // and a fixed 48.
    QVERIFY2(wide <= 360 - 90 + 2 * MobileInfoBubble::PADDING + MobileInfoBubble::GAP + 48, qPrintable(QString::number(wide)));

    m_window->show();
    m_window->resize(600, 640);
    // The new size arrives through the event loop, so the check is repeated until it holds. The
    // limit is then 510, and the 200 letters, cut short before, make the bubble wider without
    // being set again.
    QTRY_COMPARE(bubble.labelMaxWidth(), 600 - 90);
    QVERIFY(bubble.width() > wide);
    QVERIFY(bubble.height() >= MobileInfoBubble::MIN_HEIGHT);
}

void tst_MobileInfoBubble::arrowIsPaintedBelowTheBodyLeftOfItsMiddle()
{
    MobileInfoBubble bubble(m_application.get());
    bubble.setSrm(namedResult(QStringLiteral("Jaurès"), QString()));
    bubble.validateNow();
    const int w = int(bubble.width());
    const int h = int(bubble.height());
    // The image is larger than the body because the arrow and the shadow are painted outside
    // width() and height().
    QImage image(w + 20, h + 30, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without this the checks for empty spots would mean
    // nothing.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        bubble.paint(&painter, nullptr, nullptr);
    }
    // More than 200 of 255 counts as opaque, so faint or half transparent pixels do not pass for
    // the body or the arrow.
    const auto opaque = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 200; };
    // The offset is measured from the middle of the body, not from its edge.
    const int tip = w / 2 + InfoBubbleSkinMobile::ARROW_OFFSET;
    QVERIFY(opaque(w / 2, h / 2));
    // Just above the tip, inside the arrow; the same height right of the middle is empty.
    QVERIFY(opaque(tip, h + InfoBubbleSkinMobile::ARROW_HEIGHT - 4));
    QVERIFY(!opaque(w / 2 + 30, h + InfoBubbleSkinMobile::ARROW_HEIGHT - 4));
    // Below the arrow and the reach of its shadow nothing may be painted.
    QVERIFY(!opaque(tip, h + InfoBubbleSkinMobile::ARROW_HEIGHT + InfoBubbleSkinMobile::SHADOW_OFFSET + 2));
    // The rounded corner leaves the very corner empty.
    QVERIFY(!opaque(0, 0));
}

void tst_MobileInfoBubble::installerGivesTheApplicationOneBubbleManager()
{
    MapInstaller::install(*m_application);
    InfoBubbleManager* bubbles = m_application->infoBubbleManager;
    QVERIFY(bubbles);
    // The casts bring both sides to the same pointer type, which QCOMPARE requires; the objects
    // must be the very ones the application holds.
    QCOMPARE(bubbles->infoBubbleFactory(), static_cast<IInfoBubbleFactory*>(m_application->infoBubbleFactory));
    QCOMPARE(bubbles->mapManager(), dynamic_cast<MapManagerBase*>(m_application->mapManager));
    QCOMPARE(bubbles->commandManager(), m_application->commandManager);
}

QTEST_MAIN(tst_MobileInfoBubble)
#include "tst_MobileInfoBubble.moc"
