/*
 * Holds a simserver Engine and one session opened on it, and turns values, result columns and
 * errors into QStrings. A test builds a Server, calls run for a whole batch or single for exactly
 * one statement, then reads the outcome through the text helpers.
 */
#pragma once

// Runs batches on a fresh engine and shows outcomes as text, so table-driven tests can
// compare them with QCOMPARE.

#include "Engine.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>

namespace EngineFixture {

inline QString text(const simserver::Value &value)
{
    if (!value)
        return "NULL";
    if (const auto *integer = std::get_if<std::int64_t>(&*value))
        return QString::number(*integer);
    if (const auto *real = std::get_if<double>(&*value))
        return QString::number(*real);
    return QString::fromStdString(std::get<std::string>(*value));
}

inline QStringList columnNames(const simserver::ResultSet &result)
{
    QStringList names;
    for (const auto &column : result.columns)
        names << QString::fromStdString(column.name);
    return names;
}

inline QStringList columnValues(const simserver::ResultSet &result, int column)
{
    QStringList values;
    for (const auto &row : result.rows)
        values << text(row.at(std::size_t(column)));
    return values;
}

// Gives an empty QString when the statement carries no error. Otherwise it joins the number and
// message with a space, so -1 with "2 statements" gives "-1 2 statements".
inline QString errorText(const simserver::StatementOutcome &outcome)
{
    return outcome.error ? QString::number(outcome.error->number) + " " + QString::fromStdString(outcome.error->message)
                         : QString();
}

struct Server {
    // Fills EngineOptions in its field order: persona, an empty second member, the log file, then
    // the deterministic flag.
    explicit Server(simserver::Persona persona, bool deterministic = false, std::string logFile = {})
        : Server(simserver::EngineOptions{persona, {}, std::move(logFile), deterministic})
    {
    }
    explicit Server(const simserver::EngineOptions &options)
        : engine(options), session(engine.openSession(42, "sa", "master"))
    {
    }

    simserver::BatchOutcome run(const QString &batch) { return session->execute(batch.toStdString(), {}); }

    // The outcome of `batch`, which must hold one statement (else an error numbered -1).
    simserver::StatementOutcome single(const QString &batch)
    {
        auto outcome = run(batch);
        if (outcome.statements.size() == 1)
            return outcome.statements.front();
        simserver::StatementOutcome wrong;
        // An empty batch gives "0 statements" and a batch of two gives "2 statements".
        wrong.error = simserver::ServerError{-1, 0, 0, std::to_string(outcome.statements.size()) + " statements"};
        return wrong;
    }

    // Declared before session, so the engine is built before openSession runs in the initializer
    // list and is destroyed after the session it opened.
    simserver::Engine engine;
    std::unique_ptr<simserver::Session> session;
};

} // namespace EngineFixture

Q_DECLARE_METATYPE(simserver::Persona)
