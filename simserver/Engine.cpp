/*
 * Implements the engine and its sessions on top of one shared Database, whose catalogue is
 * installed for the configured persona when the engine is built. Session::execute logs and counts
 * each batch, clears the batch's variables, lexes and splits the text, and hands each statement to
 * Session::Impl::run. That method dispatches on the first token: session bookkeeping (USE,
 * transactions, QUOTED_IDENTIFIER) is handled locally, while IF, PRINT, RAISERROR and variable
 * assignment are rebuilt as SELECT token lists and sent through runSql like any other statement.
 * runSql checks monitoring rules, rewrites the tokens with a snapshot of session state and runs
 * the result in SQLite. A batch stops at the first statement that fails or is cancelled.
 */
#include "Engine.h"

#include "AseCatalogue.h"
#include "BatchCounts.h"
#include "BatchLog.h"
#include "BatchSplitter.h"
#include "Database.h"
#include "MsSqlCatalogue.h"
#include "PersonaRules.h"
#include "SqlLexer.h"
#include "SqlRewriter.h"
#include "SqliteErrors.h"
#include "SqlType.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace simserver {

struct Engine::Impl {
    // Inside the initializer list `options` names the parameter, so each member is built from the
    // caller's options. The catalogue is installed in the body, after `database` exists; any
    // persona other than Ase gets the SQL Server catalogue.
    explicit Impl(const EngineOptions &options)
        : options(options), log(options.logFile), counts(options.countsFile),
          database(options.databaseFile, options.deterministic)
    {
        if (options.persona == Persona::Ase)
            AseCatalogue::install(database);
        else
            MsSqlCatalogue::install(database);
    }

    // Kept for the engine's lifetime; sessions read the persona and the monitoring and mon_role
    // switches from it on every statement.
    EngineOptions options;
    BatchLog log;
    BatchCounts counts;
    Database database;
};

Engine::Engine(const EngineOptions &options) : impl_(std::make_unique<Impl>(options)) {}

Engine::~Engine() = default;

Persona Engine::persona() const { return impl_->options.persona; }

namespace {

// The columns ODBC drivers expect from sp_datatype_info; the server lists no types.
ResultSet datatypeInfo()
{
    // Nineteen columns and no rows: five are text and the rest integer, and none carries a
    // declared type, so `type` alone describes each one.
    ResultSet result;
    for (const char *name : {"TYPE_NAME", "DATA_TYPE", "PRECISION", "LITERAL_PREFIX", "LITERAL_SUFFIX", "CREATE_PARAMS",
                             "NULLABLE", "CASE_SENSITIVE", "SEARCHABLE", "UNSIGNED_ATTRIBUTE", "MONEY", "AUTO_INCREMENT",
                             "LOCAL_TYPE_NAME", "MINIMUM_SCALE", "MAXIMUM_SCALE", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
                             "NUM_PREC_RADIX", "INTERVAL_PRECISION"}) {
        const std::string column = name;
        const bool text = column == "TYPE_NAME" || column == "LITERAL_PREFIX" || column == "LITERAL_SUFFIX"
                          || column == "CREATE_PARAMS" || column == "LOCAL_TYPE_NAME";
        result.columns.push_back({column, text ? ColumnType::Text : ColumnType::Integer, {}});
    }
    return result;
}

// "hh:mm[:ss[.mmm]]"; nullopt when malformed.
std::optional<std::chrono::milliseconds> parseDelay(const std::string &text)
{
    // Up to three numbers separated by colons. "00:00:05" gives 0, 0, 5, which is 5000 ms; "00:05"
    // gives 0 hours and 5 minutes, which is 300000 ms; "00:00:01.5" gives 1500 ms.
    double parts[3] = {0, 0, 0};
    int count = 0;
    const char *at = text.c_str();
    while (*at && count < 3) {
        char *end = nullptr;
        parts[count++] = std::strtod(at, &end);
        // No digits where a number should start, as in "ab:00", is malformed.
        if (end == at)
            return std::nullopt;
        at = *end == ':' ? end + 1 : end;
        // Any character other than a colon after a number, as in "00:05x", is malformed.
        if (*end && *end != ':')
            return std::nullopt;
    }
    // A single number such as "5" is rejected. A fourth part, as in "1:2:3:4", leaves `at` on the
    // "4", so that is rejected too.
    if (count < 2 || *at)
        return std::nullopt;
    return std::chrono::milliseconds(std::int64_t((parts[0] * 3600 + parts[1] * 60 + parts[2]) * 1000));
}

// Expects a non-empty token list. An index at or past the end names the last token, which lets
// callers report "near the end" by passing tokens.size().
ServerError syntaxErrorAt(const std::vector<Token> &tokens, std::size_t index)
{
    return PersonaRules::syntaxErrorNear(tokens[index < tokens.size() ? index : tokens.size() - 1].text);
}

} // namespace

