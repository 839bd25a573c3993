// The steps of a sync run for single notes: what each case of docs/sync.md
// ("How nothing is lost") does.
#include "sync/uSyncRun.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString stemOf(const QString &path)
{
    QString stem = path.mid(folderOf(path).size());
    stem.chop(3);
    static const QRegularExpression counter(QStringLiteral(" \\(\\d+\\)$"));
    return stem.remove(counter);
}

// Beside the note it was made from, so that both show.
constexpr int CopyOffset = 24;
} // namespace

TWebDavPutReply TSyncRun::putCounted(const QString &path, const QByteArray &body,
                                     const QString &ifMatch, bool mustBeNew)
{
    ++m_result.requests;
    m_wrote = true;
    TWebDavPutReply reply = m_dav.put(path, body, ifMatch, mustBeNew);
    // The folder went away since the listing (removed elsewhere): Apache
    // answers 409, rclone 404 for a PUT below a missing folder. For a new
    // file the folder is made again and the upload sent once more. A
    // changed file went with its folder: that run ends, and the next
    // listing sees the file gone.
    const QString folder = folderOf(path);
    const bool folderMissing = ifMatch.isEmpty()
            && (reply.status == TWebDavStatus::Conflict || reply.status == TWebDavStatus::NotFound);
    if (folderMissing && !folder.isEmpty()) {
        m_folders.remove(folder);
        if (!ensureFolder(folder))
            return reply;
        ++m_result.requests;
        reply = m_dav.put(path, body, ifMatch, mustBeNew);
    }
    return reply;
}

bool TSyncRun::ensureFolder(const QString &folder)
{
    if (folder.isEmpty() || m_folders.contains(folder))
        return true;
    ++m_result.requests;
    m_wrote = true;
    if (!accept(m_dav.makeFolder(folder)))
        return false;
    m_folders.insert(folder);
    return true;
}

bool TSyncRun::keepsItsFile(const TSyncNoteContent &content, const TSyncStateRow &state)
{
    // A note keeps its file while its group and first line stay.
    const QString folder =
            SyncNoteFile::safeName(content.groupName, QStringLiteral("Notes")) + u'/';
    const QString base =
            SyncNoteFile::safeName(SyncNoteFile::titleOf(content), QStringLiteral("Note"));
    return !state.mdPath.isEmpty() && folderOf(state.mdPath) == folder
            && stemOf(state.mdPath) == base;
}

QString TSyncRun::pathFor(const TSyncNoteContent &content,
                          const std::optional<TSyncStateRow> &state)
{
    if (state && keepsItsFile(content, *state))
        return state->mdPath;
    const QString folder =
            SyncNoteFile::safeName(content.groupName, QStringLiteral("Notes")) + u'/';
    const QString base =
            SyncNoteFile::safeName(SyncNoteFile::titleOf(content), QStringLiteral("Note"));
    QString path = folder + base + QLatin1String(".md");
    for (int n = 2; m_takenNames.contains(path.toCaseFolded()); ++n)
        path = folder + base + QStringLiteral(" (%1).md").arg(n);
    m_takenNames.insert(path.toCaseFolded());
    return path;
}

std::optional<TSyncCutMarkdown> TSyncRun::ownCutMarkdown(const TSyncStateRow &state)
{
    // Only while some Markdown file is named by no note file: a rename or
    // move otherwise costs no request more.
    bool unnamed = false;
    for (auto it = m_mdFiles.cbegin(); !unnamed && it != m_mdFiles.cend(); ++it)
        unnamed = !m_referenced.contains(it.key());
    if (!unnamed)
        return std::nullopt;
    // The note file this note wrote last (its ETag is the one recorded)
    // names the file, and the file holds the Markdown it says it wrote:
    // the note may have changed here since, the file is its own all the same.
    const TWebDavFile sidecarFile = getCounted(SyncNoteFile::sidecarPath(state.uniqueId));
    if (!accept(sidecarFile, true) || !sidecarFile.ok() || sidecarFile.etag != state.sidecarEtag)
        return std::nullopt;
    const std::optional<TSyncSidecar> sidecar =
            SyncNoteFile::parseSidecar(sidecarFile.body, state.uniqueId);
    if (!sidecar || sidecar->mdPath == state.mdPath || !m_mdFiles.contains(sidecar->mdPath)
        || m_referenced.contains(sidecar->mdPath))
        return std::nullopt;
    const TWebDavFile there = getCounted(sidecar->mdPath);
    if (!accept(there, true) || !there.ok() || SyncNoteFile::sha256(there.body) != sidecar->mdHash)
        return std::nullopt;
    return TSyncCutMarkdown { sidecar->mdPath, there.etag, sidecar->mdHash };
}

