#pragma once

#include <QThreadPool>

#include <utility>

namespace VRO {

// Has the allocator file away now what this thread freed since the last
// call. Many small frees are only queued by it, and the next larger
// allocation, wherever it comes (a paint), sorts all of them at once:
// called after each piece of a large let-go, that cost stays in the piece.
void settleFreedMemory();

// Hands back to the system what the allocator keeps of large frees, on a
// pool thread: it takes as long as the frees did, and the caller's turn
// goes on meanwhile.
void returnFreedMemory();
// As returnFreedMemory, once every job posted for later turns ran: while
// the memory goes back the heap is held, and the window's allocations wait
// for it, so it waits for a quiet moment rather than a busy turn (a few
// seconds at most), and a moment more for what the last job changed to be
// painted. Dropped if `context` is gone by then.
void returnFreedMemoryWhenIdle(QObject *context);
// How many hand-backs were started so far.
int freedMemoryReturns();

// Gives every block of a mebibyte or more a mapping of its own, handed back
// to the system as it is freed. The C library otherwise raises that bound
// (up to 32 MiB) each time such a block is freed, after which the pieces,
// bands and pages of a print come from the heap and stay resident once it
// is done. Called once at the start, before the first window.
void keepLargeBlocksMapped();

// Empties `container` at once and frees what it held on a pool thread, so a
// large container of plain values costs its owner's turn nothing to let go.
// Only for values whose destruction touches nothing the GUI thread owns (no
// QObjects, no parents); implicitly shared data is safe, its count is atomic.
template <typename Container>
void freeElsewhere(Container &container)
{
    if (container.isEmpty()) {
        container = Container();
        return;
    }
    QThreadPool::globalInstance()->start([gone = std::exchange(container, Container())]() mutable {
        Container last = std::move(gone);
    });
}

} // namespace VRO
