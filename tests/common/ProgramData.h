#pragma once

#include "core/uAppEvents.h"
#include "core/uRunState.h"
#include "core/uSession.h"
#include "store/uColourThemeSource.h"
#include "store/uData.h"
#include "store/uDialogContext.h"

// The data module with what the program object owns beside it (the run
// state, the session, the app events), for tests that put a program together
// themselves: one object to hand to the parts, as TProgram hands out its own.
class TProgramData : public TData
{
public:
    using TData::TData;

    TRunState &run() { return m_run; }
    TSession &session() { return m_session; }
    TAppEvents &events() { return m_events; }
    TColourThemeSource colourThemes() const
    {
        return { GeneralSettings, m_session, FilesAndPaths };
    }
    TDialogContext dialogContext()
    {
        return { connection(), m_run, settings(), colourThemes(), m_events };
    }

private:
    TRunState m_run;
    TSession m_session;
    TAppEvents m_events;
};
