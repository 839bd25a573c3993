#pragma once

#include "BenchUtil.h"
#include "fNote.h"
#include "uClock.h"
#include "uData.h"
#include "uNoteRecords.h"
#include "uSkinsAndGroupsData.h"

#include <QTemporaryDir>

// A profile with N notes opened in this process: the data module, the
// records, the scanned shipped skins and the context note windows need.
struct BenchNoteWorld
{
    BenchNoteWorld(int notes, bool compositing) : data(Bench::benchPaths(home.path()))
    {
        Bench::makeNotesDatabase(home.path(), notes);
        data.OpenDatabase();
        skins.ScanSkinFolders();
        context.compositing = compositing;
    }

    QTemporaryDir home;
    TData data;
    TNoteRecords records { data, TClock::system() };
    TSkinsAndGroupsData skins { data };
    TNoteContext context { data.run(),
                           data.ui(),
                           data.GeneralSettings,
                           data.EMailSettings,
                           data.FilesAndPaths,
                           records,
                           skins,
                           TClock::system(),
                           nullptr,
                           false };
};
