#pragma once

#include <QString>
#include <QStringList>

// Splits a skin's font candidate list at commas. A name may be enclosed in
// '#' so that it can hold a comma; blanks around unquoted names are dropped
// and empty entries skipped.
QStringList SplitFontCandidates(const QString &candidates);

// The default font of a new group. The two Unicode fonts cover every script
// a translated note may be written in, so either wins over what the skin
// asks for; otherwise the first installed candidate, else "Arial".
QString PickSkinFont(const QString &candidates, const QStringList &installedFamilies);

// Same, with the fonts installed on this system. Needs a QGuiApplication;
// without one no font counts as installed.
QString PickSkinFont(const QString &candidates);
