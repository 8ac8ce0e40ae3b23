/*
 * Exercises the handler that asks for map images and applies the answers to the map, the scale
 * bar, the hover zones and the listeners. Some tests go the whole way through a local fake server,
 * others hand a parsed answer straight to the handler, and the offline ones check the scale bar
 * that is worked out without any request. A handler starts locked, so tests that expect requests
 * must start or unlock it first. The server lives for the whole run while the fixture is rebuilt
 * per test, and cleanup puts the process-wide state back between them.
 */
#include "../protocol/AnswerFuzz.h"
#include "RequestHandlerFixture.h"

#include "layers/overlays/NotStaticScaleBase.h"
#include "layers/overlays/ToolTipConfiguration.h"
#include "layers/overlays/ToolTipLayer.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/XmlAnswer.h"

#include <QLocale>

namespace {

// Counts messages that contain the text rather than equal it, so a test can give just the fixed
// part of a message.
int loggedCount(const QString& text)
{
    int count = 0;
    for (const DebugMessage& m : DebugLogger::cacheLog())
        count += m.message().contains(text) ? 1 : 0;
    return count;
}

// A map answer with these blocks, the extent being the fixture's start moved east by `shift`.
QByteArray answer(const QByteArray& blocks, double shift = 0)
{
    // Format 'f' with no decimals keeps large coordinates in plain digits; the default format
    // would write 6860000 as 6.86e+06. West and east both get the shift, so the extent keeps its
    // width.
    const MapExtent e = RequestHandlerFixture::START;
    return "<MAP><LEFT>" + QByteArray::number(e.west + shift, 'f', 0) + "</LEFT><RIGHT>"
           + QByteArray::number(e.east + shift, 'f', 0) + "</RIGHT><TOP>" + QByteArray::number(e.north, 'f', 0)
           + "</TOP><BOTTOM>" + QByteArray::number(e.south, 'f', 0) + "</BOTTOM>" + blocks + "</MAP>";
}

// The optional blocks are kept apart so that a test can leave one out and see what the handler
// does without it.
const QByteArray ECHELLE = "<ECHELLE><TEXT>200 m</TEXT><WIDTH>64</WIDTH><SCALEVALUE>2500</SCALEVALUE></ECHELLE>";
const QByteArray LEGENDE = "<LEGENDE><LEGENDE_34><COUCHE libelle=\"Ecoles\"/></LEGENDE_34></LEGENDE>";
// Holds exactly one zone, which is why the zone counts in the tests are 1 or 0.
const QByteArray ZONES = "<MAPIMAGE><LAYER><NAME>Ecoles</NAME><MAPOBJ><ID>12</ID><COORD>10,10</COORD>"
                         "<TYPE>CIRCLE</TYPE><TOOLTIP>École</TOOLTIP></MAPOBJ></LAYER></MAPIMAGE>";

} // namespace

class tst_RequestHandler : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void buildMapAsksForTheExtentAndShowsTheAnswer();
    void lockedHandlerAsksNothing_data();
    void lockedHandlerAsksNothing();
    void onlyTheLatestExtentIsApplied();
    void numbersInTheCommandIgnoreTheLocale();
    void answerReading_data();
    void answerReading();
    void answerWithoutExtentLeavesTheMapWhereItIs();
    void answerWithoutImageChangesNothing();
    void selectRequestOnlyMovesTheMap_data();
    void selectRequestOnlyMovesTheMap();
    void offlineScaleBar_data();
    void offlineScaleBar();
    void offlineScaleBarOutsideTheTableStaysAsItWas();
    void scaleBarLabels_data();
    void scaleBarLabels();
    void eventValues_data();
    void eventValues();
    void toolTipConfigurationBeforeTheLayerIsLogged();
    void unreadablePictureIsLogged();
    void answerAfterTheHandlerIsGoneIsIgnored();
    void answersOfExtremeShape_data();
    void answersOfExtremeShape();
    void answerCutAtEveryByteAndMutated();