// Per-connection state. It holds a reference to the engine's Impl, so the Engine must outlive
// every Session it opened.
struct Session::Impl {
    Impl(Engine::Impl &engine, int spid, std::string user, std::string database)
        : engine(engine), spid(spid), user(std::move(user)), database(std::move(database)),
          quotedIdentifier(PersonaRules::quotedIdentifierAtLogin(engine.options.persona))
    {
    }

    // `interrupted` is set when `cancelled` stopped the statement; its outcome is then dropped.
    StatementOutcome run(const SplitStatement &statement, const std::function<bool()> &cancelled, bool &interrupted);
    StatementOutcome runSql(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                            bool &interrupted, bool advancesClock = true);
    StatementOutcome runIf(const SplitStatement &statement, const std::function<bool()> &cancelled, bool &interrupted);
    StatementOutcome runWaitfor(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                bool &interrupted);
    StatementOutcome runProcedure(const std::vector<Token> &tokens, std::size_t nameIndex);
    StatementOutcome runDeclare(const std::vector<Token> &tokens);
    // `select @a = x, @b = y from ...` and `set @a = x`.
    StatementOutcome runAssignment(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                   bool &interrupted);
    StatementOutcome runPrint(const std::vector<Token> &tokens, const std::function<bool()> &cancelled, bool &interrupted);
    StatementOutcome runRaiserror(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                  bool &interrupted);
    // The value of one expression, or the error it raised.
    std::variant<Value, ServerError> evaluate(std::vector<Token> expression, const std::function<bool()> &cancelled,
                                              bool &interrupted);
    std::optional<ServerError> monitoringRefusal(const std::vector<Token> &tokens) const;

    Persona persona() const { return engine.options.persona; }

    Engine::Impl &engine;
    int spid;
    std::string user;
    std::string database;
    // Nesting depth of BEGIN TRAN; only counted here and passed to the rewriter. No SQLite
    // transaction is opened.
    int tranCount = 0;
    // Rows of the last statement that ran through runSql successfully; handed to the rewriter with
    // the other session state.
    std::int64_t lastRowCount = 0;
    // Starts at the persona's login default and changes only through SET QUOTED_IDENTIFIER.
    bool quotedIdentifier;
    LocalVariables locals; // the running batch's; a batch starts with none
};

std::unique_ptr<Session> Engine::openSession(int spid, const std::string &user, const std::string &database)
{
    // Session's constructor is private and Engine is its friend, so the Session is created here
    // with `new`; std::make_unique could not reach that constructor.
    return std::unique_ptr<Session>(new Session(std::make_unique<Session::Impl>(*impl_, spid, user, database)));
}

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Session::~Session() = default;

const std::string &Session::database() const { return impl_->database; }

int Session::spid() const { return impl_->spid; }

