/*
 * Turns a tokenized statement in the server's dialect into SQLite SQL. rewrite runs fixed passes
 * in order: variables become literals, session functions become strings, and CAST, CONVERT and
 * SERVERPROPERTY become sim_cast calls. Then TOP becomes LIMIT, qualified table names become
 * SQLite names (each recorded in result.tables), select items get explicit aliases, and, with
 * quoted identifiers off, double-quoted strings become string literals. The order matters: casts
 * must already be sim_cast calls when nameSelectItems reads them for type markers. An error from
 * the first or third pass stops the rewrite and leaves sql empty.
 */
#include "SqlRewriter.h"

#include "Database.h"
#include "PersonaRules.h"
#include "SqlType.h"

#include <charconv>
#include <set>

namespace simserver {

namespace {

bool isKeyword(const Token &token)
{
    static const std::set<std::string> keywords{
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "NULL", "IS", "IN", "LIKE", "BETWEEN", "CASE", "WHEN",
        "THEN", "ELSE", "END", "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "CROSS", "GROUP", "ORDER",
        "BY", "HAVING", "UNION", "ALL", "DISTINCT", "EXISTS", "INTO", "VALUES", "INSERT", "UPDATE", "DELETE",
        "SET", "ASC", "DESC", "LIMIT", "ESCAPE", "COLLATE", "TOP", "EXCEPT", "INTERSECT"};
    // Only Word tokens can be keywords; the match ignores case because the text is uppercased
    // first.
    return token.kind == TokenKind::Word && keywords.count(toUpper(token.text));
}

// A token after which a following name is an alias rather than the start of an expression.
bool endsExpression(const Token &token)
{
    // A non-keyword word, ')', '*' or any literal ends an expression, so in "a b" and "count(*) n"
    // the last name is an alias. After a keyword such as DISTINCT it is not an alias.
    switch (token.kind) {
    case TokenKind::Word:
        return !isKeyword(token);
    case TokenKind::Symbol:
        return token.text == ")" || token.text == "*";
    default:
        return true;
    }
}

bool endsSelectList(const Token &token)
{
    static const std::set<std::string> clauses{"FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION",
                                               "EXCEPT", "INTERSECT", "INTO", "LIMIT"};
    return token.kind == TokenKind::Word && clauses.count(toUpper(token.text));
}

Token sqliteName(const std::string &name)
{
    // Wraps the name in double quotes and doubles any quote inside it, so a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return {TokenKind::SqliteName, quoted + "\""};
}

Token sqliteName(const Token &name) { return sqliteName(name.bareName()); }

std::string joinTexts(const std::vector<Token> &tokens, std::size_t from, std::size_t to)
{
    // Concatenates the texts with no separators, giving the name as written, for example db..t.
    std::string text;
    for (std::size_t i = from; i < to; ++i)
        text += tokens[i].text;
    return text;
}

// Index of the parenthesis closing the one at `open`, or tokens.size().
std::size_t closingParenthesis(const std::vector<Token> &tokens, std::size_t open)
{
    // Depth counts from the token at open. The result is tokens.size() when the parentheses never
    // balance, and callers check for that.
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol("("))
            ++depth;
        else if (tokens[i].isSymbol(")") && --depth == 0)
            return i;
    }
    return tokens.size();
}

// Indexes of the top-level commas between `from` and `to`.
std::vector<std::size_t> topLevelCommas(const std::vector<Token> &tokens, std::size_t from, std::size_t to)
{
    std::vector<std::size_t> commas;
    int depth = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (tokens[i].isSymbol("("))
            ++depth;
        else if (tokens[i].isSymbol(")"))
            --depth;
        else if (depth == 0 && tokens[i].isSymbol(","))
            commas.push_back(i);
    }
    return commas;
}

const char *const castFunction = "sim_cast";

std::string shortestText(double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The type of an expression that is one cast as a whole: sim_cast(..., 'type').
std::optional<std::string> castType(const std::vector<Token> &expression)
{
    // Requires the exact shape sim_cast ( ... , 'type' ), whose own parenthesis closes at the last
    // token. Six tokens is the smallest such shape, so "sim_cast('1','int') + 1" yields no type.
    const std::size_t n = expression.size();
    if (n < 6 || expression[0].kind != TokenKind::Word || expression[0].text != castFunction || !expression[1].isSymbol("(")
        || closingParenthesis(expression, 1) != n - 1 || expression[n - 2].kind != TokenKind::String
        || !expression[n - 3].isSymbol(","))
        return std::nullopt;
    return expression[n - 2].bareName();
}

} // namespace

