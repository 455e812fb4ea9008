"""Type stub for the vro module (VRO Quillet's embedded Python API).

Generated from the live module by scripts/vro_stub.py. Submodules are
written as classes; call them as modules: vro.ops.rigging.place_truss(...).
Units: mm, plan Y up, Z up, degrees counter-clockwise.
"""
from typing import Any

API_VERSION: str

class BoolOption:
    "An on/off toggle of the tool's options bar, read back with option(key)."
    kind: Any

class CanvasContext:
    'Context manager returned by Document.on_canvas().'

class Circle(Object):
    'A circle.'
    center: Any
    radius: Any

class Class(Object):
    "A class (object type). Classes nest: 'RIG-TRUSS'."
    name: Any
    path: Any

class Document:
    'An open drawing.'
    active_canvas: Any
    active_class: Any
    active_layer: Any
    def add_class(self: vro.Document, path: str, *, exist_ok: bool = True) -> object:
        "Create a class; 'RIG-TRUSS' creates the missing levels and returns the leaf, or"
    def add_department(self: vro.Document, name: str, *, exist_ok: bool = True) -> object:
        'Create a department, or return the existing one of that name (exist_ok=True, the'
    def add_layer(self: vro.Document, name: str, *, exist_ok: bool = True) -> object:
        'Create a design layer, or return the existing one of that name (exist_ok=True,'
    def add_sheet(self: vro.Document, name: object = None, *, size: object = None, orientation: object = None, margins: object = None, unit: object = None) -> object:
        'Add a paperwork sheet (like the + in the sheet list) and return it. `name`'
    classes: Any
    def cls(self: vro.Document, path: str) -> object:
        'The class with this name or dashed path (case-insensitive), or None.'
    def department(self: vro.Document, name: str) -> object:
        'The department with this name (case-insensitive), or None.'
    def export_sheets(self: vro.Document, directory: str, format: str = 'pdf', dpi: int = 300) -> list:
        'Export every paperwork sheet to `directory` as one PDF per sheet (named after'
    def get(self: vro.Document, id: str) -> object:
        'The object with this id, or None.'
    def import_file(self: vro.Document, path: str, *, options: object = None, interactive: bool = False) -> None:
        'Import a file (DWG, DXF, PDF, SVG, GDTF, MVR, 3D). By DEFAULT it runs with NO'
    def layer(self: vro.Document, name: str) -> object:
        'The design layer with this name (case-insensitive), or None.'
    layers: Any
    model_space: Any
    modified: Any
    def objects(self: vro.Document, type: object = None, layer: object = None, cls: object = None, canvas: object = None, name: object = None) -> vro.ObjectSet:
        "Drawing objects, optionally filtered by type name ('Line', 'LightingDevice'),"
    def on_canvas(self: vro.Document, canvas: object) -> vro.CanvasContext:
        'with doc.on_canvas(sheet): ... — every object created inside the block (draw,'
    def save(self: vro.Document) -> None:
        'Save (File > Save). Runs after the script finishes.'
    def save_as(self: vro.Document, path: str) -> None:
        'Save to a new .VRO file with no dialog (File > Save As); the document then'
    def select(self: vro.Document, objects: object) -> None:
        'Select objects (an ObjectSet, list of objects/ids, or one object).'
    selection: Any
    def sheet(self: vro.Document, name: str) -> object:
        'The paperwork sheet with this name (case-insensitive), or None.'
    sheets: Any
    def transaction(self: vro.Document, name: str) -> vro.Transaction:
        "with doc.transaction('Name'): ... — one named undo step. An exception inside"

class Group(Object):
    'A group (or composite) of objects.'
    children: Any

class InsertionMode:
    'A named insertion-mode button; icon is an optional SVG resource path.'

class Layer(Object):
    'A design layer.'
    name: Any