private:
    std::unique_ptr<FakeServer> m_server;
    // Declared after the server, which the fixture is built on, so that it is also destroyed
    // before it.
    std::unique_ptr<RequestHandlerFixture> f;
};

void tst_RequestHandler::initTestCase()
{
    // One listening server serves the whole class; the fixtures receive it by reference.
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void tst_RequestHandler::cleanup()
{
    // The fixture goes first, while the broker, the log and the request manager that its objects
    // work with are still as the test left them. The rest is process-wide and would leak into the
    // next test, such as the French default locale one of them sets.
    f.reset();
    QLocale::setDefault(QLocale::c());
    EventBroker::clearAllSubscriptions();
    DebugLogger::reset();
    RequestManager::resetInstance();
    VYServerImageLayer::FREEZE = false;
}

void tst_RequestHandler::buildMapAsksForTheExtentAndShowsTheAnswer()
{
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    // The server answers with an extent 40 away from the one asked, so the map can be seen to
    // follow the answer and not the request.
    f->images.answer.extentShift = 40;
    f->start();
    QVERIFY(f->waitForPicture());
    QVERIFY(f->waitForEvents(1));

    const QList<FakeRequest> asked = m_server->commands("BuildMap");
    QCOMPARE(asked.size(), 1);
    const QString action = asked.first().value("ACTION");
    const QString expected = "BuildMap!EMPRISE=" + RequestHandlerFixture::START.toVYServString()
                             + "!TOOLTIPS=0!OUTPUTSIZE=400@300!SHOWECHELLE=0!SHOWLEGENDE=0!SHOWCOPYRIGHTS=0!PARAMXML=";
    // Only the start is compared, so whatever follows PARAMXML= is left open.
    QVERIFY2(action.startsWith(expected), qPrintable(action));
    // An ordinary map request carries no selection, active layer or overview part.
    QVERIFY2(!action.contains("SELECT") && !action.contains("ACTIVE_LAYER_NAME") && !action.contains("MINIMAP"),
             qPrintable(action));
    QCOMPARE(asked.first().value("XSL"), QStringLiteral("null"));
    // Collects the parameter names in the order they were sent, since the checks below are about
    // order and not just presence.
    const QStringList keys = [&] {
        QStringList out;
        for (const FakeRequest::Pair& p : asked.first().pairs)
            out << p.first;
        return out;
    }();
    QVERIFY(keys.indexOf("USER") < keys.indexOf("ACTION"));
    QVERIFY(keys.indexOf("ACTION") < keys.indexOf("XSL"));

    // The map takes the extent the server drew without asking again.
    const MapExtent shown = f->map->getExtent();
    // START plus the server's shift of 40, on both axes.
    QCOMPARE(shown.west, RequestHandlerFixture::START.west + 40);
    QCOMPARE(shown.north, RequestHandlerFixture::START.north + 40);
    // Leaves time for a second request to turn up: taking over the drawn extent changes the map,
    // and if that asked again, each answer could cause another request.
    QTest::qWait(50);
    QCOMPARE(m_server->commands("BuildMap").size(), 1);
    QCOMPARE(f->events, QStringList{RequestHandlerEvent::ON_MAP_RECEIVED});
    QVERIFY(f->scales.first() > 0);
    QVERIFY(!RequestManager::getInstance()->isProcessingRequest());
}

void tst_RequestHandler::lockedHandlerAsksNothing_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("online") << true;
    QTest::newRow("offline") << false;
}

void tst_RequestHandler::lockedHandlerAsksNothing()
{
    QFETCH(bool, online);
    // Nothing unlocks this handler, so it stays in the locked state it was built in.
    f = std::make_unique<RequestHandlerFixture>(*m_server, online);
    const QString before = f->layer->getScaleComponent()->getScaleText();
    // Tries both ways in: a change of the map's extent, and below it a direct call to the handler.
    f->map->setExtent(MapExtent(6861000, 6860000, 651000, 650000));
    f->handler->getMapFromExtent(RequestHandlerFixture::START);
    QTest::qWait(50);
    QCOMPARE(m_server->commands("BuildMap").size(), 0);
    // Matters for the offline row, where an unlocked handler would have updated the scale bar
    // without any request.
    QCOMPARE(f->layer->getScaleComponent()->getScaleText(), before);
    QVERIFY(f->events.isEmpty());
}

