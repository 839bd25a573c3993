/*
 * Dresses a window in one of the built-in colour themes through its font, palette and style sheet,
 * plus a background picture where the window has a label for it. The table of raw colours is
 * turned into TColourTheme objects once, on first use, and every later lookup shares them.
 * ApplyColourTheme() picks an index from the settings and the current note group, then
 * ApplyColourThemeIndex() derives palette and style sheet from that theme and sets them on the
 * window. The theme index ties it all together: it selects the table row, the translated name and
 * the picture file, so the order of the rows matters.
 */
#include "appearance/uColourThemes.h"

#include "files/uSettingsRecords.h"
#include "i18n/uLanguage.h"
#include "store/uColourThemeSource.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace {

// One row of the template colours, as 0x00BBGGRR values.
struct TThemeRow
{
    // Also part of the skin name and of the translation key, so renaming a theme here changes both
    // lookups.
    const char *name;
    quint32 panel;
    quint32 panelBorder;
    // Each pair runs from top to bottom. The face, hot and down pairs fill the upper half of a
    // button, the mirror pairs the lower half in the same three states.
    quint32 face, faceTo;
    quint32 hot, hotTo;
    quint32 down, downTo;
    quint32 mirror, mirrorTo;
    quint32 mirrorHot, mirrorHotTo;
    quint32 mirrorDown, mirrorDownTo;
    quint32 border, borderHot, borderDown;
    quint32 text;
    // Start of the gradient of a checked button; makeTheme() lets it fade to white.
    quint32 checked;
};

// The toolkit leaves the border of the Default and Silver buttons at its own
// default, a neutral grey a little darker than the panel border so the
// buttons stand out from the panel.
constexpr quint32 ToolkitBorder = 0xB4B4B4;

// Rows are found by theme index, so their order has to match the ColourThemes constants that
// ColourThemeOfGroup() returns. A row too few would still compile: the array fills up with zeros,
// which gives a theme without a name and all in black.
constexpr std::array<TThemeRow, ColourThemes::Count> Rows { {
        { "Default", 0xEFEFEF,      0xC0C0C0, 0xF9F9F9, 0xE6E6E6, 0xFFF9F2, 0xFFE3CC,
          0xFFE7CC,  0xFFD8B7,      0xEEEEEE, 0xD3D3D3, 0xFFEEDD, 0xFFDAA8, 0xFFDFBF,
          0xFFCC88,  ToolkitBorder, 0xBE8B58, 0xAD7843, 0x000000, 0xC0C0C0 },
        { "Black",  0x000000, 0x808080, 0x555555, 0x3E3E3E, 0x646464, 0x585858,
          0x6A6A6A, 0x696969, 0x525252, 0x000000, 0x525252, 0x2E2E2E, 0x616161,
          0x494949, 0x808080, 0xCACACA, 0xD8D8D8, 0xFFFFFF, 0x80FF00 },
        { "Silver", 0xF5F5F5,      0xC0C0C0, 0xF9F9F9, 0xE6E6E6, 0xEEEEEE, 0xDADADA,
          0xE5E5E5, 0xD2D2D2,      0xEEEEEE, 0xD3D3D3, 0xE2E2E2, 0xC5C5C5, 0xDBDBDB,
          0xBFBFBF, ToolkitBorder, 0xBBBBBB, 0xAEAEAE, 0x000000, 0x80FF00 },
        { "Blue",   0xFFF3E9, 0xCDA587, 0xFFF1E8, 0xFAEDE2, 0xFEF3E9, 0xFDDCC1,
          0xFEE6CF, 0xFDCEA8, 0xFCF0E7, 0xF1DAC7, 0xFEE2CF, 0xFDD29D, 0xFED6BA,
          0xFCC581, 0xE1C8B3, 0xDFB582, 0xDCAE76, 0x000000, 0x80FF00 },
        { "Green",  0xE1FDE9, 0x97C6A9, 0xECFFED, 0xD5FDE1, 0xDEFEE6, 0xA8FDC1,
          0xCEFDD9, 0x7CFCA3, 0xE8FCE7, 0xB6E7C8, 0xBDFDC4, 0x91D9AC, 0x94F8B1,
          0x79D992, 0x97C6A9, 0x83CB98, 0x65BE80, 0x000000, 0x80FF00 },
        { "Pink",   0xE8E4F1, 0xAAA6B9, 0xECEAF2, 0xDEDBE8, 0xE9E9F3, 0xC9C8E6,
          0xDEDEED, 0xBCBBDF, 0xE7E3EE, 0xCAC6D7, 0xD8D8EB, 0xADACD7, 0xC9C9E4,
          0x9F9ECF, 0xAAA6B9, 0x9796CB, 0x8280BF, 0x000000, 0x80FF00 },
        { "Red",    0xE0E2FE, 0xB3B1E2, 0xE9E8FF, 0xE2E1FB, 0xEEEDFE, 0xC5C4FD,
          0xDFDEFE, 0xBBB9FD, 0xE8E7FC, 0xC8C7F1, 0xDBDAFE, 0xAAA8FD, 0xC8C7FE,
          0x918DFC, 0xB3B1E2, 0x928FE4, 0x7572DE, 0x000000, 0x80FF00 },
        { "Yellow", 0xDFFAFF, 0x9ED7E9, 0xEDFEFE, 0xCEFAFF, 0xD5FFFD, 0x97F2FF,
          0xC0FEFD, 0x64ECFF, 0xDAFDFE, 0x98F1FE, 0xB8FCFE, 0x44E6FD, 0x8BFBFE,
          0x02DEFD, 0x9ED7E9, 0x80C9E1, 0x57B7D7, 0x000000, 0x80FF00 },
        { "Purple", 0xFDE8F1, 0xE2B1D3, 0xFFE8F4, 0xFAE2E9, 0xFEEBF4, 0xFDC6DE,
          0xFEDEEF, 0xFDB7D7, 0xFCE7F7, 0xF1C7DD, 0xFED6E7, 0xFDB0D5, 0xFEC7DE,
          0xFC8DC1, 0xE2B1D3, 0xE48FC2, 0xDF7BB7, 0x000000, 0x80FF00 },
} };

