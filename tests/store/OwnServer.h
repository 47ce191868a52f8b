// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PostgreSQL server of one test's own (pg-server.sh), for it alone to stop and start: a
// database that goes away during a test and comes back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ImportFixtures.h"

namespace kx470::test {

class OwnServer {
public:
    explicit OwnServer(const std::filesystem::path& state) : m_state(state) { Do("start"); }
    ~OwnServer() { Do("stop"); }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    // "halt" (the server ends, its data kept) or "resume".
    void Do(const std::string& action) {
        const CommandResult result =
            RunCommand("sh " + ShellQuoted(KX470_PG_SERVER) + " " + action + " " + ShellQuoted(m_state) + " 2>&1");
        ASSERT_EQ(result.exitCode, 0) << action << ": " << result.output;
    }
    // Its database postgres.
    std::string conninfo() const {
        std::ifstream in(m_state);
        std::string line;
        std::getline(in, line);
        return line + " dbname=postgres";
    }

private:
    std::filesystem::path m_state;
};

}  // namespace kx470::test
