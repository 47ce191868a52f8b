// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The database's schema (schema.sql, built into the program): created where it is missing and
// upgraded from the version its kx470_schema row gives, by one program at a time.

#include <string_view>

#include "store/Database.h"

namespace kx470::store {

inline constexpr int kSchemaVersion = 1;

// schema.sql's text.
extern const std::string_view kSchemaSql;

// Creates or upgrades the schema, in one transaction; another program doing the same waits for
// it. Throws DatabaseError, also when the database's schema is newer than this program knows.
void EnsureSchema(Connection& connection);

}  // namespace kx470::store
