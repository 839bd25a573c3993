#pragma once

// What other parts of the program tell an open note.
enum class TNoteNotify {
    HideToolbar = 1, // another note was activated, or the Control Panel opened
    HideReminderIcon = 2, // the note's reminder has fired
    CreationFinished = 3, // the note queues this to itself at the end of its creation
};