class Layout(Object):
    'A title block layout — the arrangement of title-block parts. part(name) returns'
    def part(self: vro.Layout, name: str) -> object:
        'The part (a vro.TitleBlockPart) placed in the slot with this id, or None if'
    slots: Any

class Line(Object):
    'A straight line.'
    end: Any
    length: Any
    start: Any

class NumberOption:
    "A number field of the tool's options bar, read back with option(key); in mm when is_length."
    kind: Any

class Object:
    'One object in a document, held by id. Attributes are read and written with'
    def attribute_names(self: vro.Object) -> list:
        'Every attribute name this object carries.'
    def attributes(self: vro.Object) -> dict:
        'All attributes as a dict (public units).'
    bounds: Any
    bounds3d: Any
    cls: Any
    def delete(self: vro.Object) -> None:
        "Delete the object (and a group's members)."
    def describe(self: vro.Object) -> list:
        'One dict per attribute: name, unit, storage type, label/description/options when known.'
    def duplicate(self: vro.Object, *, canvas: handle = None) -> object:
        'Copy the object in place; returns the copy. canvas= (a sheet, sheet name or'
    emitted_color: Any
    exists: Any
    def get(self: vro.Object, attribute: str, default: object = None) -> object:
        'Read an attribute, or `default` when the object has none by that name.'
    id: Any
    layer: Any
    location: Any
    locked: Any
    material_color: Any
    mesh_bounds: Any
    mesh_center: Any
    def move(self: vro.Object, dx: object, dy: object = None, dz: object = None) -> None:
        'Move BY a delta (dx, dy, dz) mm. Accepts move(dx, dy[, dz]) or'
    def move_to(self: vro.Object, x: object, y: object = None, z: object = None) -> None:
        "Move TO an absolute point: set the object's origin (its location) to"
    name: Any
    parent: Any
    pivot: Any
    read_only: Any
    def rotate(self: vro.Object, degrees: float, about: handle = None) -> None:
        'Rotate counter-clockwise by `degrees` about `about` (x, y) mm, default the bounds centre.'
    def rotate3d(self: vro.Object, axis: handle, degrees: float, about: handle = None) -> None:
        "Rotate in 3D about `axis` ('x', 'y', 'z' or an (x, y, z) vector, public"
    rotation: Any
    def set_class(self: vro.Object, cls: handle, children: bool = False) -> None:
        'Set the class (a vro.Class). children=True also moves every child'
    def set_layer(self: vro.Object, layer: handle, children: bool = False) -> None:
        'Set the design layer (a vro.Layer). children=True also moves every'
    source_file: Any
    type: Any
    visible: Any
    world_location: Any

class ObjectGone:
    "Raised when a vro.Object's object was deleted (by the script, the user or undo)."

class ObjectSet:
    'An ordered set of objects of one document, held by id. Its bulk calls (set, move, delete) run natively: at 100k objects prefer them to a Python loop.'
    def delete(self: vro.ObjectSet) -> int:
        'Delete every object (one bulk removal). Returns how many were removed.'
    def filter(self: vro.ObjectSet, predicate: function) -> vro.ObjectSet:
        'Objects for which predicate(obj) is true.'
    def first(self: vro.ObjectSet) -> object:
        'The first object that still exists, or None.'
    def get(self: vro.ObjectSet, attribute: str) -> list:
        'One value per object (raises if one lacks the attribute).'
    ids: Any
    def move(self: vro.ObjectSet, dx: handle, dy: handle = None, dz: handle = None) -> int:
        'Move every object BY a delta (dx, dy, dz) mm. Accepts move(dx, dy[, dz]) or'
    def move_to(self: vro.ObjectSet, x: handle, y: handle = None, z: handle = None) -> int:
        'Move the whole set TO an absolute point: translate it rigidly so the centre'
    def of_type(self: vro.ObjectSet, type: str) -> vro.ObjectSet:
        'Only objects of this type name.'
    def select(self: vro.ObjectSet) -> None:
        'Make these objects the canvas selection.'
    def set(self: vro.ObjectSet, attribute: str, value: handle) -> int:
        'Set one attribute on every object that has it (generated parts are skipped).'