SqlRewriter::SqlRewriter(Persona persona, GlobalValues globals) : persona_(persona), globals_(globals) {}

RewrittenStatement SqlRewriter::rewrite(std::vector<Token> tokens) const
{
    RewrittenStatement result;
    // Each pass edits tokens in place; an error from the variable or cast pass returns at once.
    if ((result.error = replaceVariables(tokens)))
        return result;
    replaceFunctions(tokens);
    if ((result.error = replaceCasts(tokens)))
        return result;
    moveTopToLimit(tokens);
    qualifyTables(tokens, result.tables);
    tokens = nameSelectItems(tokens, true);
    if (!globals_.quotedIdentifier)
        quoteDoubleQuotedStrings(tokens);
    // Token texts are joined with single spaces; each pass has already put its final SQL text into
    // the tokens.
    for (const Token &token : tokens) {
        if (!result.sql.empty())
            result.sql += ' ';
        result.sql += token.text;
    }
    return result;
}

std::optional<ServerError> SqlRewriter::replaceVariables(std::vector<Token> &tokens) const
{
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (Token &token : tokens) {
        if (token.kind != TokenKind::Variable) {
            out.push_back(std::move(token));
            continue;
        }
        const std::string name = toUpper(token.text);
        // Helpers that append a global's value as a number literal or as a quoted string literal.
        auto number = [&](std::int64_t value) { out.push_back({TokenKind::Number, std::to_string(value)}); };
        auto string = [&](const std::string &value) { out.push_back({TokenKind::String, sqlQuoted(value)}); };
        if (name.rfind("@@", 0) != 0) {
            // Local names are looked up after uppercasing, so the locals map must be keyed in
            // upper case. The default iterator is only a placeholder and is never compared unless
            // locals exist.
            const auto found = globals_.locals ? globals_.locals->find(name) : LocalVariables::const_iterator();
            if (!globals_.locals || found == globals_.locals->end())
                return PersonaRules::undeclaredVariable(persona_, token.text);
            // The value as a literal, cast to the declared type so the column carries it.
            const Value &value = found->second.value;
            Token literal{TokenKind::Word, "NULL"};
            if (value) {
                if (const auto *integer = std::get_if<std::int64_t>(&*value))
                    literal = {TokenKind::Number, std::to_string(*integer)};
                else if (const auto *real = std::get_if<double>(&*value))
                    literal = {TokenKind::String, sqlQuoted(shortestText(*real))};
                else
                    literal = {TokenKind::String, sqlQuoted(std::get<std::string>(*value))};
            }
            // For example, a local @n declared int holding 5 becomes sim_cast ( 5 , 'int' ); a
            // local holding no value becomes sim_cast ( NULL , 'int' ).
            out.insert(out.end(), {{TokenKind::Word, "sim_cast"}, {TokenKind::Symbol, "("}, literal, {TokenKind::Symbol, ","},
                                   {TokenKind::String, sqlQuoted(found->second.type)}, {TokenKind::Symbol, ")"}});
        } else if (name == "@@SPID")
            number(globals_.spid);
        else if (name == "@@VERSION_NUMBER" && PersonaRules::knowsVersionNumber(persona_))
            number(PersonaRules::aseVersionNumber);
        else if (name == "@@VERSION")
            string(PersonaRules::versionString(persona_));
        else if (name == "@@TRANCOUNT")
            number(globals_.tranCount);
        else if (name == "@@ROWCOUNT")
            number(globals_.rowCount);
        else if (name == "@@ERROR")
            number(0);
        else if (name == "@@SERVERNAME")
            string("SIMSERVER");
        else if (name == "@@LANGUAGE")
            string("us_english");
        else
            return PersonaRules::undeclaredVariable(persona_, token.text);
    }
    tokens = std::move(out);
    return std::nullopt;
}

void SqlRewriter::replaceFunctions(std::vector<Token> &tokens) const
{
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word || !tokens[i + 1].isSymbol("("))
            continue;
        const std::string name = toUpper(tokens[i].text);
        // ISNULL becomes SQLite's two-argument ifnull; its arguments are left as they are.
        if (name == "ISNULL") { // an operator to SQLite
            tokens[i].text = "ifnull";
            continue;
        }
        // Only calls with empty parentheses are replaced; DB_NAME with an argument stays as
        // written.
        const bool noArguments = i + 2 < tokens.size() && tokens[i + 2].isSymbol(")");
        const std::string *session = !noArguments                                 ? nullptr
                                     : name == "DB_NAME"                          ? &globals_.database
                                     : name == "SUSER_NAME" || name == "USER_NAME" ? &globals_.user
                                                                                  : nullptr;
        if (!session)
            continue;
        tokens[i] = {TokenKind::String, sqlQuoted(*session)};
        // The two parenthesis tokens are removed, leaving just the quoted session value at i.
        tokens.erase(tokens.begin() + std::ptrdiff_t(i + 1), tokens.begin() + std::ptrdiff_t(i + 3));
    }
}

