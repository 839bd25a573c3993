/*
 * Stands in for the file dialogs: a test sets the answers beforehand, the code under test gets
 * them at once, and the test then checks what was asked.
 */
#pragma once

#include "platform/uFileDialogs.h"

#include <QString>
#include <QStringList>

// File dialogs that answer with the names a test gives them.
class ScriptedFileDialogs : public IFileDialogs
{
public:
    // Answers stay set for repeated calls; left empty, they act like a cancelled dialog.
    QString saveAnswer;
    QString openAnswer;
    QStringList captions;
    QString lastSuggested;
    QString lastFilter;

    QString saveFileName(QWidget *, const QString &caption, const QString &suggested,
                         const QString &filter) override
    {
        captions << caption;
        lastSuggested = suggested;
        lastFilter = filter;
        return saveAnswer;
    }
    QString openFileName(QWidget *, const QString &caption, const QString &,
                         const QString &filter) override
    {
        // The suggested start path is not recorded here, so lastSuggested keeps the value of the
        // last save.
        captions << caption;
        lastFilter = filter;
        return openAnswer;
    }
    QString folderAnswer;
    QString lastFolder;
    QString existingFolder(QWidget *, const QString &caption, const QString &folder) override
    {
        captions << caption;
        lastFolder = folder;
        return folderAnswer;
    }
};
