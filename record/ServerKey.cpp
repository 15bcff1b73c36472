#include "ServerKey.h"

#include "SlotConfig.h"

#include <QStringList>

QString serverKey(const SlotConfig &slot)
{
    // A unit separator, which no INI value holds, keeps "a"+"bc" apart from "ab"+"c".
    return QStringList{slot.server, slot.odbcDsn ? QStringLiteral("ODBC") : QStringLiteral("OLEDB"), slot.user,
                       slot.database, slot.passwordFile}
        .join(QChar(0x1f));
}