std::optional<ServerError> SqlRewriter::replaceCasts(std::vector<Token> &tokens) const
{
    // Hex numbers become SQLite blob literals, with a leading 0 added when the digit count is odd:
    // 0xABC gives X'0ABC'. The later value checks skip these by their leading 'X'.
    for (Token &token : tokens)
        if (token.kind == TokenKind::Number && token.text.size() > 2 && token.text[0] == '0'
            && (token.text[1] == 'x' || token.text[1] == 'X'))
            token.text = "X'" + (token.text.size() % 2 ? "0" + token.text.substr(2) : token.text.substr(2)) + "'";

    // After a replacement the loop continues inside the new call, so a CAST nested in the value is
    // rewritten on a later pass through the loop.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word || !tokens[i + 1].isSymbol("("))
            continue;
        const std::string name = toUpper(tokens[i].text);
        const std::size_t close = closingParenthesis(tokens, i + 1);
        if (close == tokens.size())
            continue;
        if (name == "SERVERPROPERTY") {
            // Answers as sql_variant, as the real one does.
            std::vector<Token> call{{TokenKind::Word, castFunction}, {TokenKind::Symbol, "("},
                                    {TokenKind::SqliteName, "sim_serverproperty"}};
            call.insert(call.end(), tokens.begin() + std::ptrdiff_t(i + 1), tokens.begin() + std::ptrdiff_t(close + 1));
            call.push_back({TokenKind::Symbol, ","});
            call.push_back({TokenKind::String, sqlQuoted("sql_variant")});
            call.push_back({TokenKind::Symbol, ")"});
            tokens.erase(tokens.begin() + std::ptrdiff_t(i), tokens.begin() + std::ptrdiff_t(close + 1));
            tokens.insert(tokens.begin() + std::ptrdiff_t(i), call.begin(), call.end());
            continue;
        }
        if (name != "CAST" && name != "CONVERT")
            continue;
        std::size_t typeFrom, typeTo, valueFrom, valueTo;
        if (name == "CAST") {
            std::size_t as = close;
            int depth = 0;
            // The last top-level AS wins; a CAST with no top-level AS is left untouched.
            for (std::size_t j = i + 2; j < close; ++j) {
                if (tokens[j].isSymbol("("))
                    ++depth;
                else if (tokens[j].isSymbol(")"))
                    --depth;
                else if (depth == 0 && tokens[j].isWord("AS"))
                    as = j;
            }
            if (as == close)
                continue;
            valueFrom = i + 2;
            valueTo = as;
            typeFrom = as + 1;
            typeTo = close;
        } else {
            const std::vector<std::size_t> commas = topLevelCommas(tokens, i + 2, close);
            if (commas.empty())
                continue;
            typeFrom = i + 2;
            typeTo = commas[0];
            valueFrom = commas[0] + 1;
            // CONVERT takes the type first and the value second; a third argument is dropped.
            valueTo = commas.size() > 1 ? commas[1] : close; // a style number changes no value here
        }
        std::string typeText;
        // Adjacent words are joined with a space and everything else is concatenated, so "double
        // precision" keeps its space while "varchar ( 10 )" becomes "varchar(10)".
        for (std::size_t j = typeFrom; j < typeTo; ++j)
            typeText += (j > typeFrom && tokens[j].kind == TokenKind::Word && tokens[j - 1].kind == TokenKind::Word ? " " : "")
                        + tokens[j].bareName();
        if (!parseSqlType(typeText))
            return ServerError{243, 16, 1, "Type " + typeText + " is not a defined system type."};
        std::vector<Token> value(tokens.begin() + std::ptrdiff_t(valueFrom), tokens.begin() + std::ptrdiff_t(valueTo));
        // A literal number keeps all its digits: SQLite would read it as a double first.
        if (value.size() == 1 && value[0].kind == TokenKind::Number && value[0].text[0] != 'X')
            value = {{TokenKind::String, sqlQuoted(value[0].text)}};
        else if (value.size() == 2 && (value[0].isSymbol("-") || value[0].isSymbol("+")) && value[1].kind == TokenKind::Number
                 && value[1].text[0] != 'X')
            value = {{TokenKind::String, sqlQuoted(value[0].text + value[1].text)}};
        std::vector<Token> call{{TokenKind::Word, castFunction}, {TokenKind::Symbol, "("}};
        call.insert(call.end(), value.begin(), value.end());
        call.push_back({TokenKind::Symbol, ","});
        call.push_back({TokenKind::String, sqlQuoted(typeText)});
        call.push_back({TokenKind::Symbol, ")"});
        tokens.erase(tokens.begin() + std::ptrdiff_t(i), tokens.begin() + std::ptrdiff_t(close + 1));
        tokens.insert(tokens.begin() + std::ptrdiff_t(i), call.begin(), call.end());
    }
    return std::nullopt;
}

