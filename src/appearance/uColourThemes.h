#pragma once

#include "store/uColourThemeSource.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <array>

class QWidget;
struct TFilesAndPaths;
struct TGeneralSettings;

// The nine colour themes of the windows that are not notes. Every theme has
// the colours of a gradient panel and of a glow button; the style sheet and
// palette a window receives are generated from these, so a theme is only
// data and can be checked without a window.

// A vertical gradient from `from` (top) to `to` (bottom).
struct TGradient
{
    QColor from;
    QColor to;
};

struct TPanelColours
{
    QColor color; // top of the panel gradient
    QColor colorTo; // bottom; also the window background
    QColor border;
};

// A glow button is drawn in two halves: the upper half with the face
// gradient, the lower half with the "mirror" gradient, which gives the glassy
// look. Hover ("hot") and pressed ("down") have their own pair each.
struct TGlowButtonColours
{
    TGradient face;
    TGradient hot;
    TGradient down;
    TGradient mirror;
    TGradient mirrorHot;
    TGradient mirrorDown;
    TGradient checked;
    TGradient disabled;
    QColor border;
    QColor borderHot;
    QColor borderDown;
    QColor text;
};

struct TColourTheme
{
    int index = 0;
    QString englishName; // "Default", "Black", ...
    QString skinName; // the look-and-feel skin, "Quilby_Default", ...
    TPanelColours panel;
    TGlowButtonColours button;
    bool dark = false; // light text on a dark window
};

namespace ColourThemes {
inline constexpr int Count = 9;
inline constexpr int Default = 0;
inline constexpr int Black = 1;
inline constexpr int Silver = 2;
inline constexpr int Blue = 3;
inline constexpr int Green = 4;
inline constexpr int Pink = 5;
inline constexpr int Red = 6;
inline constexpr int Yellow = 7;
inline constexpr int Purple = 8;

// What a window that has not been coloured yet remembers as its theme, so
// that its first showing always applies one.
inline constexpr int NoneApplied = 999;

// Section of the language file holding the translated theme names.
inline constexpr auto LanguageSection = "colors";

// The object name of the Control Panel's background picture; a window
// holding a QLabel of this name gets the theme's picture in it.
inline constexpr auto BackgroundPictureName = "imgControlPanel";

// Dynamic property marking a QFrame as a themed panel; its value is one of
// the two kinds below.
inline constexpr auto PanelProperty = "ddPanel";
inline constexpr auto GradientPanel = "gradient";
inline constexpr auto PlainPanel = "plain";

// The font of the glow buttons and of every themed window: "Segoe UI" 9
// points where it is installed, else the closest sans font that is.
inline constexpr auto PreferredFontFamily = "Segoe UI";
inline constexpr int FontPointSize = 9;
} // namespace ColourThemes

// Windows stores colours as 0x00BBGGRR.
constexpr QRgb RgbFromWindowsColor(quint32 bgr)
{
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The theme with this index; an index outside 0...8 gives theme 0.
const TColourTheme &ColourTheme(int index);
bool IsValidColourTheme(int index);

// The theme matching a colour group, for dialogs that belong to a note.
int ColourThemeOfGroup(int groupId);

// The theme a window takes: the program theme for the program's own windows
// (a non-empty name), and for note dialogs (an empty name) the theme of the
// current note's group when matching is on.
int ChooseColourTheme(const TGeneralSettings &settings, int currentNoteGroup,
                      const QString &windowName);

// The theme's name as the user reads it (translated through the language
// file, section "colors", key "COLOR_" + English name).
QString ColourThemeName(int index);
QStringList ColourThemeNames();

// File of the Control Panel background for the theme, in skinsFolder
// (ending with '/'); an index outside 0...8 gives "ControlPanel0.png".
QString ControlPanelBackgroundFile(const QString &skinsFolder, int index);

// The first of the given families that is installed, else the default
// sans family of the system. Needs a QGuiApplication.
QString InstalledFontFamily(const QStringList &candidates);
QString ThemeFontFamily();
QFont ThemeFont();

// What a themed window looks like.
QString ColourThemeStyleSheet(const TColourTheme &theme, const QString &fontFamily);
QPalette ColourThemePalette(const TColourTheme &theme, const QPalette &base);

// Result of colouring one window.
struct TAppliedColourTheme
{
    int theme = 0;
    // Empty, or why the background picture could not be loaded (the window
    // then keeps its previous picture).
    QString error;
};

// Colours window with the theme chosen for windowName (see
// ChooseColourTheme): palette, style sheet and font of the window and its
// children, and the background picture when it has one.
TAppliedColourTheme ApplyColourTheme(const TColourThemeSource &source, QWidget *window,
                                     const QString &windowName);
// Same with the theme given.
TAppliedColourTheme ApplyColourThemeIndex(QWidget *window, int themeIndex,
                                          const QString &skinsFolder);
