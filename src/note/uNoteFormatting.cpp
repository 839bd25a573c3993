/*
 * Applies fonts, sizes, styles, alignment and colours to a note. Shortcuts, toolbar signals and
 * palette choices meet in m_format, and applyText() or applyAlignment() has FormatRules turn it
 * into a format that is merged into the note's text. syncToolbar() carries m_format back to the
 * buttons. The toolbar and the palette are made on first use, so code that merely updates or hides
 * them tests the pointer first, and the theme and colour dialog are stored for widgets made later.
 */
#include "note/uNoteFormatting.h"

#include "appearance/uColourThemes.h"
#include "note/uFormatToolbar.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFrameSurface.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TNoteFormatting::TNoteFormatting(INoteFeatureHost &note) : m_note(note)
{
    createShortcuts();
    TFormatToolbar::warmFontList();
}

void TNoteFormatting::createShortcuts()
{
    QWidget *window = m_note.noteWindow();
    const auto key = [window](QKeyCombination keys, auto &&run) {
        auto *shortcut =
                new QShortcut(QKeySequence(keys), window, std::forward<decltype(run)>(run));
        // The key works while the note's window is active, whichever child widget has the focus.
        shortcut->setContext(Qt::WindowShortcut);
    };
    // The formatting keys click the toolbar's buttons. While the toolbar is
    // hidden the user cannot see what its buttons hold, so they are first
    // loaded from the caret: Ctrl+B on plain text makes it bold, whatever
    // the toolbar showed when it was last open. A locked note's text is
    // hidden and stays as it is: the keys do nothing there.
    const auto click = [this](void (TNoteFormatting::*button)()) {
        // The shortcut keeps this inner function long after createShortcuts() has returned, so the
        // button pointer is captured by value.
        return [this, button] {
            if (m_note.isLocked())
                return;
            if (!toolbarVisible())
                loadFromCaret();
            (this->*button)();
        };
    };
    key(Qt::CTRL | Qt::Key_B, click(&TNoteFormatting::clickBold));
    key(Qt::CTRL | Qt::Key_I, click(&TNoteFormatting::clickItalic));
    key(Qt::CTRL | Qt::Key_L, click(&TNoteFormatting::clickAlignLeft));
    key(Qt::CTRL | Qt::Key_R, click(&TNoteFormatting::clickAlignRight));
    key(Qt::CTRL | Qt::Key_Up, click(&TNoteFormatting::clickLarger));
    key(Qt::CTRL | Qt::Key_Down, click(&TNoteFormatting::clickSmaller));
}

void TNoteFormatting::loadFromCaret()
{
    TNoteEditor *editor = m_note.noteEditor();
    // Replaces the whole of m_format, including values chosen earlier. Character attributes come
    // from the format typed next at the caret, alignment from the caret's paragraph.
    m_format = FormatRules::stateAtCaret(
            editor->currentCharFormat(), editor->textCursor().blockFormat(),
            editor->document()->defaultFont(), editor->palette().color(QPalette::Text));
    syncToolbar();
}

TFormatToolbar *TNoteFormatting::toolbar()
{
    if (m_toolbar)
        return m_toolbar;
    m_toolbar = new TFormatToolbar(m_note.noteWindow());
    // A negative m_theme counts as no theme. Otherwise the theme stored by applyTheme() reaches a
    // toolbar that did not exist when it was set.
    if (m_theme >= 0)
        ApplyColourThemeIndex(m_toolbar, m_theme, m_skinsFolder);
    TFormatToolbar *bar = m_toolbar;
    // The palette pointer is tested when the signal arrives, because the palette may be made after
    // this connection.
    connect(bar, &TFormatToolbar::used, this, [this] {
        if (m_palette)
            m_palette->hide();
    });
    connect(bar, &TFormatToolbar::fontChosen, this, [this](const QString &family) {
        m_format.fontName = family;
        applyText(FormatRules::TTextChange::FontName);
    });
    connect(bar, &TFormatToolbar::sizeChosen, this, [this](const QString &size) {
        m_format.fontSize = size.trimmed();
        applyText(FormatRules::TTextChange::FontSize);
    });
    connect(bar, &TFormatToolbar::smallerClicked, this, &TNoteFormatting::clickSmaller);
    connect(bar, &TFormatToolbar::largerClicked, this, &TNoteFormatting::clickLarger);
    // The signal carries the button's new state, so it is assigned. clickBold() receives no state
    // and flips m_format instead.
    connect(bar, &TFormatToolbar::boldClicked, this, [this](bool pressed) {
        m_format.bold = pressed;
        applyText(FormatRules::TTextChange::Bold);
    });
    connect(bar, &TFormatToolbar::italicClicked, this, [this](bool pressed) {
        m_format.italic = pressed;
        applyText(FormatRules::TTextChange::Italic);
    });
    // Left and right exclude each other, but releasing the pressed one leaves both false.
    // applyAlignment() then redraws the pair so the other button comes up.
    connect(bar, &TFormatToolbar::alignLeftClicked, this, [this](bool pressed) {
        m_format.alignLeft = pressed;
        m_format.alignRight = false;
        applyAlignment();
    });
    connect(bar, &TFormatToolbar::alignRightClicked, this, [this](bool pressed) {
        m_format.alignRight = pressed;
        m_format.alignLeft = false;
        applyAlignment();
    });
    // m_format is left as it is: the button applies the colour it already holds, then the toolbar
    // goes away.
    connect(bar, &TFormatToolbar::colourClicked, this, [this] {
        applyText(FormatRules::TTextChange::Colour);
        hideToolbar();
    });
    connect(bar, &TFormatToolbar::colourDropDown, this, &TNoteFormatting::openPalette);
    return m_toolbar;
}