class Preview:
    'What a tool draws mid-gesture: lines [((x, y), (x, y))], paths [[(x, y), ...]],'

class ReadOnlyError:
    'Raised when writing to a part generated by a composite, or an attribute Python cannot set.'

class ScheduleTable:
    'A placed, LIVE schedule table (vro.ops.paperwork.schedule_table). Its values'
    error: Any
    exists: Any
    id: Any
    object: Any
    out_of_date: Any
    rows: Any
    size: Any
    def to_csv(self: vro.ScheduleTable, path: str, raw: bool = False) -> None:
        'Write the evaluated rows to a UTF-8 CSV file (RFC-4180). raw=True writes the'
    totals: Any
    def update(self: vro.ScheduleTable) -> None:
        "Re-fit the table to its current rows in one undoable 'Update Table' step"

class Sheet(Object):
    'A paperwork sheet (its canvas). Page setup reads and writes here; sizes are mm.'
    def duplicate(self: vro.Object, name: object = None) -> object:
        'Duplicate this sheet — its page setup, title block and every viewport / text /'
    def export_pdf(self: vro.Object, path: str, dpi: int = 300) -> None:
        'Export this sheet to a PDF file at `path`, no dialog — the same output as'
    height: Any
    margins: Any
    name: Any
    orientation: Any
    def render(self: vro.Sheet, wait: bool = True) -> None:
        "Render the active sheet's viewports and, with wait=True (default), block until"
    def setup(self: vro.Sheet, *, size: object = None, orientation: object = None, margins: object = None, unit: object = None) -> None:
        'Change several page-setup values at once (omitted = keep). Same values as the'
    size: Any
    unit: Any
    viewports: Any
    width: Any

class Text(Object):
    'A text box.'
    html: Any
    text: Any

class TitleBlock(Group):
    "A sheet's title block instance (returned by assign_title_block). It is a"
    def refresh(self: vro.TitleBlock) -> None:
        'Rebuild this title block from its layout and the current field values —'

class TitleBlockPart(Object):
    'A title block part (an Asset placed in a layout slot). texts lists its editable'
    name: Any
    texts: Any

class Tool:
    'Base class of interactive canvas tools written in Python.'
    chord_side: Any
    chord_snap: Any
    def fail(self, message):
        'Refuse the gesture: the message shows in the status bar and nothing is committed.'
    icon: Any
    mode: Any
    mode_name: Any
    modes: Any
    name: Any
    needs_mouse_tracking: Any
    def on_activate(self):
        'The tool became active: set up per-use state.'
    def on_cancel(self):
        'The gesture was cancelled (Escape or right-click): discard pending state.'
    def on_deactivate(self):
        'The user switched to another tool: clear transient state.'
    def on_double_click(self, e):
        'Double click at e.point, for example to finish a multi-point gesture.'
    def on_key(self, e):
        'A key press (e.key, e.text). Returning True consumes the event.'
    def on_move(self, e):
        'The cursor moved to e.point: update preview state and call refresh().'
    def on_press(self, e):
        'Left-button press at e.point (snapped). Returning True consumes the event.'
    def on_release(self, e):
        'Left-button release at e.point: commit geometry through the vro operations.'
    def on_typed(self, values):
        'Typed exact values were committed, one per typed field (None when empty).'
    def option(self, key):
        'The current value of the tool option `key`, or None.'
    options: Any
    def preview(self):
        'What to draw now: a Preview, or None.'
    def refresh(self):
        'Redraw the preview now, outside any event.'
    shortcut: Any
    surface: Any
    toolset: Any
    typed_active: Any
    typed_fields: Any
    typed_text: Any
    def warning_for_view(self, view_scale, width_px, height_px):
        'A status-bar warning for the current zoom, or None.'

