/*
 * Runs a modal save dialog and returns the chosen path, or an empty string on cancel.
 */
#include "ui/controls/save_file_dialog.h"

#include <QFileDialog>

QString AskFileToSave(QWidget* parent, const QString& folder, const QString& filter, const QString& defaultSuffix,
                      bool pageAsksBeforeReplacing)
{
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // When true, the dialog accepts an existing file without a question, so the caller has to ask
    // before writing.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, pageAsksBeforeReplacing);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
