#pragma once

#include "OdbcSandbox.h"
#include "SampledServer.h"
#include "SimServer.h"

#include <optional>

// Both personas running, reachable by name: ASE through an odbc.ini DSN (MSDASQL.1) and a
// freetds.conf entry (ASEOLEDB.1), SQL Server through a DSN. The ASE password holds ";".
struct SimulatedServers {
    static inline const QString asePassword = QStringLiteral("pa;ss");

    bool start()
    {
        sandbox.emplace();
        if (!ase.start() || !msSql.start())
            return false;
        aseDsn = addDataSource(*sandbox, ase, QStringLiteral("AseDsn"));
        aseServer = OdbcSandbox::uniqueDsnName(QStringLiteral("AseServer"));
        sandbox->addFreeTdsServer(aseServer, ase.port(), QStringLiteral("5.0"));
        msSqlDsn = addDataSource(*sandbox, msSql, QStringLiteral("MsSqlDsn"));
        return true;
    }
    void stop()
    {
        ase.stop();
        msSql.stop();
        sandbox.reset();
    }

    std::optional<OdbcSandbox> sandbox;
    SimServer ase{{SimServer::Persona::Ase, asePassword, {}, false}};
    SimServer msSql{{SimServer::Persona::MsSql, {}, {}, false}};
    QString aseDsn;
    QString aseServer;
    QString msSqlDsn;
};
