// The SQL source files, built into the library (see cmake/EmbedSql.cmake).
#pragma once

namespace novarel::db::sqltext {
extern const char* const EmbeddedSchema;
extern const char* const EmbeddedProcedures;
extern const char* const EmbeddedHistory;
extern const char* const EmbeddedHistoryProcedures;
extern const char* const PostgresSchema;
extern const char* const PostgresDates;
extern const char* const PostgresProcedures;
extern const char* const PostgresReads;
extern const char* const PostgresAccess;
extern const char* const PostgresAccessFunction;
extern const char* const PostgresHistory;
} // namespace novarel::db::sqltext