void SqlRewriter::moveTopToLimit(std::vector<Token> &tokens) const
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].isWord("SELECT"))
            continue;
        std::size_t top = i + 1;
        // DISTINCT and ALL may come before TOP.
        while (top < tokens.size() && (tokens[top].isWord("DISTINCT") || tokens[top].isWord("ALL")))
            ++top;
        if (top + 1 >= tokens.size() || !tokens[top].isWord("TOP"))
            continue;
        const bool parenthesized = tokens[top + 1].isSymbol("(");
        const std::size_t countIndex = top + (parenthesized ? 2 : 1);
        const std::size_t end = countIndex + (parenthesized ? 2 : 1);
        // Only TOP n or TOP (n) with a number literal is moved; any other count is left as
        // written.
        if (end > tokens.size() || tokens[countIndex].kind != TokenKind::Number
            || (parenthesized && !tokens[countIndex + 1].isSymbol(")")))
            continue;
        const Token count = tokens[countIndex];
        tokens.erase(tokens.begin() + std::ptrdiff_t(top), tokens.begin() + std::ptrdiff_t(end));
        // The limit closes this select: before the parenthesis that ends its subquery, or at the end.
        std::size_t scopeEnd = top;
        // A ')' met at depth 0 closes the enclosing subquery, so (SELECT TOP 1 x FROM t) becomes
        // (SELECT x FROM t LIMIT 1). At top level the LIMIT goes after the last token.
        for (int depth = 0; scopeEnd < tokens.size(); ++scopeEnd) {
            if (tokens[scopeEnd].isSymbol("("))
                ++depth;
            else if (tokens[scopeEnd].isSymbol(")") && depth-- == 0)
                break;
        }
        tokens.insert(tokens.begin() + std::ptrdiff_t(scopeEnd), {{TokenKind::Word, "LIMIT"}, count});
    }
}

void SqlRewriter::qualifyTables(std::vector<Token> &tokens, std::vector<TableReference> &tables) const
{
    for (std::size_t i = 0; i + 3 < tokens.size(); ++i) {
        // Matches db..table and db.owner.table; two-part names such as owner.table are left alone.
        const bool twoDots = tokens[i + 1].isSymbol(".") && tokens[i + 2].isSymbol(".");
        const bool threeParts = tokens[i + 1].isSymbol(".") && tokens[i + 2].isIdentifier()
                                && i + 4 < tokens.size() && tokens[i + 3].isSymbol(".");
        if (!tokens[i].isIdentifier() || !(twoDots || threeParts))
            continue;
        const std::size_t tableIndex = twoDots ? i + 3 : i + 4;
        if (!tokens[tableIndex].isIdentifier())
            continue;
        const std::string table = tokens[tableIndex].bareName();
        // Tables owned by sys map to sys.table; any other owner is left to the persona's rule.
        const bool sysOwner = threeParts && toUpper(tokens[i + 2].bareName()) == "SYS";
        const std::string rewritten = sysOwner ? "sys." + table : PersonaRules::databaseQualifiedTable(persona_, table);
        tables.push_back({rewritten, joinTexts(tokens, i, tableIndex + 1)});
        // The prefix is the rewritten name without its last table.size() characters, so that name
        // must end with the table. The whole dotted run becomes one token: master.sys.objects
        // becomes sys."objects".
        const std::string prefix = rewritten.substr(0, rewritten.size() - table.size());
        tokens[i] = {TokenKind::SqliteName, prefix + sqliteName(tokens[tableIndex]).text};
        tokens.erase(tokens.begin() + std::ptrdiff_t(i + 1), tokens.begin() + std::ptrdiff_t(tableIndex + 1));
    }
}

