/*
 * Converts a dock layout to XML and back. For loading, decode() turns stored bytes into XML,
 * inflating them if they are compressed, and readXml() parses the result into a State; for saving,
 * writeXml() and compress() go the other way. The reader checks counts, order, names and limits
 * while it descends, and hands out a State only after the whole document has passed, so a caller
 * gets either a complete layout or an error text.
 */
#include "platform/docking/DockState.h"

#include <QSet>

#include <cstdlib>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace ads::state {

namespace {

const QString kRoot = QStringLiteral("QtAdvancedDockingSystem");

// Recurses through the tree: an area is a leaf that lists its tabs, a splitter writes its children
// and then their sizes. Element order and counts must stay in step with readArea() and
// readSplitter(), which refuse anything else.
void writeItem(QXmlStreamWriter &w, const Item &item)
{
    if (item.kind == Item::Area) {
        w.writeStartElement(QStringLiteral("Area"));
        w.writeAttribute(QStringLiteral("Tabs"), QString::number(item.widgets.size()));
        w.writeAttribute(QStringLiteral("Current"), item.current);
        // Written only when some area is disallowed, as hexadecimal, which readArea() parses with
        // base 16. Without the attribute the reader leaves the default of the item in place.
        if (item.allowedAreas != DockWidgetAreas(AllDockAreas))
            w.writeAttribute(QStringLiteral("AllowedAreas"), QString::number(int(item.allowedAreas), 16));
        for (const Widget &widget : item.widgets) {
            w.writeStartElement(QStringLiteral("Widget"));
            w.writeAttribute(QStringLiteral("Name"), widget.name);
            w.writeAttribute(QStringLiteral("Closed"), widget.closed ? QStringLiteral("1") : QStringLiteral("0"));
            w.writeEndElement();
        }
        w.writeEndElement();
        return;
    }
    w.writeStartElement(QStringLiteral("Splitter"));
    w.writeAttribute(QStringLiteral("Orientation"),
                     item.orientation == Qt::Horizontal ? QStringLiteral("|") : QStringLiteral("-"));
    w.writeAttribute(QStringLiteral("Count"), QString::number(item.children.size()));
    for (const Item &child : item.children)
        writeItem(w, child);
    // The Sizes element follows the children and is written even for an empty list, because
    // readSplitter() requires exactly one and accepts no child after it.
    QStringList sizes;
    for (int size : item.sizes)
        sizes << QString::number(size);
    w.writeTextElement(QStringLiteral("Sizes"), sizes.join(QLatin1Char(' ')));
    w.writeEndElement();
}

// Recursive-descent reader over QXmlStreamReader; every structural rule the
// writer follows is checked, so a state that parses can be applied in full.
class Reader
{
public:
    Reader(const QByteArray &xml, int userVersion) : m_xml(xml), m_userVersion(userVersion) {}

    // An error text set by fail() wins over the parser's own, which is used when the XML itself is
    // malformed. The partly filled state is dropped on failure.
    std::optional<State> read(QString *error)
    {
        State state;
        const bool ok = readDocument(state);
        if (!ok) {
            if (error)
                *error = m_error.isEmpty() ? m_xml.errorString() : m_error;
            return std::nullopt;
        }
        return state;
    }

private:
    // Returns false so that a caller can report and leave in one statement. The first reason is
    // kept, since it is the one closest to the cause.
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    // One running total for the whole document: containers, splitters, areas and widgets all add
    // to it, so many small branches are limited just like one large branch.
    bool countItem()
    {
        if (++m_items > kMaxItems)
            return fail(QStringLiteral("too many elements"));
        return true;
    }

    // A missing attribute arrives as empty text, which toInt() rejects, so absent and malformed
    // counts are refused alike. The target is written only on success.
    static bool toCount(QStringView text, int *value)
    {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok || v < 0 || v > kMaxItems)
            return false;
        *value = v;
        return true;
    }

