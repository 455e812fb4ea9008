// In-memory model of one drawing, as the drawing workers convert it: an
// ordered object list where every object has a handle, a kind number and a
// kind-specific record, entities carry layer, owner, colour and lineweight,
// and references between objects are handle references. The ASCII DXF reader
// fills it; the DWG reader is a separate program that will fill the same model.
//
// Records are plain structs owned by the drawing (released by dwg_free);
// strings are zero-terminated bytes exactly as the file holds them, and every
// count field equals the number of elements actually stored.
#pragma once

#include <cstddef>
#include <cstdint>

// Release numbers of a drawing; the gaps leave room for the releases that
// only the DWG reader meets.
enum DWG_VERSION_TYPE : uint32_t {
    R_INVALID = 0,
    R_12 = 17,
    R_13 = 21,
    R_14 = 23,
    R_2000b = 24,
    R_2000 = 25,
    R_2004 = 31,
    R_2007 = 34,
    R_2010 = 36,
    R_2013 = 38,
    R_2018 = 40,
};

enum DWG_OBJECT_SUPERTYPE : uint8_t {
    DWG_SUPERTYPE_ENTITY = 0,
    DWG_SUPERTYPE_OBJECT = 1,
};

// Fixed kind numbers 1..82 as DWG files number them; classes of variable kind
// above them.
enum DWG_OBJECT_TYPE : uint32_t {
    DWG_TYPE_UNUSED = 0,
    DWG_TYPE_TEXT = 1,
    DWG_TYPE_ATTRIB = 2,
    DWG_TYPE_ATTDEF = 3,
    DWG_TYPE_BLOCK = 4,
    DWG_TYPE_ENDBLK = 5,
    DWG_TYPE_SEQEND = 6,
    DWG_TYPE_INSERT = 7,
    DWG_TYPE_MINSERT = 8,
    DWG_TYPE_VERTEX_2D = 10,
    DWG_TYPE_VERTEX_3D = 11,
    DWG_TYPE_VERTEX_MESH = 12,
    DWG_TYPE_VERTEX_PFACE = 13,
    DWG_TYPE_VERTEX_PFACE_FACE = 14,
    DWG_TYPE_POLYLINE_2D = 15,
    DWG_TYPE_POLYLINE_3D = 16,
    DWG_TYPE_ARC = 17,
    DWG_TYPE_CIRCLE = 18,
    DWG_TYPE_LINE = 19,
    DWG_TYPE_DIMENSION_ORDINATE = 20,
    DWG_TYPE_DIMENSION_LINEAR = 21,
    DWG_TYPE_DIMENSION_ALIGNED = 22,
    DWG_TYPE_DIMENSION_ANG3PT = 23,
    DWG_TYPE_DIMENSION_ANG2LN = 24,
    DWG_TYPE_DIMENSION_RADIUS = 25,
    DWG_TYPE_DIMENSION_DIAMETER = 26,
    DWG_TYPE_POINT = 27,
    DWG_TYPE_3DFACE = 28,
    DWG_TYPE_POLYLINE_PFACE = 29,
    DWG_TYPE_POLYLINE_MESH = 30,
    DWG_TYPE_SOLID = 31,
    DWG_TYPE_TRACE = 32,
    DWG_TYPE_SHAPE = 33,
    DWG_TYPE_VIEWPORT = 34,
    DWG_TYPE_ELLIPSE = 35,
    DWG_TYPE_SPLINE = 36,
    DWG_TYPE_REGION = 37,
    DWG_TYPE_3DSOLID = 38,
    DWG_TYPE_BODY = 39,
    DWG_TYPE_RAY = 40,
    DWG_TYPE_XLINE = 41,
    DWG_TYPE_DICTIONARY = 42,
    DWG_TYPE_OLEFRAME = 43,
    DWG_TYPE_MTEXT = 44,
    DWG_TYPE_LEADER = 45,
    DWG_TYPE_TOLERANCE = 46,
    DWG_TYPE_MLINE = 47,
    DWG_TYPE_BLOCK_CONTROL = 48,
    DWG_TYPE_BLOCK_HEADER = 49,
    DWG_TYPE_LAYER_CONTROL = 50,
    DWG_TYPE_LAYER = 51,
    DWG_TYPE_STYLE_CONTROL = 52,
    DWG_TYPE_STYLE = 53,
    DWG_TYPE_LTYPE_CONTROL = 56,
    DWG_TYPE_LTYPE = 57,
    DWG_TYPE_VIEW_CONTROL = 60,
    DWG_TYPE_VIEW = 61,
    DWG_TYPE_UCS_CONTROL = 62,
    DWG_TYPE_UCS = 63,
    DWG_TYPE_VPORT_CONTROL = 64,
    DWG_TYPE_VPORT = 65,
    DWG_TYPE_APPID_CONTROL = 66,
    DWG_TYPE_APPID = 67,
    DWG_TYPE_DIMSTYLE_CONTROL = 68,
    DWG_TYPE_DIMSTYLE = 69,
    DWG_TYPE_GROUP = 72,
    DWG_TYPE_MLINESTYLE = 73,
    DWG_TYPE_OLE2FRAME = 74,
    DWG_TYPE_LWPOLYLINE = 77,
    DWG_TYPE_HATCH = 78,
    DWG_TYPE_XRECORD = 79,
    DWG_TYPE_PLACEHOLDER = 80,
    DWG_TYPE_LAYOUT = 82,
    // Variable kinds; an object of a class this model has no number for keeps
    // its file name in `name` and one of the two UNKNOWN numbers.
    DWG_TYPE_UNKNOWN_ENT = 500,
    DWG_TYPE_UNKNOWN_OBJ = 501,
    DWG_TYPE_IMAGE = 647,
    DWG_TYPE_IMAGEDEF = 648,
    DWG_TYPE_MULTILEADER = 671,
    DWG_TYPE_PDFDEFINITION = 679,
    DWG_TYPE_PDFUNDERLAY = 680,
    DWG_TYPE_WIPEOUT = 730,
};

