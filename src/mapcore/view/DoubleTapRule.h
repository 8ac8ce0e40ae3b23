#pragma once

#include <QElapsedTimer>
#include <QPointF>

#include <optional>

// The map's own double-tap rule, for touches and for mouse presses alike:
// two taps make a double tap when the second begins within INTERVAL
// milliseconds of the first one's end, at most DISTANCE pixels from where the
// first ended, and neither strays farther than DISTANCE from where it began.
// The platform's double clicks are not trusted on their own: a second tap on
// the same spot can come as one seconds later.
class DoubleTapRule {
public:
    // Shortened by tests.
    static inline int INTERVAL = 400;
    static inline double DISTANCE = 30;

    DoubleTapRule();

    // A press begins at pos (widget pixels).
    void press(const QPointF& pos);
    void move(const QPointF& pos);
    // The press ends at pos: whether it is a tap close enough after the last
    // one to make a double tap with it. A press that is no tap (cancelled, or
    // part of a gesture of several fingers) makes none and begins none.
    bool release(const QPointF& pos, bool tap = true);
    // Forgets the taps so far and the press under way; after a double tap,
    // so that a third tap begins a new pair.
    void reset();

private:
    QElapsedTimer m_clock;
    std::optional<QPointF> m_start;
    bool m_strayed = false;
    bool m_second = false;
    qint64 m_lastTapEnd = -1;
    QPointF m_lastTapPos;
};
