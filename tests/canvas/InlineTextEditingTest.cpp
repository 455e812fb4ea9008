/*
 * Drives InlineTextEditing against a fake host and checks when an edit opens, commits or is
 * dropped. A press asks the host what lies under the point, and a text found there is either
 * routed to its tag's fields or opened in the inline editor. The host answers from plain fields
 * that a test sets beforehand, and it records each selection, start and routing question. The host
 * and the text providers it makes share one recording editor, so begins, commits and discards are
 * counted in one place.
 */
#include "canvas/InlineTextEditing.h"

#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/InPlaceTextEditor.h"
#include "tests/support/StandInTextEditor.h"
#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "tools/DrawingTool.h"
#include "tools/PaperworkTools.h"
#include "tools/SelectTool.h"

#include <QHash>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// An inline editor that only records what it is told.
class RecordingEditor : public test::StandInTextEditor
{
public:
    // Does not end an edit that is already open: a second begin just replaces the text, with no
    // commit or discard counted. Any commit a test sees between two edits was thus asked for by
    // the code under test.
    void begin(TextObject *text, const QPointF &worldPoint) override
    {
        edited = text;
        caret = worldPoint;
        ++begins;
    }
    void finish(bool commit) override
    {
        // Finishing with nothing open counts nothing and emits nothing, which lets the tests read
        // zero counts as proof that an idle call did no harm.
        if (!edited)
            return;
        // Cleared before finished() goes out, so a listener that looks at the editor finds no open
        // edit, and a finish() called from within the signal returns at the guard above.
        edited = nullptr;
        (commit ? commits : discards) += 1;
        Q_EMIT finished();
    }
    QPointF caret;
    int begins = 0;
    int commits = 0;
    int discards = 0;
};

// A canvas reduced to what text editing asks of it: a document, one
// provider per object, a hit test that answers a set id, and records of
// what it was told.
struct FakeCanvas : InlineTextEditing::Host
{
    FakeCanvas() { registerDocumentTypes(); }
    // The hash holds owning raw pointers. The destructor body runs before the members are
    // destroyed, so the providers go while the document, renderer and editor they were given still
    // exist.
    ~FakeCanvas() override { qDeleteAll(providers); }

    // Null stands for an editor not yet made. The cast is needed because the interface is const
    // yet hands out an editor to be changed; the canvases in these tests are not const objects, so
    // writing through it is allowed.
    InPlaceTextEditor *editor() const override { return editorMade ? const_cast<RecordingEditor *>(&inline_) : nullptr; }
    Document *document() const override { return bound ? const_cast<Document *>(&doc) : nullptr; }
    // The answer does not depend on the point, so a test chooses the target through the hit field
    // and reads hitAt to see which point was asked about.
    UniqueId hitTest(const QPointF &world) override
    {
        hitAt = world;
        return hit;
    }
    // An id without an entry gives null, which is how a press on empty canvas ends up with no
    // provider.
    ViewProvider *provider(const UniqueId &id) const override { return providers.value(id); }
    bool shown() const override { return visible; }
    bool routedToTagFields(TextViewProvider *provider) override
    {
        // Counted before the null check, so even a question about no provider would show up in the
        // count.
        ++routeAsks;
        return provider && routed.contains(provider->object());
    }
    void select(DocumentObject *object) override { selected << object; }
    void started(TextViewProvider *provider) override { starts << provider; }

    // Makes a TextObject or a type derived from it, adds it to the document and registers its
    // provider under the object's id. The returned pointer is owned by the document, the provider
    // by this canvas.
    template <typename T>
    T *text(const QString &body)
    {
        auto o = std::make_unique<T>();
        o->setRichText(body);
        T *made = static_cast<T *>(doc.addObject(std::move(o)));
        auto *p = new TextViewProvider(made, &renderer);
        // Set directly and not through editor(), so a provider made here has the inline editor
        // even when editorMade is false.
        p->setEditor(&inline_);
        providers.insert(made->id(), p);
        return made;
    }
    RectangleObject *rect()
    {
        auto *made = static_cast<RectangleObject *>(doc.addObject(std::make_unique<RectangleObject>()));
        // A plain ViewProvider, so the cast in textProvider() gives null for a shape.
        providers.insert(made->id(), new ViewProvider(made));
        return made;
    }
    // The object must not be null, since its id is read at once; the tests call it just for rows
    // that expect a text.
    TextViewProvider *textProvider(const DocumentObject *o) const
    {
        return qobject_cast<TextViewProvider *>(providers.value(o->id()));
    }

