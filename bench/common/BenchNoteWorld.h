#pragma once

#include "BenchUtil.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "core/uRunState.h"
#include "core/uSession.h"
#include "note/fNote.h"
#include "platform/uClock.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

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
    // What the program object owns beside the data module.
    TRunState run;
    TSession session;
    TData data;
    TNoteRecords records { data, run, TClock::system() };
    TSkinsAndGroupsData skins { data };
    TNoteContext context { run,
                           session,
                           data.GeneralSettings,
                           data.EMailSettings,
                           data.FilesAndPaths,
                           records,
                           skins,
                           TClock::system(),
                           nullptr,
                           false };
};