// Result bits of a read. Any of DWG_ERR_CRITICAL means no usable drawing.
enum DWG_ERROR : int {
    DWG_NOERR = 0,
    DWG_ERR_WRONGCRC = 0x1,
    DWG_ERR_NOTYETSUPPORTED = 0x2,
    DWG_ERR_UNHANDLEDCLASS = 0x4,
    DWG_ERR_INVALIDTYPE = 0x8,
    DWG_ERR_INVALIDHANDLE = 0x10,
    DWG_ERR_INVALIDEED = 0x20,
    DWG_ERR_VALUEOUTOFBOUNDS = 0x40,
    DWG_ERR_CLASSESNOTFOUND = 0x80,
    DWG_ERR_SECTIONNOTFOUND = 0x100,
    DWG_ERR_PAGENOTFOUND = 0x200,
    DWG_ERR_INTERNALERROR = 0x400,
    DWG_ERR_INVALIDDWG = 0x800,
    DWG_ERR_IOERROR = 0x1000,
    DWG_ERR_OUTOFMEM = 0x2000,
    DWG_ERR_CRITICAL = 0x3A00,
};

struct Dwg_Object;

struct Dwg_Handle {
    uint8_t code = 0;
    uint64_t value = 0;
};

struct Dwg_Object_Ref {
    Dwg_Object *obj = nullptr; // null when the handle names no object of the drawing
    Dwg_Handle handleref;
    uint64_t absolute_ref = 0;
};

struct Dwg_Color {
    int16_t index = 256;
    uint32_t rgb = 0;        // top byte 0xC2: true colour in the low 24 bits
    uint32_t alpha_raw = 0;  // the transparency word as stored
    uint8_t alpha_type = 0;  // top byte of alpha_raw (DXF: 2 = explicit opacity)
    uint8_t alpha = 0;       // low byte of alpha_raw
    // Set by the write side only: 0x80 true colour, 0x20 transparency given;
    // method 0xC2 marks `rgb` as a plain 0xRRGGBB true colour.
    uint16_t flag = 0;
    uint8_t method = 0;
};

struct dwg_point_2d {
    double x = 0, y = 0;
};
struct dwg_point_3d {
    double x = 0, y = 0, z = 0;
};

// ---- entity records (DXF group codes in the comments) ----

