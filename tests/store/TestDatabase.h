// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A database of its own for one test, on the server the suite started (pg-server.sh, whose
// CONNINFO the file named by KX470_TEST_SERVER holds), dropped when the test ends.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "store/Database.h"

namespace kx470::test {

// The server's CONNINFO, without a database; empty when the suite started none.
inline std::string TestServer() {
    const char* state = std::getenv("KX470_TEST_SERVER");
    if (state == nullptr) return {};
    std::ifstream in(state);
    std::string conninfo;
    std::getline(in, conninfo);
    return conninfo;
}

class TestDatabase {
public:
    TestDatabase() {
        static std::atomic<int> serial{0};
        m_server = TestServer();
        if (m_server.empty())
            throw std::runtime_error("KX470_TEST_SERVER names no server (run the tests through ctest)");
        // Ours, never a file's: a name made of the process id and a count.
        m_name = "kx470_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
        store::Connection admin(m_server + " dbname=postgres");
        admin.Run("CREATE DATABASE " + m_name);
    }
    ~TestDatabase() {
        m_connection.reset();
        try {
            store::Connection admin(m_server + " dbname=postgres");
            admin.Run("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        } catch (const store::DatabaseError&) {  // the server's end removes it anyway
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // CONNINFO for this database.
    std::string conninfo() const { return m_server + " dbname=" + m_name; }

    // One value of a query, as text ("" for null); a statement that fails fails the test.
    std::string Value(const std::string& sql) {
        Connect();
        store::Result result = m_connection->Query(sql);
        if (result.rows() == 0 || result.isNull(0, 0)) return {};
        return std::string(result.text(0, 0));
    }
    // Every row of a query, fields joined by '|', rows by '\n'.
    std::string Rows(const std::string& sql, const std::vector<store::Param>& params = {}) {
        Connect();
        store::Result result = m_connection->Query(sql, params);
        std::string out;
        for (int row = 0; row < result.rows(); ++row) {
            for (int column = 0; column < result.columns(); ++column) {
                if (column > 0) out += '|';
                out += result.isNull(row, column) ? std::string("null") : std::string(result.text(row, column));
            }
            out += '\n';
        }
        return out;
    }
    store::Connection& connection() {
        Connect();
        return *m_connection;
    }

private:
    void Connect() {
        if (!m_connection) m_connection = std::make_unique<store::Connection>(conninfo());
    }

    std::string m_server;
    std::string m_name;
    std::unique_ptr<store::Connection> m_connection;
};

}  // namespace kx470::test
