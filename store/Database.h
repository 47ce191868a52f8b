// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the PostgreSQL server through libpq, and the few calls the store makes:
// statements whose values are always parameters (never spliced into the SQL text) and COPY
// data. A failure throws DatabaseError with the server's or libpq's reason.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kx470::store {

class DatabaseError : public std::runtime_error {
public:
    // sqlState: the server's five-character SQLSTATE, empty when the failure is libpq's own
    // (no connection, a connection lost).
    DatabaseError(const std::string& reason, std::string sqlState = {})
        : std::runtime_error(reason), m_sqlState(std::move(sqlState)) {}
    const std::string& sqlState() const { return m_sqlState; }

private:
    std::string m_sqlState;
};

// A statement's answer: rows of fields, text unless asked for in binary.
class Result {
public:
    explicit Result(pg_result* result) : m_result(result) {}
    ~Result();
    Result(Result&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result& operator=(Result&&) = delete;
    Result(const Result&) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    std::string_view text(int row, int column) const;
    // A bigint column in text, as a number.
    std::int64_t integer(int row, int column) const;

private:
    pg_result* m_result;
};

// A parameter's value as text, or SQL null.
using Param = std::optional<std::string>;

// Thrown when the caller's abandon() said so while the connection waited for the server: the
// connection is closed (the server rolls back what it had), and no statement runs on it again.
class Abandoned : public DatabaseError {
public:
    Abandoned() : DatabaseError("stopped while waiting for the server") {}
};

class Connection {
public:
    // Connects with a CONNINFO that CheckConnInfo has passed. Throws DatabaseError with libpq's
    // reason (it names the server, never a password: none may be given). abandon is asked every
    // 100 ms for as long as the connection waits for the server, here and in every call below:
    // a server that is gone, or a lock another program holds, never keeps a stop waiting.
    explicit Connection(const std::string& conninfo, std::function<bool()> abandon = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A statement without parameters, or several separated by semicolons (the schema).
    void Run(const std::string& sql);
    // One statement with $1, $2, ... bound to params.
    Result Query(const std::string& sql, const std::vector<Param>& params = {});

    // COPY ... FROM STDIN: Begin, then Send the data in pieces, then End (which waits for the
    // server's answer). Abort ends it without storing anything, as a failed COPY does.
    void BeginCopy(const std::string& sql);
    void SendCopy(std::string_view data);
    void EndCopy();
    void AbortCopy() noexcept;

    // Whether the connection still works after a failure (a lost server does not).
    bool IsUsable() const;

private:
    [[noreturn]] void Fail(pg_result* result) const;
    // Waits until the socket is ready for events (POLLIN, POLLOUT), asking abandon meanwhile.
    void Await(short events);
    // Sends what libpq holds for the server, reading what it answers meanwhile.
    void Flush();
    // The last result of the statement sent (the others read and dropped), null when none.
    pg_result* LastResult();
    // Throws when the connection was closed by an abandon.
    void CheckOpen() const;

    pg_conn* m_conn = nullptr;
    std::function<bool()> m_abandon;
    bool m_inCopy = false;
};

}  // namespace kx470::store