struct Dwg_Entity_LINE {
    dwg_point_3d start; // 10 20 30
    dwg_point_3d end;   // 11 21 31
    double thickness = 0;
    dwg_point_3d extrusion{0, 0, 1};
};
struct Dwg_Entity_POINT {
    double x = 0, y = 0, z = 0; // 10 20 30
    double thickness = 0;
    dwg_point_3d extrusion{0, 0, 1};
};
struct Dwg_Entity_RAY { // also XLINE
    dwg_point_3d point;  // 10 20 30
    dwg_point_3d vector; // 11 21 31
};
struct Dwg_Entity_CIRCLE {
    dwg_point_3d center; // 10 20 30
    double radius = 0;   // 40
    double thickness = 0;
    dwg_point_3d extrusion{0, 0, 1};
};
struct Dwg_Entity_ARC {
    dwg_point_3d center;
    double radius = 0;
    double thickness = 0;
    dwg_point_3d extrusion{0, 0, 1};
    double start_angle = 0; // 50, radians in memory
    double end_angle = 0;   // 51, radians in memory
};
struct Dwg_Entity_ELLIPSE {
    dwg_point_3d center;  // 10 20 30
    dwg_point_3d sm_axis; // 11 21 31, relative to the centre
    dwg_point_3d extrusion{0, 0, 1};
    double axis_ratio = 1;  // 40
    double start_angle = 0; // 41
    double end_angle = 0;   // 42
};
struct Dwg_Entity_SOLID { // also TRACE
    double thickness = 0;
    double elevation = 0; // 30
    dwg_point_2d corner1, corner2, corner3, corner4; // 10/20 .. 13/23
    dwg_point_3d extrusion{0, 0, 1};
};
struct Dwg_LWPOLYLINE_width {
    double start = 0, end = 0;
};
struct Dwg_Entity_LWPOLYLINE {
    uint16_t flag = 0; // 512 closed, 256 linetype generation
    double const_width = 0, elevation = 0, thickness = 0;
    dwg_point_3d extrusion{0, 0, 1};
    uint32_t num_points = 0;
    dwg_point_2d *points = nullptr;
    uint32_t num_bulges = 0; // up to the last vertex that stores a bulge
    double *bulges = nullptr;
    uint32_t num_widths = 0;
    Dwg_LWPOLYLINE_width *widths = nullptr;
};
struct Dwg_Entity_POLYLINE_2D {
    uint16_t flag = 0; // 70
    uint16_t curve_type = 0;
    double start_width = 0, end_width = 0, thickness = 0, elevation = 0;
    dwg_point_3d extrusion{0, 0, 1};
};
struct Dwg_Entity_POLYLINE_3D {
    uint16_t flag = 0;
    uint16_t curve_type = 0;
};
struct Dwg_Entity_POLYLINE_PFACE {
    uint16_t numverts = 0, numfaces = 0; // 71 72
};
struct Dwg_Entity_POLYLINE_MESH {
    uint16_t flag = 0;
    uint16_t num_m_verts = 0, num_n_verts = 0; // 71 72
};
struct Dwg_Entity_VERTEX_2D {
    uint16_t flag = 0;   // 70: 8 curve-fit vertex, 16 spline frame control point
    dwg_point_3d point;  // 10 20 30
    double start_width = 0, end_width = 0;
    double bulge = 0;    // 42
    double tangent_dir = 0;
};
struct Dwg_Entity_VERTEX_3D { // also VERTEX_MESH and VERTEX_PFACE
    uint16_t flag = 0;
    dwg_point_3d point;
};
struct Dwg_Entity_VERTEX_PFACE_FACE {
    uint16_t flag = 0;
    int16_t vertind[4] = {0, 0, 0, 0}; // 71..74
};
struct Dwg_Entity_INSERT { // also MINSERT
    dwg_point_3d ins_pt;             // 10 20 30
    dwg_point_3d scale{1, 1, 1};     // 41 42 43
    double rotation = 0;             // 50, radians in memory
    dwg_point_3d extrusion{0, 0, 1};
    uint8_t has_attribs = 0;         // 66
    uint16_t num_cols = 1, num_rows = 1; // 70 71
    double col_spacing = 0, row_spacing = 0; // 44 45
    Dwg_Object_Ref *block_header = nullptr;  // 2, by name
};
struct Dwg_Entity_ATTDEF { // also ATTRIB
    uint8_t flags = 0; // 70: 1 invisible, 2 constant, 4 verify, 8 preset
    dwg_point_2d ins_pt;       // 10 20
    double height = 0;         // 40
    double rotation = 0;       // 50, radians in memory
    char *default_value = nullptr; // 1: the value (ATTRIB) or the default (ATTDEF)
    char *tag = nullptr;       // 2
    char *prompt = nullptr;    // 3, ATTDEF only
    Dwg_Object_Ref *style = nullptr; // 7, by name
};
struct Dwg_Entity_TEXT {
    dwg_point_2d ins_pt;       // 10 20
    dwg_point_2d alignment_pt; // 11 21
    double height = 0;         // 40
    double rotation = 0;       // 50, radians in memory
    char *text_value = nullptr; // 1
    uint16_t horiz_alignment = 0; // 72
    uint16_t vert_alignment = 0;  // 73
    Dwg_Object_Ref *style = nullptr; // 7, by name
};
struct Dwg_Entity_MTEXT {
    dwg_point_3d ins_pt;               // 10 20 30
    dwg_point_3d x_axis_dir{1, 0, 0};  // 11 21 31 (from 50 when only the angle is given)
    double text_height = 0;            // 40
    double rect_width = 0;             // 41
    double rect_height = 0;            // 46
    uint16_t attachment = 1;           // 71
    char *text = nullptr;              // the 3 groups, then the 1
    Dwg_Object_Ref *style = nullptr;   // 7, by name
};
struct Dwg_SPLINE_control_point {
    double x = 0, y = 0, z = 0, w = 1; // 10 20 30, 41
};
struct Dwg_Entity_SPLINE {
    uint16_t flag = 0;      // 70
    uint8_t closed_b = 0;   // bit 1 of 70
    uint8_t rational = 0;   // bit 4 of 70
    uint8_t weighted = 0;   // some control point carries a 41
    uint16_t degree = 0;    // 71
    dwg_point_3d beg_tan_vec; // 12 22 32
    dwg_point_3d end_tan_vec; // 13 23 33
    uint16_t num_fit_pts = 0;
    dwg_point_3d *fit_pts = nullptr;   // 11 21 31
    uint32_t num_knots = 0;
    double *knots = nullptr;           // 40
    uint32_t num_ctrl_pts = 0;
    Dwg_SPLINE_control_point *ctrl_pts = nullptr;
};
// One record for every dimension kind; each kind reads the fields it has.
struct Dwg_Entity_DIMENSION {
    dwg_point_3d def_pt;        // 10 20 30
    dwg_point_2d text_midpt;    // 11 21
    char *user_text = nullptr;  // 1
    double act_measurement = 0; // 42
    Dwg_Object_Ref *dimstyle = nullptr; // 3, by name
    dwg_point_3d xline1_pt;     // 13 23 33
    dwg_point_3d xline2_pt;     // 14 24 34
    double dim_rotation = 0;    // 50, radians in memory
    dwg_point_3d first_arc_pt;  // 15 25 35
    double leader_len = 0;      // 40
};
struct Dwg_HATCH_PolylinePath {
    dwg_point_2d point; // 10 20
    double bulge = 0;   // 42
};
struct Dwg_HATCH_ControlPoint {
    dwg_point_2d point; // 10 20
    double weight = 0;  // 42
};
struct Dwg_HATCH_PathSeg {
    uint8_t curve_type = 0;     // 72: 1 line, 2 arc, 3 elliptic arc, 4 spline
    dwg_point_2d first_endpoint;  // 10 20: line start, arc centre
    dwg_point_2d second_endpoint; // 11 21: line end, major axis end
    double radius = 0;          // 40: radius, or minor to major ratio
    double start_angle = 0;     // 50, radians in memory
    double end_angle = 0;       // 51, radians in memory
    uint8_t is_ccw = 0;         // 73
    uint32_t num_control_points = 0;
    Dwg_HATCH_ControlPoint *control_points = nullptr;
    uint32_t num_fitpts = 0;
    dwg_point_2d *fitpts = nullptr; // 11 21
};
struct Dwg_HATCH_Path {
    uint32_t flag = 0;            // 92: 2 polyline path
    uint32_t num_segs_or_paths = 0; // edges or vertices stored
    Dwg_HATCH_PathSeg *segs = nullptr;
    uint8_t bulges_present = 0;   // 72
    uint8_t closed = 0;           // 73
    Dwg_HATCH_PolylinePath *polyline_paths = nullptr;
};
struct Dwg_Entity_HATCH {
    uint8_t is_solid_fill = 0;  // 70
    uint32_t is_gradient_fill = 0; // 450
    dwg_point_3d extrusion{0, 0, 1}; // 210
    uint32_t num_paths = 0;
    Dwg_HATCH_Path *paths = nullptr;
};
struct Dwg_Entity_LEADER {
    uint8_t arrowhead_on = 0;   // 71
    uint32_t num_points = 0;
    dwg_point_3d *points = nullptr; // 10 20 30
    double dimasz = 0;          // the leader's own arrow size, when it stores one
};
struct Dwg_LEADER_Line {
    uint32_t num_points = 0;
    dwg_point_3d *points = nullptr; // 10 20 30
};
struct Dwg_LEADER_Node { // one leader root of a multileader
    uint8_t has_dogleg = 0;          // 291
    dwg_point_3d lastleaderlinept;   // 10 20 30
    dwg_point_3d dogleg_vector;      // 11 21 31
    double landing_distance = 0;     // 40, the dogleg length
    uint32_t num_lines = 0;
    Dwg_LEADER_Line *lines = nullptr;
};
struct Dwg_MLEADER_Content {
    char *default_text = nullptr;    // 304
    dwg_point_3d text_location;      // 12 22 32
    double text_rotation = 0;        // 42, radians
    double text_height = 0;          // the content's own height; 0 when it stores none
};
struct Dwg_MLEADER_AnnotContext {
    uint32_t num_leaders = 0;
    Dwg_LEADER_Node *leaders = nullptr;
    double text_height = 0;  // 41
    double arrow_size = 0;   // 140
    uint8_t has_content_txt = 0; // 290
    Dwg_MLEADER_Content content;
};
struct Dwg_Entity_MULTILEADER {
    Dwg_MLEADER_AnnotContext ctx;
    double arrow_size = 0; // 42 of the entity
};
struct Dwg_Entity_IMAGE { // also WIPEOUT
    dwg_point_3d pt0;    // 10 20 30
    dwg_point_3d uvec;   // 11 21 31
    dwg_point_3d vvec;   // 12 22 32
    dwg_point_2d image_size; // 13 23, pixels
    uint16_t display_props = 0; // 70: 1 show image
    uint32_t num_clip_verts = 0;
    dwg_point_2d *clip_verts = nullptr; // 14 24
    Dwg_Object_Ref *imagedef = nullptr; // 340
};
struct Dwg_Entity_UNDERLAY { // PDFUNDERLAY
    dwg_point_3d ins_pt;          // 10 20 30
    dwg_point_3d scale{1, 1, 1};  // 41 42 43
    double angle = 0;             // 50, radians in memory
    Dwg_Object_Ref *definition_id = nullptr; // 340
};
struct Dwg_Entity_BLOCK {
    char *name = nullptr; // 2
};
struct Dwg_Entity_VIEWPORT {
    uint32_t status_flag = 0;                 // 90
    Dwg_Object_Ref *clip_boundary = nullptr;  // 340
    dwg_point_3d center;                      // 10 20 30
    double width = 0, height = 0;             // 40 41
    int16_t id = 0;                           // 69
    dwg_point_2d VIEWCTR;                     // 12 22
    double VIEWSIZE = 0;                      // 45
    dwg_point_3d view_target;                 // 17 27 37
    dwg_point_3d VIEWDIR{0, 0, 1};            // 16 26 36
    double twist_angle = 0;                   // 51, radians in memory
    uint32_t num_frozen_layers = 0;
    Dwg_Object_Ref **frozen_layers = nullptr; // 331
};