    // Moves to the next start element of the current element; false at its
    // end or on an error. Text between elements must be blank.
    bool nextChild()
    {
        // This works only if each child was read up to its own end tag before the next call;
        // otherwise that tag would be taken for the end of the parent. Since false means either
        // the end or an error, callers check ended() after their loop.
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace())
                    return fail(QStringLiteral("unexpected text"));
                break;
            case QXmlStreamReader::Comment:
                break;
            case QXmlStreamReader::Invalid:
                return false;
            default:
                return fail(QStringLiteral("unexpected XML content"));
            }
        }
        return false;
    }

    bool ended() const { return m_error.isEmpty() && !m_xml.hasError(); }

    // Checks the root attributes, reads the containers, then compares them with the announced
    // count. The containers come before the trailing check because the parser moves forward only.
    bool readDocument(State &state)
    {
        // Prolog: only the declaration, comments and blanks; no DTD.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                break;
            if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::Comment
                || (token == QXmlStreamReader::Characters && m_xml.isWhitespace()))
                continue;
            if (token == QXmlStreamReader::Invalid)
                return false;
            // A DTD token ends up here, so a state cannot declare entities of its own.
            return fail(QStringLiteral("unexpected content before the root element"));
        }
        if (!m_xml.isStartElement() || m_xml.name() != kRoot)
            return fail(QStringLiteral("not a dock state"));
        const auto attrs = m_xml.attributes();
        if (attrs.value(QStringLiteral("Version")) != QLatin1String("1"))
            return fail(QStringLiteral("unsupported state version"));
        bool ok = false;
        // A missing UserVersion fails the conversion and is refused in the same way as a different
        // number.
        const int userVersion = attrs.value(QStringLiteral("UserVersion")).toInt(&ok);
        if (!ok || userVersion != m_userVersion)
            return fail(QStringLiteral("state was saved with another version"));
        state.userVersion = userVersion;
        int containers = 0;
        if (!toCount(attrs.value(QStringLiteral("Containers")), &containers))
            return fail(QStringLiteral("bad container count"));

        while (nextChild()) {
            if (m_xml.name() != QLatin1String("Container"))
                return fail(QStringLiteral("unexpected element"));
            if (!countItem())
                return false;
            Container container;
            if (!readContainer(container))
                return false;
            state.containers.push_back(std::move(container));
        }
        if (!ended())
            return false;
        if (int(state.containers.size()) != containers)
            return fail(QStringLiteral("container count does not match"));
        // Together with the loop below this leaves exactly one docked container, at index 0, and
        // only floating ones after it. Code that applies the state can rely on that order.
        if (state.containers.empty() || state.containers.front().floating)
            return fail(QStringLiteral("the docked container must come first"));
        for (size_t i = 1; i < state.containers.size(); ++i)
            if (!state.containers[i].floating)
                return fail(QStringLiteral("more than one docked container"));
        // Nothing may follow the root element.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::Comment || (token == QXmlStreamReader::Characters && m_xml.isWhitespace()))
                continue;
            if (token == QXmlStreamReader::Invalid)
                return false;
            return fail(QStringLiteral("content after the root element"));
        }
        if (m_xml.hasError())
            return false;
        return true;
    }

    // Expects an optional Geometry, for floating containers only, followed by one root item. The
    // loop refuses a second root, and the check after it refuses a container with none.
    bool readContainer(Container &container)
    {
        const auto floating = m_xml.attributes().value(QStringLiteral("Floating"));
        if (floating == QLatin1String("1"))
            container.floating = true;
        else if (floating != QLatin1String("0"))
            return fail(QStringLiteral("bad Floating attribute"));
        bool haveRoot = false;
        bool haveGeometry = false;
        while (nextChild()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("Geometry")) {
                // Geometry must come before the root and at most once, which is the order
                // writeXml() produces.
                if (!container.floating || haveRoot || haveGeometry)
                    return fail(QStringLiteral("misplaced Geometry"));
                haveGeometry = true;
                if (!readGeometry(container))
                    return false;
            } else if (name == QLatin1String("Splitter") || name == QLatin1String("Area")) {
                if (haveRoot)
                    return fail(QStringLiteral("a container holds one root"));
                if (!readItem(container.root, 1))
                    return false;
                haveRoot = true;
            } else {
                return fail(QStringLiteral("unexpected element in Container"));
            }
        }
        if (!ended())
            return false;
        if (!haveRoot)
            return fail(QStringLiteral("container without content"));
        return true;
    }

    // Accepts two forms: four numbers, or the Base64 text of a QWidget::saveGeometry() blob. "100
    // 50 640 480" becomes a rectangle at (100, 50), 640 wide and 480 high. The first form fills
    // geometry, the second savedGeometry, so just one of them is set here.
    bool readGeometry(Container &container)
    {
        const QString text = m_xml.readElementText().trimmed();
        if (m_xml.hasError())
            return false;
        const auto parts = QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 4) {
            int v[4];
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                v[i] = parts[i].toInt(&ok);
                if (!ok || std::abs(v[i]) > kMaxSplitterSize)
                    return fail(QStringLiteral("bad floating geometry"));
            }
            // Only the extent must be positive; x and y may be negative, as on a screen left of or
            // above the primary one.
            if (v[2] <= 0 || v[3] <= 0)
                return fail(QStringLiteral("bad floating geometry"));
            container.geometry = QRect(v[0], v[1], v[2], v[3]);
            return true;
        }
        // Base64 text has no spaces, so it splits into a single part and reaches this point.
        // Decoding stops at the first illegal character instead of skipping it.
        const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray &decoded = result.decoded;
        // QWidget::saveGeometry starts with the magic 0x01D9D0CB.
        if (!result || decoded.size() < 4 || decoded.size() > 4096 || quint8(decoded.at(0)) != 0x01
            || quint8(decoded.at(1)) != 0xD9 || quint8(decoded.at(2)) != 0xD0 || quint8(decoded.at(3)) != 0xCB)
            return fail(QStringLiteral("bad floating geometry"));
        container.savedGeometry = decoded;
        return true;
    }

    bool readItem(Item &item, int depth)
    {
        // The root of a container has depth 1 and each enclosing splitter adds one. The limit
        // bounds the recursion between readItem() and readSplitter(), and with it the stack used.
        if (depth > kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        if (!countItem())
            return false;
        // Both callers have already checked that the element is an Area or a Splitter, so a name
        // other than Area means Splitter here.
        return m_xml.name() == QLatin1String("Area") ? readArea(item) : readSplitter(item, depth);
    }

    bool readArea(Item &item)
    {
        item.kind = Item::Area;
        const auto attrs = m_xml.attributes();
        int tabs = 0;
        if (!toCount(attrs.value(QStringLiteral("Tabs")), &tabs))
            return fail(QStringLiteral("bad Tabs attribute"));
        item.current = attrs.value(QStringLiteral("Current")).toString();
        if (attrs.hasAttribute(QStringLiteral("AllowedAreas"))) {
            bool ok = false;
            const uint allowed = attrs.value(QStringLiteral("AllowedAreas")).toUInt(&ok, 16);
            // Bits outside AllDockAreas are refused rather than masked off, so the cast below
            // yields known flags only.
            if (!ok || (allowed & ~uint(AllDockAreas)) != 0)
                return fail(QStringLiteral("bad AllowedAreas attribute"));
            item.allowedAreas = DockWidgetAreas(int(allowed));
        }
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("Widget"))
                return fail(QStringLiteral("unexpected element in Area"));
            if (!countItem())
                return false;
            const auto wattrs = m_xml.attributes();
            Widget widget;
            widget.name = wattrs.value(QStringLiteral("Name")).toString();
            const auto closed = wattrs.value(QStringLiteral("Closed"));
            if (closed == QLatin1String("1"))
                widget.closed = true;
            else if (closed != QLatin1String("0"))
                return fail(QStringLiteral("bad Closed attribute"));
            if (widget.name.isEmpty())
                return fail(QStringLiteral("widget without a name"));
            // The set spans all containers, not just this area: a dock can stand in one place
            // only, so a name repeated in another window fails too.
            if (m_names.contains(widget.name))
                return fail(QStringLiteral("widget named twice"));
            m_names.insert(widget.name);
            item.widgets.append(widget);
            // A Widget has no child elements. This call also consumes its end tag, which the
            // enclosing loop needs before it can go on to the next sibling.
            if (nextChild())
                return fail(QStringLiteral("unexpected element in Widget"));
            if (!ended())
                return false;
        }
        if (!ended())
            return false;
        // The announced count must match and an area needs at least one tab, so later code may
        // take the first widget without checking.
        if (item.widgets.size() != tabs || tabs == 0)
            return fail(QStringLiteral("tab count does not match"));
        // An empty Current is accepted and means that no tab was recorded; a name must belong to
        // this area. Whether that widget is closed is not considered.
        if (!item.current.isEmpty()) {
            bool found = false;
            for (const Widget &w : std::as_const(item.widgets))
                found = found || w.name == item.current;
            if (!found)
                return fail(QStringLiteral("current tab is not in the area"));
        }
        return true;
    }

    // Reads the children first and the sizes last, then requires Count, children and sizes to
    // agree. Two areas followed by "300 700" need Count 2 and give the first child 300 and the
    // second 700. Count 0 passes if an empty Sizes element is present.
    bool readSplitter(Item &item, int depth)
    {
        item.kind = Item::Splitter;
        const auto attrs = m_xml.attributes();
        const auto orientation = attrs.value(QStringLiteral("Orientation"));
        if (orientation == QLatin1String("|"))
            item.orientation = Qt::Horizontal;
        else if (orientation == QLatin1String("-"))
            item.orientation = Qt::Vertical;
        else
            return fail(QStringLiteral("bad Orientation attribute"));
        int count = 0;
        if (!toCount(attrs.value(QStringLiteral("Count")), &count))
            return fail(QStringLiteral("bad Count attribute"));
        bool haveSizes = false;
        while (nextChild()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("Sizes")) {
                if (haveSizes)
                    return fail(QStringLiteral("Sizes given twice"));
                haveSizes = true;
                const QString text = m_xml.readElementText();
                // readElementText() raises a parser error if it meets a child element, so this
                // also refuses markup inside Sizes.
                if (m_xml.hasError())
                    return false;
                const auto parts = QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (QStringView part : parts) {
                    bool ok = false;
                    // The split is on spaces only; trimming removes a line break or tab left at
                    // the edge of a number.
                    const int size = part.trimmed().toInt(&ok);
                    if (!ok || size < 0 || size > kMaxSplitterSize)
                        return fail(QStringLiteral("bad splitter size"));
                    item.sizes.append(size);
                }
            } else if (name == QLatin1String("Splitter") || name == QLatin1String("Area")) {
                if (haveSizes)
                    return fail(QStringLiteral("Sizes must come last"));
                Item child;
                if (!readItem(child, depth + 1))
                    return false;
                item.children.push_back(std::move(child));
            } else {
                return fail(QStringLiteral("unexpected element in Splitter"));
            }
        }
        if (!ended())
            return false;
        if (int(item.children.size()) != count)
            return fail(QStringLiteral("splitter count does not match"));
        if (!haveSizes || item.sizes.size() != count)
            return fail(QStringLiteral("splitter sizes do not match"));
        return true;
    }

    QXmlStreamReader m_xml;
    int m_userVersion;
    int m_items = 0;
    // Widget names seen so far in the whole document. Like m_items it is never reset, so a Reader
    // serves one document.
    QSet<QString> m_names;
    QString m_error;
};

} // namespace

