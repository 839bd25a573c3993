#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// An INI file with case-insensitive sections and keys, read and written as
// UTF-8. Sections such as [General] are ordinary sections. Values are kept
// as single trimmed lines.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    // Reads the file; a missing file gives an empty document and false.
    bool load();
    // Writes the whole document back; false on any error.
    bool save() const;
    // Gives every file save() writes these permissions (by default a new file
    // gets the usual ones of the umask and a replaced file keeps its own).
    void setFilePermissions(QFileDevice::Permissions permissions) { m_permissions = permissions; }

    QString fileName() const { return m_fileName; }

    bool sectionExists(const QString &section) const;
    bool keyExists(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeBool(const QString &section, const QString &key, bool value);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

private:
    struct Private;
    QString m_fileName;
    std::optional<QFileDevice::Permissions> m_permissions;
    std::unique_ptr<Private> d;
};
