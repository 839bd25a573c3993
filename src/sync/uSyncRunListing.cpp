// The listing of a sync run: what the server holds, by as few requests as
// the folders' ETags allow (see docs/sync.md, "Seeing what changed").
#include "sync/uSyncRun.h"

namespace {
// The trailing slash stays, so "Work/Plan.md" gives "Work/", the form in which listRemote() keeps
// its folders. A file in the root gives an empty string.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The key the root folder's ETag is kept under.
const QString RootKey = QStringLiteral("/");
} // namespace

bool TSyncRun::listFolder(const QString &folder)
{
    const TWebDavListing listing = listCounted(folder);
    // A folder that went away since the root was listed is no failure.
    if (!accept(listing, true))
        return false;
    for (const TWebDavEntry &entry : listing.entries) {
        // An upload the server or the connection died in leaves its
        // temporary file beside the real one: it is no note.
        if (entry.isFolder || webDavIsTemporaryName(entry.path))
            continue;
        // In the note file folder only names that carry a note identity count; a Markdown file
        // there is passed over.
        if (folder == QLatin1String(SyncNoteFile::SidecarFolder)) {
            if (const std::optional<QString> id = SyncNoteFile::idOfSidecarPath(entry.path))
                m_sidecars.insert(*id, entry.etag);
        } else if (entry.path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive)) {
            m_mdFiles.insert(entry.path, entry.etag);
        }
    }
    return true;
}

// One request lists the root with its subfolders' ETags; only a subfolder whose ETag differs from
// the last one costs another. Root files are read from that first answer.
bool TSyncRun::listRemote(bool *unchanged)
{
    TWebDavListing root = listCounted(QString());
    if (root.status == TWebDavStatus::NotFound) {
        ++m_result.requests;
        m_wrote = true;
        if (!accept(m_dav.makeFolder(QString())))
            return false;
        // The folder just made counts as an empty listing without asking again; its empty ETag
        // keeps "same" false below.
        root = TWebDavListing();
        root.status = TWebDavStatus::Ok;
    } else if (!accept(root)) {
        return false;
    }
    m_folderEtags.insert(RootKey, root.folderEtag);
    bool same = !m_fullListing && !root.folderEtag.isEmpty()
            && m_oldFolderEtags.value(RootKey, QStringLiteral("-")) == root.folderEtag;
    QList<QString> toList;
    QSet<QString> reused;
    for (const TWebDavEntry &entry : root.entries) {
        if (!entry.isFolder) {
            if (!webDavIsTemporaryName(entry.path)
                && entry.path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
                m_mdFiles.insert(entry.path, entry.etag);
            continue;
        }
        // m_folders, folderOf() and ensureFolder() compare folders as text, so each needs its
        // final slash.
        QString path = entry.path;
        if (!path.endsWith(u'/'))
            path += u'/';
        m_folders.insert(path);
        m_folderEtags.insert(path, entry.etag);
        // An empty ETag proves nothing, so such a folder is listed again.
        if (!m_fullListing && !entry.etag.isEmpty() && m_oldFolderEtags.value(path) == entry.etag)
            reused.insert(path);
        else {
            toList << path;
            same = false;
        }
    }
    // A folder that went away changes the root's listing as well.
    for (auto it = m_oldFolderEtags.cbegin(); it != m_oldFolderEtags.cend(); ++it) {
        if (it.key() != RootKey && !m_folders.contains(it.key()))
            same = false;
    }
    *unchanged = same;
    // Returning here leaves the subfolders' files out of the maps. *unchanged is also true when
    // local changes make the run go on, so it alone does not say which happened.
    if (same && !hasLocalChanges())
        return true;
    // What an unchanged folder holds is what the state last recorded there.
    for (const TSyncStateRow &s : std::as_const(m_state)) {
        if (reused.contains(QLatin1String(SyncNoteFile::SidecarFolder)) && !s.sidecarEtag.isEmpty())
            m_sidecars.insert(s.uniqueId, s.sidecarEtag);
        if (!s.mdEtag.isEmpty() && reused.contains(folderOf(s.mdPath)))
            m_mdFiles.insert(s.mdPath, s.mdEtag);
        // A replaced Markdown file whose deletion is still due is on the server too.
        if (!s.oldMdEtag.isEmpty() && reused.contains(folderOf(s.oldMdPath)))
            m_mdFiles.insert(s.oldMdPath, s.oldMdEtag);
    }
    for (const QString &folder : std::as_const(toList)) {
        if (!listFolder(folder))
            return false;
    }
    // Case-folded, so that pathFor() gives "plan.md" the name "plan (2).md" while "Plan.md" is in
    // the same folder.
    for (auto it = m_mdFiles.cbegin(); it != m_mdFiles.cend(); ++it)
        m_takenNames.insert(it.key().toCaseFolded());
    for (const TSyncStateRow &s : std::as_const(m_state)) {
        // ownCutMarkdown() looks for a cut run's file only among those missing from this set.
        m_referenced.insert(s.mdPath);
        m_referenced.insert(s.oldMdPath);
    }
    return true;
}

bool TSyncRun::relistNoteFiles()
{
    // The optional tells "not listed again yet" from a listing that found nothing.
    if (m_relistedSidecars)
        return true;
    const TWebDavListing listing = listCounted(QLatin1String(SyncNoteFile::SidecarFolder));
    if (!accept(listing, true))
        return false;
    QHash<QString, QString> etags;
    for (const TWebDavEntry &entry : listing.entries) {
        if (entry.isFolder || webDavIsTemporaryName(entry.path))
            continue;
        if (const std::optional<QString> id = SyncNoteFile::idOfSidecarPath(entry.path))
            etags.insert(*id, entry.etag);
    }
    // Kept apart from m_sidecars, which noteFileChangedSinceListing() compares it with.
    m_relistedSidecars = etags;
    return true;
}

bool TSyncRun::noteFileChangedSinceListing(const QString &uniqueId) const
{
    if (!m_relistedSidecars || !m_relistedSidecars->contains(uniqueId))
        return false;
    // Not one this run wrote itself meanwhile.
    const QString etag = m_relistedSidecars->value(uniqueId);
    // Listed as "a" and now "b" is a change, unless upload() put "b" into m_sidecars. A note file
    // missing from the first listing counts as changed too.
    return etag != m_listedSidecars.value(uniqueId) && etag != m_sidecars.value(uniqueId);
}

bool TSyncRun::hasLocalChanges() const
{
    for (const TSyncLocalNote &note : m_notes) {
        const auto s = m_state.constFind(note.row.UniqueID);
        // A missing ETag means that one of the note's two files is not known to have arrived, as
        // after an upload cut between them.
        if (s == m_state.cend() || s->contentHash != note.hash || s->mdEtag.isEmpty()
            || s->sidecarEtag.isEmpty())
            return true;
    }
    for (const TSyncStateRow &s : m_state) {
        // A row without its note is a deletion the server has yet to get; an old path is a
        // Markdown file still to be removed.
        if (!m_notes.contains(s.uniqueId) || !s.oldMdPath.isEmpty())
            return true;
    }
    return false;
}