bool TNoteFormatting::toolbarVisible() const
{
    return m_toolbar && m_toolbar->isVisible();
}

void TNoteFormatting::syncToolbar()
{
    if (m_toolbar)
        m_toolbar->showState(m_format);
}

void TNoteFormatting::showToolbarBeside(const QRect &menu)
{
    // Going through toolbar() guarantees the widget that placeToolbarBeside() uses without a
    // check.
    TFormatToolbar *bar = toolbar();
    bar->showState(m_format);
    // The size must be settled before placing, since the position is worked out from the toolbar's
    // size.
    bar->adjustSize();
    placeToolbarBeside(menu);
    bar->show();
    bar->raise();
}

void TNoteFormatting::placeToolbarBeside(const QRect &menu)
{
    QList<QRect> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens << screen->geometry();
    QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 area at the origin stands in for it and for the whole
    // desktop.
    const QRect primaryRect = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
    const QRect desktop = primary ? primary->virtualGeometry() : primaryRect;
    const int width = FormatRules::screenWidthFor(screens, primaryRect, desktop);
    // Stays a null rectangle when the frame is absent or hidden, or when none of the listed icons
    // shows.
    QRect titleButtons;
    QWidget *window = m_note.noteWindow();
    if (const auto *frame = window->findChild<TNoteFrameSurface *>(); frame && frame->isVisible()) {
        for (TNoteFrameSurface::Piece icon :
             { TNoteFrameSurface::Close, TNoteFrameSurface::Pin, TNoteFrameSurface::PinDown,
               TNoteFrameSurface::Lock, TNoteFrameSurface::Reminder }) {
            if (!frame->isPieceVisible(icon))
                continue;
            const QRect rect = frame->pieceGeometry(icon);
            // Moved to screen coordinates before joining. Icons at (100, 5) and (120, 5), each 16
            // by 16, join into one rectangle at (100, 5), 36 wide and 16 high, which covers the
            // gap between them too.
            titleButtons |= QRect(frame->mapToGlobal(rect.topLeft()), rect.size());
        }
    }
    m_toolbar->move(FormatRules::toolbarPosition(menu, m_toolbar->size(), width, titleButtons));
}

bool TNoteFormatting::pressToolbarAt(const QPoint &global)
{
    // False means the press was not taken: the toolbar is hidden or the point lies outside it.
    if (!toolbarVisible() || !m_toolbar->frameGeometry().contains(global))
        return false;
    m_toolbar->pressAt(global);
    return true;
}

void TNoteFormatting::applyTheme(int theme, const QString &skinsFolder)
{
    m_theme = theme;
    m_skinsFolder = skinsFolder;
    if (m_toolbar)
        ApplyColourThemeIndex(m_toolbar, theme, skinsFolder);
    if (m_palette)
        ApplyColourThemeIndex(m_palette, theme, skinsFolder);
}

void TNoteFormatting::hideToolbar()
{
    if (m_palette)
        m_palette->hide();
    if (m_toolbar)
        m_toolbar->hide();
}

// Takes over a group's defaults for the toolbar without changing the note's text. A size of zero
// or less keeps the size already in m_format.
void TNoteFormatting::groupApplied(const QString &fontName, int fontSize, const QColor &colour)
{
    m_format.fontName = fontName;
    if (fontSize > 0)
        m_format.fontSize = QString::number(fontSize);
    m_format.colourGlyph = FormatRules::colourGlyph(colour);
    syncToolbar();
}

void TNoteFormatting::applyText(FormatRules::TTextChange change)
{
    // The toolbar's signals arrive here without passing the lock check of the shortcuts, so the
    // check is needed again.
    if (m_note.isLocked())
        return;
    if (const std::optional<QTextCharFormat> format = FormatRules::textChange(change, m_format))
        m_note.mergeTypingFormat(*format);
}

