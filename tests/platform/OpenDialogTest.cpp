#include "QtDialogs.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The real open dialog takes a name that does not exist: loading one is the reader's failure
// to report, not the dialog's to refuse.
class OpenDialogTest : public QObject {
    Q_OBJECT

    // Types `name` into the next open dialog and presses Open; anything the dialog raises
    // instead of closing (a "File not found" box) is dismissed and the dialog cancelled.
    static void answerNextDialogWith(const QString &name)
    {
        QTimer::singleShot(0, [name] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->selectFile(name);
            static_cast<QDialog *>(dialog)->accept();
            QTimer::singleShot(0, [stillOpen = QPointer<QFileDialog>(dialog)] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    box->reject();
                if (stillOpen && stillOpen->isVisible())
                    stillOpen->reject();
            });
        });
    }

private slots:
    void chosenNameNeedNotExist()
    {
        QTemporaryDir folder;
        const QString missing = folder.filePath(QStringLiteral("not-yet.csv"));
        QtDialogs dialogs;
        answerNextDialogWith(missing);
        QCOMPARE(dialogs.chooseOpenFile(nullptr), missing);

        // The next use starts at the name chosen before.
        QString offered;
        QTimer::singleShot(0, [&offered] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                offered = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        QCOMPARE(dialogs.chooseOpenFile(nullptr), QString());
        QCOMPARE(offered, missing);
    }
};

QUINTARO_TEST(OpenDialogTest)
#include "OpenDialogTest.moc"
