#include "Recorder.h"
#include "RecorderConfig.h"
#include "RecorderLog.h"
#include "ProcessSignals.h"
#include "WebConfig.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int badFile = 1;
constexpr int badUsage = 2;

const char usage[] = "usage: quintaro-record CONFIG.ini [--listen ADDRESS:PORT [--web.config.file FILE]]\n"
                     "       quintaro-record --check CONFIG.ini [--web.config.file FILE]\n";

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Every bad line is named; nothing starts (or, read again, changes) unless there is none.
std::optional<RecorderConfig::Result> readConfig(const QString &fileName)
{
    RecorderConfig::Result config = RecorderConfig::read(fileName);
    for (const QString &error : config.errors)
        print(stderr, error);
    if (!config.ok())
        return std::nullopt;
    return config;
}

std::optional<WebConfig> readWebConfig(const QString &fileName)
{
    WebConfig::Result web = WebConfig::read(fileName);
    for (const QString &error : web.errors)
        print(stderr, error);
    if (!web.ok())
        return std::nullopt;
    return web.config;
}

struct Arguments {
    bool check = false;
    QString config;
    QString listenAt;
    QString webConfig;
};

// "--name VALUE" or "--name=VALUE" for the options that take one; nothing on a usage error.
std::optional<Arguments> parse(QStringList arguments)
{
    Arguments parsed;
    while (!arguments.isEmpty()) {
        QString argument = arguments.takeFirst();
        QString *value = nullptr;
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = argument.left(equals);
        if (name == QLatin1StringView("--listen"))
            value = &parsed.listenAt;
        else if (name == QLatin1StringView("--web.config.file"))
            value = &parsed.webConfig;
        if (value) {
            if (equals >= 0)
                *value = argument.mid(equals + 1);
            else if (!arguments.isEmpty())
                *value = arguments.takeFirst();
            if (value->isEmpty())
                return std::nullopt;
        } else if (argument == QLatin1StringView("--check") && !parsed.check) {
            parsed.check = true;
        } else if (argument.startsWith(QLatin1StringView("--")) || !parsed.config.isEmpty()) {
            return std::nullopt;
        } else {
            parsed.config = argument;
        }
    }
    // The web configuration secures the endpoint: it goes with --listen, or with --check.
    if (parsed.config.isEmpty() || (parsed.check && !parsed.listenAt.isEmpty()) ||
        (!parsed.check && !parsed.webConfig.isEmpty() && parsed.listenAt.isEmpty()))
        return std::nullopt;
    return parsed;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's own event dispatcher, not GLib's: a sample costs a few system calls fewer (a
    // thousand slots: 6 % fewer in all) and the process a little less memory.
    qputenv("QT_NO_GLIB", "1");
    // Without TZ the C library looks at /etc/localtime again for every time it turns local,
    // once for each sample and log line; the zone is read once, as most services do.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication application(argc, argv);
    const std::optional<Arguments> arguments = parse(application.arguments().mid(1));
    if (!arguments) {
        std::fputs(usage, stderr);
        return badUsage;
    }
    if (arguments->check) {
        const std::optional<RecorderConfig::Result> config = readConfig(arguments->config);
        const bool webOk = arguments->webConfig.isEmpty() || readWebConfig(arguments->webConfig);
        if (!config || !webOk)
            return badFile;
        print(stdout, QStringLiteral("%1: %2 slot(s), no error").arg(arguments->config).arg(config->sections.size()));
        if (!arguments->webConfig.isEmpty())
            print(stdout, QStringLiteral("%1: no error").arg(arguments->webConfig));
        return 0;
    }
    std::optional<RecorderConfig::Result> config = readConfig(arguments->config);
    if (!config)
        return badFile;
    // A bad web configuration is refused like a bad --listen: never served plain instead.
    std::optional<WebConfig> web = WebConfig();
    if (!arguments->webConfig.isEmpty() && !(web = readWebConfig(arguments->webConfig)))
        return badUsage;

    Recorder recorder(config->sections);
    // Each slot keeps its own copy of its section: the file's are let go, half a kilobyte a slot.
    config.reset();
    if (!arguments->listenAt.isEmpty()) {
        try {
            QString serving = QStringLiteral("serving /metrics on ") + recorder.listen(arguments->listenAt, *web);
            if (web->tls)
                serving += QStringLiteral(" over TLS");
            if (!web->users.isEmpty())
                serving += QStringLiteral(", basic auth for %1 user(s)").arg(web->users.size());
            RecorderLog::write(serving);
        } catch (const std::invalid_argument &error) {
            print(stderr, QString::fromUtf8(error.what()));
            return badUsage;
        }
    }
    const QString configFile = arguments->config;
    ProcessSignals caught({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&caught, &ProcessSignals::received, &application, [&recorder, configFile](int signal) {
        if (signal == SIGHUP) {
            // A file with a bad line changes nothing: the slots running now go on.
            RecorderLog::write(QStringLiteral("reloading ") + configFile);
            const std::optional<RecorderConfig::Result> config = readConfig(configFile);
            if (!config)
                return RecorderLog::write(QStringLiteral("the running configuration is kept"));
            return RecorderLog::write(QStringLiteral("reloaded: ") + recorder.reload(config->sections));
        }
        recorder.stop();
        RecorderLog::write(QStringLiteral("ended by a signal; every recorded sample is in its file"));
        QCoreApplication::quit();
    });
    recorder.start();
    const int exitCode = application.exec();
    // The files are written; a connection thread still closing, or stuck in the driver, is
    // left to the operating system rather than waited for or torn down under its feet.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