class ToolEvent:
    'One input event of a tool handler.'

class Transaction:
    'Context manager returned by Document.transaction().'

class Viewport(Object):
    'A paperwork viewport — a masked window into the design on a sheet, made by'
    frame_size: Any
    def render(self: vro.Viewport) -> None:
        'Render this viewport now and wait for it. A 3D viewport only renders while its'
    def set_class_visibility(self: vro.Viewport, visibility: object) -> None:
        "Set the per-viewport CLASS visibility, a dict {class: 'visible' | 'grey' |"
    def set_department_visibility(self: vro.Viewport, visibility: object) -> None:
        "Set the per-viewport DEPARTMENT visibility, a dict {department: 'visible' |"
    def set_layer_visibility(self: vro.Viewport, visibility: object) -> None:
        "Set the per-viewport DESIGN-LAYER visibility, a dict {layer: 'visible' |"

def add_line(x1: float, y1: float, x2: float, y2: float) -> str:
    'Add a line from (x1, y1) to (x2, y2), in mm with Y up. Returns the object id.'

class app:  # submodule
    'The running application.'
    @staticmethod
    def active_document() -> object:
        'The document scripts act on, or None.'
    @staticmethod
    def error(message: str) -> None:
        'Show an error in the status bar.'
    @staticmethod
    def new() -> None:
        'Start a new document. Runs after the script finishes.'
    @staticmethod
    def open(path: str) -> None:
        'Open a .VRO file. Runs after the script finishes.'
    @staticmethod
    def status(message: str) -> None:
        'Show a message in the status bar.'
    @staticmethod
    def wait_idle() -> None:
        'Finish any pending viewport / sheet renders and drain the event loop, so a'

def check(checks: object = None, scope: object = None) -> list:
    'Lint the drawing and return a list of findings so an agent can verify its'

def count(type_name: str = '') -> int:
    'Number of objects in the document, optionally only those of one type name.'

def doc() -> vro.Document:
    'The active document (shortcut for vro.app.active_document(), raising if none).'

def help(topic=None):
    'Print a compact, always-current reference for the vro API, built from the'

class inspect:  # submodule
    'Read-only views of a drawing for understanding what it contains — made for an'
    @staticmethod
    def block(name: str, limit: int = 1500) -> dict:
        "One block definition's contents in BLOCK-LOCAL mm (origin = its base"
    @staticmethod
    def blocks(limit: int = 200) -> list:
        'Block definitions (a DWG block is an Asset): name, instances placed, parts'
    @staticmethod
    def clusters(gap: object = None, canvas: object = None, of: object = None, frame_fraction: float = 0.6, limit: int = 60, sample_texts: int = 8) -> list:
        'Split a canvas into its separate drawings/items: top-level objects whose'
    @staticmethod
    def extent(obj: object) -> object:
        'True plan extent (xmin, ymin, xmax, ymax) in world mm of one object, block'
    @staticmethod
    def find(region: object, inside: bool = False, canvas: object = None) -> object:
        'Top-level objects whose true extent touches region = (xmin, ymin, xmax,'
    @staticmethod
    def geometry(of: object = None, region: object = None, canvas: object = None, limit: int = 1500) -> list:
        'The drawn primitives of objects, in WORLD mm, with block instances and'
    @staticmethod
    def overview(max_items: int = 30) -> dict:
        'What is in the open drawing, at a glance: per canvas (model space, then each'
    @staticmethod
    def text_extents(text: str, font: object = None, size: float = 12.0, bold: bool = False, italic: bool = False) -> dict:
        "Measure text with the SAME font metrics the drawing's text renderer uses,"
    @staticmethod
    def texts(region: object = None, canvas: object = None, of: object = None, limit: int = 400) -> list:
        'Every visible text in reading order (top to bottom, then left to right),'

