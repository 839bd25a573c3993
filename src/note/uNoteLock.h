#pragma once

#include <QString>

// The rules of a note's password lock, without a window: how the stored
// digest is made, when two entries agree, when a typed password opens a
// note, and how long the unlock dialog holds off after wrong entries.
namespace NoteLock {

// What LockData holds for a note that is not locked.
inline constexpr auto Unlocked = "0";
// Longest password either dialog takes.
inline constexpr int MaxPasswordLength = 36;

// Upper-case hexadecimal MD5 of the text's UTF-8 bytes (32 digits).
QString digest(const QString &text);
// The digest a new lock stores: the first entry without surrounding blanks.
QString lockDigest(const QString &entry);
// The two entries of the lock dialog agree: equal without surrounding
// blanks, case counts.
bool entriesMatch(const QString &first, const QString &second);
// A stored LockData value means the note is locked: anything but "0"
// (surrounding blanks ignored). A value that is not a digest at all still
// locks the note, and no password opens it.
bool isLocked(const QString &lockData);
// The typed password, exactly as typed, opens a note locked with lockData.
bool opens(const QString &typed, const QString &lockData);

} // namespace NoteLock

// The unlock dialog's count of wrong entries and the wait it imposes: the
// first three wrong entries are answered at once, the fourth after 3
// seconds, the fifth after 4, and so on.
class TUnlockAttempts
{
public:
    // A wrong entry: the seconds to wait before the next one (0: none).
    int failed()
    {
        const int wait = m_failures >= 3 ? m_failures : 0;
        if (m_failures < 255) // a byte, as the count always was
            ++m_failures;
        return wait;
    }
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
};
