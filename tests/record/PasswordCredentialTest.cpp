/*
 * Checks that a PasswordFile written as ${CREDENTIALS_DIRECTORY}/name is resolved against that
 * environment variable, both when RecorderConfig::read parses an INI file and when the built
 * recorder logs in with the password it finds there. CredentialsDirectory sets or clears the
 * variable for one scope and puts back the earlier state when it is destroyed. It has to exist
 * before the INI file is read or the RecorderProcess is made, because the process copies the
 * environment when it is constructed.
 */
#include "OdbcSandbox.h"
#include "RecorderConfig.h"
#include "RecorderProcess.h"
#include "SampledServer.h"
#include "TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both the constructor and the destructor of CredentialsDirectory use this name, so they always
// act on the same variable.
const QByteArray variable = "CREDENTIALS_DIRECTORY";

// Sets CREDENTIALS_DIRECTORY as a service manager would for the scope of a test, or clears it.
class CredentialsDirectory {
public:
    // A null folder clears the variable. An empty but non-null QString sets it to an empty value
    // instead.
    explicit CredentialsDirectory(const QString &folder)
        : had_(qEnvironmentVariableIsSet(variable)), before_(qgetenv(variable))
    {
        if (folder.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, folder.toLocal8Bit());
    }
    // Restores what the constructor found. had_ tells "unset" apart from "set to empty", which
    // qgetenv alone cannot do because it returns an empty array in both cases.
    ~CredentialsDirectory()
    {
        if (had_)
            qputenv(variable, before_);
        else
            qunsetenv(variable);
    }

private:
    bool had_;
    QByteArray before_;
};

// True only when the file opened and every byte was written. Truncate makes sure a file written
// earlier leaves no tail behind.
bool writeFile(const QString &fileName, const QByteArray &text)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

// A password file named in the folder where systemd hands a service its credentials.
class PasswordCredentialTest : public QObject {
    Q_OBJECT

private slots:
    // set says whether the variable is present. password is the value expected on success. error
    // is the expected text after the INI path, and its {folder} is replaced by the credentials
    // folder when the row is checked.
    void passwordFileNamesTheCredentialsFolder_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("passwordFile");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        // The file written for this row has a second line, and the expected password leaves it
        // out, so only the first line of the file counts.
        QTest::newRow("credential") << true << QStringLiteral("${CREDENTIALS_DIRECTORY}/db.password")
                                    << QStringLiteral("s3cret") << QString();
        // The folder is absolute whatever the INI file's folder.
        QTest::newRow("credential in a subfolder")
            << true << QStringLiteral("${CREDENTIALS_DIRECTORY}/site/db.password") << QStringLiteral("other")
            << QString();
        // The message names the expanded path, not the ${...} form.
        QTest::newRow("no such credential")
            << true << QStringLiteral("${CREDENTIALS_DIRECTORY}/absent") << QString()
            << QStringLiteral(":3: cannot read the password file \"{folder}/absent\"");
        QTest::newRow("not run as a service")
            << false << QStringLiteral("${CREDENTIALS_DIRECTORY}/db.password") << QString()
            << QStringLiteral(":3: PasswordFile names ${CREDENTIALS_DIRECTORY}, which is not set");
        // A plain name is the INI file's folder, as ever, with or without credentials.
        QTest::newRow("plain file beside the INI")
            << true << QStringLiteral("plain.password") << QStringLiteral("beside") << QString();
    }

    void passwordFileNamesTheCredentialsFolder()
    {
        QFETCH(bool, set);
        QFETCH(QString, passwordFile);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QTemporaryDir credentials;
        QTemporaryDir configFolder;
        // Fixture files: one in the credentials folder, one in its "site" subfolder, and one
        // beside the INI file. They are there for every row.
        QVERIFY(QDir(credentials.path()).mkdir(QStringLiteral("site")));
        QVERIFY(writeFile(credentials.filePath(QStringLiteral("db.password")), "s3cret\nsecond line\n"));
        QVERIFY(writeFile(credentials.filePath(QStringLiteral("site/db.password")), "other"));
        QVERIFY(writeFile(configFolder.filePath(QStringLiteral("plain.password")), "beside\n"));
        const QString ini = configFolder.filePath(QStringLiteral("record.ini"));
        QVERIFY(writeFile(ini, "[a]\nServer=S\nPasswordFile=" + passwordFile.toUtf8() +
                                   "\nProvider=ODBC\nStatement=select 1\nInterval=1\nDataFile=a.csv\n"));

        // Set before the read, since the expansion reads the variable at that moment.
        const CredentialsDirectory environment(set ? credentials.path() : QString());
        const RecorderConfig::Result config = RecorderConfig::read(ini);
        if (error.isEmpty()) {
            QVERIFY2(config.ok(), qPrintable(config.errors.join(u'\n')));
            QCOMPARE(config.sections.size(), 1);
            QCOMPARE(config.sections[0].password, password);
        } else {
            // For example, "<ini>:3: cannot read the password file \"<credentials>/absent\"".
            // startsWith lets any further detail follow.
            const QString expected = ini + QString(error).replace(QStringLiteral("{folder}"), credentials.path());
            QCOMPARE(config.errors.size(), 1);
            QVERIFY2(config.errors[0].startsWith(expected), qPrintable(config.errors[0]));
            // A slot with a bad line is not kept.
            QVERIFY(config.sections.isEmpty());
        }
    }

    // The recorder logs in with the password that stands only in its credentials folder.
    void recorderLogsInWithACredential()
    {
        OdbcSandbox sandbox;
        // This server accepts only the password stored in the credentials file below.
        SampledServer server(sandbox, SimServer::Options::of(SimServer::Persona::Ase, QStringLiteral("s3cret")));
        QVERIFY(server.server.isRunning());
        QTemporaryDir credentials;
        QVERIFY(writeFile(credentials.filePath(QStringLiteral("db.password")), "s3cret\n"));
        // Must come before RecorderProcess, which copies the environment in its constructor;
        // otherwise the recorder would not see the variable.
        const CredentialsDirectory environment(credentials.path());
        RecorderProcess recorder;
        recorder.writeConfig(QStringLiteral("[tx]\nServer=%1\nProvider=ODBC\nUser=sa\n"
                                            "PasswordFile=${CREDENTIALS_DIRECTORY}/db.password\n"
                                            "Statement=select Transactions from master..monState\n"
                                            "Interval=1\nDataFile=tx.csv\n")
                                 .arg(server.dsn));
        QVERIFY(recorder.start());
        // A data line can only appear after a successful login. The log is shown if none comes
        // within 15 s.
        QTRY_VERIFY2_WITH_TIMEOUT(!recorder.fileLines(QStringLiteral("tx.csv")).isEmpty(), qPrintable(recorder.log()),
                                  15000);
        QVERIFY(recorder.terminate(2000));
        // Not a single failed login or sample.
        QCOMPARE(recorder.logLines(QStringLiteral("failed")), 0);
    }
};

QUINTARO_TEST(PasswordCredentialTest)
#include "PasswordCredentialTest.moc"