void tst_RequestHandler::onlyTheLatestExtentIsApplied()
{
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    f->start();
    MapExtent last = RequestHandlerFixture::START;
    for (int i = 1; i <= 4; ++i) {
        // The arguments run north, south, east, west. Each step moves the extent 100 north and 100
        // east, so after four steps it lies 400 from START on both axes.
        last = MapExtent(last.north + 100, last.south + 100, last.east + 100, last.west + 100);
        f->map->setExtent(last);
    }
    QVERIFY(f->waitForEvents(1));
    // The event alone is not enough: requests could still be queued and announce something later,
    // so the queue has to be empty before events are counted.
    QVERIFY(QTest::qWaitFor([] { return RequestManager::getInstance()->requestsLeft() == 0; }, 5000));
    QTest::qWait(50);
    // The requests still waiting were dropped, the one in flight was ignored.
    QCOMPARE(f->events, QStringList{RequestHandlerEvent::ON_MAP_RECEIVED});
    // At most the first request, already on its way, and the one for the last extent reach the
    // server.
    QVERIFY(m_server->commands("BuildMap").size() <= 2);
    // The closing "!" ends the extent, so a longer number that merely begins with the same digits
    // does not match.
    QVERIFY(m_server->commands("BuildMap").last().value("ACTION").contains("EMPRISE=" + last.toVYServString() + "!"));
    QCOMPARE(f->map->getExtent(), last);
}

void tst_RequestHandler::numbersInTheCommandIgnoreTheLocale()
{
    // French writes a decimal comma, which would show in the command if its numbers were formatted
    // with the default locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    // The fractions are multiples of an eighth, which doubles hold exactly, so the differences
    // come out without rounding noise.
    const MapExtent fine(6860600.25, 6860000.5, 650800.75, 650000.125);
    f->handler->unlock();
    f->handler->getMapFromExtent(fine);
    QVERIFY(m_server->waitForRequests(1));
    const QString action = m_server->commands("BuildMap").first().value("ACTION");
    // The extent is sent as west@south@width@height: the width is 650800.75 - 650000.125 = 800.625
    // and the height 6860600.25 - 6860000.5 = 599.75.
    QVERIFY2(action.contains("EMPRISE=650000.125@6860000.5@800.625@599.75!TOOLTIPS=0!"), qPrintable(action));
    QVERIFY2(action.contains("!OUTPUTSIZE=400@300!"), qPrintable(action));
}

void tst_RequestHandler::answerReading_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<int>("zones");
    QTest::addColumn<QString>("barText");

    // The legend column holds the name of the element inside LEGENDE, and scale and bar text come
    // from the ECHELLE block.
    QTest::newRow("whole answer") << answer("<SRC>a.png</SRC>" + ZONES + ECHELLE + LEGENDE) << 2500.0
                                  << "LEGENDE_34" << 1 << "200 m";
    QTest::newRow("no hover zones") << answer("<SRC>a.png</SRC>" + ECHELLE) << 2500.0 << QString() << 0 << "200 m";
    QTest::newRow("no legend") << answer("<SRC>a.png</SRC>" + ZONES + ECHELLE) << 2500.0 << QString() << 1
                               << "200 m";
    // A scale of 0 is reported as -1, and the legend is then withheld even though the answer has
    // one. The bar still takes its text from the block.
    QTest::newRow("scale zero drops the legend")
        << answer("<SRC>a.png</SRC><ECHELLE><TEXT>1 m</TEXT><WIDTH>8</WIDTH><SCALEVALUE>0</SCALEVALUE></ECHELLE>"
                  + LEGENDE)
        << -1.0 << QString() << 0 << "1 m";
    // Without a scale block the legend is dropped in the same way, and the bar keeps the text it
    // had before the answer.
    QTest::newRow("no scale block leaves the bar") << answer("<SRC>a.png</SRC>" + LEGENDE) << -1.0 << QString()
                                                   << 0 << "before";
}