bool TSyncRun::adoptCutMarkdown(TSyncStateRow &s, const TSyncCutMarkdown &own)
{
    if (!s.oldMdPath.isEmpty() && !removeOldMarkdown(s))
        return false;
    // The server has the note file naming it and the file itself: what the
    // cut run left to do is the deletion of the file it replaced.
    if (!s.mdPath.isEmpty() && !s.mdEtag.isEmpty()) {
        s.oldMdPath = s.mdPath;
        s.oldMdEtag = s.mdEtag;
    }
    s.mdPath = own.path;
    s.mdEtag = own.etag;
    s.mdHash = own.hash;
    m_mdFiles.insert(own.path, own.etag);
    m_referenced.insert(own.path);
    if (!writeState(s))
        return false;
    return s.oldMdPath.isEmpty() || removeOldMarkdown(s);
}

// --- Writing to the server -------------------------------------------------

std::optional<QString> TSyncRun::cutUploadOf(const TSyncLocalNote &note) const
{
    // Only a note file that says what the note here says: writing the note
    // over it then loses nothing, whoever wrote it. Any other one is left
    // for its writer to finish.
    const auto lone = m_loneSidecars.constFind(note.row.UniqueID);
    if (lone == m_loneSidecars.cend() || lone->hash != note.hash)
        return std::nullopt;
    return lone->sidecarEtag;
}

std::optional<QString> TSyncRun::cutUploadOfKnown(const TSyncLocalNote &note) const
{
    // A note file of this computer that replaced the one last agreed, and
    // whose Markdown did not follow: its own rename or move, cut. Changed
    // here since, the note goes up over it all the same; a note file of
    // another computer is left for that one to finish.
    if (const std::optional<QString> same = cutUploadOf(note))
        return same;
    const auto lone = m_loneSidecars.constFind(note.row.UniqueID);
    if (lone == m_loneSidecars.cend() || lone->sidecar.machine != m_config.machineName)
        return std::nullopt;
    return lone->sidecarEtag;
}

bool TSyncRun::finishCutNewNote(const TSyncLocalNote &note)
{
    // Its note file reached the server and the answer did not reach the
    // run (the server died in between), so no state row says so: the
    // upload is finished now, over that note file.
    const QString id = note.row.UniqueID;
    const TSyncRemoteNote older = m_loneSidecars.value(id);
    if (!cutUploadOf(note)) {
        // Edited here since: what that note file holds is kept as a copy
        // beside the note, as when both sides changed.
        if (!keepAsCopy(older.content, older.sidecar.machine))
            return false;
    }
    return upload(note, TSyncStateRow { id, {}, {}, older.sidecarEtag, {}, {}, {}, {} });
}