// The three bytes are equal, so the swapped byte order makes no difference here.
constexpr quint32 DisabledFace = 0xF2F2F2;

// Red sits in the lowest byte: the Blue panel 0xFFF3E9 becomes #E9F3FF. The QColor made from it is
// opaque.
QColor fromWindows(quint32 bgr)
{
    return QColor(RgbFromWindowsColor(bgr));
}

TGradient gradient(quint32 from, quint32 to)
{
    return { fromWindows(from), fromWindows(to) };
}

// Expects a valid index, as the row is taken without a range check; ColourTheme() does that check
// for callers.
TColourTheme makeTheme(int index)
{
    const TThemeRow &row = Rows[size_t(index)];
    TColourTheme theme;
    theme.index = index;
    theme.englishName = QLatin1String(row.name);
    theme.skinName = QStringLiteral("Quilby_") + theme.englishName;
    // Both ends of the panel gradient get the same colour, so panels come out flat although the
    // style sheet draws them as a gradient.
    theme.panel = { fromWindows(row.panel), fromWindows(row.panel), fromWindows(row.panelBorder) };
    TGlowButtonColours &b = theme.button;
    b.face = gradient(row.face, row.faceTo);
    b.hot = gradient(row.hot, row.hotTo);
    b.down = gradient(row.down, row.downTo);
    b.mirror = gradient(row.mirror, row.mirrorTo);
    b.mirrorHot = gradient(row.mirrorHot, row.mirrorHotTo);
    b.mirrorDown = gradient(row.mirrorDown, row.mirrorDownTo);
    b.checked = { fromWindows(row.checked), QColor(Qt::white) };
    b.disabled = gradient(DisabledFace, DisabledFace);
    b.border = fromWindows(row.border);
    b.borderHot = fromWindows(row.borderHot);
    b.borderDown = fromWindows(row.borderDown);
    b.text = fromWindows(row.text);
    // Lightness runs from 0 to 255, the mean of the strongest and weakest channel. Black has 0 and
    // the other rows lie far above 128, so only Black counts as dark. Its disabled face then goes
    // from about 41 (62 / 1.5) to about 48 (82 / 1.7) per channel.
    theme.dark = theme.panel.colorTo.lightness() < 128;
    // The toolkit's light grey for disabled buttons would leave a bright
    // block on a black window; a dark theme dims its own face instead.
    if (theme.dark)
        b.disabled = { b.face.to.darker(150), b.mirror.from.darker(170) };
    return theme;
}

