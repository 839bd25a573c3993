#include "sync/uSyncRun.h"

#include <QDateTime>

#include <algorithm>

namespace {
// Fewer notes gone from the server than this are taken as deleted there.
constexpr int MassLossAtLeast = 5;

QString messageOf(const TWebDavReply &reply)
{
    if (!reply.message.isEmpty())
        return reply.message;
    return reply.httpCode ? QStringLiteral("The server answered %1.").arg(reply.httpCode)
                          : QStringLiteral("The server could not be reached.");
}
} // namespace

TSyncRun::TSyncRun(const TSyncConfig &config, ISyncLocalNotes *localNotes,
                   const std::atomic<bool> &stop, IWebDav &dav, TSyncLocal &local, bool fullListing)
    : m_config(config)
    , m_localNotes(localNotes)
    , m_stop(stop)
    , m_dav(dav)
    , m_local(local)
    , m_fullListing(fullListing)
{
}

// --- Requests ---------------------------------------------------------------

TWebDavListing TSyncRun::listCounted(const QString &folder)
{
    ++m_result.requests;
    return m_dav.list(folder);
}

TWebDavFile TSyncRun::getCounted(const QString &path)
{
    ++m_result.requests;
    return m_dav.get(path);
}

TWebDavReply TSyncRun::removeCounted(const QString &path, const QString &ifMatch)
{
    ++m_result.requests;
    m_wrote = true;
    return m_dav.remove(path, ifMatch);
}

bool TSyncRun::accept(const TWebDavReply &reply, bool notFoundOk, bool preconditionOk)
{
    if (reply.status == TWebDavStatus::Ok || (notFoundOk && reply.status == TWebDavStatus::NotFound)
        || (preconditionOk && reply.status == TWebDavStatus::PreconditionFailed))
        return true;
    if (!m_failed) {
        m_failed = true;
        m_result.status = reply.status;
        m_result.httpCode = reply.httpCode;
        m_result.message = messageOf(reply);
    }
    return false;
}

bool TSyncRun::failLocal(const QString &text)
{
    if (!m_failed) {
        m_failed = true;
        m_result.status = TWebDavStatus::Ok;
        m_result.message = QStringLiteral("The notes database could not be written: %1").arg(text);
    }
    return false;
}

bool TSyncRun::writeState(const TSyncStateRow &state)
{
    if (TStoreResult<void> written = m_local.state().write(state); !written)
        return failLocal(written.errorText());
    m_state.insert(state.uniqueId, state);
    return true;
}

// --- Reading a note from the server ---------------------------------------

std::optional<TSyncRemoteNote> TSyncRun::fetch(const QString &uniqueId, bool *pending)
{
    *pending = false;
    const TWebDavFile sidecarFile = getCounted(SyncNoteFile::sidecarPath(uniqueId));
    if (!accept(sidecarFile, true))
        return std::nullopt;
    std::optional<TSyncSidecar> sidecar;
    if (sidecarFile.ok())
        sidecar = SyncNoteFile::parseSidecar(sidecarFile.body, uniqueId);
    if (!sidecar) {
        // Gone meanwhile: looked at again next run. Not a note file of ours:
        // a known note goes by its Markdown, an unknown one is left alone.
        *pending = true;
        if (sidecarFile.ok())
            m_brokenSidecars.insert(uniqueId, sidecarFile.etag);
        else
            m_incomplete = true;
        return std::nullopt;
    }
    m_referenced.insert(sidecar->mdPath);
    const TWebDavFile md = getCounted(sidecar->mdPath);
    if (!accept(md, true))
        return std::nullopt;
    if (!md.ok()) {
        // The note file is written before its Markdown: the rest comes later.
        *pending = true;
        m_incomplete = true;
        TSyncRemoteNote lone;
        lone.sidecar = *sidecar;
        lone.sidecarEtag = sidecarFile.etag;
        lone.content = m_local.localized(sidecar->content);
        lone.hash = SyncNoteFile::contentHash(lone.content);
        m_loneSidecars.insert(uniqueId, lone);
        return std::nullopt;
    }
    TSyncRemoteNote remote;
    remote.sidecar = *sidecar;
    remote.sidecarEtag = sidecarFile.etag;
    remote.mdEtag = md.etag;
    remote.content = sidecar->content;
    remote.mdHash = SyncNoteFile::sha256(md.body);
    if (remote.mdHash != sidecar->mdHash) {
        remote.editedElsewhere = true;
        if (remote.content.lockData.trimmed() != QLatin1String("0"))
            remote.editedWhileLocked = SyncNoteFile::richTextOfMarkdown(md.body);
        else
            remote.content.richText = SyncNoteFile::richTextOfMarkdown(md.body);
    }
    remote.content = m_local.localized(remote.content);
    remote.hash = SyncNoteFile::contentHash(remote.content);
    m_mdFiles.insert(sidecar->mdPath, md.etag);
    m_sidecars.insert(uniqueId, sidecarFile.etag);
    return remote;
}

