#pragma once

// Repeatable byte mutations for the replay suites of the fuzz targets: the
// same seed gives the same inputs on every run.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace vro_fuzz {

class SeededMutator
{
public:
    explicit SeededMutator(quint32 seed) : state(seed) {}

    quint32 next(quint32 bound)
    {
        state = state * 1664525u + 1013904223u;
        return bound ? (state >> 8) % bound : 0u;
    }

    // One to four edits: a random byte, a cut, a copied run, a syntax byte.
    QByteArray mutate(QByteArray m)
    {
        const int edits = 1 + int(next(4));
        for (int e = 0; e < edits && !m.isEmpty(); ++e) {
            const qsizetype at = qsizetype(next(quint32(m.size())));
            switch (next(4)) {
            case 0:
                m[at] = char(next(256));
                break;
            case 1:
                m.remove(at, qsizetype(next(16)) + 1);
                break;
            case 2:
                m.insert(at, m.mid(qsizetype(next(quint32(m.size()))), qsizetype(next(64))));
                break;
            default:
                m[at] = "<>{}/,.&\"'"[next(10)];
                break;
            }
        }
        return m;
    }

private:
    quint32 state;
};

// Each seed, every cut of it and `mutations` mutations of it through one.
template <typename One>
void replaySeeds(const QList<QByteArray> &seeds, quint32 seed, int mutations, One &&one)
{
    SeededMutator mutator(seed);
    for (const QByteArray &s : seeds) {
        one(s);
        for (qsizetype cut = 0; cut < s.size(); ++cut)
            one(s.left(cut));
        for (int i = 0; i < mutations; ++i)
            one(mutator.mutate(s));
    }
}

} // namespace vro_fuzz
