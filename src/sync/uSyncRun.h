#pragma once

#include "store/uSyncStateStore.h"
#include "sync/uSyncConfig.h"
#include "sync/uSyncLocalNotes.h"
#include "sync/uSyncLocal.h"
#include "sync/uSyncNoteFile.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>

// A note as the server holds it now.
struct TSyncRemoteNote
{
    TSyncSidecar sidecar;
    QString sidecarEtag;
    QString mdEtag;
    TSyncNoteContent content; // localized; the text as the server's files say
    QString hash;
    // The Markdown was changed elsewhere while the note is locked: its text
    // did not replace the locked one and goes into a note of its own.
    std::optional<QByteArray> editedWhileLocked;
    // The Markdown was not the one the note file goes with.
    bool editedElsewhere = false;
    QString mdHash; // SHA-256 of the Markdown as read
};

// A Markdown file a cut run of this computer wrote, as the server has it.
struct TSyncCutMarkdown
{
    QString path;
    QString etag;
    QString hash;
};

// One run of the sync, from the listing to the last write (see
// docs/sync.md, "How nothing is lost"). Every step returns false once the
// run has failed; the result then says why.
class TSyncRun
{
public:
    // fullListing: every folder is listed, whatever its ETag.
    TSyncRun(const TSyncConfig &config, ISyncLocalNotes *localNotes, const std::atomic<bool> &stop,
             IWebDav &dav, TSyncLocal &local, bool fullListing);

    TSyncResult run();

private:
    // The server's answer is one the run goes on with; otherwise the run
    // fails with it.
    bool accept(const TWebDavReply &reply, bool notFoundOk = false, bool preconditionOk = false);
    bool failLocal(const QString &text);
    bool stopping() const { return m_stop.load() || m_failed; }

    bool listRemote(bool *unchanged);
    bool listFolder(const QString &folder);
    bool hasLocalChanges() const;
    // Lists the note files once more, at most once a run and only when the
    // run would take a Markdown file's absence or presence for a note's
    // deletion or a new note: another computer may have written between the
    // run's listings. False when the run failed.
    bool relistNoteFiles();
    // A note file another computer wrote since the run's listing.
    bool noteFileChangedSinceListing(const QString &uniqueId) const;

    // Nothing on failure; pending (nothing and no failure) when the note is
    // not complete on the server yet.
    std::optional<TSyncRemoteNote> fetch(const QString &uniqueId, bool *pending);
    // A known note whose note file went: its Markdown is the note.
    std::optional<TSyncRemoteNote>
    fetchMarkdownOnly(const TSyncLocalNote &note, const QString &path, const QString &sidecarEtag);
    // A note file without its Markdown that holds exactly this note: an
    // upload of it cut between its two files. Nothing when there is none.
    std::optional<QString> cutUploadOf(const TSyncLocalNote &note) const;
    // The same for a note known to the server, also when it was changed
    // here since: a note file this computer wrote over the one last agreed.
    std::optional<QString> cutUploadOfKnown(const TSyncLocalNote &note) const;
    // A note new here whose note file alone is on the server: the upload
    // that was cut.
    bool finishCutNewNote(const TSyncLocalNote &note);
    // The server no longer has this note (its Markdown went).
    bool goneThere(const TSyncStateRow &state) const;

    bool syncKnownNote(const QString &uniqueId);
    bool syncLocallyDeleted(const TSyncStateRow &state);
    // A note deleted here whose note file changed on the server after its
    // Markdown was deleted: it comes back.
    bool restoreFromNoteFile(const QString &uniqueId);
    bool syncNewLocal(const QString &uniqueId);
    bool syncNewRemote(const QString &uniqueId);
    bool importMarkdown(const QString &path);
    bool removeOldMarkdown(TSyncStateRow &state);

    bool upload(const TSyncLocalNote &note, std::optional<TSyncStateRow> state, int attempt = 0);
    bool resolveConflict(const TSyncLocalNote &note, int attempt);
    bool keepBoth(const TSyncLocalNote &note, const TSyncRemoteNote &remote, int attempt);
    bool keepAsCopy(const TSyncNoteContent &content, const QString &machine);
    bool applyNew(const TSyncRemoteNote &remote);
    bool applyChange(const TSyncLocalNote &note, const TSyncRemoteNote &remote);
    bool applyDeletion(const TSyncLocalNote &note);
    bool writeState(const TSyncStateRow &state);
    bool ensureFolder(const QString &folder);
    QString pathFor(const TSyncNoteContent &content, const std::optional<TSyncStateRow> &state);
    static bool keepsItsFile(const TSyncNoteContent &content, const TSyncStateRow &state);
    // A Markdown file no state names that the note file this note wrote
    // last names and that holds the Markdown that note file says it goes
    // with: written by a run that never learnt it (the answer lost).
    // Nothing when there is none.
    std::optional<TSyncCutMarkdown> ownCutMarkdown(const TSyncStateRow &state);
    // Makes that file the note's Markdown, as the cut run would have: the
    // Markdown it replaces is deleted.
    bool adoptCutMarkdown(TSyncStateRow &state, const TSyncCutMarkdown &own);
    TSyncStateRow stateOfRemote(const QString &uniqueId, const TSyncRemoteNote &remote) const;

    TWebDavListing listCounted(const QString &folder);
    TWebDavFile getCounted(const QString &path);
    TWebDavPutReply putCounted(const QString &path, const QByteArray &body, const QString &ifMatch,
                               bool mustBeNew);
    TWebDavReply removeCounted(const QString &path, const QString &ifMatch);

    const TSyncConfig &m_config;
    ISyncLocalNotes *m_localNotes;
    const std::atomic<bool> &m_stop;
    IWebDav &m_dav;
    TSyncLocal &m_local;

    TSyncResult m_result;
    bool m_fullListing = false;
    bool m_failed = false;
    // Something was left for the next run: the folders are listed in full then.
    bool m_incomplete = false;
    // Something was sent to the server that changes it (PUT, DELETE, MKCOL).
    bool m_wrote = false;

    QHash<QString, TSyncLocalNote> m_notes;
    QHash<QString, TSyncStateRow> m_state;
    QHash<QString, QString> m_oldFolderEtags;
    QHash<QString, QString> m_folderEtags;
    QSet<QString> m_folders; // remote folders that exist
    QHash<QString, QString> m_mdFiles; // Markdown path -> ETag
    QHash<QString, QString> m_sidecars; // note identity -> ETag of its note file
    // m_sidecars as the listing gave them, and as listed once more.
    QHash<QString, QString> m_listedSidecars;
    std::optional<QHash<QString, QString>> m_relistedSidecars;
    QSet<QString> m_takenNames; // Markdown paths in use, case-folded
    QSet<QString> m_referenced; // Markdown paths some note file names
    QSet<QString> m_done; // notes dealt with in this run
    // Note files that are not note files of this program (damaged, or of a
    // later format), with their ETags.
    QHash<QString, QString> m_brokenSidecars;
    // Note files read in this run whose Markdown is not on the server (yet).
    QHash<QString, TSyncRemoteNote> m_loneSidecars;
    // The server lost most notes at once (a folder emptied, another folder
    // set up): they are sent again instead of deleted here.
    bool m_massLoss = false;
};
