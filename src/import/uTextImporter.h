#pragma once

#include "import/uNoteImport.h"

#include <QString>

// One note per text file (*.txt, *.md) of a folder, its sub-folders left
// alone. The notes open cascaded from the middle of the primary screen in the
// options' default size.
class TTextImporter
{
public:
    TTextImporter(const TStoreConnection &connection, const TImportOptions &options);

    TImportSummary importFolder(const QString &folder);

private:
    TStoreConnection m_connection;
    TImportOptions m_options;
};