// ---- non-graphical records ----

struct Dwg_Object_LAYER {
    char *name = nullptr; // 2
    uint16_t flag = 0;    // 70
    bool frozen = false, off = false, locked = false;
    Dwg_Color color;      // 62 (negative: off), 420, transparency from extended data
    uint8_t linewt = 29;  // 370
};
struct Dwg_Object_STYLE {
    char *name = nullptr;          // 2
    uint16_t flag = 0;             // 70
    double text_size = 0;          // 40, 0 when the height is not fixed
    char *font_file = nullptr;     // 3
    char *bigfont_file = nullptr;  // 4
};
struct Dwg_Object_DIMSTYLE {
    char *name = nullptr;               // 2
    double DIMTXT = 0;                  // 140
    double DIMSCALE = 1;                // 40
    double DIMASZ = 0;                  // 41
    double DIMLFAC = 1;                 // 144
    double DIMRND = 0;                  // 45
    int16_t DIMDEC = 0;                 // 271
    int16_t DIMZIN = 0;                 // 78
    int16_t DIMLUNIT = 2;               // 277
    Dwg_Color DIMCLRT;                  // 178; a true colour from extended data (below)
    Dwg_Color DIMCLRD;                  // 176; likewise
    char *DIMPOST = nullptr;            // 3
    Dwg_Object_Ref *DIMTXSTY = nullptr; // 340
};
// DXF has no groups for a dimension style's true colours. A DWG converted to
// DXF text carries them as extended data of this application: the colour's
// group code (1070: 176 or 178), then its 0xRRGGBB value (1071).
inline constexpr char kDimStyleColourApp[] = "VRO_DIMSTYLE_COLOR";
struct Dwg_Object_BLOCK_HEADER {
    char *name = nullptr;   // 2
    uint16_t flag = 0;      // 70 of the BLOCK
    dwg_point_3d base_pt;   // 10 20 30 of the BLOCK
    Dwg_Object_Ref *layout = nullptr; // 340
};
struct Dwg_Object_PLOTSETTINGS {
    char *page_setup_name = nullptr; // 1
    char *printer_cfg_file = nullptr; // 2
    char *paper_size = nullptr;       // 4
    double left_margin = 0, bottom_margin = 0, right_margin = 0, top_margin = 0; // 40..43
    double paper_width = 0, paper_height = 0; // 44 45
    dwg_point_2d plot_origin;                 // 46 47
    uint16_t plot_layout_flags = 0;           // 70
    uint16_t plot_paper_unit = 0;             // 72
    uint16_t plot_rotation_mode = 0;          // 73
    double paper_units = 1;                   // 142
    double drawing_units = 1;                 // 143
};
struct Dwg_Object_LAYOUT {
    Dwg_Object_PLOTSETTINGS plotsettings;
    char *layout_name = nullptr;    // 1
    uint16_t layout_flags = 0;      // 70
    uint16_t tab_order = 0;         // 71
    dwg_point_2d minimum_limits;    // 10 20
    dwg_point_2d maximum_limits;    // 11 21
    dwg_point_3d INSBASE;           // 12 22 32
    dwg_point_3d EXTMIN;            // 14 24 34
    dwg_point_3d EXTMAX;            // 15 25 35
    Dwg_Object_Ref *block_header = nullptr;    // 330 of the layout part
    Dwg_Object_Ref *active_viewport = nullptr; // 331
};
struct Dwg_Object_IMAGEDEF {
    char *file_path = nullptr; // 1
};
struct Dwg_Object_PDFDEFINITION {
    char *filename = nullptr; // 1
    char *name = nullptr;     // 2, the page
};

