#include "platform/uFileDialogs.h"

#include <QFileDialog>
#include <QPointer>

QString FileDialogs::runAndDelete(QFileDialog *dialog)
{
    const QPointer<QFileDialog> guard(dialog);
    const int result = dialog->exec();
    if (!guard)
        return QString();
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    return result == QDialog::Accepted && !chosen.isEmpty() ? chosen.constFirst() : QString();
}

namespace {
// A desktop's own file dialog is a window of another toolkit: it is kept
// above its owner, but with no owner it may open under the pinned notes.
// Qt's dialog is one of the program's windows and is kept above them.
QFileDialog::Options optionsFor(const QWidget *parent)
{
    return parent ? QFileDialog::Options() : QFileDialog::DontUseNativeDialog;
}
} // namespace

QString TQtFileDialogs::saveFileName(QWidget *parent, const QString &caption,
                                     const QString &suggested, const QString &filter)
{
    // The name is completed by the caller (".zip" when it has no extension):
    // the dialog must not add a suffix of its own first.
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                        optionsFor(parent));
}

QString TQtFileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr,
                                        optionsFor(parent));
}

QString TQtFileDialogs::existingFolder(QWidget *parent, const QString &caption,
                                       const QString &folder)
{
    // Xpad keeps its pads in a hidden folder (~/.config/xpad): the dialog
    // must be able to show it.
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(optionsFor(parent));
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
