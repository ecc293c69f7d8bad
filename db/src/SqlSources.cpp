/*
 * Turns SQL source text into pieces a caller can run, and gives access to the SQL texts held in
 * SqlText.h. ParseProcedureSource cuts a text at its marker lines into named procedures with
 * parameters and a body; SplitSqlScript cuts a script at the semicolons that really end a
 * statement. Both scan once from front to back, keep no state between calls, and share the small
 * helpers for trimming. Malformed procedure text is reported by exception, while the splitter
 * passes unfinished text on as it is.
 */
#include "SqlText.h"

#include <cctype>
#include <novarel_db/SqlSources.h>
#include <set>
#include <stdexcept>

namespace novarel::db {

namespace {

// Returns a copy, so the result does not depend on the text behind the view. Text of nothing but
// blanks gives an empty string. The casts are needed because isspace is undefined for negative
// char values.
std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Letters, digits and underscores, not starting with a digit: "p_1" passes, "1p" does not. Empty
// text fails too, which is how a missing parameter between two commas is caught.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// True when the statement holds anything besides blanks and comments.
bool HasSql(std::string_view statement) {
    // Skips blanks, line comments and block comments until something else turns up. A block
    // comment without an end runs to the end of the text, and a single dash or slash counts as
    // SQL.
    std::size_t i = 0;
    while (i < statement.size()) {
        char c = statement[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < statement.size() && statement[i + 1] == '-') {
            while (i < statement.size() && statement[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < statement.size() && statement[i + 1] == '*') {
            std::size_t end = statement.find("*/", i + 2);
            i = end == std::string_view::npos ? statement.size() : end + 2;
        } else {
            return true;
        }
    }
    return false;
}

} // namespace

// A marker line looks like "--@procedure Name(a, b)" and starts in the first column; the lines up
// to the next marker are the body. Text ahead of the first marker is ignored. Names keep their
// spelling, and the procedures come back in the order of the text.
std::vector<ProcedureSource> ParseProcedureSource(std::string_view text) {
    static const std::string_view marker = "--@procedure ";
    std::vector<ProcedureSource> procedures;
    std::set<std::string> seen;
    std::string body;
    // Stores the collected lines in the procedure added last. It must therefore run before a new
    // one is appended, and once more after the loop for the final one. Clearing the body keeps one
    // procedure's lines out of the next.
    auto finish = [&] {
        if (procedures.empty())
            return;
        std::string trimmed = Trim(body);
        if (trimmed.empty())
            throw std::runtime_error("procedure " + procedures.back().name + " has no body");
        procedures.back().body = trimmed;
        body.clear();
    };
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        // A last line without a newline is handled as well: the position then moves to the end of
        // the text and the loop stops.
        pos = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNo;
        if (line.substr(0, marker.size()) == marker) {
            finish();
            std::string head = Trim(line.substr(marker.size()));
            std::size_t open = head.find('(');
            // Finding the parenthesis first also proves that head is not empty, which back()
            // requires.
            if (open == std::string::npos || head.back() != ')')
                throw std::runtime_error("line " + std::to_string(lineNo) + ": expected name(params)");
            ProcedureSource procedure;
            procedure.name = Trim(head.substr(0, open));
            if (!IsIdentifier(procedure.name))
                throw std::runtime_error("line " + std::to_string(lineNo) + ": bad procedure name");
            // Takes what stands between the parentheses: "f(a,b)" has 6 characters with the
            // opening one at 1, so 3 characters from index 2 give "a,b". For "f()" the length is 0
            // and the loop below does not run.
            std::string list = head.substr(open + 1, head.size() - open - 2);
            std::size_t start = 0;
            // Start may equal the length of the list, which happens after a trailing comma: "a,"
            // leads to an empty second parameter, and that is refused as a bad name.
            while (!Trim(list).empty() && start <= list.size()) {
                std::size_t comma = list.find(',', start);
                std::string param =
                    Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (!IsIdentifier(param))
                    throw std::runtime_error("line " + std::to_string(lineNo) + ": bad parameter name");
                procedure.params.push_back(param);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            // Names are compared in lower case, so GetItem and getitem count as the same procedure
            // and the second one is an error.
            std::string key;
            for (char c : procedure.name)
                key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!seen.insert(key).second)
                throw std::runtime_error("procedure " + procedure.name + " is defined twice");
            procedures.push_back(std::move(procedure));
            continue;
        }
        // Whole-line comments are left out of the body, indented ones too. A comment that follows
        // SQL on the same line stays.
        if (procedures.empty() || Trim(line).rfind("--", 0) == 0)
            continue;
        body.append(line);
        body.push_back('\n');
    }
    finish();
    return procedures;
}

// Semicolons inside quotes, comments and dollar-quoted bodies do not split. In "SELECT 'a;b'; --
// end" the quote at 7 jumps the scan to 12, the semicolon there ends the first statement, and the
// remaining comment is dropped by HasSql. Statements come back trimmed and without their
// semicolon.
std::vector<std::string> SplitSqlScript(std::string_view text) {
    std::vector<std::string> statements;
    std::size_t start = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t end) {
        std::string_view statement = text.substr(start, end - start);
        if (HasSql(statement))
            statements.push_back(Trim(statement));
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside is read as two quoted runs back to back.
            std::size_t end = text.find(c, i + 1);
            // An opening quote without a partner takes in the rest of the text, which then becomes
            // part of the last statement.
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            std::size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == '$') {
            // $tag$ ... $tag$ (tag empty or an identifier)
            std::size_t close = i + 1;
            while (close < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[close])) || text[close] == '_'))
                ++close;
            if (close < text.size() && text[close] == '$') {
                // The tag includes both dollar signs, so a body opened with $fn$ ends only at the
                // next $fn$ and may hold $$ and semicolons.
                std::string_view tag = text.substr(i, close - i + 1);
                std::size_t end = text.find(tag, close + 1);
                i = end == std::string_view::npos ? text.size() : end + tag.size();
            } else {
                // A dollar sign that opens no tag, as in $1 followed by a blank, is ordinary text.
                ++i;
            }
        } else if (c == ';') {
            flush(i);
            // Moves both the scan and the start of the next statement past the semicolon.
            start = ++i;
        } else {
            ++i;
        }
    }
    // The last statement may lack its semicolon. When just blanks or comments are left, nothing is
    // added.
    flush(text.size());
    return statements;
}

// This and the functions below hand out their texts as views, unsplit and unparsed, so nothing is
// copied here.
std::string_view EmbeddedSchemaSql() {
    return sqltext::EmbeddedSchema;
}
std::string_view EmbeddedProceduresSql() {
    return sqltext::EmbeddedProcedures;
}
std::string_view EmbeddedHistorySql() {
    return sqltext::EmbeddedHistory;
}
std::string_view EmbeddedHistoryProceduresSql() {
    return sqltext::EmbeddedHistoryProcedures;
}
std::string_view PostgresSchemaSql() {
    return sqltext::PostgresSchema;
}
std::string_view PostgresDatesSql() {
    return sqltext::PostgresDates;
}
std::string_view PostgresProceduresSql() {
    return sqltext::PostgresProcedures;
}
std::string_view PostgresReadsSql() {
    return sqltext::PostgresReads;
}
std::string_view PostgresAccessSql() {
    return sqltext::PostgresAccess;
}
std::string_view PostgresAccessFunctionSql() {
    return sqltext::PostgresAccessFunction;
}
std::string_view PostgresHistorySql() {
    return sqltext::PostgresHistory;
}

} // namespace novarel::db