void tst_RequestHandler::answerReading()
{
    QFETCH(QByteArray, body);
    QFETCH(double, scale);
    QFETCH(QString, legend);
    QFETCH(int, zones);
    QFETCH(QString, barText);
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    f->layer->getScaleComponent()->setScaleText("before");
    // Earlier zones go when the answer has none.
    f->component->setToolTipData(XmlAnswer::parse(ZONES).root());

    // Calls the callback directly, so no server or waiting is involved and the results can be
    // checked on the next line.
    f->handler->sendToMapCallback()(XmlAnswer::parse(body).root());
    QCOMPARE(f->events, QStringList{RequestHandlerEvent::ON_MAP_RECEIVED});
    QCOMPARE(f->scales.first(), scale);
    QCOMPARE(f->legends.first(), legend);
    QCOMPARE(int(f->component->toolTipLayer()->toolTipObjets().size()), zones);
    QCOMPARE(f->layer->getScaleComponent()->getScaleText(), barText);
}

void tst_RequestHandler::answerWithoutExtentLeavesTheMapWhereItIs()
{
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    const MapExtent before = f->map->getExtent();
    // The right edge is empty and top and bottom are absent, so no extent can be read. The picture
    // is still announced, and the gap is logged once.
    f->handler->readMapAnswer(
        XmlAnswer::parse("<MAP><SRC>a.png</SRC><LEFT>650000</LEFT><RIGHT></RIGHT>" + ECHELLE + "</MAP>").root());
    QCOMPARE(f->map->getExtent(), before);
    QCOMPARE(f->events, QStringList{RequestHandlerEvent::ON_MAP_RECEIVED});
    QCOMPARE(loggedCount(RequestHandlerBase::NO_EXTENT_IN_ANSWER), 1);

    // The selection answer is read by a separate method, which must leave the map alone in the
    // same case.
    f->handler->readSelectAnswer(XmlAnswer::parse("<MAP><SRC>a.png</SRC></MAP>").root());
    QCOMPARE(f->map->getExtent(), before);
    // A flat extent encloses no ground either.
    f->handler->readSelectAnswer(XmlAnswer::parse("<MAP><LEFT>651000</LEFT><RIGHT>651000</RIGHT><TOP>6861000</TOP>"
                                                  "<BOTTOM>6860000</BOTTOM></MAP>")
                                     .root());
    QCOMPARE(f->map->getExtent(), before);
}

void tst_RequestHandler::answerWithoutImageChangesNothing()
{
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    f->component->setToolTipData(XmlAnswer::parse(ZONES).root());
    f->layer->getScaleComponent()->setScaleText("before");
    const MapExtent before = f->map->getExtent();
    // The extent is shifted by 500 and there are scale and legend blocks, but no SRC. Had any of
    // it been applied, one of the checks below would differ.
    f->handler->readMapAnswer(XmlAnswer::parse(answer(ECHELLE + LEGENDE, 500)).root());
    QCOMPARE(f->events, QStringList{RequestHandlerEvent::ON_NO_MAP_OBJECTS});
    QCOMPARE(f->map->getExtent(), before);
    // The zone set before the answer is still there; an answer with a picture but no zones would
    // have removed it.
    QCOMPARE(int(f->component->toolTipLayer()->toolTipObjets().size()), 1);
    QCOMPARE(f->layer->getScaleComponent()->getScaleText(), QStringLiteral("before"));
}

void tst_RequestHandler::selectRequestOnlyMovesTheMap_data()
{
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("selectPart");
    // The surrounding "!" marks pin both values to their full length and show that the two parts
    // follow each other.
    QTest::newRow("with objects") << "12@13" << "!SELECT=Ecoles!ALPHAJ=12@13!";
    // The search name is set in this row too, so it shows that a name without object ids adds no
    // selection to the command.
    QTest::newRow("without objects") << "" << QString();
}

