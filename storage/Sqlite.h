#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace VRO {

// One connection to one SQLite file. Failures are reported by the result and
// kept as text in lastError(), which only open() clears.
class Sqlite
{
public:
    Sqlite() = default;
    ~Sqlite();
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    enum class OpenMode
    {
        ReadWriteCreate, // a missing file is created
        ReadWrite,       // the file must exist; falls back to reading when it is write-protected
        ReadOnly,
    };

    // Waits this long for another connection's lock before reporting busy.
    static constexpr int kBusyTimeoutMs = 3000;

    bool open(const QString &path, OpenMode mode = OpenMode::ReadWriteCreate);
    void close();
    // Runs one or more statements to completion, discarding result rows.
    bool exec(const QString &sql);
    bool beginTransaction();
    bool commit();
    bool rollback();

    bool isOpen() const { return m_db != nullptr; }
    // True when the open file cannot be written (opened so, or write-protected).
    bool isReadOnly() const;
    QString lastError() const { return m_lastError; }
    // True while an explicit transaction is still active on the connection.
    bool inTransaction() const;

private:
    friend class Stmt;

    sqlite3 *m_db = nullptr;
    QString m_lastError;
};

// One prepared statement on a Sqlite connection; must not outlive it.
class Stmt
{
public:
    // Step results.
    enum : int { Row = 0, Done = 1, Error = 2 };

    Stmt(Sqlite &db, const QString &sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }
    QString lastError() const { return m_lastError; }

    // Parameters are 1-based; text and blobs are copied at bind time.
    bool bind(int index, int value);
    bool bind(int index, long long value);
    bool bind(int index, double value);
    bool bind(int index, const QString &value);
    bool bind(int index, const QByteArray &value);
    bool bindNull(int index);
    // A value as columnValue() gives it: null, integer, real, text or blob.
    bool bindValue(int index, const QVariant &value);

    int step();
    // One step for statements without rows; resets and clears bindings on success.
    bool exec();
    void reset();

    // Columns are 0-based.
    int columnInt(int column) const;
    long long columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    // The column's bytes without a copy, valid until the next step.
    QByteArrayView columnView(int column) const;
    // The column as UTF-8 text without a copy (what columnText decodes),
    // valid until the next step.
    QByteArrayView columnTextView(int column) const;
    bool columnIsNull(int column) const;
    // The column's storage class: 1 integer, 2 real, 3 text, 4 blob, 5 null.
    int columnType(int column) const;
    // The value in its storage class: null (invalid), qlonglong, double, QString or QByteArray.
    QVariant columnValue(int column) const;

    void recordError();

private:
    bool checkBind(int rc);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    Sqlite &m_owner;
    QString m_lastError;
};

} // namespace VRO