bool TSyncRun::upload(const TSyncLocalNote &note, std::optional<TSyncStateRow> state, int attempt)
{
    const QString id = note.row.UniqueID;
    const QByteArray md = SyncNoteFile::markdownOf(note.content);
    // A new, renamed or moved note whose Markdown a cut run wrote already
    // takes that file first (the note may have changed again since):
    // another name would leave it to be read as a note made elsewhere.
    if (state && !state->sidecarEtag.isEmpty() && !keepsItsFile(note.content, *state)) {
        const std::optional<TSyncCutMarkdown> own = ownCutMarkdown(*state);
        if (m_failed)
            return false;
        if (own && !adoptCutMarkdown(*state, *own))
            return false;
    }
    const QString path = pathFor(note.content, state);
    TSyncSidecar sidecar { note.content, m_config.machineName, path, SyncNoteFile::sha256(md) };
    const QByteArray json = SyncNoteFile::sidecarJson(sidecar);
    TSyncStateRow s = state.value_or(TSyncStateRow { id, {}, {}, {}, {}, {}, {}, {} });
    if (!ensureFolder(QLatin1String(SyncNoteFile::SidecarFolder)) || !ensureFolder(folderOf(path)))
        return false;

    const bool inPlace = !s.mdEtag.isEmpty() && s.mdPath == path;
    // The server holds this very Markdown already (the note was moved or
    // resized, or changed in what Markdown does not show): only the note
    // file goes. A note file written anew (it went from the server) takes
    // its Markdown along, whose If-Match then checks that the note is still
    // there.
    const bool sameMarkdown = inPlace && !s.mdHash.isEmpty() && s.mdHash == sidecar.mdHash
            && !s.sidecarEtag.isEmpty();
    if (inPlace && !sameMarkdown) {
        // A changed note: the Markdown first, then its note file.
        const TWebDavPutReply put = putCounted(path, md, s.mdEtag, false);
        if (!accept(put, false, true))
            return false;
        if (put.status == TWebDavStatus::PreconditionFailed)
            return resolveConflict(note, attempt);
        s.mdEtag = put.etag;
        s.mdHash = sidecar.mdHash;
        m_mdFiles.insert(path, put.etag);
        if (!writeState(s))
            return false;
    }
    // A new, renamed or moved note: its note file first, naming the new path.
    const TWebDavPutReply putSidecar =
            putCounted(SyncNoteFile::sidecarPath(id), json, s.sidecarEtag, s.sidecarEtag.isEmpty());
    if (!accept(putSidecar, false, true))
        return false;
    if (putSidecar.status == TWebDavStatus::PreconditionFailed)
        return resolveConflict(note, attempt);
    s.sidecarEtag = putSidecar.etag;
    m_sidecars.insert(id, putSidecar.etag);
    if (inPlace) {
        s.contentHash = note.hash;
        ++m_result.uploaded;
        return writeState(s);
    }
    if (!writeState(s))
        return false;

    TWebDavPutReply put = putCounted(path, md, QString(), true);
    if (!accept(put, false, true))
        return false;
    if (put.status == TWebDavStatus::PreconditionFailed) {
        // The name is taken: by this very file from a run that was cut off,
        // or by another note meanwhile, which then gets another name.
        const TWebDavFile there = getCounted(path);
        if (!accept(there, true))
            return false;
        if (!there.ok() || SyncNoteFile::sha256(there.body) != sidecar.mdHash) {
            m_takenNames.insert(path.toCaseFolded());
            if (attempt >= 3) {
                m_incomplete = true;
                return true;
            }
            return upload(note, s, attempt + 1);
        }
        put.etag = there.etag;
    }
    if (!s.mdPath.isEmpty() && s.mdPath != path && !s.mdEtag.isEmpty()) {
        s.oldMdPath = s.mdPath;
        s.oldMdEtag = s.mdEtag;
    }
    s.mdPath = path;
    s.mdEtag = put.etag;
    s.mdHash = sidecar.mdHash;
    s.contentHash = note.hash;
    m_mdFiles.insert(path, put.etag);
    m_referenced.insert(path);
    ++m_result.uploaded;
    if (!writeState(s))
        return false;
    return s.oldMdPath.isEmpty() || removeOldMarkdown(s);
}

bool TSyncRun::removeOldMarkdown(TSyncStateRow &s)
{
    // Changed elsewhere since (412): it stays, and is read as a note of its
    // own, made elsewhere; nothing typed there is lost.
    const TWebDavReply removed = removeCounted(s.oldMdPath, s.oldMdEtag);
    if (!accept(removed, true, true))
        return false;
    m_mdFiles.remove(s.oldMdPath);
    if (removed.status == TWebDavStatus::PreconditionFailed)
        m_referenced.remove(s.oldMdPath);
    s.oldMdPath.clear();
    s.oldMdEtag.clear();
    return writeState(s);
}

// --- Both sides changed ---------------------------------------------------

bool TSyncRun::keepAsCopy(const TSyncNoteContent &content, const QString &machine)
{
    TSyncNoteContent copy = content;
    copy.uniqueId = m_local.newUniqueId();
    // Named after the computer that wrote that version; a Markdown file
    // edited by another program does not say where.
    const QString name = machine.isEmpty() ? QStringLiteral("edited elsewhere") : machine;
    copy.richText = SyncNoteFile::withTitleSuffix(
            content.richText, QStringLiteral(" (conflicted copy, %1)").arg(name));
    copy.left += CopyOffset;
    copy.right += CopyOffset;
    copy.top += CopyOffset;
    copy.bottom += CopyOffset;
    // The copy is a note of its own: no reminder fires twice for one.
    copy.reminders.clear();
    if (const TStoreResult<void> added = m_local.add(copy, nullptr); !added)
        return failLocal(added.errorText());
    ++m_result.conflicts;
    if (m_localNotes)
        m_localNotes->noteChanged({ TSyncNoteChange::Kind::Added, copy.uniqueId });
    const std::optional<TSyncLocalNote> stored = m_local.read(copy.uniqueId);
    if (!stored)
        return failLocal(QStringLiteral("the conflicted copy could not be read"));
    m_notes.insert(copy.uniqueId, *stored);
    m_done.insert(copy.uniqueId);
    return upload(*stored, std::nullopt);
}

bool TSyncRun::resolveConflict(const TSyncLocalNote &note, int attempt)
{
    bool pending = false;
    const std::optional<TSyncRemoteNote> remote = fetch(note.row.UniqueID, &pending);
    if (!remote)
        return !m_failed;
    return keepBoth(note, *remote, attempt);
}

