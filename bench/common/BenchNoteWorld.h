#pragma once

#include "BenchUtil.h"
#include "appearance/uSkinsAndGroupsData.h"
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
    TData data;
    TNoteRecords records { data, TClock::system() };
    TSkinsAndGroupsData skins { data };
    TNoteContext context { data.run(),
                           data.session(),
                           data.GeneralSettings,
                           data.EMailSettings,
                           data.FilesAndPaths,
                           records,
                           skins,
                           TClock::system(),
                           nullptr,
                           false };
};
