/*
 * Turns the recorder's INI file into one SlotConfig per [section], or into a list of errors. A
 * Reader walks the lines in order. A section header first closes the section before it, which is
 * checked as a whole and appended, and then opens the next. Each Key=Value is matched to the key
 * table without regard to case and stored through setValue. Errors are gathered as "file:line:
 * text" rather than thrown, so one read reports every problem, and any error empties the returned
 * sections. Names of files, labelled file patterns, metric families and section names are kept
 * across sections, so a clash is reported on the later section's line, and MaxConnections is
 * compared across sections of one server only after the last section ends.
 */
#include "RecorderConfig.h"

#include "FileError.h"
#include "ServerKey.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <array>
#include <limits>
#include <optional>

namespace {

// Every key a section may hold; keyNames gives each one its spelling and says whether it is
// required.
enum class Key {
    Server,
    Provider,
    User,
    PasswordFile,
    Database,
    Statement,
    Interval,
    Delta,
    ValueName,
    DataFile,
    RawFile,
    Delimiter,
    Labels,
    Value,
    Metric,
    Help,
    Type,
    MaxConnections
};

// One row of the key table: the key, its spelling in the file, and whether endSection reports it
// when absent.
struct KeyName {
    Key key;
    QLatin1StringView name;
    bool required;
};

// One row per Key. The five required keys (Server, Provider, Statement, Interval, DataFile) are
// reported when missing, and readLine also refuses them with an empty value.
const std::array<KeyName, 18> keyNames{{
    {Key::Server, QLatin1StringView("Server"), true},
    {Key::Provider, QLatin1StringView("Provider"), true},
    {Key::User, QLatin1StringView("User"), false},
    {Key::PasswordFile, QLatin1StringView("PasswordFile"), false},
    {Key::Database, QLatin1StringView("Database"), false},
    {Key::Statement, QLatin1StringView("Statement"), true},
    {Key::Interval, QLatin1StringView("Interval"), true},
    {Key::Delta, QLatin1StringView("Delta"), false},
    {Key::ValueName, QLatin1StringView("ValueName"), false},
    {Key::DataFile, QLatin1StringView("DataFile"), true},
    {Key::RawFile, QLatin1StringView("RawFile"), false},
    {Key::Delimiter, QLatin1StringView("Delimiter"), false},
    {Key::Labels, QLatin1StringView("Labels"), false},
    {Key::Value, QLatin1StringView("Value"), false},
    {Key::Metric, QLatin1StringView("Metric"), false},
    {Key::Help, QLatin1StringView("Help"), false},
    {Key::Type, QLatin1StringView("Type"), false},
    {Key::MaxConnections, QLatin1StringView("MaxConnections"), false},
}};

// Prometheus's rules for the names of metrics and labels; names starting with "__" are its own.
const QRegularExpression metricName(QStringLiteral("^[a-zA-Z_:][a-zA-Z0-9_:]*$"));
const QRegularExpression labelName(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
// Our families, present and to come.
const QLatin1StringView ownPrefix("quintaro_");

// The names in braces in a file's name, in order.
QStringList bracedNames(const QString &fileName)
{
    QStringList names;
    // [^{}]* keeps a match from spanning two pairs: "a{x}{y}.csv" gives x then y, and "{}" gives
    // an empty name.
    static const QRegularExpression braces(QStringLiteral("\\{([^{}]*)\\}"));
    for (const QRegularExpressionMatch &match : braces.globalMatch(fileName))
        names << match.captured(1);
    return names;
}

// A DataFile with labels: its folder, and the fixed text before the first brace and after the
// last, which any file it names starts and ends with.
struct FilePattern {
    QString folder;
    QString prefix;
    QString suffix;
    int line = 0;

    // For "data/load_{host}_{db}.csv" this gives folder "data", prefix "load_" (before the first
    // '{') and suffix ".csv" (after the last '}'). checkSeries calls it only once every label is
    // braced, so the name holds a brace.
    static FilePattern of(const QString &fileName, int line)
    {
        const QFileInfo file(fileName);
        const QString name = file.fileName();
        return {file.path(), name.left(name.indexOf(u'{')), name.mid(name.lastIndexOf(u'}') + 1), line};
    }
    // The size check stops prefix and suffix from overlapping: with prefix "a" and suffix "a", the
    // name "a" starts and ends right but is refused (1 < 2). Folders are compared as strings.
    bool mayName(const QString &fileName) const
    {
        const QFileInfo file(fileName);
        const QString name = file.fileName();
        return file.path() == folder && name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix) &&
               name.endsWith(suffix);
    }
    // A braced part may expand to any text, so two patterns can yield one name when one prefix
    // extends the other and one suffix extends the other. "x_{a}.csv" and "x_y{b}.csv" may share;
    // "in_{a}.csv" and "out_{a}.csv" cannot.
    bool mayShareWith(const FilePattern &other) const
    {
        return folder == other.folder && (prefix.startsWith(other.prefix) || other.prefix.startsWith(prefix)) &&
               (suffix.endsWith(other.suffix) || other.suffix.endsWith(suffix));
    }
};

// What the slots naming one family agree on.
struct FamilyUse {
    QString slot;
    QString help;
    bool counter = false;
};

// Keeps seconds times 1000 within an int: at most 2147483 seconds.
constexpr int longestIntervalSeconds = std::numeric_limits<int>::max() / 1000;

// Linear, case-insensitive search, so "interval" finds Interval; an unknown name gives nullopt.
std::optional<KeyName> keyNamed(const QString &name)
{
    for (const KeyName &key : keyNames)
        if (name.compare(key.name, Qt::CaseInsensitive) == 0)
            return key;
    return std::nullopt;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

class Reader {
public:
    // Relative file names in the INI file are resolved against this folder, not against the
    // working directory.
    explicit Reader(const QString &fileName) : fileName_(fileName), folder_(QFileInfo(fileName).absoluteDir()) {}

    // Either every section comes back or none does. A file that cannot be read gives its single
    // error and no sections.
    RecorderConfig::Result read()
    {
        QStringList lines;
        try {
            lines = TextFile::read(fileName_).lines;
        } catch (const FileError &error) {
            result_.errors << fileName_ + QStringLiteral(": ") + error.reason();
            return result_;
        }
        // Line numbers count from 1, and each line is trimmed before it is judged.
        for (qsizetype i = 0; i < lines.size(); ++i)
            readLine(int(i) + 1, lines[i].trimmed());
        // Closes the last section, which no header follows.
        endSection();
        // Runs after all sections, because it compares each one with the first of its server.
        checkSharedServers();
        // An empty file is an error only when nothing else is.
        if (result_.sections.isEmpty() && result_.errors.isEmpty())
            result_.errors << fileName_ + QStringLiteral(": no slot: a slot is a section such as [transactions]");
        if (!result_.errors.isEmpty())
            result_.sections.clear();
        return result_;
    }

private:
    void error(int line, const QString &text)
    {
        // For example "rec.ini:12: unknown key "Intervall"".
        result_.errors << fileName_ + u':' + QString::number(line) + QStringLiteral(": ") + text;
    }

    void readLine(int line, const QString &text)
    {
        // Comments start with ';' or '#' only at the start of a trimmed line; a ';' later in a
        // line stays part of the value.
        if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
            return;
        if (text.startsWith(u'[')) {
            if (!text.endsWith(u']'))
                return error(line, QStringLiteral("a section's name ends with \"]\""));
            return startSection(line, text.mid(1, text.size() - 2).trimmed());
        }
        // Splits at the first '=', so "Statement=select 1 where a=1" keeps "select 1 where a=1" as
        // the value.
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0)
            return error(line, QStringLiteral("neither a [section] nor Key=Value"));
        const QString name = text.left(equals).trimmed();
        const QString value = text.mid(equals + 1).trimmed();
        if (!section_)
            return error(line, QStringLiteral("%1 stands before the first [section]").arg(name));
        if (name.compare(QLatin1StringView("Password"), Qt::CaseInsensitive) == 0)
            return error(line, QStringLiteral(
                                   "a password is never read from this file: name a file holding it in PasswordFile"));
        const std::optional<KeyName> key = keyNamed(name);
        if (!key)
            return error(line, QStringLiteral("unknown key %1").arg(quoted(name)));
        // The second occurrence is refused, and the first value stands.
        if (seen_.contains(key->key))
            return error(line, QStringLiteral("%1 is given twice in [%2]").arg(key->name, section_->name));
        // Marked seen before the empty-value check, so an empty required key gets one error, not a
        // second "has no" from endSection.
        seen_ << key->key;
        keyLines_.insert(key->key, line);
        if (key->required && value.isEmpty())
            return error(line, QStringLiteral("%1 has no value").arg(key->name));
        setValue(line, key->key, value);
    }

    void startSection(int line, const QString &name)
    {
        // The previous section is checked and appended before this one starts.
        endSection();
        // A bad section is still read, so that its lines are judged as lines of a section.
        const QString folded = name.toCaseFolded();
        if (name.isEmpty())
            error(line, QStringLiteral("a section needs a name: the slot's"));
        else if (sectionLines_.contains(folded))
            error(line,
                  QStringLiteral("[%1] is defined twice (first on line %2)").arg(name).arg(sectionLines_[folded]));
        else
            sectionLines_.insert(folded, line);
        section_.emplace();
        section_->name = name;
        section_->line = line;
        // Every section is appended, even a bad one, so this is its 1-based position among the
        // sections read.
        section_->number = int(result_.sections.size()) + 1;
        // Stays parallel to result_.sections; MaxConnections replaces the entry with its own line.
        maxConnectionsLines_ << line;
        seen_.clear();
        keyLines_.clear();
        // The flags and keys of one section never carry into the next.
        labelsRefused_ = false;
    }

    void endSection()
    {
        if (!section_)
            return;
        // All missing required keys are named in one error on the section's line.
        QStringList missing;
        for (const KeyName &key : keyNames)
            if (key.required && !seen_.contains(key.key))
                missing << key.name;
        if (!missing.isEmpty())
            error(section_->line,
                  QStringLiteral("[%1] has no %2").arg(section_->name, missing.join(QStringLiteral(", "))));
        checkSeries();
        checkFamily();
        // Appended even with errors, so that indexes still match maxConnectionsLines_; read()
        // drops everything anyway.
        result_.sections << *section_;
        section_.reset();
    }

    // Falls back to the section's line for an absent key. It needs an open section.
    int lineOf(Key key) const { return keyLines_.value(key, section_->line); }

    // Labels, Value and DataFile together, once the section is read whole.
    void checkSeries()
    {
        const SlotConfig &slot = *section_;
        if (!slot.labelled()) {
            // Labels that were refused have been named already.
            if (seen_.contains(Key::Value) && !labelsRefused_)
                error(lineOf(Key::Value), QStringLiteral("Value picks the value column of labelled series: "
                                                         "it needs Labels"));
            return;
        }
        for (const QString &label : slot.labels)
            if (label.compare(slot.valueColumn, Qt::CaseInsensitive) == 0)
                error(lineOf(Key::Value), QStringLiteral("Value %1 is one of the Labels").arg(quoted(label)));
        // A missing DataFile has been reported by endSection already.
        if (slot.dataFile.isEmpty())
            return;
        const int line = lineOf(Key::DataFile);
        const QFileInfo file(slot.dataFile);
        if (!bracedNames(file.path()).isEmpty())
            return error(line, QStringLiteral("labels in braces belong in the file's name, not in its folder"));
        const QStringList braced = bracedNames(file.fileName());
        // One file holds one series: every label must tell the files apart.
        QStringList unused;
        for (const QString &label : slot.labels)
            if (!braced.contains(label, Qt::CaseInsensitive))
                unused << u'{' + label + u'}';
        if (!unused.isEmpty())
            return error(line, QStringLiteral("DataFile of labelled series holds each label in braces, "
                                              "one file a series: %1 is missing")
                                   .arg(unused.join(QStringLiteral(", "))));
        // Comparison ignores case, as it does for labels everywhere here.
        for (const QString &name : braced)
            if (!slot.labels.contains(name, Qt::CaseInsensitive))
                return error(line, QStringLiteral("DataFile names {%1}, which is not one of the Labels").arg(name));
        const FilePattern pattern = FilePattern::of(slot.dataFile, line);
        // Checks against single files from earlier lines; writableFile recorded this DataFile
        // under this same line, which is skipped.
        for (auto it = fileLines_.cbegin(); it != fileLines_.cend(); ++it)
            if (it.value() != line && pattern.mayName(it.key()))
                return error(line, QStringLiteral("%1 may name %2, written on line %3")
                                       .arg(quoted(slot.dataFile), quoted(it.key()))
                                       .arg(it.value()));
        // Checks against earlier labelled DataFiles. Later single files are checked against
        // patterns_ in writableFile.
        for (const FilePattern &other : patterns_)
            if (pattern.mayShareWith(other))
                return error(line, QStringLiteral("%1 and the DataFile on line %2 may name the same files")
                                       .arg(quoted(slot.dataFile))
                                       .arg(other.line));
        patterns_ << pattern;
    }

    // Help and Type describe a family of the slot's own; slots sharing one agree on both.
    void checkFamily()
    {
        const SlotConfig &slot = *section_;
        if (slot.metric.isEmpty()) {
            for (const Key key : {Key::Help, Key::Type})
                if (seen_.contains(key))
                    error(lineOf(key), QStringLiteral("Help and Type describe the slot's own Metric: "
                                                      "quintaro_sample_value has its own"));
            return;
        }
        // Reported, but the family is still compared and recorded below.
        if (slot.counter && slot.delta)
            error(lineOf(Key::Type), QStringLiteral("Type=counter with Delta=yes: a change since the sample "
                                                    "before is a gauge"));
        // The first section to name a metric fixes its Help and Type, and later sections are
        // compared with it. The error names that first section.
        const auto used = families_.constFind(slot.metric);
        if (used == families_.cend()) {
            families_.insert(slot.metric, {slot.name, slot.help, slot.counter});
            return;
        }
        // Help must match exactly, case included.
        if (used->help != slot.help)
            error(lineOf(Key::Help), QStringLiteral("Metric %1 has another Help in [%2]: slots sharing a metric "
                                                    "agree on its Help and Type")
                                         .arg(slot.metric, used->slot));
        if (used->counter != slot.counter)
            error(lineOf(Key::Type), QStringLiteral("Metric %1 has another Type in [%2]: slots sharing a metric "
                                                    "agree on its Help and Type")
                                         .arg(slot.metric, used->slot));
    }

    // labelsRefused_ stays true on every early return, and section_->labels is then left
    // untouched. Example: "db, table" gives ["db", "table"]; "db," and "db,,x" fail on the empty
    // entry.
    void setLabels(int line, const QString &value)
    {
        labelsRefused_ = true;
        QStringList labels;
        for (const QString &entry : value.split(u',')) {
            const QString label = entry.trimmed();
            if (label.isEmpty())
                return error(line, QStringLiteral("Labels has an empty entry: column names between commas"));
            if (!labelName.match(label).hasMatch() || label.startsWith(QLatin1StringView("__")))
                return error(line, QStringLiteral("Labels: %1 is no Prometheus label name ([a-zA-Z_][a-zA-Z0-9_]*, "
                                                  "not starting with __): rename the column with \"as\"")
                                       .arg(quoted(label)));
            // The error text gives the reason: every series already carries these two labels.
            if (label.compare(QLatin1StringView("slot"), Qt::CaseInsensitive) == 0 ||
                label.compare(QLatin1StringView("server"), Qt::CaseInsensitive) == 0)
                return error(line, QStringLiteral("Labels: %1 is a label of every series already: "
                                                  "rename the column with \"as\"")
                                       .arg(quoted(label)));
            // "Db, db" is refused as a duplicate.
            if (labels.contains(label, Qt::CaseInsensitive))
                return error(line, QStringLiteral("Labels names %1 twice").arg(quoted(label)));
            labels << label;
        }
        section_->labels = labels;
        labelsRefused_ = false;
    }

    // "../x/./y.csv" becomes an absolute path with no "." or ".." parts. An absolute name keeps
    // its own folder.
    QString path(const QString &name) const { return QDir::cleanPath(folder_.absoluteFilePath(name)); }

    // A refused value leaves the field at its default and adds an error; reading goes on.
    void setValue(int line, Key key, const QString &value)
    {
        SlotConfig &slot = *section_;
        switch (key) {
        case Key::Server: slot.server = value; break;
        case Key::User: slot.user = value; break;
        case Key::Database: slot.database = value; break;
        case Key::Statement: slot.statement = value; break;
        case Key::ValueName: slot.valueName = value; break;
        case Key::Value: slot.valueColumn = value; break;
        case Key::Help: slot.help = value; break;
        case Key::Labels:
            // An empty Labels is ignored, as if the key were absent.
            if (!value.isEmpty())
                setLabels(line, value);
            break;
        case Key::Metric:
            // Checked in order: shape, then the reserved "__", then the recorder's own prefix.
            // Only a name passing all three is stored.
            if (!metricName.match(value).hasMatch() || value.startsWith(QLatin1StringView("__")))
                error(line, QStringLiteral("Metric %1 is no Prometheus metric name ([a-zA-Z_:][a-zA-Z0-9_:]*, "
                                           "not starting with __)")
                                .arg(quoted(value)));
            else if (value.startsWith(ownPrefix))
                error(line, QStringLiteral("Metric %1: names starting with quintaro_ are the recorder's own")
                                .arg(quoted(value)));
            else
                slot.metric = value;
            break;
        case Key::Type:
            if (value.compare(QLatin1StringView("gauge"), Qt::CaseInsensitive) == 0)
                slot.counter = false;
            else if (value.compare(QLatin1StringView("counter"), Qt::CaseInsensitive) == 0)
                slot.counter = true;
            else
                error(line, QStringLiteral("Type is gauge or counter, not %1").arg(quoted(value)));
            break;
        case Key::Delimiter: slot.delimiter = value; break;
        case Key::Provider:
            if (value.compare(QLatin1StringView("ODBC"), Qt::CaseInsensitive) == 0)
                slot.odbcDsn = true;
            else if (value.compare(QLatin1StringView("OLEDB"), Qt::CaseInsensitive) == 0)
                slot.odbcDsn = false;
            else
                error(line, QStringLiteral("Provider is ODBC or OLEDB, not %1").arg(quoted(value)));
            break;
        case Key::Interval: {
            bool whole = false;
            // toInt refuses "1.5" and "10s"; "0" parses but is below 1. "60" is stored as 60.
            const int seconds = value.toInt(&whole);
            if (!whole || seconds < 1 || seconds > longestIntervalSeconds)
                error(line, QStringLiteral("Interval is whole seconds from 1 to %1, not %2")
                                .arg(longestIntervalSeconds)
                                .arg(quoted(value)));
            else
                slot.intervalSeconds = seconds;
            break;
        }
        case Key::Delta:
            if (value.compare(QLatin1StringView("yes"), Qt::CaseInsensitive) == 0)
                slot.delta = true;
            else if (value.compare(QLatin1StringView("no"), Qt::CaseInsensitive) == 0)
                slot.delta = false;
            else
                error(line, QStringLiteral("Delta is yes or no, not %1").arg(quoted(value)));
            break;
        case Key::PasswordFile:
            // A failed expansion sets no password file and reads nothing.
            if (const std::optional<QString> fileName = credentialExpanded(line, value)) {
                slot.passwordFile = path(*fileName);
                readPassword(line, slot.passwordFile);
            }
            break;
        case Key::MaxConnections: {
            bool whole = false;
            const int count = value.toInt(&whole);
            // 0 marks a bad count, which has its own line and agrees or disagrees with nothing.
            slot.maxConnections = whole && count >= 1 ? count : 0;
            if (slot.maxConnections == 0)
                error(line, QStringLiteral("MaxConnections is a whole number from 1, not %1").arg(quoted(value)));
            // last() is this section's entry, appended by startSection.
            maxConnectionsLines_.last() = line;
            break;
        }
        case Key::DataFile: slot.dataFile = writableFile(line, value); break;
        case Key::RawFile:
            // An empty RawFile is ignored, so no file is checked or claimed.
            if (!value.isEmpty())
                slot.rawFile = writableFile(line, value);
            break;
        }
    }

    // The slots of one server share its connections, so they must agree on how many.
    void checkSharedServers()
    {
        // Maps a server key to the index of its first section with a valid count.
        QHash<QString, qsizetype> first;
        for (qsizetype i = 0; i < result_.sections.size(); ++i) {
            const SlotConfig &slot = result_.sections[i];
            // A bad count has its own error already.
            if (slot.maxConnections == 0)
                continue;
            const qsizetype earlier = first.value(serverKey(slot), -1);
            if (earlier < 0) {
                first.insert(serverKey(slot), i);
                continue;
            }
            const SlotConfig &other = result_.sections[earlier];
            if (other.maxConnections != slot.maxConnections)
                error(maxConnectionsLines_[i],
                      QStringLiteral("MaxConnections=%1 of [%2] disagrees with MaxConnections=%3 of [%4] on line %5: "
                                     "the slots of one server share its connections")
                          .arg(slot.maxConnections)
                          .arg(slot.name)
                          .arg(other.maxConnections)
                          .arg(other.name)
                          .arg(maxConnectionsLines_[earlier]));
        }
    }

    // A service's password files come as systemd credentials (LoadCredential=), in a folder the
    // service manager makes for each run and names in CREDENTIALS_DIRECTORY: PasswordFile
    // names that folder as ${CREDENTIALS_DIRECTORY}.
    std::optional<QString> credentialExpanded(int line, const QString &value)
    {
        const QLatin1StringView variable("${CREDENTIALS_DIRECTORY}");
        // A value without the variable is returned as it stands.
        if (!value.contains(variable))
            return value;
        const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
        if (folder.isEmpty()) {
            error(line, QStringLiteral("PasswordFile names ${CREDENTIALS_DIRECTORY}, which is not set: it is set "
                                       "for a service given its password files by LoadCredential="));
            return std::nullopt;
        }
        // Every occurrence is replaced.
        return QString(value).replace(variable, folder);
    }

    void readPassword(int line, const QString &fileName)
    {
        try {
            // Only the first line of the file is taken.
            section_->password = TextFile::read(fileName).lines.value(0);
        } catch (const FileError &failure) {
            error(line, QStringLiteral("cannot read the password file %1: %2").arg(quoted(fileName), failure.reason()));
        }
    }

    // A file two slots write would interleave their lines.
    QString writableFile(int line, const QString &value)
    {
        // Names are compared after path() makes them absolute and clean, so "./a.csv" and "a.csv"
        // on two lines clash.
        const QString fileName = path(value);
        const QFileInfo file(fileName);
        const QFileInfo folder(file.absolutePath());
        if (!folder.isDir())
            error(line, QStringLiteral("the folder of %1 does not exist").arg(quoted(fileName)));
        else if (file.exists() ? !file.isFile() || !file.isWritable() : !folder.isWritable())
            error(line, QStringLiteral("%1 cannot be written").arg(quoted(fileName)));
        else if (fileLines_.contains(fileName))
            error(line,
                  QStringLiteral("%1 is written on line %2 already").arg(quoted(fileName)).arg(fileLines_[fileName]));
        else
            fileLines_.insert(fileName, line);
        // Checked against labelled DataFiles of earlier lines. A labelled DataFile read later
        // checks this name in checkSeries.
        for (const FilePattern &pattern : patterns_)
            if (pattern.mayName(fileName))
                error(line, QStringLiteral("%1 may be a file of the labelled series of line %2")
                                .arg(quoted(fileName))
                                .arg(pattern.line));
        // Returned even when refused; the errors empty the result in any case.
        return fileName;
    }

    QString fileName_;
    QDir folder_;
    RecorderConfig::Result result_;
    std::optional<SlotConfig> section_;
    // Keys given in the current section, so a repeated key is caught and a missing one reported.
    QList<Key> seen_;
    // The line of each key in the current section, for errors found after the section ends.
    QHash<Key, int> keyLines_;
    // True while the section's Labels has been refused, so checkSeries does not report Value a
    // second time.
    bool labelsRefused_ = false;
    // The labelled DataFiles of all sections so far.
    QList<FilePattern> patterns_;
    // Keyed by metric name.
    QHash<QString, FamilyUse> families_;
    // Keyed by case-folded section name, to the line of its first definition.
    QHash<QString, int> sectionLines_;
    // Keyed by absolute, clean file name, to the line that claims it.
    QHash<QString, int> fileLines_;
    // Each section's MaxConnections line, or the section's own line where it has none.
    QList<int> maxConnectionsLines_;
};

} // namespace

namespace RecorderConfig {

// A fresh Reader for each call, so nothing from one read carries into the next.
Result read(const QString &fileName)
{
    return Reader(fileName).read();
}

} // namespace RecorderConfig