BatchOutcome Session::execute(std::string_view batch, const std::function<bool()> &cancelled)
{
    // Logged and counted before lexing, so even a batch with an unclosed quote is recorded.
    impl_->engine.log.append(batch);
    impl_->engine.counts.add(impl_->user, batch);
    // Variables never survive from one batch to the next.
    impl_->locals.clear();
    BatchOutcome outcome;
    const LexResult lexed = lexSql(batch);
    if (lexed.unclosedString) {
        // An unclosed string yields one failed statement and nothing runs.
        outcome.statements.push_back({std::nullopt, 0, PersonaRules::unclosedQuote(*lexed.unclosedString), std::nullopt, {}});
        return outcome;
    }
    for (const SplitStatement &statement : splitBatch(lexed.tokens)) {
        // Cancellation is checked before each statement as well as during it. The interrupted
        // statement's outcome is dropped rather than reported.
        bool interrupted = cancelled && cancelled();
        StatementOutcome result;
        if (!interrupted)
            result = impl_->run(statement, cancelled, interrupted);
        if (interrupted) {
            outcome.cancelled = true;
            break;
        }
        outcome.statements.push_back(std::move(result));
        // The failing statement's outcome is kept so its error reaches the client, then the rest
        // of the batch is skipped.
        if (outcome.statements.back().error)
            break;
    }
    return outcome;
}

StatementOutcome Session::Impl::run(const SplitStatement &statement, const std::function<bool()> &cancelled,
                                    bool &interrupted)
{
    const auto &tokens = statement.tokens;
    const Token &first = tokens.front();
    StatementOutcome outcome;
    // Branch order matters: the `SET @v =` and `SET QUOTED_IDENTIFIER` tests must come before the
    // catch-all SET branch, which otherwise would swallow them.
    if (first.isWord("USE")) {
        // Only the exact form `use name` is accepted; `use` alone or `use a b` is a syntax error.
        if (tokens.size() != 2 || !tokens[1].isIdentifier())
            outcome.error = syntaxErrorAt(tokens, 1);
        else
            outcome.newDatabase = database = tokens[1].bareName();
    } else if (first.isWord("BEGIN")) {
        if (tokens.size() >= 2 && (tokens[1].isWord("TRAN") || tokens[1].isWord("TRANSACTION")))
            ++tranCount;
        else
            outcome.error = syntaxErrorAt(tokens, 0);
    } else if (first.isWord("COMMIT")) {
        // A COMMIT with no open transaction leaves the count at zero instead of going negative.
        tranCount = tranCount > 0 ? tranCount - 1 : 0;
    } else if (first.isWord("ROLLBACK")) {
        // ROLLBACK undoes all nesting levels at once. For example, two BEGIN TRANs followed by a
        // ROLLBACK leave zero.
        tranCount = 0;
    } else if (first.isWord("DECLARE")) {
        return runDeclare(tokens);
    } else if ((first.isWord("SET") || first.isWord("SELECT")) && tokens.size() >= 3
               && tokens[1].kind == TokenKind::Variable && tokens[2].isSymbol("=")) {
        return runAssignment(tokens, cancelled, interrupted);
    } else if (first.isWord("PRINT")) {
        return runPrint(tokens, cancelled, interrupted);
    } else if (first.isWord("RAISERROR")) {
        return runRaiserror(tokens, cancelled, interrupted);
    } else if (first.isWord("SET") && tokens.size() == 3 && tokens[1].isWord("QUOTED_IDENTIFIER")) {
        quotedIdentifier = tokens[2].isWord("ON");
    } else if (first.isWord("SET") || first.isWord("SAVE")) {
        // Other session options and savepoints change nothing the simulation reports.
    } else if (first.isWord("IF")) {
        return runIf(statement, cancelled, interrupted);
    } else if (first.isWord("WAITFOR")) {
        return runWaitfor(tokens, cancelled, interrupted);
    } else if (first.isWord("EXEC") || first.isWord("EXECUTE")) {
        return runProcedure(tokens, 1);
    } else if (first.kind == TokenKind::Word && toUpper(first.text).rfind("SP_", 0) == 0) {
        return runProcedure(tokens, 0);
    } else {
        // Everything not recognized above is treated as a query for SQLite.
        return runSql(tokens, cancelled, interrupted);
    }
    return outcome;
}