void tst_RequestHandler::selectRequestOnlyMovesTheMap()
{
    QFETCH(QString, ids);
    QFETCH(QString, selectPart);
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    // The second request is the selection: its answer frames the objects.
    const MapExtent target(6863000, 6862000, 653000, 651000);
    // Shared with the server's handler, which keeps its own reference and so can still count after
    // this function has returned.
    auto count = std::make_shared<int>(0);
    m_server->setHandler("BuildMap", [count, target](const FakeRequest& request) {
        const MapExtent asked = MapExtent::getExtentFromVYServString(
            FakeCommandAnswers::actionItems(request).value("EMPRISE"));
        // The second request gets the target extent; the others get back the extent they asked
        // for, so only the selection can move the map to the target.
        const MapExtent e = ++*count == 2 ? target : asked;
        return FakeResponse{200, "<MAP><SRC>/maps/none.png</SRC><LEFT>" + QByteArray::number(e.west, 'f', 0)
                                     + "</LEFT><RIGHT>" + QByteArray::number(e.east, 'f', 0) + "</RIGHT><TOP>"
                                     + QByteArray::number(e.north, 'f', 0) + "</TOP><BOTTOM>"
                                     + QByteArray::number(e.south, 'f', 0) + "</BOTTOM>" + ECHELLE + "</MAP>"};
    });
    // The order of the calls below matters: a plain request first, the selection second, then a
    // plain one again, to match the counting in the server's handler.
    f->handler->unlock();
    f->handler->getMapFromExtent(RequestHandlerFixture::START);
    // As the map manager centres on objects: one request, then back to normal.
    f->handler->setSearchName("Ecoles");
    f->handler->setAlphaJs(ids);
    f->handler->getMapFromExtent(RequestHandlerFixture::START);
    // Cleared right after the call, so the selection request must have taken its name and ids when
    // it was made, not when it is sent.
    f->handler->setSearchName(QString());
    f->handler->setAlphaJs(QString());
    // A later map request does not drop the selection.
    f->handler->getMapFromExtent(RequestHandlerFixture::START);

    // Waits for both, since the selection moves the map without an event and the event comes from
    // the normal request that follows.
    QVERIFY(QTest::qWaitFor([this, target] { return f->map->getExtent() == target && !f->events.isEmpty(); }, 5000));
    QVERIFY(QTest::qWaitFor([] { return RequestManager::getInstance()->requestsLeft() == 0; }, 5000));
    const QList<FakeRequest> asked = m_server->commands("BuildMap");
    // A lower bound, because a plain request still waiting may be dropped for a newer one.
    QVERIFY(asked.size() >= 3);
    // Requests reach the server in the order they were made, so the selection is the second.
    const QString selection = asked.at(1).value("ACTION");
    if (selectPart.isEmpty())
        QVERIFY2(!selection.contains("SELECT=") && !selection.contains("ALPHAJ="), qPrintable(selection));
    else
        QVERIFY2(selection.contains(selectPart), qPrintable(selection));
    // Its extent went to every layer, so the image layer asked for a normal map of it.
    const QString last = asked.last().value("ACTION");
    QVERIFY2(last.contains("EMPRISE=" + target.toVYServString() + "!") && !last.contains("SELECT="),
             qPrintable(last));
    // The selection's own image is never shown: only the normal answer is announced.
    QCOMPARE(f->events, QStringList{RequestHandlerEvent::ON_MAP_RECEIVED});
}