class library:  # submodule
    'Search the content library (document symbols, the user library, mounted folders).'
    @staticmethod
    def export(item: object) -> None:
        'Export an asset (title block part, data tag style, symbol) or a title block'
    @staticmethod
    def get(item: object) -> object:
        "The document object for a search dict, (source, id) pair, item name or object: the item's native"
    @staticmethod
    def search(text: str = '', type: object = None) -> list:
        'Library items whose name or a tag holds text (ignoring case; empty = all), of content type type when'

def object_types() -> dict:
    '{type name: describe()-style attribute list} for every drawing object type.'

class ops:  # submodule
    'Operations — the same calls the built-in tools make.'

    class align:  # submodule
        'Align and distribute a set of objects — the same layout the Align & Distribute panel computes.'
        @staticmethod
        def align(objects: object, x: object = None, y: object = None, z: object = None) -> int:
            'Align a set of objects on one or more axes. Each axis is an edge word or None:'
        @staticmethod
        def distribute(objects: object, x: object = None, y: object = None, z: object = None) -> int:
            'Evenly space a set of objects on one or more axes (needs >= 3 objects on that axis; the two extremes'

    class boolean:  # submodule
        'Boolean operations — the same commits the Boolean 2D and Boolean 3D tools make. combine() folds closed 2D shapes into a new 2D shape; combine_solids() runs solid CSG on 3D solids (e.g. push/pull extrusions).'
        @staticmethod
        def combine(objects: Iterable, op: str = 'union') -> object:
            "Fold two or more closed 2D shapes with op: 'union', 'difference' (the first object minus the rest) or"
        @staticmethod
        def combine_solids(objects: Iterable, op: str = 'union') -> object:
            "Solid CSG on two or more 3D solids (push/pull extrusions, generated solids) with op 'union',"

    class dimension:  # submodule
        'Annotation dimensions — the same commits the Linear / Aligned / Radius dimension tools make. Points are (x, y) in mm, plan Y up.'
        @staticmethod
        def aligned(p1: object, p2: object, line_point: object, *, canvas: object = None) -> object:
            'Aligned dimension: measures the full straight-line distance p1->p2, with the dimension line running'
        @staticmethod
        def linear(p1: object, p2: object, line_point: object, angle: object = None, *, canvas: object = None) -> object:
            'Linear dimension measuring p1->p2 along a fixed axis; the dimension line passes through line_point.'
        @staticmethod
        def radius(center: object, arc_point: object, *, canvas: object = None) -> object:
            "Radius dimension: a leader from a point on a circle/arc back to its centre, labelled 'R<value>'."

    class draw:  # submodule
        'Draw primitives. Points are (x, y) in mm, plan Y up.'
        @staticmethod
        def circle(center: object, radius: float, *, canvas: object = None) -> object:
            'Circle by centre and radius (mm).'
        @staticmethod
        def ellipse(center: object, rx: float, ry: float, rotation: float = 0.0, *, canvas: object = None) -> object:
            'Ellipse by centre, semi-axes (mm) and rotation (degrees CCW).'
        @staticmethod
        def line(start: object, end: object, *, canvas: object = None) -> object:
            'Line from start to end. Example: vro.ops.draw.line((0, 0), (1000, 0))'
        @staticmethod
        def polyline(points: object, closed: bool = False, *, canvas: object = None) -> object:
            'Polyline through (x, y) mm points with straight segments; `closed=True` makes a'
        @staticmethod
        def rectangle(corner1: object, corner2: object, *, canvas: object = None) -> object:
            'Axis-aligned rectangle between two opposite corners (mm) — what the Rectangle'
        @staticmethod
        def text(top_left: object, text: str, width: float = 0.0, height: float = 0.0, *, size_mm: float = 0.0, canvas: object = None) -> object:
            'Text box at its top-left corner. width/height 0 = auto-size. size_mm sets the'
    @staticmethod
    def group(objects: object, name: str = '') -> object:
        'Group two or more objects under a new vro.Group at their centroid (the Group tool / Ctrl+G),'

    class lighting:  # submodule
        'Lighting: place fixtures from the library and assign DMX patch / channel / unit numbers, the same commits the tools and DMX Patch panel make.'
        @staticmethod
        def fixtures() -> list:
            'Every patchable lighting fixture of the document, in document order: the default set the patch /'
        @staticmethod
        def number_channels(start: int = 1, fixtures: object = None, sort: str = '', descending: bool = False) -> bool:
            'Write the console channel numbers start, start + 1, ... in the order of sort (as patch). True when'
        @staticmethod
        def patch(universe: int = 1, address: int = 1, fixtures: object = None, sort: str = '', descending: bool = False) -> bool:
            'Patch fixtures (default: all) one after another from universe/address (1-based), never splitting one'
        @staticmethod
        def place_fixture(item: object, at: object = None, attach: bool = True, *, member: object = None, offset: object = None, t: object = None, chord: object = None, span: bool = False, canvas: object = None) -> object:
            'Place a library fixture natively (converted when it was imported into the library, never here);'
        @staticmethod
        def place_fixtures_along(item: object, member: object, count: object = None, spacing: object = None, offsets: object = None, margin: float = 0.0, span: bool = True, chord: object = None, canvas: object = None) -> list:
            'Hang a row of library fixtures under a truss or pipe: count spread from margin to length - margin,'
        @staticmethod
        def renumber_units(start: int = 1, fixtures: object = None, sort: str = '', descending: bool = False) -> bool:
            'Write the position unit numbers start, start + 1, ... in the order of sort (as patch). True when'

    class paperwork:  # submodule
        'Paperwork content — data tags, data tag styles, title block parts and'
        @staticmethod
        def assign_title_block(layout: object, *, sheet: object = None, default: bool = False) -> object:
            'Put a title block layout on a sheet (`sheet`: a sheet or its name; layout None'
        @staticmethod
        def create_viewport(crop: object = None, sheet: object = None, *, scale: float = 50.0, at: object = None, delete_crop: bool = True, layers: object = None, classes: object = None, departments: object = None, bounds: object = None, margin: float = 0.0, view: object = None, target: object = None) -> object:
            'Make a viewport — what right-click > Create Viewport does. Three ways to say'
        @staticmethod
        def data_tag(target: object, at: object = None, *, style: object = None, viewport: object = None, offset: bool = False, model_scale: float = 50.0, leader: object = None, size: object = None, attribute: object = None, format: object = None, canvas: object = None) -> object:
            'Place a graphic data tag on `target` — the SAME DataTagInstance the Data Tags'
        @staticmethod
        def data_tag_style(name: str, *, objects: object = None, origin: object = None, applies_to: object = None, tag: object = None, attribute: object = None, format: object = None, font: object = None, size: object = None, color: object = None, bold: object = None, italic: object = None, align: object = None, box: object = None, leader: object = None) -> object:
            "A graphic Data Tag Style (library content type 'data-tag-style') — the drawn"
        @staticmethod
        def layout_slots(layout: object) -> list:
            "A layout's slots as dicts, in the form title_block_layout() takes."
        @staticmethod
        def schedule_table(columns: object = None, at: object = None, *, source: object = None, type: object = None, subtypes: bool = True, summarise: bool = True, name: str = '', filter: object = None, sort: object = None, group: object = None, preset: object = None) -> object:
            "Place a LIVE ScheduleTable — the SAME table the Schedule panel's Insert-to-sheet"
        @staticmethod
        def set_layout_slots(layout: object, slots: object) -> None:
            "Replace a layout's slots (same dict form as title_block_layout())."
        @staticmethod
        def tag_all(style: object, targets: object, *, viewport: object = None, offset: bool = True, model_scale: float = 50.0, canvas: object = None) -> dict:
            'Tag every matching object in `targets` with `style` in ONE undo step (the same'
        @staticmethod
        def title_block_layout(name: str, slots: object) -> object:
            "A Title Block Layout (library content type 'title-block'): an ordered list of"
        @staticmethod
        def title_block_part(objects: object, name: str, *, origin: object = 'bottom-right', stretch: object = None, stretch_line: object = None, stretch_line_v: object = None, min_width: object = None, min_height: object = None, place: bool = False) -> object:
            'Turn drawing objects (boxes, lines, text with {field} tokens such as'

    class pushpull:  # submodule
        'Push/pull — extrude a closed 2D shape into a solid, the same commit the Push/Pull tool makes.'
        @staticmethod
        def extrude(shape: object, distance: float) -> object:
            'Extrude the closed 2D shape by distance mm along its work-plane normal (Z up for a shape on the ground'

    class rigging:  # submodule
        'Rigging operations — the same commits the Truss and Hoist tools make.'
        @staticmethod
        def hang(object: object, at: object = None, side: str = 'bottom', lift: bool = True, *, member: object = None, offset: object = None, t: object = None, chord: object = None, span: bool = False) -> bool:
            'Hang an existing object (fixture, hoist, anything) on a truss/pipe chord.'
        @staticmethod
        def host_of(object: object) -> object:
            "What an object hangs on: {object, member, offset (mm from the member's start face), point}, or None when"
        @staticmethod
        def hung_objects(member: object, span: bool = False) -> list:
            'Everything hanging on a truss/pipe (fixtures, hoists, soft goods), sorted along it; with span=True along'
        @staticmethod
        def member_info(member: object) -> dict:
            'Geometry of a truss/pipe (a part of one resolves to it).'
        @staticmethod
        def place_hoist(at: object = None, insert_height: float = 1000.0, attach: bool = True, *, member: object = None, offset: object = None, t: object = None, span: bool = False, canvas: object = None) -> object:
            "Place a chain hoist whose motor body hangs at insert_height mm; the chain drops to the truss's top chord."
        @staticmethod
        def place_run(start: object, end: object, elevation: float = 0.0, lengths: object = None, shape: str = 'Square', width: float = 300.0, height: float = 300.0, chord_diameter: float = 50.0, name: str = '', *, canvas: object = None) -> list:
            'Build a straight, face-connected truss run from start=(x, y) to end=(x, y) mm at elevation mm:'
        @staticmethod
        def place_truss(at: object, length: object = None, elevation: float = 0.0, connect: bool = True, shape: str = 'Square', width: float = 300.0, height: float = 300.0, chord_diameter: float = 50.0, name: str = '', insert_connections: bool = False, *, canvas: object = None) -> object:
            'Place a straight generic truss at plan point at=(x, y) in mm.'
        @staticmethod
        def runs(member: object = None) -> list:
            'Every truss run of the drawing (or the run of member): {name, start, end, trim, length, profile, pieces,'
        @staticmethod
        def span(member: object) -> list:
            'The face-connected run a truss/pipe belongs to, in order from one free end: {member, offset, length,'
        @staticmethod
        def unhang(object: object) -> bool:
            'Detach an object from the truss/pipe it hangs on; it keeps its world position. False when it was not'

    class staging:  # submodule
        'Staging: place stage decks through the same layer the Stage Deck tool commits.'
        @staticmethod
        def place_deck(at: object, width: float = 2000.0, depth: float = 1000.0, height: float = 600.0, shape: str = 'Rectangular', label: str = '', *, canvas: object = None) -> object:
            'Place a stage deck centred on at=(x, y) mm: width, depth and height (deck top above the floor) in mm,'

    class transform:  # submodule
        'Move / rotate / scale / mirror / duplicate a set of objects — the same commits the Move / Rotate / Scale / Mirror tools make.'
        @staticmethod
        def array(objects: object, count: int, dx: float = 0.0, dy: float = 0.0, dz: float = 0.0, *, canvas: object = None) -> list:
            'Linear array: count copies of the objects, copy k offset by k*(dx, dy, dz) mm from the source; returns'
        @staticmethod
        def duplicate(objects: object, dx: float = 0.0, dy: float = 0.0, dz: float = 0.0, *, canvas: object = None) -> list:
            'Duplicate a set of objects, offsetting each copy by (dx, dy, dz) mm (0 = in place); returns the copies.'
        @staticmethod
        def mirror(objects: object, start: object, end: object, copy: bool = True, *, canvas: object = None) -> list:
            'Mirror a set of objects across the line from start=(x, y) to end=(x, y) mm: mirrored copies with copy'
        @staticmethod
        def move(objects: object, dx: object, dy: object = None, dz: object = None) -> None:
            'Move a set of objects BY a delta (dx, dy, dz) mm (plan Y up, Z up): separate numbers or one tuple.'
        @staticmethod
        def move_to(objects: object, x: object, y: object = None, z: object = None) -> None:
            "Move a set of objects TO (x, y[, z]) mm: translate the set rigidly so the centre of the members' world"
        @staticmethod
        def rotate(objects: object, degrees: float, about: object = None) -> None:
            'Rotate a set of objects counter-clockwise by degrees about the plan point about=(x, y) mm, or the'
        @staticmethod
        def scale(objects: object, factor: float, about: object = None) -> None:
            'Uniformly scale a set of objects by factor (> 0) about the plan point about=(x, y) mm, or the'

