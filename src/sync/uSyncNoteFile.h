#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A reminder as it travels: its time and what it does, without a program
// to start (a file on the server must not make a computer run a command).
struct TSyncReminder
{
    QString dateTime; // "yyyyMMddHHmm"
    bool remind = false;
    bool sendEMail = false;
    QString eMailTo;
    QString eMailSubject;
    bool operator==(const TSyncReminder &) const = default;
};

// Everything of a note that the sync carries between computers.
struct TSyncNoteContent
{
    QString uniqueId;
    QByteArray richText; // as the program stores it
    QString groupName;
    QString groupFolder; // the group's skin folder
    int groupId = 0;
    QString lockData = QStringLiteral("0");
    QList<TSyncReminder> reminders;
    int left = 0, top = 0, right = 0, bottom = 0;
    int fullHeight = 0, fullWidth = 0;
    bool minimized = false;
    bool stayOnTop = false;
    QDateTime created;
};

// The note file beside the Markdown: the content, who wrote it last and the
// Markdown it goes with.
struct TSyncSidecar
{
    TSyncNoteContent content;
    QString machine;
    QString mdPath;
    QString mdHash; // SHA-256 of the Markdown as written, hex
};

namespace SyncNoteFile {
inline constexpr auto SidecarFolder = ".dudodiredur/";
inline constexpr int MaxNameLength = 60;

// What a note's content hash covers: everything of TSyncNoteContent.
QString contentHash(const TSyncNoteContent &content);
QString sha256(const QByteArray &data);

QByteArray sidecarJson(const TSyncSidecar &sidecar);
// Nothing when the file is not a note file of this program (or names
// another note than expectedId).
std::optional<TSyncSidecar> parseSidecar(const QByteArray &json, const QString &expectedId);
QString sidecarPath(const QString &uniqueId);
// The identity a note file's path names, or nothing.
std::optional<QString> idOfSidecarPath(const QString &path);

// The Markdown file's text: the note's text, or for a locked note one line
// that says so, so that the phone does not show what the lock hides.
QByteArray markdownOf(const TSyncNoteContent &content);
// Rich text as the program stores it, made from Markdown written elsewhere.
QByteArray richTextOfMarkdown(const QByteArray &markdown);
// The first line of the note's text; a locked note's title says only that.
QString titleOf(const TSyncNoteContent &content);
// The text with a suffix added to its first line (the conflicted copy).
QByteArray withTitleSuffix(const QByteArray &richText, const QString &suffix);

// A name every system takes for a file or folder: no '/', '\\', ':', '*',
// '?', '"', '<', '>', '|' or control characters, no leading dot or blanks,
// no trailing dot or blanks, at most MaxNameLength characters, no device
// name of Windows; fallback when nothing is left.
QString safeName(const QString &text, const QString &fallback);
} // namespace SyncNoteFile
