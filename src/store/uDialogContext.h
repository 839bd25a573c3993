#pragma once

#include "core/uAppEvents.h"
#include "core/uRunState.h"
#include "files/uSettings.h"
#include "store/uColourThemeSource.h"
#include "store/uStoreConnection.h"

// What a dialog that works on the notes' database uses of the program: the
// connection of the user-interface thread, the state it shares with the
// worker threads, the settings, where its colours come from, and the news
// it follows. The composition root hands it over; a dialog keeps a copy.
struct TDialogContext
{
    TStoreConnection connection;
    TRunState &run;
    TSettingsService &settings;
    TColourThemeSource colourThemes;
    TAppEvents &events;
};