// The rows fit a target length L of the metres under 80 pixels, matched to the nearest table
// entry. For 2000 m over 400 pixels L is 2000 / 400 * 80 = 400; 500 is nearer than 200, and 500 m
// takes 500 * 400 / 2000 = 100 pixels.
void tst_RequestHandler::offlineScaleBar_data()
{
    QTest::addColumn<double>("extentWidth");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("scaleValue");

    QTest::newRow("L 400 gives 500 m") << 2000.0 << 400.0 << "500 m" << 100 << 100;
    // L is 1200 / 320 * 80 = 300, nearer to 200 than to 500. The bar is 200 * 320 / 1200 = 53.3
    // pixels, cut to 53, and the component is given the even width 52.
    QTest::newRow("L 300 gives 200 m, odd width") << 1200.0 << 320.0 << "200 m" << 52 << 53;
    // 350 lies 150 from both 200 and 500, and the tie goes to 200. The bar is 200 * 320 / 1400 =
    // 45.7 pixels, cut to 45, and the component gets 44.
    QTest::newRow("L 350 halfway gives the smaller") << 1400.0 << 320.0 << "200 m" << 44 << 45;
    QTest::newRow("L on an entry") << 4000.0 << 320.0 << "1 km" << 80 << 80;
}

void tst_RequestHandler::offlineScaleBar()
{
    QFETCH(double, extentWidth);
    QFETCH(double, pixels);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, scaleValue);

    const std::optional<RequestHandler::ScaleBar> bar = RequestHandler::calculateBestScale(extentWidth, pixels);
    QVERIFY(bar);
    QCOMPARE(bar->label, text);
    // The calculation returns the bar's own length in pixels, which is the scaleValue column; the
    // even component width is checked further down.
    QCOMPARE(bar->width, scaleValue);

    // The widget is 400 pixels wide: an extent of the same metres per pixel.
    f = std::make_unique<RequestHandlerFixture>(*m_server, false);
    f->handler->unlock();
    // For 1200 m over 320 pixels this gives 1500 m over 400, the same 3.75 metres per pixel, so
    // the handler must reach the same bar as the direct call.
    const double w = extentWidth * 400 / pixels;
    f->handler->getMapFromExtent(MapExtent(6860000 + w, 6860000, 650000 + w, 650000));
    NotStaticScaleBase* scaleBar = f->layer->getScaleComponent();
    QCOMPARE(scaleBar->getScaleText(), text);
    QCOMPARE(scaleBar->getCompWidth(), width);
    QCOMPARE(int(scaleBar->getScaleValue()), scaleValue);
    QTest::qWait(20);
    // Offline, the bar is worked out locally: no request goes out and no event is sent.
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(f->events.isEmpty());
}

void tst_RequestHandler::offlineScaleBarOutsideTheTableStaysAsItWas()
{
    // L comes out as 0.0005 m, below the smallest entry of 1 mm, so there is no bar.
    QVERIFY(!RequestHandler::calculateBestScale(0.0005 * 5, 400));
    // L is 600 km, above the largest entry of 500 km.
    QVERIFY(!RequestHandler::calculateBestScale(600000.0 * 5, 400));
    // A width of zero pixels gives no result either, where a plain division would yield infinity.
    QVERIFY(!RequestHandler::calculateBestScale(2000, 0));

    f = std::make_unique<RequestHandlerFixture>(*m_server, false);
    f->handler->unlock();
    f->layer->getScaleComponent()->setScaleText("before");
    // The extent is 0.0025 m wide on a 400 pixel map, so this is the first case above, now through
    // the handler.
    f->handler->getMapFromExtent(MapExtent(6860000 + 0.0025, 6860000, 650000.0025, 650000));
    QCOMPARE(f->layer->getScaleComponent()->getScaleText(), QStringLiteral("before"));
    // With the bar switched off nothing happens at all.
    f->layer->setScaleDisplayed(false);
    // This extent is 2000 m wide and would give "500 m" if the bar were on, so the unchanged text
    // comes from the switch and not from the table.
    f->handler->getMapFromExtent(MapExtent(6862000, 6860000, 652000, 650000));
    QCOMPARE(f->layer->getScaleComponent()->getScaleText(), QStringLiteral("before"));
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_RequestHandler::scaleBarLabels_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("label");
    // Listed in the order of the table. The unit changes at 10 cm, 1 m and 1 km, so 50 mm is still
    // given in millimetres.
    const QStringList labels{"1 mm",  "2 mm",   "5 mm",   "10 mm",  "20 mm",  "50 mm",  "10 cm",  "20 cm",
                             "50 cm", "1 m",    "2 m",    "5 m",    "10 m",   "20 m",   "30 m",   "40 m",
                             "50 m",  "100 m",  "150 m",  "200 m",  "500 m",  "1 km",   "2 km",   "5 km",
                             "10 km", "20 km",  "50 km",  "100 km", "200 km", "500 km"};
    // Labels and lengths are paired by index, so a differing count stops here before the loop can
    // read past the table.
    QCOMPARE(int(RequestHandler::DEFINED_SCALES.size()), int(labels.size()));
    for (int i = 0; i < labels.size(); ++i)
        QTest::newRow(qPrintable(labels.at(i))) << RequestHandler::DEFINED_SCALES[i] << labels.at(i);
}

