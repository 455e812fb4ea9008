#pragma once

class QString;

namespace VRO {

class Document;
class DocumentObject;
class Viewport;
class ViewportViewEdit;

// Which sheet viewport edit follows which: the banner's switch between a 3D
// viewport's crop and camera edits, ending both, and a closed shape drawn
// during a crop edit taken as the new outline. The canvas opens and closes
// each edit with its chrome; this reads what the view edit holds.
class ViewportEditFlow
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual Document *document() const = 0;
        // Whether a 3D view is there to edit a camera through.
        virtual bool cameraEditing() const = 0;
        virtual void beginCrop(Viewport *viewport) = 0;
        virtual void beginCamera(Viewport *viewport) = 0;
        virtual void finishCrop(bool commit) = 0;
        virtual void finishCamera(bool commit) = 0;
        virtual void refused(const QString &reason) = 0;
        virtual void select(DocumentObject *object) = 0;
        virtual void repaint() = 0;
    };

    ViewportEditFlow(const ViewportViewEdit &edit, Host &host) : edit(edit), host(host) {}

    static bool is3D(const Viewport *viewport);

    // Whether the banner offers the switch: an edit of a 3D viewport runs
    // and a 3D view can edit its camera.
    bool switchOffered() const;
    // A camera edit is kept and becomes a crop edit of the same viewport;
    // a crop edit is kept and becomes a camera edit.
    void switchEdit();
    // Ends a crop and a camera edit without keeping them.
    void endAll();
    // During a crop edit a drawn shape proposes the viewport's new outline:
    // one closed, contiguous filled shape is offered to the viewport, any
    // other is refused. The shape is removed either way and the viewport
    // selected; true when the object was taken for that.
    bool proposeCropOutline(DocumentObject *object);

private:
    const ViewportViewEdit &edit;
    Host &host;
};

} // namespace VRO
