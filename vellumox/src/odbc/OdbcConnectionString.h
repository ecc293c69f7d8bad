// The connection string: driver, server (and port), user, password and database, each value
// written so that nothing typed can add or change an attribute, or refused when the driver
// cannot carry it safely.
#pragma once

#include <string>

namespace vellumox::odbc {

enum class DriverDialect {
    Microsoft, // Microsoft's SQL Server drivers: values in braces, '}' written as "}}"
    PsqlOdbc,  // psqlODBC takes braces off the password only; other values are taken as written
    Braced,    // values in braces that end at the first '}': FreeTDS (1.3 reads no "}}") and
               // every driver not known to read "}}"
};

// The dialect of a registered driver, from its library's file name (the Driver= entry of its
// registration; empty when unknown) or, failing that, from its name.
DriverDialect DialectOf(const std::string& driverName, const std::string& library);

struct ConnectionString {
    std::string text;
    std::string refusal; // why a value cannot be sent; empty when `text` is good
};

ConnectionString BuildConnectionString(DriverDialect dialect, const std::string& driver,
                                       const std::string& server, const std::string& user,
                                       const std::string& password, const std::string& database);

} // namespace vellumox::odbc
