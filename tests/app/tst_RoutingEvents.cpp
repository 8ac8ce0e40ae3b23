#include "app/shell/ActionEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/QueueLoadingEvent.h"
#include "protocol/events/EventDispatcher.h"

#include <QTest>

class tst_RoutingEvents : public QObject {
    Q_OBJECT
private slots:
    void idsAreTheirNamesInOrder();
    void redispatchedRequestsKeepTheirPayload();
    void queueLoadingMessageIsDroppedWhenEmptyAndByCopies();
};

void tst_RoutingEvents::idsAreTheirNamesInOrder()
{
    const QStringList views = MobileConstants::viewIds();
    // The count and both ends are fixed, so adding or dropping an id, or changing the first or
    // last one, fails here.
    QCOMPARE(views.size(), 14);
    QCOMPARE(views.first(), QStringLiteral("APPLICATION_PICKER_VIEW"));
    QCOMPARE(views.last(), QStringLiteral("OFFLINE_SYNC_VIEW"));
    const QStringList actions = MobileConstants::actionIds();
    QCOMPARE(actions.size(), 11);
    QCOMPARE(actions.first(), QStringLiteral("RESET_APP"));
    QCOMPARE(actions.last(), QStringLiteral("GET_INFO_SHEET"));
    // A set drops duplicates, so equal sizes mean that no view id occurs twice.
    QCOMPARE(QSet<QString>(views.begin(), views.end()).size(), views.size());
}

void tst_RoutingEvents::redispatchedRequestsKeepTheirPayload()
{
    // A dispatcher re-sends a clone once an event was delivered: the clone
    // must stay a typed request with its id, data and params.
    EventDispatcher d;
    QStringList seen;
    d.addEventListener(ActionEvent::EXECUTE_ACTION, [&](Event& e) {
        auto* a = dynamic_cast<ActionEvent*>(&e);
        // A failed check returns from the listener only; the missing entry then makes the final
        // comparison fail too.
        QVERIFY(a);
        seen << a->actionId() + '|' + a->data().toString() + '|' + a->params().toString();
    });
    d.addEventListener(NavigationEvent::GO_TO_VIEW, [&](Event& e) {
        auto* n = dynamic_cast<NavigationEvent*>(&e);
        QVERIFY(n);
        seen << n->viewId() + '|' + n->data().toString();
    });
    ActionEvent action(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB, QStringLiteral("d"),
                       QStringLiteral("p"));
    NavigationEvent nav(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW, QStringLiteral("init"));
    d.dispatchEvent(action);
    d.dispatchEvent(action);
    d.dispatchEvent(nav);
    d.dispatchEvent(nav);
    // In each pair the first entry comes from the original and the second from its clone.
    QCOMPARE(seen, QStringList({"CONNECT_TO_WEB|d|p", "CONNECT_TO_WEB|d|p", "MAP_VIEW|init", "MAP_VIEW|init"}));
    QVERIFY(!action.bubbles());
    QVERIFY(!nav.bubbles());
}

void tst_RoutingEvents::queueLoadingMessageIsDroppedWhenEmptyAndByCopies()
{
    // isNull() is stricter than isEmpty(): an empty text must come back as no message at all.
    QVERIFY(QueueLoadingEvent(QueueLoadingEvent::CONTINUE_LOAD, QStringLiteral("")).message().isNull());
    QueueLoadingEvent e(QueueLoadingEvent::CONTINUE_LOAD, QStringLiteral("fin"));
    QCOMPARE(e.message(), QStringLiteral("fin"));
    auto copy = e.clone();
    QCOMPARE(copy->type(), QStringLiteral("continueLoad"));
    auto* typed = dynamic_cast<QueueLoadingEvent*>(copy.get());
    QVERIFY(typed);
    // The clone keeps its type but not the text: "fin" on the original, null on the copy.
    QVERIFY(typed->message().isNull());
}

QTEST_GUILESS_MAIN(tst_RoutingEvents)
#include "tst_RoutingEvents.moc"
