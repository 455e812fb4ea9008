/*
 * Wraps one SQLite connection and its prepared statements, turning result codes into bools, step
 * results and error text. A Stmt takes the connection's handle when it is constructed, so the
 * connection must be open by then. The usual path is prepare, bind, step and read columns, or
 * exec() for a statement without rows, after which the same statement can be bound again. Errors
 * from preparing, binding and stepping are copied into the connection's last error as well.
 */
#include "storage/Sqlite.h"

#include "platform/files/OutputFile.h"

#include <sqlite3.h>

namespace VRO {
namespace {

const QString kNotOpen = QStringLiteral("Database not open");

} // namespace

Sqlite::~Sqlite()
{
    close();
}

// Any earlier connection is closed first, even when the new path is then refused.
bool Sqlite::open(const QString &path, OpenMode mode)
{
    close();
    if (!m_lastError.isNull())
        m_lastError = QString();

    // Only a plain file or a new name is a database: SQLite would write its
    // journal beside a device, wait on a FIFO, or read a device's bytes. An
    // empty path is SQLite's own private temporary database.
    if (const QString refused = path.isEmpty() ? QString() : files::outputRefusal(path); !refused.isEmpty()) {
        m_lastError = refused;
        return false;
    }
    const QByteArray utf8 = path.toUtf8();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (mode == OpenMode::ReadWrite)
        flags = SQLITE_OPEN_READWRITE;
    else if (mode == OpenMode::ReadOnly)
        flags = SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(utf8.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails. It carries the message and must
        // still be closed, so the text is copied out before sqlite3_close().
        const char *msg = m_db ? sqlite3_errmsg(m_db) : nullptr;
        m_lastError = msg ? QString::fromUtf8(msg)
                          : QStringLiteral("sqlite3_open_v2 failed (rc=%1)").arg(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Another process saving the same file holds its lock only briefly.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Foreign key enforcement is a setting of the connection, not of the file, so each open asks
    // for it again. The message from exec() survives the close().
    if (!exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        close();
        return false;
    }
    // Tuning only; a failure just leaves its message behind.
    exec(QStringLiteral("PRAGMA mmap_size = 2147483648"));
    exec(QStringLiteral("PRAGMA cache_size = -65536"));
    return true;
}

void Sqlite::close()
{
    if (m_db) {
        // Statements are finalized by their owners first; close_v2 copes with
        // any that are not yet.
        sqlite3_close_v2(m_db);
        // The null handle makes a second close() do nothing and is what isOpen() tests.
        m_db = nullptr;
    }
}

bool Sqlite::exec(const QString &sql)
{
    if (!m_db) {
        m_lastError = kNotOpen;
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // SQLite allocates this message, so it is copied before sqlite3_free(), which accepts null
        // too.
        m_lastError = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool Sqlite::isReadOnly() const
{
    // sqlite3_db_readonly() gives 1 for read-only, 0 for writable and -1 for an unknown database
    // name, hence the comparison. A closed connection counts as not read-only.
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

bool Sqlite::inTransaction() const
{
    // SQLite turns autocommit off between BEGIN and the COMMIT or ROLLBACK that ends it.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

bool Sqlite::beginTransaction()
{
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not at
    // the first write. SQLite refuses a BEGIN inside a transaction.
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool Sqlite::commit()
{
    return exec(QStringLiteral("COMMIT"));
}

bool Sqlite::rollback()
{
    return exec(QStringLiteral("ROLLBACK"));
}

Stmt::Stmt(Sqlite &db, const QString &sql)
    : m_db(db.m_db)
    , m_owner(db)
{
    if (!m_db) {
        m_lastError = kNotOpen;
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    // No tail pointer is passed, so only the first statement of the text is compiled;
    // Sqlite::exec() is the one that runs several.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        recordError();
    }
}

Stmt::~Stmt()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Stmt::recordError()
{
    // sqlite3_errmsg() describes the connection's latest call, so this has to run before another
    // call on the same handle.
    m_lastError = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : kNotOpen;
    m_owner.m_lastError = m_lastError;
}

bool Stmt::checkBind(int rc)
{
    if (rc == SQLITE_OK)
        return true;
    recordError();
    return false;
}

bool Stmt::bind(int index, int value)
{
    // An unprepared statement just returns false, which leaves the prepare error in lastError()
    // for a caller that chains its binds without checking isPrepared().
    return m_stmt && checkBind(sqlite3_bind_int(m_stmt, index, value));
}

bool Stmt::bind(int index, long long value)
{
    return m_stmt && checkBind(sqlite3_bind_int64(m_stmt, index, sqlite3_int64(value)));
}

bool Stmt::bind(int index, double value)
{
    return m_stmt && checkBind(sqlite3_bind_double(m_stmt, index, value));
}

bool Stmt::bind(int index, const QString &value)
{
    if (!m_stmt)
        return false;
    // This buffer ends with the function, so SQLITE_TRANSIENT is needed to make SQLite take its
    // own copy.
    const QByteArray utf8 = value.toUtf8();
    // A non-null pointer even for empty text, so it binds '' and never NULL.
    return checkBind(sqlite3_bind_text64(m_stmt, index, utf8.isNull() ? "" : utf8.constData(),
                                         sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Stmt::bind(int index, const QByteArray &value)
{
    if (!m_stmt)
        return false;
    // Both a null and an empty array become a zero-length blob; a caller that wants NULL uses
    // bindNull().
    if (value.isEmpty())
        return checkBind(sqlite3_bind_zeroblob(m_stmt, index, 0));
    return checkBind(sqlite3_bind_blob64(m_stmt, index, value.constData(),
                                         sqlite3_uint64(value.size()), SQLITE_TRANSIENT));
}

bool Stmt::bindNull(int index)
{
    return m_stmt && checkBind(sqlite3_bind_null(m_stmt, index));
}

bool Stmt::bindValue(int index, const QVariant &value)
{
    // An int is widened to 64 bits. A type without a case of its own is stored as its text, so a
    // bool true becomes 'true'.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return bindNull(index);
    case QMetaType::LongLong:
    case QMetaType::Int:
        return bind(index, value.toLongLong());
    case QMetaType::Double:
        return bind(index, value.toDouble());
    case QMetaType::QByteArray: {
        // A zero-length blob stays a blob, not NULL.
        const QByteArray bytes = value.toByteArray();
        return m_stmt && checkBind(sqlite3_bind_blob64(m_stmt, index, bytes.isEmpty() ? "" : bytes.constData(),
                                                       sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
    }
    default:
        return bind(index, value.toString());
    }
}

int Stmt::step()
{
    if (!m_stmt)
        return Error;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Row;
    if (rc == SQLITE_DONE)
        return Done;
    recordError();
    return Error;
}

bool Stmt::exec()
{
    if (!m_stmt)
        return false;
    // A returned row also counts as success and is dropped by the reset. After an error the
    // statement is not reset, which is left to the caller.
    if (step() == Error)
        return false;
    reset();
    return true;
}

void Stmt::reset()
{
    if (!m_stmt)
        return;
    // sqlite3_reset() keeps the bound values, so they are cleared separately; a parameter not
    // bound again is then NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Stmt::columnInt(int column) const
{
    return m_stmt ? sqlite3_column_int(m_stmt, column) : 0;
}

long long Stmt::columnInt64(int column) const
{
    return m_stmt ? (long long)sqlite3_column_int64(m_stmt, column) : 0;
}

double Stmt::columnDouble(int column) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0.0;
}

QString Stmt::columnText(int column) const
{
    const QByteArrayView text = columnTextView(column);
    // A NULL column gives a null string, while stored empty text gives an empty string that is not
    // null.
    if (!text.data())
        return QString();
    return QString::fromUtf8(text);
}

QByteArrayView Stmt::columnTextView(int column) const
{
    if (!m_stmt)
        return {};
    // The text is fetched before its size because the call may convert the value to UTF-8, and the
    // byte count must be that of the converted form.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    if (!text)
        return {};
    return QByteArrayView(text, bytes);
}

QByteArray Stmt::columnBlob(int column) const
{
    if (!m_stmt)
        return QByteArray();
    const void *blob = sqlite3_column_blob(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    if (!blob || bytes <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char *>(blob), bytes);
}

bool Stmt::columnIsNull(int column) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QByteArrayView Stmt::columnView(int column) const
{
    if (!m_stmt)
        return {};
    const void *bytes = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (!bytes || size <= 0)
        return {};
    return QByteArrayView(static_cast<const char *>(bytes), size);
}

int Stmt::columnType(int column) const
{
    return m_stmt ? sqlite3_column_type(m_stmt, column) : SQLITE_NULL;
}

QVariant Stmt::columnValue(int column) const
{
    // The type is read before any value, since SQLite leaves it undefined once a column access has
    // converted the value.
    switch (columnType(column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(columnInt64(column)));
    case SQLITE_FLOAT:
        return QVariant(columnDouble(column));
    case SQLITE_TEXT:
        return QVariant(columnText(column));
    case SQLITE_BLOB: {
        QByteArray bytes = columnBlob(column);
        if (bytes.isNull())
            bytes = QByteArray("", 0); // a zero-length blob, not null
        return QVariant(bytes);
    }
    default:
        return QVariant();
    }
}

} // namespace VRO