void TNoteFormatting::applyAlignment()
{
    // Done before the lock check, so the buttons match m_format even when the text is left alone.
    syncToolbar();
    if (m_note.isLocked())
        return;
    if (const std::optional<QTextBlockFormat> format = FormatRules::alignmentChange(m_format)) {
        // A cursor copy is enough: merging through it edits the document directly, in each
        // paragraph the selection touches or, without a selection, in the caret's paragraph.
        QTextCursor cursor = m_note.noteSelection();
        cursor.mergeBlockFormat(*format);
    }
}

void TNoteFormatting::clickBold()
{
    if (m_palette)
        m_palette->hide();
    // Flipped first, because both the toolbar and applyText() read the new value from m_format.
    m_format.bold = !m_format.bold;
    syncToolbar();
    applyText(FormatRules::TTextChange::Bold);
}

void TNoteFormatting::clickItalic()
{
    if (m_palette)
        m_palette->hide();
    m_format.italic = !m_format.italic;
    syncToolbar();
    applyText(FormatRules::TTextChange::Italic);
}

void TNoteFormatting::clickAlignLeft()
{
    if (m_palette)
        m_palette->hide();
    // With right alignment on, the first click gives left on and right off; a second click turns
    // both off.
    m_format.alignLeft = !m_format.alignLeft;
    m_format.alignRight = false;
    applyAlignment();
}

void TNoteFormatting::clickAlignRight()
{
    if (m_palette)
        m_palette->hide();
    m_format.alignRight = !m_format.alignRight;
    m_format.alignLeft = false;
    applyAlignment();
}

void TNoteFormatting::stepSize(int (*step)(int))
{
    if (m_palette)
        m_palette->hide();
    // The size box's value is what steps, also a size typed into it without
    // Enter: typed 13, A+ applies 13 (a size off the list does not step).
    if (toolbarVisible()) {
        const QString typed = m_toolbar->sizeCombo()->currentText().trimmed();
        if (!typed.isEmpty())
            m_format.fontSize = typed;
    }
    bool ok = false;
    // Text that is not a whole number, such as "12.5", fails here, skips the step and goes on to
    // applyText() unchanged.
    const int size = m_format.fontSize.trimmed().toInt(&ok);
    if (ok)
        m_format.fontSize = QString::number(step(size));
    // Puts the stepped size back into the toolbar, where the next step reads it while the toolbar
    // is visible.
    syncToolbar();
    applyText(FormatRules::TTextChange::FontSize);
}

void TNoteFormatting::clickLarger()
{
    stepSize(FormatRules::largerFontSize);
}

void TNoteFormatting::clickSmaller()
{
    stepSize(FormatRules::smallerFontSize);
}

// --- The palette ----------------------------------------------------------------

TColourPalette *TNoteFormatting::palette()
{
    if (m_palette)
        return m_palette;
    m_palette = new TColourPalette(m_note.noteWindow());
    // setColourDialog() may have run before the palette existed, so the stored dialog is handed
    // over now.
    if (m_colourDialog)
        m_palette->setColourDialog(m_colourDialog);
    if (m_theme >= 0)
        ApplyColourThemeIndex(m_palette, m_theme, m_skinsFolder);
    connect(m_palette, &TColourPalette::colourChosen, this, &TNoteFormatting::applyColour);
    // Cancelling closes the toolbar along with the palette and gives the keyboard back to the
    // note.
    connect(m_palette, &TColourPalette::cancelled, this, [this] {
        hideToolbar();
        m_note.noteWindow()->activateWindow();
    });
    return m_palette;
}

void TNoteFormatting::setColourDialog(TColourPalette::ColourDialog dialog)
{
    // The argument is empty or unspecified after the move, so the palette has to be given the
    // member.
    m_colourDialog = std::move(dialog);
    if (m_palette)
        m_palette->setColourDialog(m_colourDialog);
}

void TNoteFormatting::openPalette(const QPoint &pointer)
{
    TColourPalette *colours = palette();
    colours->hide();
    // The colour button shows the swatch it matches.
    const int swatch = FormatRules::swatchOf(m_format.colour());
    // A negative index means no swatch matches, and the current colour is kept. The text does not
    // change here; that waits for applyColour().
    if (swatch >= 0) {
        m_format.colourGlyph = FormatRules::colourGlyph(
                QColor::fromRgb(FormatRules::paletteColours()[size_t(swatch)]));
        syncToolbar();
    }
    // Opens 25 pixels left of the pointer and 8 below it: a pointer at (400, 300) gives (375,
    // 308).
    colours->popUp(pointer + QPoint(-25, 8), m_format.colour());
}

void TNoteFormatting::applyColour(const QColor &colour)
{
    // Kept in m_format after the palette closes, so the colour button can apply the same colour
    // again.
    m_format.colourGlyph = FormatRules::colourGlyph(colour);
    syncToolbar();
    applyText(FormatRules::TTextChange::Colour);
    hideToolbar();
    // The palette had the keyboard; typing goes on in the note.
    m_note.noteWindow()->activateWindow();
}