void tst_RequestHandler::scaleBarLabels()
{
    QFETCH(double, length);
    QFETCH(QString, label);
    QCOMPARE(RequestHandler::getMaxScaleValue(length), label);
}

void tst_RequestHandler::eventValues_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("hasLegend");
    // The empty second value only marks the place of the legend. The test fills it in, because the
    // element belongs to a parsed answer that has to stay alive while it is used.
    QTest::newRow("scale and legend") << QVariantList{2500.0, QVariant()} << 2500.0 << true;
    // The legend is filled in for this row as well, and still the event reports none, because the
    // scale is unusable.
    QTest::newRow("zero") << QVariantList{0.0, QVariant()} << -1.0 << false;
    QTest::newRow("not a number") << QVariantList{std::nan(""), QVariant()} << -1.0 << false;
    // With an empty list the getters must fall back to -1 and no legend instead of reading values
    // that are not there.
    QTest::newRow("nothing") << QVariantList{} << -1.0 << false;
}

void tst_RequestHandler::eventValues()
{
    QFETCH(QVariantList, values);
    QFETCH(double, scale);
    QFETCH(bool, hasLegend);
    // A named variable, so that the parsed answer outlives the element taken from it below.
    const XmlAnswer legend = XmlAnswer::parse(LEGENDE);
    if (values.size() > 1)
        values[1] = QVariant::fromValue(legend.root().child("LEGENDE_34"));
    const RequestHandlerEvent event(RequestHandlerEvent::ON_MAP_RECEIVED, values);
    QCOMPARE(event.currentScale(), scale);
    QCOMPARE(bool(event.legend()), hasLegend);
    // The copy is returned as the base type, so the cast checks that cloning kept both the derived
    // type and its values.
    const std::unique_ptr<Event> copy = event.clone();
    QCOMPARE(static_cast<RequestHandlerEvent&>(*copy).currentScale(), scale);
}

void tst_RequestHandler::toolTipConfigurationBeforeTheLayerIsLogged()
{
    MapContainer map;
    RequestHandler handler(&map);
    // The handler was given no layer, so the configuration has nothing to go to and one message is
    // logged.
    handler.setToolTipConfiguration(std::make_shared<ToolTipConfiguration>());
    QCOMPARE(loggedCount(RequestHandlerBase::NO_LAYER_FOR_TOOLTIPS), 1);
    QVERIFY(handler.isLocked());
    QVERIFY(!handler.mapLayer());
}

void tst_RequestHandler::unreadablePictureIsLogged()
{
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    f->handler->onErrorLoading(LoaderEvent(LoaderEvent::IO_ERROR_EVENT, "404 /maps/x.png"));
    // The loader's own text is kept in the message after the fixed prefix, so the log tells which
    // picture failed.
    QCOMPARE(loggedCount("Erreur lors du chargement: 404 /maps/x.png"), 1);
}

