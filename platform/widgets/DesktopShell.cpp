/*
 * Makes the name absolute, wraps it as a local-file URL and passes it to
 * QDesktopServices::openUrl.
 */
#include "DesktopShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace DesktopShell {

bool openFile(const QString &fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

} // namespace DesktopShell