struct Dwg_Object_Entity {
    Dwg_Object *objid = nullptr;
    Dwg_Object_Ref *ownerhandle = nullptr; // 330
    Dwg_Object_Ref *layer = nullptr;       // 8, by name
    Dwg_Color color;                       // 62 420 440
    uint8_t linewt = 29;                   // 370 as an index, see dxf_cvt_lweight
    uint8_t entmode = 2;                   // 0 in a block, 1 paper space, 2 model space
    uint8_t invisible = 0;                 // 60
    union {
        void *any;
        Dwg_Entity_LINE *LINE;
        Dwg_Entity_POINT *POINT;
        Dwg_Entity_RAY *RAY;
        Dwg_Entity_RAY *XLINE;
        Dwg_Entity_CIRCLE *CIRCLE;
        Dwg_Entity_ARC *ARC;
        Dwg_Entity_ELLIPSE *ELLIPSE;
        Dwg_Entity_SOLID *SOLID;
        Dwg_Entity_SOLID *TRACE;
        Dwg_Entity_LWPOLYLINE *LWPOLYLINE;
        Dwg_Entity_POLYLINE_2D *POLYLINE_2D;
        Dwg_Entity_POLYLINE_3D *POLYLINE_3D;
        Dwg_Entity_POLYLINE_PFACE *POLYLINE_PFACE;
        Dwg_Entity_POLYLINE_MESH *POLYLINE_MESH;
        Dwg_Entity_VERTEX_2D *VERTEX_2D;
        Dwg_Entity_VERTEX_3D *VERTEX_3D;
        Dwg_Entity_VERTEX_3D *VERTEX_MESH;
        Dwg_Entity_VERTEX_3D *VERTEX_PFACE;
        Dwg_Entity_VERTEX_PFACE_FACE *VERTEX_PFACE_FACE;
        Dwg_Entity_INSERT *INSERT;
        Dwg_Entity_INSERT *MINSERT;
        Dwg_Entity_ATTDEF *ATTDEF;
        Dwg_Entity_ATTDEF *ATTRIB;
        Dwg_Entity_BLOCK *BLOCK;
        Dwg_Entity_VIEWPORT *VIEWPORT;
        Dwg_Entity_TEXT *TEXT;
        Dwg_Entity_MTEXT *MTEXT;
        Dwg_Entity_SPLINE *SPLINE;
        Dwg_Entity_DIMENSION *DIMENSION;
        Dwg_Entity_HATCH *HATCH;
        Dwg_Entity_LEADER *LEADER;
        Dwg_Entity_MULTILEADER *MULTILEADER;
        Dwg_Entity_IMAGE *IMAGE;
        Dwg_Entity_IMAGE *WIPEOUT;
        Dwg_Entity_UNDERLAY *PDFUNDERLAY;
    } tio{nullptr};
};

