#pragma once

#include "sync/uWebDav.h"

#include <QDateTime>
#include <QString>

// What a sync run is set up with.
struct TSyncConfig
{
    QString databaseFile;
    // Names the server and account whose state the run uses (for example
    // the folder address and the user name): two servers never share state.
    QString serverKey;
    // Written into each note file; names the conflicted copies.
    QString machineName;
    int keepInRecycleBin = 0; // the recycle bin's size setting
    int defaultGroupId = 0; // where notes of unknown groups go; 0: the first group
    // Every so many runs (and at the first) every folder is listed, whatever
    // its ETag says: a server whose folder ETag misses a file replaced in
    // place still has its changes seen. 1 lists every folder every time.
    int fullListingEvery = 12;
};

// What one run did, for the settings page, the command line and the tray.
struct TSyncResult
{
    enum class Outcome {
        Synced, // both sides are in step (something was carried over)
        Unchanged, // nothing had changed on either side
        Failed, // stopped at the first error; every change not carried over waits
    };
    Outcome outcome = Outcome::Failed;
    // With Failed: what the server said; Ok when the notes database failed
    // or another run was going on.
    TWebDavStatus status = TWebDavStatus::Ok;
    int httpCode = 0;
    QString message; // one line for the user
    int uploaded = 0; // notes written to the server
    int downloaded = 0; // notes written here from the server
    int deletedHere = 0; // notes put into the recycle bin
    int deletedThere = 0; // notes deleted on the server
    int conflicts = 0; // conflicted copies made
    int requests = 0;
    QDateTime finished;
    bool ok() const { return outcome != Outcome::Failed; }
};
