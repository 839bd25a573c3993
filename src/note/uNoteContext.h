#pragma once

#include "uNoteController.h"

class IPrompt;
class INoteHost;
class TClock;
class TData;
class TNoteRecords;
class TSkinsAndGroupsData;

// Everything a note window works with, handed over by whoever opens notes.
struct TNoteContext
{
    TData &data;
    TNoteRecords &records;
    TSkinsAndGroupsData &skins;
    TClock &clock;
    INoteHost *host = nullptr;
    // A compositing manager runs: notes get a shadow and may be translucent.
    bool compositing = false;
    // Questions to the user; the program's message boxes when null.
    IPrompt *prompt = nullptr;
    // How long typed text may stay unsaved while the user keeps typing.
    int autoSaveDelayMs = TNoteController::AutoSaveDelayMs;
};
