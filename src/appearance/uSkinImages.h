#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <optional>

// The pictures a skin folder provides, named after what they are for.

// The twenty pictures a note window is drawn from, in the order they are read.
enum class TNoteImage {
    Top, // margin_top.bmp, 22 px high, stretched across
    Bottom, // margin_bottom.bmp, 4 px high; pixel (1, 1) is the note's colour
    Left, // margin_left.bmp, 4 px wide
    Right, // margin_right.bmp, 4 px wide
    TopLeft, // margin_topleft.bmp, 4 x 22
    TopRight, // margin_topright.bmp, 4 x 22
    Corner, // margin_corner.bmp, 4 x 4 sizing grip
    Body, // body.bmp, stretched behind the text
    Close,
    CloseHover,
    Lock,
    LockHover,
    Reminder,
    ReminderHover,
    Sleep,
    SleepHover,
    Pin,
    PinHover,
    PinDown,
    PinDownHover,
};
inline constexpr int NoteImageCount = int(TNoteImage::PinDownHover) + 1;

// The twelve pieces of a note's drop shadow, in the order they are read.
enum class TShadowPiece {
    Left,
    Right,
    Top,
    TopLeft,
    TopRight,
    TopLeftBottom,
    TopRightBottom,
    Bottom,
    BottomLeft,
    BottomRight,
    BottomLeftTop,
    BottomRightTop,
};
inline constexpr int ShadowPieceCount = int(TShadowPiece::BottomRightTop) + 1;

using TNoteImages = std::array<QImage, NoteImageCount>;
using TShadowPieces = std::array<QImage, ShadowPieceCount>;

namespace SkinFiles {
inline constexpr auto SkinIni = "skin.ini";
// Used for a note whose group no longer exists.
inline constexpr auto FallbackFolder = "yellow";
inline constexpr auto SmallIcon = "ico16.png";
inline constexpr auto HideIcon = "ihide.png";
inline constexpr auto ShowIcon = "ishow.png";
inline constexpr auto NewNoteIcon = "ico32.png";
inline constexpr auto PanelIcon = "ico24o40.png";
inline constexpr auto PanelIconHover = "ico24o90.png";

QString noteImageFile(TNoteImage image);
QString shadowPieceFile(TShadowPiece piece);

// A folder name as stored in the Groups table is only ever a plain name
// inside the skins folder. Anything else (a path, "..", an empty name) could
// make a load read from outside it, so it is refused.
bool isPlainFolderName(const QString &folder);
} // namespace SkinFiles

// Reads every note picture of folder (ending with '/'). Either all twenty
// are read and returned, or none is and error says which file failed.
std::optional<TNoteImages> ReadNoteImages(const QString &folder, QString *error);

// Same for the shadow pieces, converted to premultiplied ARGB for blending.
std::optional<TShadowPieces> ReadShadowPieces(const QString &folder, QString *error);