TSyncStateRow TSyncRun::stateOfRemote(const QString &uniqueId, const TSyncRemoteNote &remote) const
{
    TSyncStateRow s = m_state.value(uniqueId);
    s.uniqueId = uniqueId;
    s.mdPath = remote.sidecar.mdPath;
    s.mdEtag = remote.mdEtag;
    s.mdHash = remote.mdHash;
    s.sidecarEtag = remote.sidecarEtag;
    return s;
}

// --- The cases ------------------------------------------------------------

bool TSyncRun::goneThere(const TSyncStateRow &s) const
{
    const bool sidecarChanged =
            m_sidecars.contains(s.uniqueId) && m_sidecars.value(s.uniqueId) != s.sidecarEtag;
    return !s.mdEtag.isEmpty() && !m_mdFiles.contains(s.mdPath) && !sidecarChanged;
}

std::optional<TSyncRemoteNote> TSyncRun::fetchMarkdownOnly(const TSyncLocalNote &note,
                                                           const QString &path,
                                                           const QString &sidecarEtag)
{
    const TWebDavFile md = getCounted(path);
    if (!accept(md, true))
        return std::nullopt;
    if (!md.ok()) {
        m_incomplete = true;
        return std::nullopt;
    }
    TSyncRemoteNote remote;
    remote.sidecar = TSyncSidecar { note.content, QString(), path, QString() };
    remote.mdEtag = md.etag;
    remote.sidecarEtag = sidecarEtag;
    remote.content = note.content;
    remote.editedElsewhere = true;
    remote.mdHash = SyncNoteFile::sha256(md.body);
    if (remote.content.lockData.trimmed() != QLatin1String("0"))
        remote.editedWhileLocked = SyncNoteFile::richTextOfMarkdown(md.body);
    else
        remote.content.richText = SyncNoteFile::richTextOfMarkdown(md.body);
    remote.content = m_local.localized(remote.content);
    remote.hash = SyncNoteFile::contentHash(remote.content);
    m_mdFiles.insert(path, md.etag);
    return remote;
}

bool TSyncRun::syncKnownNote(const QString &id)
{
    const TSyncLocalNote note = m_notes.value(id);
    const TSyncStateRow s = m_state.value(id);
    const bool sidecarThere = m_sidecars.contains(id);
    const bool sidecarChanged = sidecarThere && m_sidecars.value(id) != s.sidecarEtag;
    const bool mdThere = m_mdFiles.contains(s.mdPath);
    const bool mdChanged = !s.mdEtag.isEmpty() && mdThere && m_mdFiles.value(s.mdPath) != s.mdEtag;
    const bool localChanged =
            note.hash != s.contentHash || s.mdEtag.isEmpty() || s.sidecarEtag.isEmpty();

    if (goneThere(s)) {
        if (!localChanged && !m_massLoss) {
            // A rename or move elsewhere writes the note file, then the new
            // Markdown, then deletes the old one: a listing of the note files
            // made before those writes and of the group folder after them
            // shows the note gone. Its note file tells; the next run takes
            // the note from it.
            if (!relistNoteFiles())
                return false;
            if (noteFileChangedSinceListing(id)) {
                m_incomplete = true;
                return true;
            }
            return applyDeletion(note);
        }
        // Changed here since (or lost with most others): it goes up again
        // as a new note.
        TSyncStateRow fresh { id, {}, {}, {}, {}, s.oldMdPath, s.oldMdEtag, {} };
        if (sidecarThere)
            fresh.sidecarEtag = m_sidecars.value(id);
        return upload(note, fresh);
    }
    std::optional<TSyncRemoteNote> remote;
    if (!s.sidecarEtag.isEmpty() && !sidecarThere) {
        // Its note file went (the hidden folder tidied away) while the
        // Markdown stayed: the note stays, and its note file is written anew.
        TSyncStateRow owed = s;
        owed.sidecarEtag.clear();
        if (!mdChanged)
            return upload(note, owed);
        remote = fetchMarkdownOnly(note, s.mdPath, QString());
    } else if (!sidecarChanged && !mdChanged) {
        return !localChanged || upload(note, s);
    } else {
        bool pending = false;
        remote = fetch(id, &pending);
        if (!remote && !m_failed && m_brokenSidecars.contains(id)) {
            // A damaged note file is written anew from the note and its
            // Markdown.
            TSyncStateRow owed = s;
            owed.sidecarEtag = m_brokenSidecars.value(id);
            if (!mdChanged)
                return upload(note, owed);
            remote = fetchMarkdownOnly(note, s.mdPath, owed.sidecarEtag);
        }
        if (!remote && !m_failed && !mdChanged) {
            // Renamed or moved here, and the run that wrote its note file
            // never learnt it (the answer lost with the server): the
            // Markdown that goes with it is written now.
            if (const std::optional<QString> cut = cutUploadOfKnown(note)) {
                TSyncStateRow owed = s;
                owed.sidecarEtag = *cut;
                return upload(note, owed);
            }
        }
    }
    if (!remote)
        return !m_failed;
    if (!localChanged)
        return applyChange(note, *remote);
    return keepBoth(note, *remote, 0);
}

