// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Database.h"

#include <charconv>

#include <libpq-fe.h>

namespace kx470::store {
namespace {

// libpq's messages end in a newline and may run over several lines; one line of text for ours.
std::string OneLine(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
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

Connection::Connection(const std::string& conninfo) {
    m_conn = PQconnectdb(conninfo.c_str());
    if (m_conn == nullptr) throw DatabaseError("cannot connect: out of memory");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string reason = OneLine(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DatabaseError("cannot connect: " + reason);
    }
    // Our text goes in as UTF-8 and numbers and times come back in one form, whatever the
    // server's or the role's defaults.
    if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
        const std::string reason = OneLine(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DatabaseError("cannot connect: " + reason);
    }
}

Connection::~Connection() { PQfinish(m_conn); }

bool Connection::IsUsable() const { return PQstatus(m_conn) == CONNECTION_OK; }

void Connection::Fail(pg_result* result) const {
    std::string reason;
    std::string state;
    if (result != nullptr) {
        reason = OneLine(PQresultErrorMessage(result));
        if (const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE)) state = code;
        PQclear(result);
    }
    if (reason == "unknown failure" || reason.empty()) reason = OneLine(PQerrorMessage(m_conn));
    throw DatabaseError(reason, state);
}

void Connection::Run(const std::string& sql) {
    PGresult* result = PQexec(m_conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
    PQclear(result);
}

Result Connection::Query(const std::string& sql, const std::vector<Param>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& param : params) values.push_back(param ? param->c_str() : nullptr);
    PGresult* result =
        PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
    return Result(result);
}

void Connection::BeginCopy(const std::string& sql) {
    PGresult* result = PQexec(m_conn, sql.c_str());
    if (PQresultStatus(result) != PGRES_COPY_IN) Fail(result);
    PQclear(result);
    m_inCopy = true;
}

void Connection::SendCopy(std::string_view data) {
    if (PQputCopyData(m_conn, data.data(), static_cast<int>(data.size())) != 1) Fail(nullptr);
}

void Connection::EndCopy() {
    m_inCopy = false;
    if (PQputCopyEnd(m_conn, nullptr) != 1) Fail(nullptr);
    PGresult* result = PQgetResult(m_conn);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Whatever follows the COPY's answer (nothing, normally) is read so that the next statement
    // starts afresh.
    PGresult* after = PQgetResult(m_conn);
    while (after != nullptr) {
        PQclear(after);
        after = PQgetResult(m_conn);
    }
    if (!ok) Fail(result);
    PQclear(result);
}

void Connection::AbortCopy() noexcept {
    if (!m_inCopy) return;
    m_inCopy = false;
    PQputCopyEnd(m_conn, "stopped");
    for (PGresult* result = PQgetResult(m_conn); result != nullptr; result = PQgetResult(m_conn)) PQclear(result);
}

}  // namespace kx470::store