std::vector<Token> SqlRewriter::nameSelectItems(const std::vector<Token> &tokens, bool typed) const
{
    std::vector<Token> out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Each select list is cut at top-level commas and ends at a top-level clause word, ')' or
        // ';'. Each item is first rewritten recursively for its own subqueries and then named.
        out.push_back(tokens[i]);
        if (!tokens[i].isWord("SELECT"))
            continue;
        std::size_t at = i + 1;
        while (at < tokens.size() && (tokens[at].isWord("DISTINCT") || tokens[at].isWord("ALL")))
            out.push_back(tokens[at++]);
        std::vector<Token> item;
        int depth = 0;
        for (; at < tokens.size(); ++at) {
            const Token &token = tokens[at];
            if (depth == 0 && (endsSelectList(token) || token.isSymbol(")") || token.isSymbol(";")))
                break;
            if (depth == 0 && token.isSymbol(",")) {
                auto named = nameSelectItem(nameSelectItems(item), typed);
                out.insert(out.end(), named.begin(), named.end());
                out.push_back(token);
                item.clear();
                continue;
            }
            if (token.isSymbol("("))
                ++depth;
            else if (token.isSymbol(")"))
                --depth;
            item.push_back(token);
        }
        auto named = nameSelectItem(nameSelectItems(item), typed);
        out.insert(out.end(), named.begin(), named.end());
        // The loop resumes at the token that ended the list, so that token is copied and scanned
        // again.
        i = at - 1;
        typed = false; // only the first select list names the result's columns
    }
    return out;
}

std::vector<Token> SqlRewriter::nameSelectItem(std::vector<Token> item, bool typed) const
{
    if (item.empty())
        return item;
    // The column's name, with the type of a cast that is the whole expression after a marker.
    const auto columnName = [typed](const std::string &name, const std::vector<Token> &expression) {
        const std::optional<std::string> type = typed ? castType(expression) : std::nullopt;
        return sqliteName(type ? name + Database::typeMarker + *type : name);
    };
    const Token as{TokenKind::Word, "AS"};
    // The assignment form total = a + b becomes a + b AS total.
    if (item.size() >= 3 && item[0].isIdentifier() && !isKeyword(item[0]) && item[1].isSymbol("=")) {
        std::vector<Token> expression(item.begin() + 2, item.end());
        const Token name = columnName(item[0].bareName(), expression);
        expression.push_back(as);
        expression.push_back(name);
        return expression;
    }
    const Token &last = item.back();
    // A trailing name after AS or after an expression end is an alias and is requoted in place. In
    // a.b the '.' does not end an expression, so b is not taken as an alias.
    if (item.size() >= 2 && last.isIdentifier() && !isKeyword(last)
        && (item[item.size() - 2].isWord("AS") || endsExpression(item[item.size() - 2]))) {
        const std::size_t expressionEnd = item.size() - (item[item.size() - 2].isWord("AS") ? 2 : 1);
        const std::vector<Token> expression(item.begin(), item.begin() + std::ptrdiff_t(expressionEnd));
        item.back() = columnName(last.bareName(), expression);
        return item;
    }
    // Plain column references keep the names they already have; anything else, such as 1 or a + b,
    // is given unnamedColumn as its alias.
    if (!isColumnReference(item)) {
        const Token marker = columnName(unnamedColumn, item);
        item.push_back(as);
        item.push_back(marker);
    }
    return item;
}

bool SqlRewriter::isColumnReference(const std::vector<Token> &item) const
{
    for (std::size_t i = 0; i < item.size(); ++i) {
        const Token &token = item[i];
        // Odd positions must be '.', and even positions must be a name or a final '*'. An odd
        // total length is required, so a, t.a, t.* and * pass while t. and 1 do not.
        if (i % 2 == 1) {
            if (!token.isSymbol("."))
                return false;
            continue;
        }
        const bool name = (token.kind == TokenKind::Word && !isKeyword(token)) || token.kind == TokenKind::Bracketed
                          || (token.kind == TokenKind::DoubleQuoted && globals_.quotedIdentifier);
        const bool star = token.isSymbol("*") && i + 1 == item.size();
        if (!name && !star)
            return false;
    }
    return item.size() % 2 == 1;
}

void SqlRewriter::quoteDoubleQuotedStrings(std::vector<Token> &tokens) const
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::DoubleQuoted)
            continue;
        // A double-quoted token after AS or after an expression end is an alias and stays an
        // identifier; anywhere else it becomes a string literal, so "abc" becomes 'abc'.
        if (i > 0 && (tokens[i - 1].isWord("AS") || endsExpression(tokens[i - 1])))
            continue;
        tokens[i] = {TokenKind::String, sqlQuoted(tokens[i].bareName())};
    }
}

} // namespace simserver