StatementOutcome Session::Impl::runSql(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                       bool &interrupted, bool advancesClock)
{
    StatementOutcome outcome;
    // Monitoring refusals are decided on the original tokens, before any rewriting.
    if ((outcome.error = monitoringRefusal(tokens)))
        return outcome;
    // The rewriter sees a snapshot of this session's state and a pointer to the current batch's
    // variables.
    const SqlRewriter rewriter(persona(), {spid, user, database, tranCount, lastRowCount, quotedIdentifier, &locals});
    const RewrittenStatement rewritten = rewriter.rewrite(tokens);
    if (rewritten.error) {
        outcome.error = rewritten.error;
        return outcome;
    }
    QueryOutcome query = engine.database.run(rewritten.sql, cancelled, advancesClock);
    interrupted = query.interrupted;
    if (query.error) {
        // The rewritten statement's table list goes to the translator so SQLite's message can be
        // turned into the persona's own error.
        outcome.error = translateSqliteError(persona(), *query.error, rewritten.tables);
        return outcome;
    }
    // The rewriter's placeholder name for an unnamed column becomes an empty name, which Column
    // documents as unnamed.
    if (query.result)
        for (Column &column : query.result->columns)
            if (column.name == SqlRewriter::unnamedColumn)
                column.name.clear();
    outcome.result = std::move(query.result);
    // Only a successful statement updates lastRowCount; after a failure it keeps the earlier
    // value.
    outcome.rowCount = lastRowCount = query.rowCount;
    return outcome;
}

StatementOutcome Session::Impl::runIf(const SplitStatement &statement, const std::function<bool()> &cancelled,
                                      bool &interrupted)
{
    const auto &tokens = statement.tokens;
    // bodyStart indexes the first token of the body; 1 or less means there are no condition tokens
    // between IF and the body.
    if (statement.bodyStart <= 1) {
        StatementOutcome outcome;
        outcome.error = syntaxErrorAt(tokens, tokens.size());
        return outcome;
    }
    // `IF @x > 0 PRINT 'y'` becomes `SELECT CASE WHEN ( @x > 0 ) THEN 1 ELSE 0 END`, so SQLite
    // decides the condition and returns 1 or 0.
    std::vector<Token> test{{TokenKind::Word, "SELECT"}, {TokenKind::Word, "CASE"}, {TokenKind::Word, "WHEN"},
                            {TokenKind::Symbol, "("}};
    test.insert(test.end(), tokens.begin() + 1, tokens.begin() + std::ptrdiff_t(statement.bodyStart));
    for (const char *word : {")", "THEN", "1", "ELSE", "0", "END"})
        test.push_back({std::string(word) == ")" ? TokenKind::Symbol : TokenKind::Word, word});
    // Evaluating the condition does not advance the deterministic clock, so an IF counts as one
    // query, not two.
    StatementOutcome condition = runSql(test, cancelled, interrupted, false);
    if (condition.error || interrupted)
        return condition;
    const auto &value = condition.result->rows.at(0).at(0);
    // A 0, a NULL or a non-integer result skips the body and reports an empty outcome.
    if (!value || !std::holds_alternative<std::int64_t>(*value) || std::get<std::int64_t>(*value) == 0)
        return {};
    const std::vector<Token> body(tokens.begin() + std::ptrdiff_t(statement.bodyStart), tokens.end());
    // The body is re-split and its first statement is run through run itself, so a nested IF or a
    // PRINT works as the body.
    return run(splitBatch(body).front(), cancelled, interrupted);
}

