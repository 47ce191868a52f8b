// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Database.h"

#include <cerrno>
#include <charconv>
#include <utility>

#include <libpq-fe.h>
#include <poll.h>

namespace kx470::store {
namespace {

// libpq's messages end in a newline and may run over several lines; one line of text for ours.
std::string OneLine(const char* message) {
    std::string text;
    for (const char* c = message != nullptr ? message : ""; *c != '\0'; ++c) {
        const bool space = *c == '\n' || *c == '\t' || *c == ' ';
        if (!space) {
            text += *c;
        } else if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "unknown failure" : text;
}

}  // namespace

Result::~Result() { PQclear(m_result); }

int Result::rows() const { return PQntuples(m_result); }

int Result::columns() const { return PQnfields(m_result); }

bool Result::isNull(int row, int column) const { return PQgetisnull(m_result, row, column) == 1; }

std::string_view Result::text(int row, int column) const {
    return {PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column))};
}

std::int64_t Result::integer(int row, int column) const {
    const std::string_view value = text(row, column);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
        throw DatabaseError("the server answered \"" + std::string(value.substr(0, 40)) + "\" for a number");
    return number;
}

Connection::Connection(const std::string& conninfo, std::function<bool()> abandon) : m_abandon(std::move(abandon)) {
    m_conn = PQconnectStart(conninfo.c_str());
    if (m_conn == nullptr) throw DatabaseError("cannot connect: out of memory");
    const auto failed = [this](const std::string& why) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DatabaseError("cannot connect: " + why);
    };
    if (PQstatus(m_conn) == CONNECTION_BAD) failed(OneLine(PQerrorMessage(m_conn)));
    // libpq's own way of connecting without blocking: poll the socket for what it asks for.
    for (PostgresPollingStatusType status = PGRES_POLLING_WRITING; status != PGRES_POLLING_OK;) {
        if (status == PGRES_POLLING_FAILED) failed(OneLine(PQerrorMessage(m_conn)));
        Await(status == PGRES_POLLING_READING ? POLLIN : POLLOUT);
        status = PQconnectPoll(m_conn);
    }
    // Our text goes in as UTF-8 whatever the server's or the role's defaults; nothing blocks
    // on a full socket.
    if (PQsetClientEncoding(m_conn, "UTF8") != 0 || PQsetnonblocking(m_conn, 1) != 0)
        failed(OneLine(PQerrorMessage(m_conn)));
}

Connection::~Connection() { PQfinish(m_conn); }

bool Connection::IsUsable() const { return m_conn != nullptr && PQstatus(m_conn) == CONNECTION_OK; }

void Connection::CheckOpen() const {
    if (m_conn == nullptr) throw Abandoned();
}

void Connection::Await(short events) {
    for (;;) {
        pollfd socket{PQsocket(m_conn), events, 0};
        const int ready = ::poll(&socket, 1, 100);
        if (ready > 0) return;
        if (ready < 0 && errno != EINTR) return;  // libpq's next call finds the socket's trouble
        if (m_abandon && m_abandon()) {
            PQfinish(m_conn);
            m_conn = nullptr;
            throw Abandoned();
        }
    }
}

void Connection::Flush() {
    for (;;) {
        const int left = PQflush(m_conn);
        if (left == 0) return;
        if (left < 0) Fail(nullptr);
        // The server may be waiting for its answers to be read before it reads more.
        Await(POLLIN | POLLOUT);
        if (PQconsumeInput(m_conn) != 1) Fail(nullptr);
    }
}

pg_result* Connection::LastResult() {
    Flush();
    pg_result* last = nullptr;
    for (;;) {
        while (PQisBusy(m_conn) == 1) {
            Await(POLLIN);
            if (PQconsumeInput(m_conn) != 1) {
                PQclear(last);
                Fail(nullptr);
            }
        }
        pg_result* next = PQgetResult(m_conn);
        if (next == nullptr) return last;
        const ExecStatusType status = PQresultStatus(next);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
            PQclear(last);
            return next;  // COPY goes on; no more results until it ends
        }
        // Of several statements the first failure is the answer.
        if (last != nullptr && PQresultStatus(last) == PGRES_FATAL_ERROR) {
            PQclear(next);
        } else {
            PQclear(last);
            last = next;
        }
    }
}

void Connection::Fail(pg_result* result) const {
    std::string reason;
    std::string state;
    if (result != nullptr) {
        reason = OneLine(PQresultErrorMessage(result));
        if (const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE)) state = code;
        PQclear(result);
    }
    if (reason == "unknown failure" || reason.empty())
        reason = m_conn != nullptr ? OneLine(PQerrorMessage(m_conn)) : "the connection was closed";
    throw DatabaseError(reason, state);
}

void Connection::Run(const std::string& sql) {
    CheckOpen();
    if (PQsendQuery(m_conn, sql.c_str()) != 1) Fail(nullptr);
    pg_result* result = LastResult();
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
    PQclear(result);
}

Result Connection::Query(const std::string& sql, const std::vector<Param>& params) {
    CheckOpen();
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& param : params) values.push_back(param ? param->c_str() : nullptr);
    if (PQsendQueryParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0) != 1) {
        Fail(nullptr);
    }
    pg_result* result = LastResult();
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
    return Result(result);
}

void Connection::BeginCopy(const std::string& sql) {
    CheckOpen();
    if (PQsendQuery(m_conn, sql.c_str()) != 1) Fail(nullptr);
    pg_result* result = LastResult();
    if (PQresultStatus(result) != PGRES_COPY_IN) Fail(result);
    PQclear(result);
    m_inCopy = true;
}

void Connection::SendCopy(std::string_view data) {
    CheckOpen();
    for (;;) {
        const int queued = PQputCopyData(m_conn, data.data(), static_cast<int>(data.size()));
        if (queued == 1) break;
        if (queued < 0) Fail(nullptr);
        Flush();  // 0: libpq's buffer is full until it is sent
    }
    // Sent whole before the next piece is made: libpq moves what a partial send leaves to the
    // front of its buffer, which for a buffer of many pieces costs more than the sending.
    Flush();
}

void Connection::EndCopy() {
    CheckOpen();
    m_inCopy = false;
    for (int ended = 0; (ended = PQputCopyEnd(m_conn, nullptr)) != 1;) {
        if (ended < 0) Fail(nullptr);
        Flush();
    }
    pg_result* result = LastResult();
    if (PQresultStatus(result) != PGRES_COMMAND_OK) Fail(result);
    PQclear(result);
}

void Connection::AbortCopy() noexcept {
    if (!m_inCopy || m_conn == nullptr) return;
    m_inCopy = false;
    try {
        while (PQputCopyEnd(m_conn, "stopped") == 0) Flush();
        PQclear(LastResult());
    } catch (const DatabaseError&) {  // the connection is gone: the server rolls back
    }
}

}  // namespace kx470::store