bool TSyncRun::syncLocallyDeleted(const TSyncStateRow &s)
{
    const QString id = s.uniqueId;
    const bool sidecarThere = m_sidecars.contains(id);
    const bool sidecarChanged = sidecarThere && m_sidecars.value(id) != s.sidecarEtag;
    const bool mdThere = m_mdFiles.contains(s.mdPath);
    const bool mdChanged = mdThere && m_mdFiles.value(s.mdPath) != s.mdEtag;

    if (sidecarChanged || (mdChanged && !s.mdEtag.isEmpty())) {
        // Changed elsewhere after it was deleted here: the change wins and
        // the note comes back.
        bool pending = false;
        const std::optional<TSyncRemoteNote> remote = fetch(id, &pending);
        if (remote)
            return applyNew(*remote);
        // A damaged note file does not keep the deletion from going on.
        if (m_failed || !m_brokenSidecars.contains(id))
            return !m_failed;
    }
    // The Markdown first: once it is gone, the note is gone for every reader.
    if (mdThere && !s.mdEtag.isEmpty()) {
        const TWebDavReply removed = removeCounted(s.mdPath, s.mdEtag);
        if (!accept(removed, true, true))
            return false;
        if (removed.status == TWebDavStatus::PreconditionFailed) {
            bool pending = false;
            const std::optional<TSyncRemoteNote> remote = fetch(id, &pending);
            return remote ? applyNew(*remote) : !m_failed;
        }
        m_mdFiles.remove(s.mdPath);
        ++m_result.deletedThere;
    }
    if (sidecarThere) {
        const TWebDavReply removed =
                removeCounted(SyncNoteFile::sidecarPath(id), m_sidecars.value(id));
        if (!accept(removed, true, true))
            return false;
        if (removed.status == TWebDavStatus::PreconditionFailed)
            return restoreFromNoteFile(id);
        m_sidecars.remove(id);
    }
    if (TStoreResult<void> removed = m_local.state().remove(id); !removed)
        return failLocal(removed.errorText());
    m_state.remove(id);
    return true;
}

bool TSyncRun::restoreFromNoteFile(const QString &id)
{
    // The note file changed after this run deleted the Markdown (the note
    // moved elsewhere, or changed in what Markdown does not hold): that
    // change wins as any other and the note comes back, from its note file
    // when no Markdown goes with it, which is then written anew.
    bool pending = false;
    const std::optional<TSyncRemoteNote> remote = fetch(id, &pending);
    if (remote)
        return applyNew(*remote);
    const auto lone = m_loneSidecars.constFind(id);
    if (m_failed || lone == m_loneSidecars.cend())
        return !m_failed;
    if (const TStoreResult<void> added = m_local.add(lone->content, nullptr); !added)
        return failLocal(added.errorText());
    ++m_result.downloaded;
    if (m_localNotes)
        m_localNotes->noteChanged({ TSyncNoteChange::Kind::Added, id });
    const std::optional<TSyncLocalNote> stored = m_local.read(id);
    if (!stored)
        return failLocal(QStringLiteral("the note could not be read"));
    m_notes.insert(id, *stored);
    m_done.insert(id);
    return upload(*stored, TSyncStateRow { id, {}, {}, lone->sidecarEtag, {}, {}, {}, {} });
}

