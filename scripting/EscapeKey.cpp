/*
 * Asks the X server whether Escape is held and whether the input focus lies in one of this
 * program's windows. The GUI thread gathers the native ids with ourWindowIds first; escapeState
 * then takes that list and may run elsewhere, because all it shares is one connection guarded by a
 * mutex. An empty list ends the query before any connection is opened. The focus is looked up only
 * while the key is down, so with the connection open a call with the key up costs a single round
 * trip.
 */
#include "scripting/EscapeKey.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace VRO::Scripting::detail {

namespace {

constexpr xcb_keysym_t kEscapeKeysym = 0xff1b;

// One connection for the process: runs never overlap, and a connection per
// run would cost more than the run itself.
struct XConnection
{
    // Taken by escapeState for its whole query; open and focusIsOurs rely on it being held and
    // take no lock themselves.
    std::mutex mutex;
    xcb_connection_t *connection = nullptr;
    xcb_keycode_t escape = 0;
    // Set by the first attempt and never cleared, so a failed connect is not repeated on later
    // calls.
    bool tried = false;

    ~XConnection()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    bool open()
    {
        // A connection that broke since the last call is dropped here. With tried already set,
        // this call and later ones then return false.
        if (connection && xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
        if (connection || tried)
            return connection != nullptr;
        tried = true;
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, and that object must still be released
        // with xcb_disconnect.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        // Looked up once and kept. X keycodes start at 8, so 0 can stand for a keysym that no key
        // carries.
        escape = findKeycode(c, kEscapeKeysym);
        if (!escape) {
            xcb_disconnect(c);
            return false;
        }
        connection = c;
        return true;
    }

    static xcb_keycode_t findKeycode(xcb_connection_t *c, xcb_keysym_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(c);
        // Both ends count: keycodes 8 to 255 make 248.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        // The reply is one flat table with perCode keysyms for each keycode. With perCode 7, the
        // second keycode owns entries 7 to 13.
        const int perCode = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int code = 0; code < count && !found; ++code)
            for (int i = 0; i < perCode; ++i)
                if (syms[code * perCode + i] == keysym) {
                    found = xcb_keycode_t(setup->min_keycode + code);
                    break;
                }
        std::free(reply);
        return found;
    }

    // The focus window or one of its ancestors is ours: one of `ours`, or
    // made over the same X connection as they were (the server hands each
    // client its own range of ids), so a picker or dialog opened after the
    // run began counts too.
    bool focusIsOurs(const std::vector<unsigned long> &ours)
    {
        // The mask covers the id bits a client picks itself, so its complement identifies the
        // client. With mask 0x001fffff, windows 0x03a00007 and 0x03a00042 share 0x03a00000 and
        // count as the same client.
        const std::uint32_t clientBits = ~xcb_get_setup(connection)->resource_id_mask;
        const auto isOurs = [&](xcb_window_t window) {
            return std::any_of(ours.begin(), ours.end(), [&](unsigned long id) {
                return id == window || (std::uint32_t(id) & clientBits) == (window & clientBits);
            });
        };
        xcb_get_input_focus_reply_t *focus =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        if (!focus)
            return false;
        xcb_window_t window = focus->focus;
        std::free(focus);
        // None and PointerRoot name no window.
        for (int depth = 0; window > 1 && depth < 64; ++depth) {
            if (isOurs(window))
                return true;
            xcb_query_tree_reply_t *tree =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
            // The window can vanish between two requests; the missing reply then counts as not
            // ours.
            if (!tree)
                return false;
            const xcb_window_t parent = tree->parent;
            const xcb_window_t root = tree->root;
            std::free(tree);
            // The window below the root has been tested by now, so the walk ends. The root itself
            // has parent 0, which ends the loop above.
            if (parent == root)
                return false;
            window = parent;
        }
        return false;
    }
};

XConnection &xConnection()
{
    // Built on the first call, which C++ makes thread-safe for a local static, and disconnected by
    // its destructor at exit.
    static XConnection instance;
    return instance;
}

} // namespace

std::vector<unsigned long> ourWindowIds()
{
    std::vector<unsigned long> ids;
    // winId is an X window id only on the xcb platform; elsewhere it names something else.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return ids;
    // A window without a handle has no native window yet, and calling winId on it would create
    // one.
    for (QWindow *window : QGuiApplication::allWindows())
        if (window->handle())
            ids.push_back(window->winId());
    return ids;
}

EscapeState escapeState(const std::vector<unsigned long> &ourWindows)
{
    EscapeState state;
    if (ourWindows.empty())
        return state;
    XConnection &x = xConnection();
    const std::lock_guard lock(x.mutex);
    if (!x.open())
        return state;
    xcb_query_keymap_reply_t *keymap = xcb_query_keymap_reply(x.connection, xcb_query_keymap(x.connection), nullptr);
    if (!keymap)
        return state;
    // The keymap holds one bit per keycode. Keycode 9 is byte 1, bit 1.
    state.down = (keymap->keys[x.escape / 8] >> (x.escape % 8)) & 1;
    std::free(keymap);
    if (state.down)
        state.ours = x.focusIsOurs(ourWindows);
    return state;
}

} // namespace VRO::Scripting::detail