void tst_RequestHandler::answerAfterTheHandlerIsGoneIsIgnored()
{
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    // Taken while the handler exists and called after the fixture has destroyed it, as happens
    // when an answer arrives late.
    const IRequestHandler::MapAnswerCallback callback = f->handler->sendToMapCallback();
    f.reset();
    // There is nothing left to compare; the test passes if the call returns without touching the
    // destroyed handler.
    callback(XmlAnswer::parse(answer("<SRC>a.png</SRC>" + ECHELLE)).root());
}

void tst_RequestHandler::answersOfExtremeShape_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("zones");
    // A million levels would overflow the stack of code that recurses once per level. The zones
    // come after the deep legend and must still be read.
    QTest::newRow("a legend nested a million deep")
        << answer("<SRC>a.png</SRC>" + ECHELLE + "<LEGENDE><LEGENDE_34>"
                  + XmlMutator::nested(1000000, "<COUCHE libelle=\"Ecoles\"/>", "GROUPE") + "</LEGENDE_34></LEGENDE>"
                  + ZONES)
        << 1;
    // Here the zone itself sits at the bottom of the nesting and is not picked up, so the count is
    // 0.
    QTest::newRow("zones nested a million deep")
        << answer("<SRC>a.png</SRC>" + ECHELLE + "<MAPIMAGE>" + XmlMutator::nested(1000000, ZONES, "LAYER")
                  + "</MAPIMAGE>")
        << 0;
    // The depth is inside the tooltip of an ordinary zone, so the zone still counts.
    QTest::newRow("a tooltip a million elements deep")
        << answer("<SRC>a.png</SRC><MAPIMAGE><LAYER><NAME>Ecoles</NAME><MAPOBJ><ID>12</ID><COORD>10,10</COORD><TYPE>CIRCLE</TYPE>"
                  "<TOOLTIP>" + XmlMutator::nested(1000000, "École") + "</TOOLTIP></MAPOBJ></LAYER></MAPIMAGE>")
        << 1;
    QTest::newRow("a zone with a million attributes")
        << answer("<SRC>a.png</SRC><MAPIMAGE><LAYER><NAME>Ecoles</NAME>"
                  + XmlMutator::manyAttributes("MAPOBJ", 1000000, "><ID>12</ID><COORD>10,10</COORD><TYPE>CIRCLE</TYPE>"
                                                                  "</MAPOBJ>")
                  + "</LAYER></MAPIMAGE>")
        << 1;
}

void tst_RequestHandler::answersOfExtremeShape()
{
    QFETCH(QByteArray, body);
    QFETCH(int, zones);
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    f->handler->sendToMapCallback()(XmlAnswer::parse(body).root());
    // Checks that the event is among those sent, not that it is the only one.
    QVERIFY(f->events.contains(RequestHandlerEvent::ON_MAP_RECEIVED));
    QCOMPARE(int(f->component->toolTipLayer()->toolTipObjets().size()), zones);
}

void tst_RequestHandler::answerCutAtEveryByteAndMutated()
{
    const QByteArray sample = answer("<SRC>a.png</SRC>" + ZONES + ECHELLE + LEGENDE);
    f = std::make_unique<RequestHandlerFixture>(*m_server);
    const IRequestHandler::MapAnswerCallback callback = f->handler->sendToMapCallback();
    // Runs from the empty input up to and including the whole answer. All calls go to one handler,
    // so whatever a broken answer leaves behind is carried into the next.
    for (int length = 0; length <= sample.size(); ++length)
        callback(XmlAnswer::parse(sample.left(length)).root());
    XmlMutator mutator(sample);
    for (int i = 0; i < 300; ++i)
        callback(XmlAnswer::parse(mutator.next()).root());
    // The whole answer still reads as it did.
    f->events.clear();
    callback(XmlAnswer::parse(sample).root());
    QVERIFY(f->events.contains(RequestHandlerEvent::ON_MAP_RECEIVED));
    // Exactly one zone shows that zones left by the damaged answers were replaced and not added
    // to.
    QCOMPARE(int(f->component->toolTipLayer()->toolTipObjets().size()), 1);
}

QTEST_MAIN(tst_RequestHandler)
#include "tst_RequestHandler.moc"