bool TSyncRun::syncNewLocal(const QString &id)
{
    if (!m_sidecars.contains(id))
        return upload(m_notes.value(id), std::nullopt);
    // The server knows a note of this identity (the state was lost): the
    // same note agrees, another one keeps both.
    bool pending = false;
    const std::optional<TSyncRemoteNote> remote = fetch(id, &pending);
    if (!remote && !m_failed && m_loneSidecars.contains(id))
        return finishCutNewNote(m_notes.value(id));
    if (!remote)
        return !m_failed;
    return keepBoth(m_notes.value(id), *remote, 0);
}

bool TSyncRun::syncNewRemote(const QString &id)
{
    bool pending = false;
    const std::optional<TSyncRemoteNote> remote = fetch(id, &pending);
    if (!remote)
        return !m_failed;
    return applyNew(*remote);
}

bool TSyncRun::importMarkdown(const QString &path)
{
    const TWebDavFile md = getCounted(path);
    if (!accept(md, true))
        return false;
    if (!md.ok())
        return true;
    const QString folder = path.contains(u'/') ? path.section(u'/', 0, 0) : QString();
    TSyncNoteContent content;
    content.uniqueId = m_local.newUniqueId();
    content.richText = SyncNoteFile::richTextOfMarkdown(md.body);
    content.groupId = m_local.groupForFolder(folder);
    content = m_local.localized(content);
    content.groupId = m_local.groupForFolder(folder);
    content.left = 100;
    content.top = 100;
    content.right = 350;
    content.bottom = 350;
    content.created = m_local.now();
    // The note and the state that ties it to this file are one change; its
    // note file follows, naming the Markdown as it is.
    TSyncStateRow s {
        content.uniqueId, path, md.etag, {}, {}, {}, {}, SyncNoteFile::sha256(md.body)
    };
    if (const TStoreResult<void> added = m_local.add(content, &s); !added)
        return failLocal(added.errorText());
    m_state.insert(s.uniqueId, s);
    ++m_result.downloaded;
    if (m_localNotes)
        m_localNotes->noteChanged({ TSyncNoteChange::Kind::Added, s.uniqueId });
    const std::optional<TSyncLocalNote> stored = m_local.read(s.uniqueId);
    if (!stored)
        return failLocal(QStringLiteral("the new note could not be read"));
    m_notes.insert(s.uniqueId, *stored);
    TSyncSidecar sidecar { stored->content, m_config.machineName, path,
                           SyncNoteFile::sha256(md.body) };
    if (!ensureFolder(QLatin1String(SyncNoteFile::SidecarFolder)))
        return false;
    const TWebDavPutReply put = putCounted(SyncNoteFile::sidecarPath(s.uniqueId),
                                           SyncNoteFile::sidecarJson(sidecar), QString(), true);
    if (!accept(put))
        return false;
    s.sidecarEtag = put.etag;
    m_sidecars.insert(s.uniqueId, put.etag);
    m_referenced.insert(path);
    return writeState(s);
}

