#pragma once

#include <QtGlobal>

namespace VRO {

// Sizes the shares of a piece of work spread over turns or frames by what
// the shares before it took, so that a share keeps to its time on a busy
// machine: a share takes fewer items as an item's time rises, never more
// than the caller's most. A slower share counts at once, a faster one over
// a few shares, so one quick share does not bring back a long turn.
class SharePace
{
public:
    // `aimNs`: the time a share should take.
    explicit SharePace(qint64 aimNs)
        : aim(aimNs)
    {
    }

    // The items the next share takes: `most` until a share was timed, then
    // as many as fit the aim, from `least` (or `most` where smaller) to
    // `most`.
    qsizetype share(qsizetype most, qsizetype least) const;
    // A share of `items` took `ns`; a share of no items teaches nothing.
    void took(qsizetype items, qint64 ns);

private:
    qint64 aim;
    double perItemNs = 0.0;
};

} // namespace VRO
