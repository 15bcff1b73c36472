// The window program as the executable runs it, for the tests of its end: every slot samples
// the data source named first at a 1 s interval and auto-saves into the folder named second,
// every 300 ms. Boxes are answered by a script, so none waits for a click.

#include "ScriptedDialogs.h"
#include "TChartSlot.h"
#include "WindowProgram.h"
#include "paMonSettings.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: quintaro_exit_child DSN FOLDER\n", stderr);
        return 2;
    }
    const QString dsn = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    return WindowProgram::run(argc, argv, [&](TfmMonSettings &window) {
        window.setDialogs(std::make_unique<ScriptedDialogs>());
        window.edSRV->setEditText(dsn);
        window.reSQL->setPlainText(QStringLiteral("select Transactions from master..monState"));
        window.tmSave.setInterval(300);
        for (int n = 1; n <= TfmMonSettings::slotCount; ++n) {
            TChartSlot &slot = *window.slotByTag(n);
            slot.edInterval->setText(QStringLiteral("1"));
            slot.edExportFile = folder.filePath(QStringLiteral("slot%1.csv").arg(n));
            slot.cbAutoSave->setChecked(true);
            slot.bbtStartSampling->click();
        }
    });
}