def register_command(label: str, fn: object) -> str:
    "Add a command to the Scripts menu. Running it calls fn() as one undo step named after the label. Call from a plugin's register(); the command is removed when the plugin unloads. Returns the command id."

def register_tool(tool: object) -> str:
    "Register an interactive tool: a vro.Tool subclass (or an instance). It appears in the toolbox and behaves like a built-in tool. Call from a plugin's register(); it is removed when the plugin unloads. Returns the tool id."

def scripts_dir() -> str:
    'The user scripts folder (loose *.py scripts, plugin folders, modules/).'

class snap:  # submodule
    'Find the rigging snap targets the tools use: attachment chords and free connection faces. Points are (x, y) in mm, plan Y up.'
    @staticmethod
    def chord(point: object, side: str = 'bottom') -> object:
        'The attachment chord a tool snaps to within 100 mm (plus the chord radius) of point=(x, y) mm:'
    @staticmethod
    def connection_faces(member: object = None) -> list:
        "Free connection faces of every member, or of member's face-connected run: {member, index (0 start,"
    @staticmethod
    def truss_face(point: object) -> object:
        'The free connection face place_truss would butt onto near point=(x, y) mm (a truss within 500 mm plus'

def tools() -> list:
    'The ids of the script tools currently registered.'

class ui:  # submodule
    'Host GUI capabilities (interactive editors, pickers). GUI-only: each raises in a headless run.'
    @staticmethod
    def edit_text(obj: object) -> None:
        'Open the inline text editor on a text object, focused for typing — the same editor the built-in Text tool opens after it places a box. Call it after vro.ops.draw.text to let the user type straight away. GUI-only: raises RuntimeError in a headless run.'
    @staticmethod
    def pick_library_item(type: object = None) -> object:
        "Open the content-library picker filtered to content `type` and block until the user picks a row or dismisses it. Returns the chosen row as {id, source, name, type, folder, tags} (plus a `profile` dict in mm — {name, shape, width, height, chord_diameter, length} — for a picked 'Straight Truss' row), or None if dismissed. Raises in a headless host."

def unregister_command(command_id: str) -> bool:
    'Remove a command added with register_command. Returns False if it was not registered.'

def unregister_tool(tool_id: object) -> bool:
    'Remove a tool added with register_tool. Returns False if it was not registered.'
