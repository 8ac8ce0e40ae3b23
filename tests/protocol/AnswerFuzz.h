#pragma once

// What the fuzz loops of the answer readers share: seeded mutations and size
// extremes of a sample answer (the same seed gives the same answers on every
// run), and a wait for an exchange that does not sleep between checks.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>

// Runs the event loop until `done` holds; false when `ms` pass first.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    QTimer wake; // bounds each wait for events
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class XmlMutator {
public:
    static constexpr quint32 SEED = 20261227;

    explicit XmlMutator(QByteArray sample, quint32 seed = SEED) : m_sample(std::move(sample)), m_random(seed) {}

    // The sample with one to eight edits: a byte replaced, a run deleted, a
    // byte inserted, a slice of the answer copied elsewhere.
    QByteArray next()
    {
        static const QByteArray alphabet = "<>/\"'=!?&;#[]{}-: \n\t0123456789.eE-xyzabAB";
        QByteArray mutated = m_sample;
        const int edits = 1 + m_random.bounded(8);
        for (int e = 0; e < edits; ++e) {
            const int at = mutated.isEmpty() ? 0 : m_random.bounded(int(mutated.size()));
            const char c = alphabet[m_random.bounded(int(alphabet.size()))];
            switch (m_random.bounded(4)) {
            case 0:
                if (!mutated.isEmpty())
                    mutated[at] = c;
                break;
            case 1: mutated.remove(at, 1 + m_random.bounded(6)); break;
            case 2: mutated.insert(at, c); break;
            default:
                if (!mutated.isEmpty())
                    mutated.insert(at, mutated.mid(m_random.bounded(int(mutated.size())), m_random.bounded(40)));
                break;
            }
        }
        return mutated;
    }

    // The extremes every reader is given: a million levels, a million attributes.
    static constexpr int EXTREME_DEPTH = 1000000;
    static constexpr int EXTREME_ATTRIBUTES = 1000000;

    // `depth` elements each inside the previous one, around the text.
    static QByteArray nested(int depth, const QByteArray& text = "x", const QByteArray& name = "b")
    {
        return ("<" + name + ">").repeated(depth) + text + ("</" + name + ">").repeated(depth);
    }

    // One start tag of `name` carrying `count` attributes (written as " a=\"1\"").
    static QByteArray manyAttributes(const QByteArray& name, int count, const QByteArray& rest = "/>")
    {
        return "<" + name + QByteArray(" a=\"1\"").repeated(count) + rest;
    }

private:
    QByteArray m_sample;
    QRandomGenerator m_random;
};
