// The value tree behind sentry_value_t: reference-counted nodes.
#include "platform/crash/Json.h"
#include "platform/crash/sentry.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Null has no kind: it is a handle without a node.
enum class Kind { Bool, Int, Double, String, List, Object };

// kind decides which one of the payload fields counts. items and members own one reference to each
// child. Only refs is atomic, so changing a node shared between threads needs outside locking.
struct Node
{
    explicit Node(Kind k) : kind(k) {}
    // The first reference belongs to whoever created the node.
    std::atomic<int> refs{1};
    Kind kind;
    bool boolean = false;
    int32_t integer = 0;
    double number = 0.0;
    std::string text;
    std::vector<sentry_value_t> items;
    std::vector<std::pair<std::string, sentry_value_t>> members;
};

Node *node(sentry_value_t v)
{
    return static_cast<Node *>(v._node);
}

sentry_value_t wrap(Node *n)
{
    return sentry_value_t{n};
}

// Nesting deeper than this is not serialised (a cycle made through
// set_by_key would otherwise recurse without end).
constexpr int kMaxDepth = 64;

// Appends compact JSON by recursion. The root has depth 0, so 65 levels are written and a value at
// depth 65 comes out as null, which keeps the brackets balanced.
void serialise(std::string &out, sentry_value_t v, int depth)
{
    const Node *n = node(v);
    if (!n || depth > kMaxDepth) {
        out += "null";
        return;
    }
    switch (n->kind) {
    case Kind::Bool:
        out += n->boolean ? "true" : "false";
        break;
    case Kind::Int:
        out += std::to_string(n->integer);
        break;
    case Kind::Double:
        VRO::crash::appendJsonNumber(out, n->number);
        break;
    case Kind::String:
        VRO::crash::appendJsonString(out, n->text);
        break;
    case Kind::List:
        out.push_back('[');
        for (size_t i = 0; i < n->items.size(); ++i) {
            if (i)
                out.push_back(',');
            serialise(out, n->items[i], depth + 1);
        }
        out.push_back(']');
        break;
    case Kind::Object:
        out.push_back('{');
        for (size_t i = 0; i < n->members.size(); ++i) {
            if (i)
                out.push_back(',');
            VRO::crash::appendJsonString(out, n->members[i].first);
            out.push_back(':');
            serialise(out, n->members[i].second, depth + 1);
        }
        out.push_back('}');
        break;
    }
}

} // namespace