const std::array<TColourTheme, ColourThemes::Count> &themes()
{
    // Built on the first call and kept until the program ends, so references handed out by
    // ColourTheme() stay valid.
    static const auto all = [] {
        std::array<TColourTheme, ColourThemes::Count> list;
        for (int i = 0; i < ColourThemes::Count; ++i)
            list[size_t(i)] = makeTheme(i);
        return list;
    }();
    return all;
}

// Moves each channel from a towards b: 0 gives a, 1 gives b, and values outside that range could
// leave 0 to 255. Adding 0.5 rounds to the nearest whole number, so 239 mixed with 255 at 0.6 is
// 248.6 and becomes 249. Alpha is not carried over.
QColor mix(const QColor &a, const QColor &b, qreal amountOfB)
{
    const auto channel = [&](int x, int y) { return int(x + (y - x) * amountOfB + 0.5); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

// Background of the edit boxes, lists and grids of a window.
QColor baseColour(const TColourTheme &theme)
{
    return theme.dark ? QColor(0x26, 0x26, 0x26) : QColor(Qt::white);
}

// Two fixed greys chosen by darkness alone; style sheet and palette both ask here, so disabled
// text looks the same in either.
QColor disabledText(const TColourTheme &theme)
{
    return theme.dark ? QColor(0x8A, 0x8A, 0x8A) : QColor(0x8C, 0x8C, 0x8C);
}

// The upper half of a glow button in one gradient, the lower half in the
// other, with a hard edge between them: the glass look of the toolkit.
QString glass(const TGradient &upper, const TGradient &lower)
{
    // The stops at 0.5 and 0.501 lie so close that no blend shows between the halves. All four
    // names go in with one arg() call, so inserted text is not searched for marks again.
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:0.5 %2, "
                          "stop:0.501 %3, stop:1 %4)")
            .arg(upper.from.name(), upper.to.name(), lower.from.name(), lower.to.name());
}

QString vertical(const QColor &from, const QColor &to)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
            .arg(from.name(), to.name());
}

// Works on its own copy of the text. The closing @ keeps @border@ from matching inside
// @borderHot@. The hash has no fixed order, so a value must not contain another mark, and a mark
// without a value stays in the text.
QString fill(QString text, const QHash<QString, QString> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(u'@' + it.key() + u'@', it.value());
    return text;
}

} // namespace

// An index out of range, such as one from a damaged settings file, gives the Default theme instead
// of reading past the array.
const TColourTheme &ColourTheme(int index)
{
    return themes()[size_t(IsValidColourTheme(index) ? index : ColourThemes::Default)];
}

bool IsValidColourTheme(int index)
{
    return index >= 0 && index < ColourThemes::Count;
}

// Several groups share a theme, so the way back from theme to group is not unique. An id not
// listed, 0 included, gets Default.
int ColourThemeOfGroup(int groupId)
{
    using namespace ColourThemes;
    switch (groupId) {
    case 1:
    case 2:
    case 9:
        return Yellow;
    case 3:
    case 10:
        return Red;
    case 4:
        return Pink;
    case 5:
    case 12:
        return Blue;
    case 6:
    case 13:
        return Green;
    case 7:
    case 8:
    case 14:
        return Silver;
    case 11:
        return Purple;
    default:
        return Default;
    }
}