StatementOutcome Session::Impl::runWaitfor(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                           bool &interrupted)
{
    StatementOutcome outcome;
    // Only `WAITFOR DELAY 'time'`, exactly three tokens, is accepted. A syntax error points at the
    // time when DELAY is present and at DELAY's position otherwise.
    const bool quoted = tokens.size() == 3
                        && (tokens[2].kind == TokenKind::String || tokens[2].kind == TokenKind::DoubleQuoted);
    if (!quoted || !tokens[1].isWord("DELAY")) {
        outcome.error = syntaxErrorAt(tokens, tokens.size() >= 2 && tokens[1].isWord("DELAY") ? 2 : 1);
        return outcome;
    }
    const std::string text = tokens[2].bareName();
    const auto delay = parseDelay(text);
    if (!delay) {
        // A string that parseDelay rejects, such as '5', gives Msg 148.
        outcome.error = ServerError{148, 15, 1, "Incorrect time syntax in time string '" + text + "' used with WAITFOR."};
        return outcome;
    }
    // Sleeps outside the database lock, so other sessions go on meanwhile.
    const auto until = std::chrono::steady_clock::now() + *delay;
    while (std::chrono::steady_clock::now() < until) {
        if (cancelled && cancelled()) {
            interrupted = true;
            return outcome;
        }
        // Sleeps at most 10 ms at a time, so a cancellation is noticed within about 10 ms. The
        // last step sleeps only for the time that remains.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10), until - std::chrono::steady_clock::now()));
    }
    return outcome;
}

std::optional<ServerError> Session::Impl::monitoringRefusal(const std::vector<Token> &tokens) const
{
    // Applies only to ASE, and only when monitoring or mon_role is switched off.
    if (persona() != Persona::Ase || (engine.options.monitoring && engine.options.monRole))
        return std::nullopt;
    for (const Token &token : tokens) {
        if (!token.isIdentifier())
            continue;
        // The live-table check gets the name as written, while the monTables checks compare upper
        // case.
        const std::string name = token.bareName();
        const std::string upper = toUpper(name);
        const bool live = AseCatalogue::isLiveTable(name);
        // Without mon_role, both live tables and the two catalogue tables are refused with 10353.
        // The first offending identifier, in token order, decides which error is returned.
        if (!engine.options.monRole && (live || upper == "MONTABLES" || upper == "MONTABLECOLUMNS"))
            return ServerError{10353, 14, 1,
                               "You must have any of the following role(s) to execute this command/procedure: "
                               "'mon_role' . Please contact a user with the appropriate role for help."};
        // With mon_role but monitoring off, only live tables are refused.
        if (!engine.options.monitoring && live)
            return ServerError{12052, 17, 1,
                               "Collection of monitoring data for table '" + name
                                   + "' requires that the 'enable monitoring' configuration option(s) be enabled. To "
                                     "set the necessary configuration, contact a user who has the System Administrator "
                                     "(SA) role."};
    }
    return std::nullopt;
}

namespace {

// "numeric ( 20 , 6 )" from its tokens.
std::string typeText(const std::vector<Token> &tokens, std::size_t from, std::size_t to)
{
    // A space goes only between two adjacent words. The tokens of "numeric ( 20 , 6 )" give
    // "numeric(20,6)", and "double precision" keeps its space.
    std::string text;
    for (std::size_t i = from; i < to; ++i)
        text += (i > from && tokens[i].kind == TokenKind::Word && tokens[i - 1].kind == TokenKind::Word ? " " : "")
                + tokens[i].bareName();
    return text;
}

// Splits tokens [from, to) at top-level commas.
std::vector<std::vector<Token>> splitAtCommas(const std::vector<Token> &tokens, std::size_t from, std::size_t to)
{
    // There is always at least one part, which is empty for an empty range. A trailing comma adds
    // an empty last part, and callers treat an empty part as a syntax error.
    std::vector<std::vector<Token>> parts(1);
    int depth = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (tokens[i].isSymbol("("))
            ++depth;
        else if (tokens[i].isSymbol(")"))
            --depth;
        // Commas inside parentheses, as in `cast(x as numeric(20,6)), y`, stay within their part.
        if (depth == 0 && tokens[i].isSymbol(",")) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(tokens[i]);
    }
    return parts;
}