struct Dwg_Object_Object {
    Dwg_Object *objid = nullptr;
    Dwg_Object_Ref *ownerhandle = nullptr; // 330
    union {
        void *any;
        Dwg_Object_LAYER *LAYER;
        Dwg_Object_STYLE *STYLE;
        Dwg_Object_DIMSTYLE *DIMSTYLE;
        Dwg_Object_BLOCK_HEADER *BLOCK_HEADER;
        Dwg_Object_LAYOUT *LAYOUT;
        Dwg_Object_IMAGEDEF *IMAGEDEF;
        Dwg_Object_PDFDEFINITION *PDFDEFINITION;
    } tio{nullptr};
};

struct Dwg_Data;

struct Dwg_Object {
    uint32_t index = 0;     // position in the drawing's object list
    uint32_t type = 0;      // kind number
    uint32_t fixedtype = 0; // kind number; equals `type` for every kind this model names
    DWG_OBJECT_SUPERTYPE supertype = DWG_SUPERTYPE_OBJECT;
    const char *name = nullptr; // kind name ("LINE", "POLYLINE_2D", or the file's class name)
    Dwg_Handle handle;
    union {
        Dwg_Object_Entity *entity;
        Dwg_Object_Object *object;
    } tio{nullptr};
    Dwg_Data *parent = nullptr;
};