QByteArray writeXml(const State &state)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("UserVersion"), QString::number(state.userVersion));
    w.writeAttribute(QStringLiteral("Containers"), QString::number(state.containers.size()));
    for (const Container &container : state.containers) {
        w.writeStartElement(QStringLiteral("Container"));
        w.writeAttribute(QStringLiteral("Floating"), container.floating ? QStringLiteral("1") : QStringLiteral("0"));
        // The plain rectangle takes precedence over the saved blob. A floating container with
        // neither gets no Geometry element, which the reader accepts.
        if (container.floating && container.geometry.isValid()) {
            const QRect &g = container.geometry;
            w.writeTextElement(QStringLiteral("Geometry"), QStringLiteral("%1 %2 %3 %4")
                                                               .arg(g.x())
                                                               .arg(g.y())
                                                               .arg(g.width())
                                                               .arg(g.height()));
        } else if (container.floating && !container.savedGeometry.isEmpty()) {
            w.writeTextElement(QStringLiteral("Geometry"), QString::fromLatin1(container.savedGeometry.toBase64()));
        }
        writeItem(w, container.root);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

std::optional<State> readXml(const QByteArray &xml, int userVersion, QString *error)
{
    // The size is checked before any parsing. The error pointer may be null, here and in the
    // functions below that take one.
    if (xml.size() > kMaxXmlBytes) {
        if (error)
            *error = QStringLiteral("state too large");
        return std::nullopt;
    }
    Reader reader(xml, userVersion);
    return reader.read(error);
}

// Input that starts with an XML declaration is returned as it is. Anything else is taken as four
// length bytes, most significant first, followed by a zlib stream: 00 00 01 2C announces 300 bytes
// of XML.
std::optional<QByteArray> decode(const QByteArray &bytes, QString *error)
{
    auto refuse = [error](const char *why) -> std::optional<QByteArray> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (bytes.startsWith("<?xml")) {
        if (bytes.size() > kMaxXmlBytes)
            return refuse("state too large");
        return bytes;
    }
    // Ensures that the four length bytes can be indexed and that at least one byte of stream is
    // left for avail_in.
    if (bytes.size() <= 4)
        return refuse("state is empty or truncated");
    const quint32 expected = (quint32(quint8(bytes[0])) << 24) | (quint32(quint8(bytes[1])) << 16)
        | (quint32(quint8(bytes[2])) << 8) | quint32(quint8(bytes[3]));
    // Must come before the buffer is allocated, because the length is read from the input and
    // decides how much memory is requested.
    if (expected == 0 || expected > quint32(kMaxXmlBytes))
        return refuse("compressed state has an impossible length");

    // Inflate with a fixed output bound: qUncompress would trust the
    // stream and keep growing its buffer.
    QByteArray out(qsizetype(expected), Qt::Uninitialized);
    // Zeroed fields make zlib use its default allocator.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return refuse("cannot start decompression");
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + 4));
    zs.avail_in = uInt(bytes.size() - 4);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    // The buffer holds the announced length and is not enlarged, so one call with Z_FINISH must
    // complete the stream. A longer stream runs out of space and does not return Z_STREAM_END.
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    // Runs before the result is judged, so the memory of zlib is released on failure too.
    inflateEnd(&zs);
    // Both tests are needed: a valid stream shorter than announced also ends with Z_STREAM_END,
    // but would leave the tail of the uninitialised buffer unwritten.
    if (rc != Z_STREAM_END || produced != expected)
        return refuse("compressed state is damaged");
    return out;
}

// qCompress() puts the uncompressed length in four big-endian bytes before the zlib stream, which
// is the layout decode() expects.
QByteArray compress(const QByteArray &xml)
{
    return qCompress(xml);
}

} // namespace ads::state