bool endsSelectItems(const Token &token)
{
    // These words end a select list, marking where `select @a = x ...` stops listing assignments.
    for (const char *word : {"FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION"})
        if (token.isWord(word))
            return true;
    return false;
}

} // namespace

StatementOutcome Session::Impl::runDeclare(const std::vector<Token> &tokens)
{
    StatementOutcome outcome;
    // Position of the declaration in the statement, reported in Msg 2715. In `declare @a int, @b
    // foo` the error names #2.
    int number = 0;
    for (const std::vector<Token> &part : splitAtCommas(tokens, 1, tokens.size())) {
        ++number;
        if (part.size() < 2 || part[0].kind != TokenKind::Variable) {
            outcome.error = syntaxErrorAt(part.empty() ? tokens : part, 0);
            return outcome;
        }
        // `declare @a as int` and `declare @a int` are both accepted.
        const std::size_t typeFrom = part[1].isWord("AS") ? 2 : 1;
        const std::string type = typeText(part, typeFrom, part.size());
        if (!parseSqlType(type)) {
            outcome.error = ServerError{2715, 16, 3,
                                        "Column, parameter, or variable #" + std::to_string(number)
                                            + ": Cannot find data type " + type + "."};
            return outcome;
        }
        // Keys are upper case, so @Total and @TOTAL are one variable. A new declaration starts
        // NULL and replaces any earlier one of that name. Declarations made before a failing part
        // stay in place.
        locals[toUpper(part[0].text)] = LocalVariable{type, std::nullopt};
    }
    return outcome;
}

std::variant<Value, ServerError> Session::Impl::evaluate(std::vector<Token> expression,
                                                         const std::function<bool()> &cancelled, bool &interrupted)
{
    // `x + 1` runs as `SELECT x + 1` without advancing the clock. An empty result gives NULL, and
    // otherwise the first column of the first row is used.
    expression.insert(expression.begin(), Token{TokenKind::Word, "SELECT"});
    StatementOutcome outcome = runSql(expression, cancelled, interrupted, false);
    if (outcome.error)
        return *outcome.error;
    if (!outcome.result || outcome.result->rows.empty())
        return Value{};
    return outcome.result->rows.front().front();
}

