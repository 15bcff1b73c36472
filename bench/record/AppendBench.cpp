// The recorder's file appends alone: every round appends one sample's line to each of many
// performance data files, as a tick of that many recorded does, and times the append.
// bench_append [files] [rounds]
#include "BudgetTable.h"
#include "LineList.h"
#include "RecordingFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    struct Slot {
        std::unique_ptr<RecordingFiles> files;
        LineList dates;
        LineList values;
    };
    std::vector<Slot> recorded(size_t(files > 0 ? files : 1));
    for (size_t i = 0; i < recorded.size(); ++i)
        recorded[i].files = std::make_unique<RecordingFiles>(folder.filePath(QStringLiteral("s%1.csv").arg(i)), QString(),
                                                          QString());

    std::vector<double> wall, cpu;
    for (int round = 0; round < rounds; ++round) {
        const QString time = QStringLiteral("13/12/2026 19:%1:%2").arg(round / 60).arg(round % 60, 2, 10, QLatin1Char('0'));
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = bench::processCpuSeconds();
        for (Slot &slot : recorded) {
            slot.dates.append(time);
            slot.values.append(QString::number(round * 7 + 12345));
            slot.files->appendPairs(slot.dates, slot.values, QStringLiteral("Value"));
        }
        const double cpuAfter = bench::processCpuSeconds();
        // The first round creates the files; the recorder does that once.
        if (round > 0) {
            wall.push_back(double(clock.nsecsElapsed()) / 1e3 / double(recorded.size()));
            cpu.push_back((cpuAfter - cpuBefore) * 1e6 / double(recorded.size()));
        }
    }

    bench::BudgetTable table("recorder file appends, " + std::to_string(recorded.size()) + " files", "");
    table.row("append one sample's line to its file, wall", bench::median(wall), "us");
    table.row("append one sample's line to its file, CPU", bench::median(cpu), "us");
    table.note("median over " + std::to_string(rounds - 1) + " rounds after the one that creates the files");
    return 0;
}
