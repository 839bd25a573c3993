#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace FileDialogs {
// Runs a file dialog made with new and deletes it; the chosen file or
// folder, empty when cancelled. A dialog owned by a window that is destroyed
// while it is open (a note closed by a hide pass) goes with its owner and
// answers as cancelled.
QString runAndDelete(QFileDialog *dialog);
} // namespace FileDialogs

// The file dialogs the program offers, behind an interface so that tests can
// answer them. An empty result is a cancelled dialog. The filter is in Qt's
// form, "Archive zip file (*.zip)".
class IFileDialogs
{
public:
    virtual ~IFileDialogs() = default;
    // suggested: a file name, with or without a folder.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                 const QString &filter) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    // An existing folder, starting at folder.
    virtual QString existingFolder(QWidget *parent, const QString &caption,
                                   const QString &folder) = 0;
};

// The dialogs of Qt.
class TQtFileDialogs : public IFileDialogs
{
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString existingFolder(QWidget *parent, const QString &caption, const QString &folder) override;
};