StatementOutcome Session::Impl::runAssignment(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                              bool &interrupted)
{
    StatementOutcome outcome;
    std::size_t end = 1;
    int depth = 0;
    // Scans from the token after SET or SELECT to the first select-ending word outside
    // parentheses. `end` equals tokens.size() when there is none.
    for (; end < tokens.size(); ++end) {
        if (tokens[end].isSymbol("("))
            ++depth;
        else if (tokens[end].isSymbol(")"))
            --depth;
        else if (depth == 0 && endsSelectItems(tokens[end]))
            break;
    }
    // Each value is cast to its variable's type as it is taken.
    std::vector<std::string> targets;
    // `select @a = x, @b = y from t` becomes `SELECT CAST ( x AS int ) , CAST ( y AS varchar(10) )
    // FROM t`, using each variable's declared type re-lexed from its stored text.
    std::vector<Token> query{{TokenKind::Word, "SELECT"}};
    for (const std::vector<Token> &item : splitAtCommas(tokens, 1, end)) {
        if (item.size() < 3 || item[0].kind != TokenKind::Variable || !item[1].isSymbol("=")) {
            outcome.error = syntaxErrorAt(item.empty() ? tokens : item, 0);
            return outcome;
        }
        const std::string name = toUpper(item[0].text);
        const auto variable = locals.find(name);
        if (variable == locals.end()) {
            outcome.error = PersonaRules::undeclaredVariable(persona(), item[0].text);
            return outcome;
        }
        if (!targets.empty())
            query.push_back({TokenKind::Symbol, ","});
        query.insert(query.end(), {{TokenKind::Word, "CAST"}, {TokenKind::Symbol, "("}});
        query.insert(query.end(), item.begin() + 2, item.end());
        query.push_back({TokenKind::Word, "AS"});
        const LexResult type = lexSql(variable->second.type);
        query.insert(query.end(), type.tokens.begin(), type.tokens.end());
        query.push_back({TokenKind::Symbol, ")"});
        targets.push_back(name);
    }
    // SET allows no FROM or WHERE; the first such word is the error position.
    if (tokens.front().isWord("SET") && end != tokens.size()) {
        outcome.error = syntaxErrorAt(tokens, end);
        return outcome;
    }
    query.insert(query.end(), tokens.begin() + std::ptrdiff_t(end), tokens.end());
    // Unlike evaluate, this query advances the clock and counts as a query.
    StatementOutcome values = runSql(query, cancelled, interrupted);
    if (values.error || interrupted)
        return values;
    // The last row assigns, as on the real servers; none leaves the variables as they were.
    if (values.result && !values.result->rows.empty())
        for (std::size_t i = 0; i < targets.size(); ++i)
            locals[targets[i]].value = values.result->rows.back()[i];
    // @@rowcount counts the rows, but the client is told of none, as by the real servers.
    return outcome;
}

StatementOutcome Session::Impl::runPrint(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                         bool &interrupted)
{
    StatementOutcome outcome;
    // A bare PRINT is a syntax error reported at the end of the statement.
    if (tokens.size() < 2) {
        outcome.error = syntaxErrorAt(tokens, 1);
        return outcome;
    }
    auto value = evaluate(std::vector<Token>(tokens.begin() + 1, tokens.end()), cancelled, interrupted);
    if (auto *error = std::get_if<ServerError>(&value)) {
        outcome.error = *error;
        return outcome;
    }
    const Value &text = std::get<Value>(value);
    std::string message;
    // NULL prints an empty line. A double uses std::to_string, so 1.5 prints "1.500000".
    if (text) {
        if (const auto *integer = std::get_if<std::int64_t>(&*text))
            message = std::to_string(*integer);
        else if (const auto *real = std::get_if<double>(&*text))
            message = std::to_string(*real);
        else
            message = std::get<std::string>(*text);
    }
    // Number 0 with severity 0 marks a plain printed message, not an error.
    outcome.messages.push_back(ServerError{0, 0, 1, message});
    return outcome;
}