// Only a window without a name follows the colour of the current note group, and only while
// MatchColor is on; a named one keeps the program's theme. A name made of blanks counts as none.
int ChooseColourTheme(const TGeneralSettings &settings, int currentNoteGroup,
                      const QString &windowName)
{
    if (windowName.trimmed().isEmpty() && settings.MatchColor)
        return ColourThemeOfGroup(currentNoteGroup);
    return settings.ProgramColorTheme;
}

// Looks up a key such as "COLOR_Blue" and passes the English name along. An invalid index yields
// the name of Default, as ColourTheme() falls back to it.
QString ColourThemeName(int index)
{
    const QString english = ColourTheme(index).englishName;
    return LangText(QLatin1String(ColourThemes::LanguageSection),
                    QStringLiteral("COLOR_") + english, english);
}

// The position in the list is the theme index, so an entry chosen from it can be used as an index
// directly.
QStringList ColourThemeNames()
{
    QStringList names;
    for (int i = 0; i < ColourThemes::Count; ++i)
        names << ColourThemeName(i);
    return names;
}

// No separator is added, so skinsFolder has to end with one: "/skins/" and 3 give
// "/skins/ControlPanel3.png". An invalid index takes picture 0.
QString ControlPanelBackgroundFile(const QString &skinsFolder, int index)
{
    return skinsFolder
            + QStringLiteral("ControlPanel%1.png").arg(IsValidColourTheme(index) ? index : 0);
}

// Returns the first candidate that is installed, in the candidate's own spelling, or else the
// system's general font. The font database needs a QGuiApplication; without one the first
// candidate is returned unchecked, or an empty string for an empty list.
QString InstalledFontFamily(const QStringList &candidates)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QStringList installed = QFontDatabase::families();
        for (const QString &family : candidates) {
            if (installed.contains(family, Qt::CaseInsensitive))
                return family;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    return candidates.value(0);
}

// The family is looked up once and kept, so the first call has to come after the QGuiApplication
// exists; an earlier one would fix the unchecked first candidate for the whole run.
QString ThemeFontFamily()
{
    // Fonts with the proportions of Segoe UI first; DejaVu Sans is wider but
    // is on nearly every Linux system and covers the scripts of translations.
    static const QString family = InstalledFontFamily(
            { QLatin1String(ColourThemes::PreferredFontFamily), QStringLiteral("Noto Sans"),
              QStringLiteral("Open Sans"), QStringLiteral("Liberation Sans"),
              QStringLiteral("DejaVu Sans") });
    return family;
}

// Starts from a new font, while ApplyColourThemeIndex() changes the window's own font and so keeps
// its weight and style.
QFont ThemeFont()
{
    QFont font(ThemeFontFamily());
    font.setPointSize(ColourThemes::FontPointSize);
    return font;
}

