#pragma once

#include "core/uSession.h"
#include "files/uFilesAndPaths.h"
#include "files/uSettingsRecords.h"

// Where a window's colour theme comes from: the settings, the group of the
// note in use and the skins folder. Read when the theme is applied, so a
// window made earlier follows a changed setting.
struct TColourThemeSource
{
    const TGeneralSettings &settings;
    const TSession &session;
    const TFilesAndPaths &paths;
};
