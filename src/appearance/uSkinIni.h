#pragma once

#include <QString>

#include <optional>

// What a skin folder's "skin.ini" says about its colour group. Only the
// section "Skin" is read.
struct TSkinIni
{
    int id = 0;
    QString name = QStringLiteral("0"); // "0": the skin has no name of its own
    QString customName = QStringLiteral("Unknown"); // first shown name of a new group
    int fontColor = 0; // 0x00BBGGRR
    int fontSize = 10;
    QString fontNames = QStringLiteral("#Arial#"); // candidate list, see PickSkinFont

    // Reads the file. A missing key takes its default; an "ID", "FontColor"
    // or "FontSize" that is not a whole decimal number means the skin was
    // installed wrongly: nothing is returned and error says which value of
    // which file is at fault. So is an ID outside 0...65535, which a note
    // could not refer to.
    static std::optional<TSkinIni> read(const QString &fileName, QString *error);
};