TSyncResult TSyncRun::run()
{
    m_result = TSyncResult();
    const auto finish = [&](TSyncResult::Outcome outcome) {
        m_result.outcome = m_failed ? TSyncResult::Outcome::Failed : outcome;
        m_result.finished = m_local.now().toUTC();
        return m_result;
    };
    // A group list that cannot be read has no text of its own to give.
    if (const TStoreResult<void> made = m_local.state().ensureTables(); !made || !m_local.load()) {
        failLocal(made.errorText());
        return finish(TSyncResult::Outcome::Failed);
    }
    if (m_localNotes)
        m_localNotes->saveOpenNotes();
    const auto notes = m_local.readAll();
    const auto state = m_local.state().rows();
    const auto folders = m_local.state().folderEtags();
    if (!notes || !state || !folders) {
        failLocal(QStringLiteral("the notes could not be read"));
        return finish(TSyncResult::Outcome::Failed);
    }
    m_notes = *notes;
    m_state = *state;
    m_oldFolderEtags = *folders;

    bool unchanged = false;
    if (!listRemote(&unchanged))
        return finish(TSyncResult::Outcome::Failed);
    if (unchanged && !hasLocalChanges())
        return finish(TSyncResult::Outcome::Unchanged);
    m_listedSidecars = m_sidecars;

    // A server that lost most notes at once (a folder emptied, or another
    // one set up by mistake) gets them again rather than take them all into
    // the recycle bin here, which keeps only so many.
    int lost = 0, known = 0;
    for (const TSyncStateRow &s : std::as_const(m_state)) {
        if (!m_notes.contains(s.uniqueId))
            continue;
        ++known;
        if (goneThere(s))
            ++lost;
    }
    m_massLoss = lost >= MassLossAtLeast && lost * 2 > known;

    // Moves left half done, then deletions, then the rest: a note deleted
    // and restored under the same title finds its name free.
    QStringList ids = m_state.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString &id : std::as_const(ids)) {
        TSyncStateRow s = m_state.value(id);
        if (!s.oldMdPath.isEmpty() && !removeOldMarkdown(s))
            return finish(TSyncResult::Outcome::Failed);
    }
    for (const QString &id : std::as_const(ids)) {
        if (stopping())
            break;
        if (!m_notes.contains(id) && !syncLocallyDeleted(m_state.value(id)))
            break;
    }
    QStringList local = m_notes.keys();
    std::sort(local.begin(), local.end());
    for (const QString &id : std::as_const(local)) {
        if (stopping())
            break;
        if (m_done.contains(id))
            continue;
        m_done.insert(id);
        const bool ok = m_state.contains(id) ? syncKnownNote(id) : syncNewLocal(id);
        if (!ok)
            break;
    }
    QStringList remote = m_sidecars.keys();
    std::sort(remote.begin(), remote.end());
    for (const QString &id : std::as_const(remote)) {
        if (stopping())
            break;
        if (!m_notes.contains(id) && !m_state.contains(id) && !m_done.contains(id)) {
            m_done.insert(id);
            if (!syncNewRemote(id))
                break;
        }
    }
    // Markdown files no note file names were made elsewhere, unless a note
    // file came after the run's listing of the note files: a new note of
    // another computer (its note file first, then its Markdown) written
    // between two listings of this run shows its Markdown alone. Such a
    // Markdown is left for the next run, which sees the note file that
    // names it.
    QStringList files;
    for (auto it = m_mdFiles.cbegin(); it != m_mdFiles.cend(); ++it) {
        if (!m_referenced.contains(it.key()))
            files << it.key();
    }
    std::sort(files.begin(), files.end());
    if (!files.isEmpty() && !m_incomplete && !stopping()) {
        if (!relistNoteFiles())
            return finish(TSyncResult::Outcome::Failed);
        for (auto it = m_relistedSidecars->cbegin(); it != m_relistedSidecars->cend(); ++it) {
            if (noteFileChangedSinceListing(it.key()))
                m_incomplete = true;
        }
    }
    for (const QString &path : std::as_const(files)) {
        if (stopping())
            break;
        if (m_referenced.contains(path))
            continue;
        // A note file that could not be read in this run may name it: it is
        // looked at again next time rather than taken for a new note.
        if (m_incomplete)
            break;
        if (!importMarkdown(path))
            break;
    }
    if (m_stop.load() && !m_failed)
        m_incomplete = true;
    if (!m_failed) {
        const TStoreResult<void> stored = m_local.state().writeFolderEtags(
                m_incomplete ? QHash<QString, QString>() : m_folderEtags);
        if (!stored)
            failLocal(stored.errorText());
    }
    if (m_massLoss && !m_failed)
        m_result.message = QStringLiteral("Most notes were missing on the server; they were sent "
                                          "again rather than deleted here.");
    // A server without folder ETags (rclone) has every folder listed each
    // run; a run that found nothing to carry over either way is still one
    // that changed nothing.
    const bool nothingDone = !m_wrote && m_result.downloaded == 0 && m_result.deletedHere == 0
            && m_result.conflicts == 0 && m_result.message.isEmpty();
    return finish(nothingDone ? TSyncResult::Outcome::Unchanged : TSyncResult::Outcome::Synced);
}
