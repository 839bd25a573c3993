/*
 * Decides when a failed save is told to the user and words the message. Failures arrive through
 * noteSaveFailed: while collect() runs a pass they go into a list that is handed back to the
 * caller, who passes it to reportPass or askQuitAnyway; outside a pass they are shown directly.
 * The m_told flag links both ways: a message about unsaved notes sets it, which silences later
 * single failures until savesSucceeded() clears it.
 */
#include "shell/uSaveFailures.h"

#include "i18n/uLanguage.h"
#include "platform/uPrompt.h"

namespace {
QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QString::fromUtf8(englishDefault));
}

// The desktop adds the program's name to a window's title already.
QString caption(const char *key, const char *englishDefault)
{
    return text("captions", key, englishDefault);
}
} // namespace

TSaveFailures::TSaveFailures(IPrompt &prompt) : m_prompt(prompt) { }

QList<TStoreError> TSaveFailures::collect(const std::function<void()> &pass)
{
    // An inner pass must not touch the list or the depth: its failures land in the outer list, and
    // its empty result doesn't mean that its saves worked.
    if (m_depth > 0) {
        pass();
        return {};
    }
    // Drops what a pass that threw may have left behind, since the swap below is skipped then.
    m_collected.clear();
    ++m_depth;
    // The depth and the list are put right even when the pass throws.
    struct Leave
    {
        // A reference, so the destructor lowers the member itself; a depth stuck above 0 would
        // make later failures pile up unseen.
        int &depth;
        ~Leave() { --depth; }
    } leave { m_depth };
    pass();
    QList<TStoreError> errors;
    errors.swap(m_collected);
    return errors;
}

void TSaveFailures::noteSaveFailed(TStoreError error)
{
    if (m_depth > 0) {
        // Two notes failing with DiskFull and one with Locked give DiskFull, Locked.
        if (!m_collected.contains(error))
            m_collected.append(error);
        return;
    }
    if (m_told)
        return;
    // Set before the prompt, so a further failure that arrives while the message is open stays
    // quiet.
    m_told = true;
    m_prompt.error(m_parent, caption("CPT_ERROR", "Error"),
                   text("messages", "MSG_NOTENOTSAVED",
                        "A note could not be saved. It stays open with its text.")
                           + QStringLiteral("\n\n") + reasonText(error));
}

void TSaveFailures::noteCreateFailed(TStoreError error)
{
    // Neither reads nor sets m_told, so it shows even in a quiet spell and doesn't silence the
    // next failed save.
    m_prompt.error(m_parent, caption("CPT_ERROR", "Error"),
                   text("messages", "MSG_NOTENOTCREATED", "The new note could not be created.")
                           + QStringLiteral("\n\n") + reasonText(error));
}

void TSaveFailures::reportPass(const QList<TStoreError> &errors)
{
    // An empty list counts as proof that saving works and ends the quiet spell, so don't pass the
    // empty result of a nested collect() here.
    if (errors.isEmpty()) {
        savesSucceeded();
        return;
    }
    m_told = true;
    m_prompt.error(m_parent, caption("CPT_ERROR", "Error"),
                   text("messages", "MSG_NOTESNOTSAVED",
                        "Some notes could not be saved. They stay open with their text.")
                           + QStringLiteral("\n\n") + reasons(errors));
}

bool TSaveFailures::askQuitAnyway(const QList<TStoreError> &errors)
{
    // If the user chooses to stay, single failures of the same notes aren't told again until a
    // save works.
    m_told = true;
    return m_prompt.question(m_parent, caption("CPT_CONFIRM", "Confirm"),
                             text("messages", "MSG_NOTESNOTSAVED",
                                  "Some notes could not be saved. They stay open with their text.")
                                     + QStringLiteral("\n\n") + reasons(errors)
                                     + QStringLiteral("\n\n")
                                     + text("messages", "MSG_QUITWITHOUTSAVING",
                                            "Quit QZ7 DudodiRedur anyway? The changes to those "
                                            "notes will be lost."));
}

QString TSaveFailures::reasons(const QList<TStoreError> &errors) const
{
    QStringList lines;
    for (TStoreError error : errors)
        lines << reasonText(error);
    // Distinct kinds can share a sentence: None and Other both give the general one, so DiskFull,
    // None, Other becomes two lines.
    lines.removeDuplicates();
    return lines.join(u'\n');
}

QString TSaveFailures::reasonText(TStoreError error)
{
    switch (error) {
    case TStoreError::DiskFull:
        return text("messages", "MSG_SAVEERROR_DISKFULL",
                    "The disk that holds your notes is full. Free some space on it.");
    case TStoreError::ReadOnly:
        return text("messages", "MSG_SAVEERROR_READONLY",
                    "The notes database cannot be written: the file or its folder is read-only.");
    case TStoreError::Locked:
        return text("messages", "MSG_SAVEERROR_LOCKED",
                    "The notes database is locked by another program.");
    case TStoreError::IoError:
        return text("messages", "MSG_SAVEERROR_DISKERROR",
                    "The disk reported an error while the notes were written.");
    // No default label, so a compiler that checks enum switches can point out a new kind; at run
    // time it would get the general sentence below.
    case TStoreError::None:
    case TStoreError::Other:
        break;
    }
    return text("messages", "MSG_SAVEERROR_OTHER", "The notes database reported an error.");
}