extern "C" {

sentry_value_t sentry_value_new_null(void)
{
    return sentry_value_t{nullptr};
}

sentry_value_t sentry_value_new_bool(int value)
{
    Node *n = new Node(Kind::Bool);
    n->boolean = value != 0;
    return wrap(n);
}

sentry_value_t sentry_value_new_int32(int32_t value)
{
    Node *n = new Node(Kind::Int);
    n->integer = value;
    return wrap(n);
}

sentry_value_t sentry_value_new_double(double value)
{
    Node *n = new Node(Kind::Double);
    n->number = value;
    return wrap(n);
}

// The text is copied into the node, so the caller's buffer need not outlive the call; a null
// pointer gives the null value.
sentry_value_t sentry_value_new_string(const char *value)
{
    if (!value)
        return sentry_value_new_null();
    Node *n = new Node(Kind::String);
    n->text = value;
    return wrap(n);
}

sentry_value_t sentry_value_new_list(void)
{
    return wrap(new Node(Kind::List));
}

sentry_value_t sentry_value_new_object(void)
{
    return wrap(new Node(Kind::Object));
}

// Relaxed order is enough: the caller already holds a reference, so the node cannot vanish
// meanwhile.
void sentry_value_incref(sentry_value_t value)
{
    if (Node *n = node(value))
        n->refs.fetch_add(1, std::memory_order_relaxed);
}

// Null is ignored. fetch_sub returns the count before the decrement, so 1 marks the last owner,
// which releases the children and then the node. acq_rel makes writes that other threads made
// before their own release visible ahead of the delete.
void sentry_value_decref(sentry_value_t value)
{
    Node *n = node(value);
    if (!n || n->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    for (sentry_value_t item : n->items)
        sentry_value_decref(item);
    for (auto &member : n->members)
        sentry_value_decref(member.second);
    delete n;
}

int sentry_value_is_null(sentry_value_t value)
{
    return node(value) == nullptr;
}

// Also refuses a null key and putting an object directly into itself. v is released on failure
// too, so a caller must not use or release it afterwards unless it holds another reference.
int sentry_value_set_by_key(sentry_value_t value, const char *key, sentry_value_t v)
{
    Node *n = node(value);
    if (!n || n->kind != Kind::Object || !key || node(v) == n) {
        sentry_value_decref(v);
        return 1;
    }
    for (auto &member : n->members) {
        if (member.first == key) {
            // Storing the same node again is fine: v brings a reference of its own, so this
            // release cannot free it.
            sentry_value_decref(member.second);
            member.second = v;
            return 0;
        }
    }
    n->members.emplace_back(key, v);
    return 0;
}

// A null v is accepted and serialises as null; a list cannot be appended directly to itself, and a
// refused v is released.
int sentry_value_append(sentry_value_t value, sentry_value_t v)
{
    Node *n = node(value);
    if (!n || n->kind != Kind::List || node(v) == n) {
        sentry_value_decref(v);
        return 1;
    }
    n->items.push_back(v);
    return 0;
}

// No reference is added: the result is only sure to live while the object keeps it, so call
// sentry_value_incref to hold it longer. A missing key and a stored null look the same.
sentry_value_t sentry_value_get_by_key(sentry_value_t value, const char *key)
{
    const Node *n = node(value);
    if (!n || n->kind != Kind::Object || !key)
        return sentry_value_new_null();
    for (const auto &member : n->members)
        if (member.first == key)
            return member.second;
    return sentry_value_new_null();
}

// The pointer goes into the node's own text and dies with the node.
const char *sentry_value_as_string(sentry_value_t value)
{
    const Node *n = node(value);
    return n && n->kind == Kind::String ? n->text.c_str() : "";
}

char *sentry_value_to_json(sentry_value_t value)
{
    std::string out;
    serialise(out, value, 0);
    // malloc matches the free in sentry_free; the extra byte holds the terminator, and a failed
    // allocation returns null.
    char *copy = static_cast<char *>(std::malloc(out.size() + 1));
    if (copy)
        std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

void sentry_free(void *ptr)
{
    std::free(ptr);
}

sentry_value_t sentry_value_new_message_event(sentry_level_t level, const char *logger, const char *text)
{
    static const char *const names[] = {"debug", "info", "warning", "error", "fatal"};
    // Levels start at -1, so adding 1 gives the index: debug 0, fatal 4. A level outside the range
    // becomes index 2, "warning".
    const int index = (level >= SENTRY_LEVEL_DEBUG && level <= SENTRY_LEVEL_FATAL) ? int(level) + 1 : 2;
    sentry_value_t event = sentry_value_new_object();
    sentry_value_set_by_key(event, "level", sentry_value_new_string(names[index]));
    if (logger)
        sentry_value_set_by_key(event, "logger", sentry_value_new_string(logger));
    if (text) {
        sentry_value_t message = sentry_value_new_object();
        sentry_value_set_by_key(message, "formatted", sentry_value_new_string(text));
        sentry_value_set_by_key(event, "message", message);
    }
    return event;
}

sentry_value_t sentry_value_new_breadcrumb(const char *type, const char *message)
{
    sentry_value_t crumb = sentry_value_new_object();
    sentry_value_set_by_key(crumb, "type", sentry_value_new_string(type ? type : "default"));
    if (message)
        sentry_value_set_by_key(crumb, "message", sentry_value_new_string(message));
    return crumb;
}

// Builds event.threads.values[0].stacktrace.frames, replacing an earlier "threads" entry. event is
// only borrowed; each inner value's sole reference passes to its container, so nothing is left to
// release.
void sentry_event_value_add_stacktrace(sentry_value_t event, void **ips, size_t len)
{
    if (!node(event) || node(event)->kind != Kind::Object || !ips)
        return;
    // The tracking service lists frames outermost first.
    sentry_value_t frames = sentry_value_new_list();
    // Testing before the decrement lets the unsigned index reach 0: len 3 visits 2, 1, 0, and len
    // 0 leaves an empty frames list.
    for (size_t i = len; i-- > 0;) {
        char addr[32];
        std::snprintf(addr, sizeof addr, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(ips[i]));
        sentry_value_t frame = sentry_value_new_object();
        sentry_value_set_by_key(frame, "instruction_addr", sentry_value_new_string(addr));
        sentry_value_append(frames, frame);
    }
    sentry_value_t stacktrace = sentry_value_new_object();
    sentry_value_set_by_key(stacktrace, "frames", frames);
    sentry_value_t thread = sentry_value_new_object();
    sentry_value_set_by_key(thread, "stacktrace", stacktrace);
    sentry_value_t values = sentry_value_new_list();
    sentry_value_append(values, thread);
    sentry_value_t threads = sentry_value_new_object();
    sentry_value_set_by_key(threads, "values", values);
    sentry_value_set_by_key(event, "threads", threads);
}

} // extern "C"