bool TSyncRun::keepBoth(const TSyncLocalNote &note, const TSyncRemoteNote &remote, int attempt)
{
    const QString id = note.row.UniqueID;
    // The server's Markdown is the one this note writes, over the note file
    // last agreed: a run of ours wrote it and lost the answer. No conflict.
    const bool ownMarkdown = remote.editedElsewhere
            && remote.sidecarEtag == m_state.value(id).sidecarEtag
            && remote.mdHash == SyncNoteFile::sha256(SyncNoteFile::markdownOf(note.content));
    if (ownMarkdown && attempt == 0)
        return upload(note, stateOfRemote(id, remote), attempt + 1);
    if (remote.hash == note.hash && !remote.editedWhileLocked) {
        TSyncStateRow agreed = stateOfRemote(id, remote);
        agreed.contentHash = note.hash;
        return writeState(agreed);
    }
    if (attempt >= 1) {
        // Changed once more while this run wrote it: the next run goes on.
        m_incomplete = true;
        return true;
    }
    // The server's version becomes a note of its own here; this note then
    // goes over it, with the ETags just read.
    TSyncNoteContent theirs = remote.content;
    if (remote.editedWhileLocked) {
        theirs.richText = *remote.editedWhileLocked;
        theirs.lockData = QStringLiteral("0");
    }
    if (!keepAsCopy(theirs, remote.editedElsewhere ? QString() : remote.sidecar.machine))
        return false;
    return upload(note, stateOfRemote(id, remote), attempt + 1);
}

// --- Writing here ----------------------------------------------------------

bool TSyncRun::applyNew(const TSyncRemoteNote &remote)
{
    TSyncStateRow s = stateOfRemote(remote.content.uniqueId, remote);
    if (const TStoreResult<void> added = m_local.add(remote.content, &s); !added)
        return failLocal(added.errorText());
    m_state.insert(s.uniqueId, s);
    ++m_result.downloaded;
    if (m_localNotes)
        m_localNotes->noteChanged({ TSyncNoteChange::Kind::Added, s.uniqueId });
    if (remote.editedWhileLocked) {
        TSyncNoteContent theirs = remote.content;
        theirs.richText = *remote.editedWhileLocked;
        theirs.lockData = QStringLiteral("0");
        return keepAsCopy(theirs, QString());
    }
    return true;
}

bool TSyncRun::applyChange(const TSyncLocalNote &note, const TSyncRemoteNote &remote)
{
    const QString id = note.row.UniqueID;
    if (m_localNotes)
        m_localNotes->saveNote(id);
    TSyncStateRow s = stateOfRemote(id, remote);
    const TStoreResult<TSyncLocal::Outcome> replaced =
            m_local.replace(remote.content, note.hash, s);
    if (!replaced)
        return failLocal(replaced.errorText());
    switch (*replaced) {
    case TSyncLocal::Outcome::ChangedMeanwhile:
        // Typed into just now: both sides changed, seen as such next run.
        m_incomplete = true;
        return true;
    case TSyncLocal::Outcome::Done:
        break;
    }
    m_state.insert(id, s);
    ++m_result.downloaded;
    if (m_localNotes)
        m_localNotes->noteChanged({ TSyncNoteChange::Kind::Changed, id });
    if (remote.editedWhileLocked) {
        TSyncNoteContent theirs = remote.content;
        theirs.richText = *remote.editedWhileLocked;
        theirs.lockData = QStringLiteral("0");
        if (!keepAsCopy(theirs, QString()))
            return false;
        // The Markdown goes back to saying only that the note is locked.
        const std::optional<TSyncLocalNote> now = m_local.read(id);
        if (!now)
            return failLocal(QStringLiteral("the note could not be read"));
        return upload(*now, s);
    }
    return true;
}

bool TSyncRun::applyDeletion(const TSyncLocalNote &note)
{
    const QString id = note.row.UniqueID;
    if (m_localNotes)
        m_localNotes->saveNote(id);
    const TStoreResult<TSyncLocal::Outcome> recycled = m_local.recycle(id, note.hash);
    if (!recycled)
        return failLocal(recycled.errorText());
    switch (*recycled) {
    case TSyncLocal::Outcome::ChangedMeanwhile:
        m_incomplete = true;
        return true;
    case TSyncLocal::Outcome::Done:
        break;
    }
    m_state.remove(id);
    ++m_result.deletedHere;
    if (m_localNotes)
        m_localNotes->noteChanged({ TSyncNoteChange::Kind::Removed, id });
    return true;
}
