#pragma once
// A PostgreSQL server of the test's own: initdb into a temporary folder, pg_ctl on a free port
// of 127.0.0.1 (and a socket in the folder), stopped and removed at the end. As root it runs
// as the postgres user (or nobody), since the server refuses to run as root.
#include "tests/support/FreeTcpPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

class PgServer {
public:
    static constexpr const char* User = "veldrin";
    static constexpr const char* Password = "s3cret pw";

    // The folder of initdb and pg_ctl, empty when the server is not installed.
    static QString BinDir()
    {
        const QDir lib(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions)
            if (QFile::exists(lib.filePath(v + "/bin/initdb")))
                return lib.filePath(v + "/bin");
        return {};
    }

    ~PgServer()
    {
        Stop();
    }

    // Creates the cluster and the database "results" and starts the server; the reason when
    // it did not come up.
    QString Start()
    {
        Bin = BinDir();
        if (Bin.isEmpty())
            return QStringLiteral("no PostgreSQL server installed");
        if (!Dir.isValid())
            return QStringLiteral("no temporary folder");
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw)
                pw = getpwnam("nobody");
            if (!pw)
                return QStringLiteral("no user to run the server as");
            RunAs = QString::fromLocal8Bit(pw->pw_name);
            if (chown(QFile::encodeName(Dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return QStringLiteral("chown failed");
        }
        QFile pwfile(Dir.filePath("pw"));
        if (!pwfile.open(QIODevice::WriteOnly) || pwfile.write(QByteArray(Password) + '\n') < 0)
            return QStringLiteral("no password file");
        pwfile.close();
        ChownToServer(pwfile.fileName());
        QDir(Dir.path()).mkdir("sock");
        ChownToServer(Dir.filePath("sock"));
        Port = FreeTcpPort();
        QString out;
        if (!Run("initdb", {"-D", DataDir(), "-U", User, "--auth-local=trust", "--auth-host=scram-sha-256",
                            "--pwfile=" + pwfile.fileName(), "-E", "UTF8", "--no-locale", "--no-sync"},
                 &out))
            return "initdb: " + out;
        if (!Up(&out))
            return "pg_ctl start: " + out + Log();
        if (!Run("createdb", {"-h", Dir.filePath("sock"), "-p", QString::number(Port), "-U", User, "results"}, &out))
            return "createdb: " + out;
        return {};
    }

    // Starts the server again after Down().
    bool Up(QString* out = nullptr)
    {
        QString o;
        const bool ok = Run("pg_ctl", {"-D", DataDir(), "-l", Dir.filePath("log"), "-w", "-t", "60", "-o",
                                       QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                           .arg(Port).arg(Dir.filePath("sock")),
                                       "start"},
                            &o);
        if (out)
            *out = o;
        Running = ok;
        return ok;
    }

    bool Down()
    {
        const bool ok = Run("pg_ctl", {"-D", DataDir(), "-m", "fast", "-w", "-t", "60", "stop"}, nullptr);
        Running = !ok;
        return ok;
    }

    void Stop()
    {
        if (Running)
            Run("pg_ctl", {"-D", DataDir(), "-m", "immediate", "-w", "stop"}, nullptr);
        Running = false;
    }

    QString Url(bool withPassword = true) const
    {
        return UrlOf(User, withPassword ? Password : QString());
    }
    // Another role, or another database of the server.
    QString UrlOf(const QString& user, const QString& password, const QString& db = QStringLiteral("results")) const
    {
        return QStringLiteral("postgresql://%1%2@127.0.0.1:%3/%4")
            .arg(user, password.isEmpty() ? QString() : QStringLiteral(":") + QUrl::toPercentEncoding(password))
            .arg(Port)
            .arg(db);
    }
    int PortNo() const { return Port; }
    QString Folder() const { return Dir.path(); }

private:
    QString DataDir() const { return Dir.filePath("data"); }
    QString Log() const
    {
        QFile f(Dir.filePath("log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    void ChownToServer(const QString& path)
    {
        if (RunAs.isEmpty())
            return;
        const passwd* pw = getpwnam(RunAs.toLocal8Bit().constData());
        if (pw && chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return;
    }

    bool Run(const QString& tool, const QStringList& args, QString* out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(Dir.path());
        if (RunAs.isEmpty())
            p.start(Bin + "/" + tool, args);
        else
            p.start(QStringLiteral("runuser"), QStringList{"-u", RunAs, "--", Bin + "/" + tool} + args);
        const bool ok = p.waitForStarted(30000) && p.waitForFinished(120000)
                        && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    QTemporaryDir Dir;
    QString Bin;
    QString RunAs;
    int Port = 0;
    bool Running = false;
};

// A connection of the test's own to the server, as one role: what that role may and may not do.
class PgSql {
public:
    PgSql(const PgServer& server, const QString& user, const QString& password, const QString& db = QStringLiteral("results"))
        : Name(QUuid::createUuid().toString())
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), Name);
        c.setHostName(QStringLiteral("127.0.0.1"));
        c.setPort(server.PortNo());
        c.setDatabaseName(db);
        c.setUserName(user);
        c.setPassword(password);
        c.open();
    }
    ~PgSql()
    {
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    // Empty when the statement ran, else the server's words.
    QString Exec(const QString& statement)
    {
        QSqlQuery q(QSqlDatabase::database(Name, false));
        return q.exec(statement) ? QString() : q.lastError().text() + u' ';
    }
    // The first column of each row.
    QStringList Rows(const QString& select)
    {
        QSqlQuery q(QSqlDatabase::database(Name, false));
        QStringList out;
        if (q.exec(select))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }

private:
    QString Name;
};
