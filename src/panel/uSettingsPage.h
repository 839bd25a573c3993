#pragma once

#include "i18n/uLanguage.h"

#include <QLabel>
#include <QString>

// What the pages of the Program Settings dialog share.
namespace SettingsPage {

inline QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QLatin1String(englishDefault));
}

// A caption; its object name is the name the language files and the
// dialog's tests know it by.
inline QLabel *label(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

} // namespace SettingsPage