// Fills a fixed sheet with the colours of the theme. Among rules of equal weight the later one
// wins, so the order hover, pressed, checked, disabled matters: a checked button under the mouse
// keeps its checked look. Frames opt in through the dynamic property ddPanel, set to "gradient" or
// "plain".
QString ColourThemeStyleSheet(const TColourTheme &theme, const QString &fontFamily)
{
    const TGlowButtonColours &b = theme.button;
    const QColor panelTo = theme.panel.colorTo;
    // Each mark in the sheet needs an entry here under the same key. The checked text is fixed to
    // black because that background fades to white, where the white text of Black would vanish.
    // Menus are lifted towards white, by 0.12 in a dark theme (0 becomes 31) and by 0.6 in a light
    // one.
    const QHash<QString, QString> values {
        { QStringLiteral("font"), fontFamily },
        { QStringLiteral("size"), QString::number(ColourThemes::FontPointSize) },
        { QStringLiteral("text"), b.text.name() },
        { QStringLiteral("disabledText"), disabledText(theme).name() },
        { QStringLiteral("face"), glass(b.face, b.mirror) },
        { QStringLiteral("hot"), glass(b.hot, b.mirrorHot) },
        { QStringLiteral("down"), glass(b.down, b.mirrorDown) },
        { QStringLiteral("checked"), vertical(b.checked.from, b.checked.to) },
        { QStringLiteral("checkedText"), QStringLiteral("#000000") },
        { QStringLiteral("disabled"), vertical(b.disabled.from, b.disabled.to) },
        { QStringLiteral("disabledBorder"), mix(b.border, b.disabled.from, 0.5).name() },
        { QStringLiteral("border"), b.border.name() },
        { QStringLiteral("borderHot"), b.borderHot.name() },
        { QStringLiteral("borderDown"), b.borderDown.name() },
        { QStringLiteral("panel"), vertical(theme.panel.color, theme.panel.colorTo) },
        { QStringLiteral("panelTo"), panelTo.name() },
        { QStringLiteral("panelBorder"), theme.panel.border.name() },
        { QStringLiteral("menu"),
          (theme.dark ? mix(panelTo, Qt::white, 0.12) : mix(panelTo, Qt::white, 0.6)).name() },
        { QStringLiteral("menuHot"), vertical(b.hot.from, b.mirrorHot.to) },
        { QStringLiteral("tip"), vertical(b.face.from, b.face.to) },
    };
    // Only the widgets the skin engine did not paint are given rules; edit
    // boxes, lists, tabs and the like follow the theme through the palette,
    // so the platform style keeps drawing their arrows and frames.
    static const QString sheet = QStringLiteral(R"(
QPushButton, QToolButton {
    color: @text@;
    font-family: "@font@";
    font-size: @size@pt;
    background: @face@;
    border: 1px solid @border@;
    border-radius: 3px;
    padding: 3px 12px;
}
QToolButton { padding: 2px; }
QPushButton:hover, QToolButton:hover {
    background: @hot@;
    border-color: @borderHot@;
}
QPushButton:pressed, QToolButton:pressed, QToolButton[popupMode="1"]:open {
    background: @down@;
    border-color: @borderDown@;
}
QPushButton:checked, QToolButton:checked {
    background: @checked@;
    border-color: @borderDown@;
    color: @checkedText@;
}
QPushButton:disabled, QToolButton:disabled {
    background: @disabled@;
    border-color: @disabledBorder@;
    color: @disabledText@;
}
QPushButton:default { border-color: @borderHot@; }
QPushButton:focus, QToolButton:focus { outline: none; }
QFrame[ddPanel="gradient"] {
    background: @panel@;
    border: 1px solid @panelBorder@;
}
QFrame[ddPanel="plain"] {
    background: @panelTo@;
    border: none;
}
QLabel { background: transparent; }
QMenu {
    background: @menu@;
    border: 1px solid @panelBorder@;
    color: @text@;
    font-family: "@font@";
    font-size: @size@pt;
    padding: 3px;
}
QMenu::item {
    background: transparent;
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 4px 22px 4px 22px;
}
QMenu::item:selected {
    background: @menuHot@;
    border-color: @borderHot@;
}
QMenu::item:disabled { color: @disabledText@; }
QMenu::separator {
    height: 1px;
    background: @panelBorder@;
    margin: 3px 8px;
}
QToolTip {
    color: @text@;
    background: @tip@;
    border: 1px solid @border@;
    padding: 2px 4px;
}
)");
    return fill(sheet, values);
}

