// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

#include <array>
#include <string>

namespace kx470::store {
namespace {

// The statements that take the schema from version i + 1 to i + 2; version 1 is schema.sql.
// A new version adds its step here and its changes to schema.sql.
constexpr std::array<std::string_view, kSchemaVersion - 1> kUpgrades{};

// One transaction, rolled back unless committed.
class SchemaTransaction {
public:
    explicit SchemaTransaction(Connection& connection) : m_connection(connection) { m_connection.Run("BEGIN"); }
    ~SchemaTransaction() {
        if (m_open) {
            try {
                m_connection.Run("ROLLBACK");
            } catch (const DatabaseError&) {  // a lost connection rolls back by itself
            }
        }
    }
    SchemaTransaction(const SchemaTransaction&) = delete;
    SchemaTransaction& operator=(const SchemaTransaction&) = delete;
    void Commit() {
        m_connection.Run("COMMIT");
        m_open = false;
    }

private:
    Connection& m_connection;
    bool m_open = true;
};

}  // namespace

void EnsureSchema(Connection& connection) {
    // Looked at first without a lock: the common case, a schema in place.
    const auto version = [&connection]() -> int {
        if (connection.Query("SELECT to_regclass('kx470_schema') IS NOT NULL").text(0, 0) != "t") return 0;
        Result row = connection.Query("SELECT version FROM kx470_schema");
        if (row.rows() != 1) throw DatabaseError("the table kx470_schema has no version row");
        return static_cast<int>(row.integer(0, 0));
    };
    int found = version();
    if (found == kSchemaVersion) return;

    // One program at a time, and the lock taken before the transaction begins: a transaction
    // that began before another's schema was committed would not see its tables.
    connection.Run("SELECT pg_advisory_lock(hashtext('kx470_schema'))");
    struct Unlock {
        Connection& connection;
        ~Unlock() {
            try {
                connection.Run("SELECT pg_advisory_unlock(hashtext('kx470_schema'))");
            } catch (const DatabaseError&) {  // a lost connection lets go of it by itself
            }
        }
    } unlock{connection};
    SchemaTransaction transaction(connection);
    found = version();  // as another program may have left it meanwhile
    if (found > kSchemaVersion) {
        throw DatabaseError("the database's schema is version " + std::to_string(found) +
                            ", newer than this kx470-cli knows (" + std::to_string(kSchemaVersion) +
                            "): use a newer kx470-cli");
    }
    if (found == 0) {
        connection.Run(std::string(kSchemaSql));
        found = 1;
    }
    for (; found < kSchemaVersion; ++found) {
        connection.Run(std::string(kUpgrades[found - 1]));
        connection.Query("UPDATE kx470_schema SET version = $1", {std::to_string(found + 1)});
    }
    transaction.Commit();
}

}  // namespace kx470::store