StatementOutcome Session::Impl::runRaiserror(const std::vector<Token> &tokens, const std::function<bool()> &cancelled,
                                             bool &interrupted)
{
    StatementOutcome outcome;
    std::vector<std::vector<Token>> arguments;
    // A parenthesis right after RAISERROR selects SQL Server's form; anything else is read as
    // ASE's form.
    bool parenthesized = tokens.size() >= 2 && tokens[1].isSymbol("(");
    if (parenthesized) {
        // raiserror (message, severity, state): SQL Server's form.
        std::size_t close = tokens.size();
        // depth starts at 0, and the opening parenthesis at token 1 raises it to 1. The
        // parenthesis that brings it back to 0 closes the argument list, and any tokens after it
        // are ignored.
        for (std::size_t i = 1, depth = 0; i < tokens.size(); ++i) {
            if (tokens[i].isSymbol("("))
                ++depth;
            else if (tokens[i].isSymbol(")") && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close == tokens.size()) {
            outcome.error = syntaxErrorAt(tokens, tokens.size());
            return outcome;
        }
        // Arguments start at token 2, just after the opening parenthesis.
        arguments = splitAtCommas(tokens, 2, close);
    } else {
        // raiserror number ['message'] [, arguments]: ASE's form, always severity 16.
        arguments = splitAtCommas(tokens, 1, tokens.size());
        // `raiserror 20001 'msg'` has no comma, so its first part holds two tokens. They are split
        // into the number and the message, and any comma-separated arguments follow.
        if (!arguments.empty() && arguments[0].size() == 2) {
            arguments.insert(arguments.begin() + 1, std::vector<Token>{arguments[0][1]});
            arguments[0].resize(1);
        }
    }
    std::vector<Value> values;
    for (const std::vector<Token> &argument : arguments) {
        if (argument.empty()) {
            // An empty argument, as from a trailing comma or a bare RAISERROR, is a syntax error.
            outcome.error = syntaxErrorAt(tokens, 1);
            return outcome;
        }
        // Each argument is its own SELECT, so variables and expressions are allowed as arguments.
        auto value = evaluate(argument, cancelled, interrupted);
        if (auto *error = std::get_if<ServerError>(&value)) {
            outcome.error = *error;
            return outcome;
        }
        values.push_back(std::get<Value>(value));
    }
    // Gives the fallback when the argument is missing, NULL or not an integer.
    const auto integer = [&](std::size_t i, std::int64_t otherwise) {
        if (i >= values.size() || !values[i])
            return otherwise;
        if (const auto *number = std::get_if<std::int64_t>(&*values[i]))
            return *number;
        return otherwise;
    };
    const auto text = [&](std::size_t i) {
        if (i >= values.size() || !values[i])
            return std::string();
        if (const auto *string = std::get_if<std::string>(&*values[i]))
            return *string;
        return std::string();
    };
    ServerError raised;
    if (parenthesized) {
        const bool numbered = !values.empty() && values[0] && std::holds_alternative<std::int64_t>(*values[0]);
        // `raiserror(50010, 16, 1)` raises number 50010 with the text "Error 50010 raised."
        // `raiserror('oops', 16, 1)` raises 50000 with 'oops'.
        raised.number = numbered ? int(integer(0, 50000)) : 50000;
        raised.message = numbered ? "Error " + std::to_string(raised.number) + " raised." : text(0);
        // Severity defaults to 16 and is clamped to 0 through 25; state defaults to 1 and is
        // clamped to 0 through 255.
        raised.severity = int(std::clamp<std::int64_t>(integer(1, 16), 0, 25));
        raised.state = int(std::clamp<std::int64_t>(integer(2, 1), 0, 255));
    } else {
        // ASE's form defaults to 20000, takes its message from the second argument and keeps the
        // default state of 1.
        raised.number = int(integer(0, 20000));
        raised.message = text(1);
        raised.severity = 16;
    }
    // A severity of 11 or more fails the statement and stops the batch. Severity 10 or less, as in
    // `raiserror('note', 10, 1)`, only adds an informational message.
    if (raised.severity > 10)
        outcome.error = raised;
    else
        outcome.messages.push_back(raised);
    return outcome;
}

StatementOutcome Session::Impl::runProcedure(const std::vector<Token> &tokens, std::size_t nameIndex)
{
    StatementOutcome outcome;
    // nameIndex is 1 after EXEC or EXECUTE and 0 for a bare sp_ word. A missing or non-identifier
    // name is a syntax error at that position.
    if (nameIndex >= tokens.size() || !tokens[nameIndex].isIdentifier()) {
        outcome.error = syntaxErrorAt(tokens, nameIndex);
        return outcome;
    }
    const std::string name = tokens[nameIndex].bareName();
    const std::string upper = toUpper(name);
    // Only these two procedure names are known, and their arguments are ignored. Any other name
    // gets the persona's unknown-procedure error.
    if (upper == "SP_DATATYPE_INFO" || upper == "SP_DATATYPE_INFO_100")
        outcome.result = datatypeInfo();
    else
        outcome.error = PersonaRules::unknownProcedure(persona(), name);
    return outcome;
}

} // namespace simserver