// Starts from the base palette, so roles not set below keep their colour. The roles set here are
// the same for each theme, so switching themes leaves none of the previous theme's colours behind.
QPalette ColourThemePalette(const TColourTheme &theme, const QPalette &base)
{
    const TGlowButtonColours &b = theme.button;
    QPalette palette = base;
    const QColor window = theme.panel.colorTo;
    // A palette button has one flat colour, so this takes the middle of the two tones that meet at
    // the edge of the glass: 0xE6 and 0xEE give 0xEA in Default.
    const QColor button = mix(b.face.to, b.mirror.from, 0.5);
    const QColor text = b.text;
    const QColor baseColor = baseColour(theme);
    const QColor selection = theme.dark ? b.down.from : b.down.to;

    // The colour groups are independent of each other, so each role is set in all three; otherwise
    // an inactive window would fall back to the base colours.
    for (const QPalette::ColorGroup group :
         { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::Base, baseColor);
        palette.setColor(group, QPalette::AlternateBase, mix(baseColor, window, 0.5));
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::ToolTipBase, b.face.from);
        palette.setColor(group, QPalette::ToolTipText, text);
        // The shades for bevels and frames, from light to dark. In Default the button is 234 per
        // channel, which gives Light 247, Midlight 240, Mid 202 and Dark 180. In Black the border
        // is lighter than the button, so Mid and Dark are brighter than it there.
        palette.setColor(group, QPalette::Light, mix(button, Qt::white, 0.6));
        palette.setColor(group, QPalette::Midlight, mix(button, Qt::white, 0.3));
        palette.setColor(group, QPalette::Mid, mix(button, b.border, 0.6));
        palette.setColor(group, QPalette::Dark, b.border);
        palette.setColor(group, QPalette::Shadow,
                         theme.dark ? QColor(Qt::black) : b.border.darker(150));
        const bool disabled = group == QPalette::Disabled;
        // Only the three text roles set from this differ between disabled and enabled widgets; the
        // backgrounds stay the same.
        const QColor groupText = disabled ? disabledText(theme) : text;
        palette.setColor(group, QPalette::WindowText, groupText);
        palette.setColor(group, QPalette::ButtonText, groupText);
        palette.setColor(group, QPalette::Text, groupText);
        palette.setColor(group, QPalette::PlaceholderText, disabledText(theme));
        palette.setColor(group, QPalette::BrightText,
                         theme.dark ? QColor(Qt::white) : QColor(Qt::black));
        palette.setColor(group, QPalette::Link,
                         theme.dark ? QColor(0x7F, 0xB8, 0xFF) : b.borderDown.darker(130));
    }
    return palette;
}

TAppliedColourTheme ApplyColourThemeIndex(QWidget *window, int themeIndex,
                                          const QString &skinsFolder)
{
    // The index is reported as it was given, also without a window, where nothing else is done.
    TAppliedColourTheme result;
    result.theme = themeIndex;
    if (!window)
        return result;
    // By default a style sheet stops a window's palette and font from
    // reaching its children, and edit boxes, check boxes and tabs would keep
    // the light colours of the application; the themes colour those through
    // the palette, so propagation is switched on. Only themed windows use
    // style sheets, so nothing else is affected.
    if (!QCoreApplication::testAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles))
        QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);

    const TColourTheme &theme = ColourTheme(themeIndex);
    const QString family = ThemeFontFamily();

    QFont font = window->font();
    font.setFamily(family);
    font.setPointSize(ColourThemes::FontPointSize);
    window->setFont(font);
    // The window's present palette serves as the base, which keeps the roles that the theme does
    // not set.
    window->setPalette(ColourThemePalette(theme, window->palette()));
    window->setStyleSheet(ColourThemeStyleSheet(theme, family));

    // The label is found by object name at any depth below the window; a window without one simply
    // has no picture. A file that fails to load leaves the old picture in place and only fills in
    // the error, as colours and font are already applied by then.
    if (auto *picture =
                window->findChild<QLabel *>(QLatin1String(ColourThemes::BackgroundPictureName))) {
        const QString file = ControlPanelBackgroundFile(skinsFolder, themeIndex);
        QPixmap background;
        if (background.load(file))
            picture->setPixmap(background);
        else
            result.error =
                    QStringLiteral("The background picture \"%1\" cannot be read.").arg(file);
    }
    return result;
}

TAppliedColourTheme ApplyColourTheme(const TColourThemeSource &source, QWidget *window,
                                     const QString &windowName)
{
    // The current group is read at the time of the call, so a window that follows the note colour
    // has to be themed again when the group changes.
    const int theme = ChooseColourTheme(source.settings, source.session.currentGroup(), windowName);
    return ApplyColourThemeIndex(window, theme, source.paths.SkinsFolder);
}