struct Dwg_Header {
    DWG_VERSION_TYPE version = R_INVALID;      // release of the model as read
    DWG_VERSION_TYPE from_version = R_INVALID; // release recorded in the file
    uint16_t codepage = 0;
};

struct Dwg_Header_Variables {
    uint16_t INSUNITS = 0;
    uint64_t HANDSEED = 0;
};

struct Dwg_Storage;

struct Dwg_Data {
    Dwg_Header header;
    Dwg_Header_Variables header_vars;
    uint32_t num_objects = 0;
    Dwg_Object *object = nullptr;
    uint32_t opts = 0;
    // A sentence for the user when a read fails for a reason the error bits
    // cannot say (an unsupported file form); null otherwise.
    const char *error_detail = nullptr;
    // A sentence naming where a damaged file stopped being read; what came
    // before that point is kept. Null for a file read to its end.
    const char *damage_detail = nullptr;
    // Entities left out because a coordinate was not a finite number.
    uint32_t num_nonfinite_skipped = 0;
    Dwg_Storage *storage = nullptr; // owns everything above; released by dwg_free
};

// Reads an ASCII DXF file (R12 to 2018). Returns the DWG_ERROR bits; any
// critical bit means the drawing holds nothing usable. Call dwg_free after
// every read.
int dxf_read_file(const char *path, Dwg_Data *dwg);
// The same from bytes in memory.
int dxf_read_memory(const char *data, size_t size, Dwg_Data *dwg);
// Reads a DWG file.
int dwg_read_file(const char *path, Dwg_Data *dwg);
// Releases what a read attached to the drawing and clears it.
void dwg_free(Dwg_Data *dwg);

// The object whose own handle is `absref`, or null.
Dwg_Object *dwg_resolve_handle(const Dwg_Data *dwg, uint64_t absref);
// A reference to the model-space block record, or null when there is none.
Dwg_Object_Ref *dwg_model_space_ref(Dwg_Data *dwg);

// Lineweight index (0..23, 29 ByLayer, 30 ByBlock, 31 default) to hundredths
// of a millimetre (-1, -2, -3 for the three codes; 0 for other indexes).
int16_t dxf_cvt_lweight(uint8_t index);
// Hundredths of a millimetre (or -1, -2, -3) to the nearest lineweight index.
uint8_t dxf_revcvt_lweight(int16_t lw);