    Document doc;
    Scene2DRenderer renderer;
    RecordingEditor inline_;
    QHash<UniqueId, ViewProvider *> providers;
    bool editorMade = true;
    bool bound = true;
    bool visible = true;
    UniqueId hit;
    QPointF hitAt;
    QList<DocumentObject *> routed;
    int routeAsks = 0;
    QList<DocumentObject *> selected;
    QList<TextViewProvider *> starts;
};

} // namespace

// The tool decides which texts open: an idle text tool opens plain texts and tags alike, an idle
// tag tool opens tags alone. A tool in the middle of placing something leaves the press untaken
// even over a text it would otherwise open.
TEST(InlineTextEditing, APressOpensTheTextUnderItOnlyForAnIdleTextOrTagTool)
{
    enum Target { PlainText, Tag, Shape, Nothing };
    struct Case
    {
        const char *name;
        // A factory and not a tool, because each row needs its own tool, made in the state the row
        // describes, and press() gets a plain pointer to it.
        std::function<std::unique_ptr<Tool>()> tool;
        Target target;
        Qt::MouseButton button;
        bool taken;
    };
    const auto textTool = [] { return std::make_unique<TextTool>(); };
    const auto tagTool = [] { return std::make_unique<DataTagsTool>(); };
    const Case cases[] = {
        {"idle text tool on a text", textTool, PlainText, Qt::LeftButton, true},
        {"idle text tool on a tag", textTool, Tag, Qt::LeftButton, true},
        {"idle text tool on a shape", textTool, Shape, Qt::LeftButton, false},
        {"idle text tool on nothing", textTool, Nothing, Qt::LeftButton, false},
        {"text tool's right button", textTool, PlainText, Qt::RightButton, false},
        {"text tool that placed a corner",
         [] {
             auto tool = std::make_unique<TextTool>();
             // One corner already placed means the next press belongs to the new text's frame, so
             // the text below must not open.
             tool->hasCorner = true;
             return tool;
         },
         PlainText, Qt::LeftButton, false},
        {"idle tag tool on a tag", tagTool, Tag, Qt::LeftButton, true},
        {"idle tag tool on a plain text", tagTool, PlainText, Qt::LeftButton, false},
        {"placing tag tool on a tag",
         [] {
             auto tool = std::make_unique<DataTagsTool>();
             tool->state = DrawingTool::Placing;
             return tool;
         },
         Tag, Qt::LeftButton, false},
        {"select tool on a text", [] { return std::make_unique<SelectTool>(); }, PlainText, Qt::LeftButton, false},
        {"no tool on a text", [] { return std::unique_ptr<Tool>(); }, PlainText, Qt::LeftButton, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas;
        // Declared after the canvas it works on, so it is destroyed first and its host outlives
        // it.
        InlineTextEditing editing(canvas);
        TextObject *plain = canvas.text<TextObject>(QStringLiteral("plain"));
        DataTag *tag = canvas.text<DataTag>(QStringLiteral("tag"));
        RectangleObject *shape = canvas.rect();
        // The order must follow the Target enum, whose values index this array; Nothing picks the
        // null at the end.
        DocumentObject *const targets[] = {plain, tag, shape, nullptr};
        DocumentObject *target = targets[c.target];
        // A new id has no provider in the canvas, so it serves as a hit on nothing.
        canvas.hit = target ? target->id() : UniqueId();
        std::unique_ptr<Tool> tool = c.tool();
        const QPointF at(12.5, -3.0);

        EXPECT_EQ(editing.press(c.button, at, tool.get()), c.taken);
        EXPECT_EQ(editing.editing(), c.taken);
        ASSERT_EQ(canvas.starts.size(), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(canvas.starts.first(), canvas.textProvider(target));
            EXPECT_EQ(canvas.inline_.edited, target);
            EXPECT_EQ(canvas.inline_.caret, at) << "the caret goes where the press was";
            EXPECT_EQ(canvas.selected, QList<DocumentObject *>{target});
            EXPECT_EQ(canvas.hitAt, at);
        }
    }
}

// A left press first commits the open edit, then may open another within the same call. The row
// without a document shows that the commit does not wait for a target to be looked up.
TEST(InlineTextEditing, ALeftPressCommitsTheOpenEditBeforeAnythingElse)
{
    struct Case
    {
        const char *name;
        Qt::MouseButton button;
        bool bound;
        bool overText;
        int commits;
        bool editingAfter;
    };
    const Case cases[] = {
        {"left press on nothing", Qt::LeftButton, true, false, 1, false},
        {"left press without a document", Qt::LeftButton, false, true, 1, false},
        {"left press on another text", Qt::LeftButton, true, true, 1, true},
        {"right press leaves the edit open", Qt::RightButton, true, true, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas;
        InlineTextEditing editing(canvas);
        TextObject *first = canvas.text<TextObject>(QStringLiteral("first"));
        TextObject *second = canvas.text<TextObject>(QStringLiteral("second"));
        editing.start(canvas.textProvider(first), nullptr);
        ASSERT_TRUE(editing.editing());
        // Changed after the first edit is open, so every row starts from the same state and just
        // the press sees the difference.
        canvas.bound = c.bound;
        canvas.hit = c.overText ? second->id() : UniqueId();
        TextTool tool;
        editing.press(c.button, QPointF(1, 1), &tool);
        EXPECT_EQ(canvas.inline_.commits, c.commits);
        EXPECT_EQ(canvas.inline_.discards, 0);
        EXPECT_EQ(editing.editing(), c.editingAfter);
        // Leaves out the right press, where the edit still open is the first text's. On another
        // text the left press gives one commit and then second as the edited text.
        if (c.editingAfter && c.commits)
            EXPECT_EQ(canvas.inline_.edited, second);
    }
}

TEST(InlineTextEditing, ATextInADataTagGoesToItsFieldsNeverInPlace)
{
    FakeCanvas canvas;
    InlineTextEditing editing(canvas);
    TextObject *label = canvas.text<TextObject>(QStringLiteral("{object.Channel}"));
    // This list is what makes the host route the text; the braces in its body play no part in the
    // fake's answer.
    canvas.routed << label;
    const QPointF at(4, 4);
    editing.start(canvas.textProvider(label), &at);
    EXPECT_EQ(canvas.routeAsks, 1);
    EXPECT_FALSE(editing.editing());
    EXPECT_EQ(canvas.inline_.begins, 0);
    EXPECT_TRUE(canvas.selected.isEmpty()) << "a routed text is not selected here";
    EXPECT_TRUE(canvas.starts.isEmpty());

    // Through a press as well: taken, for the tag's fields.
    canvas.hit = label->id();
    TextTool tool;
    // Taken does not mean editing: the press is used up by the tag's fields, while the inline
    // editor is never begun.
    EXPECT_TRUE(editing.press(Qt::LeftButton, at, &tool));
    EXPECT_EQ(canvas.routeAsks, 2);
    EXPECT_EQ(canvas.inline_.begins, 0);

    // Nothing to start is asked nothing.
    editing.start(nullptr, &at);
    EXPECT_EQ(canvas.routeAsks, 2);
    EXPECT_FALSE(editing.editing());
}

TEST(InlineTextEditing, AStartWithoutAPointPutsNoCaretAndStartsOnlyOnAShownCanvasForATextProvider)
{
    struct Case
    {
        const char *name;
        bool visible;
        bool isText;
        bool nullObject;
        bool starts;
    };
    const Case cases[] = {
        {"a text on a shown canvas", true, true, false, true},
        {"a text on a hidden canvas", false, true, false, false},
        {"a shape on a shown canvas", true, false, false, false},
        {"no object", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas;
        InlineTextEditing editing(canvas);
        canvas.visible = c.visible;
        // The cast gives both branches a common type, as a TextObject pointer and a
        // RectangleObject pointer do not convert to each other.
        DocumentObject *object = c.isText ? static_cast<DocumentObject *>(canvas.text<TextObject>(QStringLiteral("t")))
                                          : canvas.rect();
        // A value no row expects, so reading (0, 0) later proves that the start passed that point
        // and did not merely leave the caret as it was.
        canvas.inline_.caret = QPointF(99, 99);
        editing.startOn(c.nullObject ? nullptr : object);
        EXPECT_EQ(editing.editing(), c.starts);
        EXPECT_EQ(canvas.starts.size(), c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(canvas.inline_.caret, QPointF(0, 0));
            EXPECT_EQ(canvas.selected, QList<DocumentObject *>{object});
        }
    }
}

// Both calls end an edit as a discard, not a commit. The difference is that forget() acts just
// when the id is that of the text being edited.
TEST(InlineTextEditing, CancelAndForgetEndOnlyTheirOwnEditWithoutKeepingIt)
{
    FakeCanvas canvas;
    InlineTextEditing editing(canvas);
    TextObject *a = canvas.text<TextObject>(QStringLiteral("a"));
    TextObject *b = canvas.text<TextObject>(QStringLiteral("b"));

    // Idle: nothing to end.
    editing.cancel();
    editing.forget(a->id());
    EXPECT_EQ(canvas.inline_.discards + canvas.inline_.commits, 0);

    editing.start(canvas.textProvider(a), nullptr);
    editing.forget(b->id());
    EXPECT_TRUE(editing.editing()) << "another object's removal keeps the edit";
    editing.forget(a->id());
    EXPECT_FALSE(editing.editing());
    EXPECT_EQ(canvas.inline_.discards, 1);

    editing.start(canvas.textProvider(b), nullptr);
    editing.cancel();
    EXPECT_FALSE(editing.editing());
    // The counts run on through the test: one discard from forgetting a, one from cancelling b.
    EXPECT_EQ(canvas.inline_.discards, 2);
    EXPECT_EQ(canvas.inline_.commits, 0);
}

TEST(InlineTextEditing, BeforeTheEditorIsMadeNothingEditsAndNewTextsGetNone)
{
    FakeCanvas canvas;
    InlineTextEditing editing(canvas);
    TextObject *text = canvas.text<TextObject>(QStringLiteral("t"));
    // From here the host answers null for its editor, so editing(), cancel() and forget() have to
    // cope with having none.
    canvas.editorMade = false;
    EXPECT_FALSE(editing.editing());
    editing.cancel();
    editing.forget(text->id());
    // Kept on the stack and out of the canvas's hash, which would otherwise delete it a second
    // time.
    TextViewProvider fresh(text, &canvas.renderer);
    // The result says whether this is a text provider, not whether it received an editor: true
    // here although the editor stays null, false for the shape and for null below.
    EXPECT_TRUE(editing.adopt(&fresh));
    EXPECT_EQ(fresh.editor(), nullptr);

    canvas.editorMade = true;
    TextViewProvider later(text, &canvas.renderer);
    EXPECT_TRUE(editing.adopt(&later));
    EXPECT_EQ(later.editor(), &canvas.inline_);
    RectangleObject *shape = canvas.rect();
    EXPECT_FALSE(editing.adopt(canvas.providers.value(shape->id())));
    EXPECT_FALSE(editing.adopt(nullptr));
}

TEST(InlineTextEditing, TheProviderUnderAPointIsATextAndADataTagWhenAsked)
{
    struct Case
    {
        const char *name;
        int target; // 0 plain text, 1 data tag, 2 shape, 3 nothing
        bool dataTagsOnly;
        bool bound;
        bool found;
    };
    // In the last row the hit still names a plain text that has a provider, so the null result can
    // come from the unbound document alone.
    const Case cases[] = {
        {"plain text", 0, false, true, true},
        {"plain text, tags only", 0, true, true, false},
        {"data tag", 1, false, true, true},
        {"data tag, tags only", 1, true, true, true},
        {"shape", 2, false, true, false},
        {"nothing", 3, false, true, false},
        {"no document", 0, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas;
        InlineTextEditing editing(canvas);
        DocumentObject *const objects[] = {canvas.text<TextObject>(QStringLiteral("p")),
                                           canvas.text<DataTag>(QStringLiteral("d")), canvas.rect(), nullptr};
        DocumentObject *target = objects[c.target];
        canvas.hit = target ? target->id() : UniqueId();
        canvas.bound = c.bound;
        TextViewProvider *found = editing.providerAt(QPointF(2, 3), c.dataTagsOnly);
        EXPECT_EQ(found, c.found ? canvas.textProvider(target) : nullptr);
        EXPECT_FALSE(editing.editing()) << "looking opens nothing";
    }
}
