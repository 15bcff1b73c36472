/*
 * Runs the built recorder in a temporary folder of its own, with the C locale and a one-line,
 * empty password file "pw". writeConfig puts record.ini there. start runs the recorder on that
 * file, and runToEnd runs it with the caller's arguments and waits for it to exit. log() gathers
 * standard error across calls, and fileLines reads the data lines of a file the recorder wrote.
 */
#include "RecorderProcess.h"

#include <QFile>
#include <QProcessEnvironment>
#include <csignal>

RecorderProcess::RecorderProcess()
{
    // The environment is copied here, so variables the test sets after construction never reach
    // the recorder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    process_.setProcessEnvironment(environment);
    // Relative DataFile, RawFile and PasswordFile names resolve in the temporary folder.
    process_.setWorkingDirectory(folder_.path());
    QFile password(path(QStringLiteral("pw")));
    if (password.open(QIODevice::WriteOnly))
        password.write("\n");
}

RecorderProcess::~RecorderProcess()
{
    // A recorder still running when the object is destroyed is killed, not asked to stop.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString RecorderProcess::executable()
{
    return QStringLiteral(QUINTARO_RECORD_PATH);
}

void RecorderProcess::writeConfig(const QString &text)
{
    QFile file(path(QStringLiteral("record.ini")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

bool RecorderProcess::start(const QStringList &arguments)
{
    log_.clear();
    // The INI path always comes first, before the caller's arguments.
    process_.start(executable(), QStringList{path(QStringLiteral("record.ini"))} + arguments);
    return process_.waitForStarted(5000);
}

int RecorderProcess::runToEnd(const QStringList &arguments)
{
    log_.clear();
    process_.start(executable(), arguments);
    // -1 both when the process has not ended within 30 s and when it crashed.
    if (!process_.waitForFinished(30000))
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void RecorderProcess::send(int signal)
{
    ::kill(pid_t(process_.processId()), signal);
}

bool RecorderProcess::terminate(int timeoutMs)
{
    ::kill(pid_t(process_.processId()), SIGTERM);
    // A process ended by the signal's default action counts as a crash, so true also shows that
    // the recorder handled SIGTERM and exited by itself.
    return process_.waitForFinished(timeoutMs) && process_.exitStatus() == QProcess::NormalExit;
}

QString RecorderProcess::log()
{
    // readAllStandardError drains the buffer, so the text is kept in log_, which start and
    // runToEnd clear.
    log_ += QString::fromLocal8Bit(process_.readAllStandardError());
    return log_;
}

qsizetype RecorderProcess::logLines(const QString &text)
{
    qsizetype count = 0;
    for (const QString &line : log().split(u'\n'))
        count += line.contains(text) ? 1 : 0;
    return count;
}

QStringList RecorderProcess::fileLines(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // For example, "H\r\nA\r\nB\r\n" splits into ["H","A","B",""]. The empty tail is dropped and
    // mid(1) drops the header, which leaves ["A","B"]. A file that is missing or holds only a
    // header gives an empty list.
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
    // Every line ends with CR LF, the last one too: what follows it is empty.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.mid(1);
}
