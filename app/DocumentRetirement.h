#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace VRO {

class Document;
class DocumentStore;
struct ParkedCanvasView;

// A closed drawing let go of over the event loop's turns rather than in one
// step that holds the window: first what its canvases kept of it (providers,
// then render records), then its objects, then its store, each a piece per
// turn, so that no provider outlives the objects it shows. Closed drawings
// go in the order they closed; the rest goes at once when this does.
class DocumentRetirement : public QObject
{
    Q_OBJECT
public:
    // What a closed tab leaves behind; nothing shows, binds or edits it.
    struct Remains
    {
        std::vector<std::shared_ptr<ParkedCanvasView>> views;
        std::unique_ptr<Document> document;
        std::unique_ptr<DocumentStore> store;
    };

    // `allGone` runs each time the last closed drawing is gone.
    explicit DocumentRetirement(std::function<void()> allGone, QObject *parent = nullptr);
    ~DocumentRetirement() override;

    void retire(Remains remains);
    // True while some closed drawing is still being let go of.
    bool busy() const { return !queue.empty(); }
    // Lets go of everything left now, `allGone` not called (for the
    // window's end).
    void finishNow();

private:
    // One piece of work within `budgetNs` (negative: all of it); true once
    // the first closed drawing is gone.
    bool releaseFront(qint64 budgetNs);
    void step();

    std::deque<Remains> queue;
    std::function<void()> allGone;
    bool stepPosted = false;
};

} // namespace VRO
