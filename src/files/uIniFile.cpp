#include "files/uIniFile.h"

#include <QFile>
#include <QSaveFile>

// Only UTF-8 text is handled, so the wide-character converters are not needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <list>

struct TIniFile::Private
{
    CSimpleIniA ini { true /*UTF-8*/, false /*multi-key*/, false /*multi-line*/ };
};

namespace {
QString fromStore(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}
} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName), d(std::make_unique<Private>())
{
    d->ini.SetSpaces(false);
}

TIniFile::~TIniFile() = default;

bool TIniFile::load()
{
    d->ini.Reset();
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    return d->ini.LoadData(data.constData(), size_t(data.size())) >= 0;
}

bool TIniFile::save() const
{
    std::string out;
    if (d->ini.Save(out) < 0)
        return false;
    // Written through a temporary file and renamed, so a crash or a full disk
    // never leaves a half-written settings file behind.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before it is renamed into place, so the
    // content is never readable with looser permissions, not even briefly.
    if (m_permissions && !file.setPermissions(*m_permissions))
        return false;
    if (file.write(out.data(), qint64(out.size())) != qint64(out.size()))
        return false;
    return file.commit();
}

bool TIniFile::sectionExists(const QString &section) const
{
    return d->ini.GetSection(section.toUtf8().constData()) != nullptr;
}

bool TIniFile::keyExists(const QString &section, const QString &key) const
{
    return d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr)
            != nullptr;
}

QString TIniFile::readString(const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    const char *v =
            d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return v ? QString::fromUtf8(v).trimmed() : defaultValue;
}

void TIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Values are single lines; a stray line break would split the entry.
    QString line = value;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    d->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(),
                    line.toUtf8().constData());
}

void TIniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

QStringList TIniFile::sections() const
{
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto &n : names)
        out << fromStore(n.pItem);
    return out;
}

QStringList TIniFile::keys(const QString &section) const
{
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllKeys(section.toUtf8().constData(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto &n : names)
        out << fromStore(n.pItem);
    return out;
}
