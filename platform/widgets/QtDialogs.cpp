/*
 * Wraps Qt's message boxes and file and colour dialogs. Each chooser starts from the last accepted
 * choice (the colour starts at red) and updates it only when the user accepts a non-empty name or
 * a valid colour, so a cancel leaves the memory unchanged.
 */
#include "QtDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

void QtDialogs::showError(QWidget *owner, const QString &text)
{
    QMessageBox::critical(owner, QStringLiteral("Error"), text, QMessageBox::Ok);
}

void QtDialogs::showInformation(QWidget *owner, const QString &text)
{
    QMessageBox::information(owner, QStringLiteral("Information"), text, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(QWidget *owner, const QString &text)
{
    return QMessageBox::question(owner, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QString QtDialogs::chooseOpenFile(QWidget *owner)
{
    // The chosen name need not exist: the reader that asked reports a missing file its own way.
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!lastOpenFile_.isEmpty())
        dialog.selectFile(lastOpenFile_);
    // A cancelled dialog or an empty selection returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString name = dialog.selectedFiles().constFirst();
    if (!name.isEmpty())
        lastOpenFile_ = name;
    return name;
}

QString QtDialogs::chooseSaveFile(QWidget *owner)
{
    // Overwrite confirmation is turned off, so an existing file is returned without asking.
    const QString name = QFileDialog::getSaveFileName(owner, {}, lastSaveFile_, {}, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty())
        lastSaveFile_ = name;
    return name;
}

std::optional<QColor> QtDialogs::chooseColor(QWidget *owner)
{
    const QColor color = QColorDialog::getColor(lastColor_, owner);
    // The dialog returns an invalid colour on cancel, which keeps the previous colour.
    if (!color.isValid())
        return std::nullopt;
    lastColor_ = color;
    return color;
}
