/*
 * Lays out a floating window of colour swatches and reports a picked colour, or a cancel, by
 * signal; applying it is the receiver's work. One index ties the parts together: button i in
 * m_swatches shows entry i of the rules' colour table, so the grid has to be filled in table
 * order. The pressed swatch marks the current colour, while the keyboard focus walks freely until
 * Enter clicks the swatch under it. Each path that emits a result hides the window first.
 */
#include "note/uColourPalette.h"

#include "i18n/uLanguage.h"
#include "note/uFormatRules.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
std::optional<QColor> askColour(QWidget *parent, const QColor &initial)
{
    // The full dialog, with the custom colours the user keeps for the run.
    // Made on the heap: it belongs to the note, which may be closed while
    // the dialog is open, and then goes with it.
    const QPointer<QColorDialog> dialog = new QColorDialog(initial, parent);
    dialog->setObjectName(QStringLiteral("dlgMoreColours"));
    // exec() runs its own event loop, so the parent can be destroyed before it returns; the
    // guarded pointer is then null.
    const int result = dialog->exec();
    if (!dialog)
        return std::nullopt;
    // Copied out before the delete. A dialog that outlived exec() is deleted by hand, or each use
    // would leave one more child on the parent.
    const QColor chosen = dialog->selectedColor();
    delete dialog.data();
    if (result != QDialog::Accepted || !chosen.isValid())
        return std::nullopt;
    return chosen;
}

QToolButton *makeSwatch(QWidget *parent, const QColor &colour, int index)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("swatch%1").arg(index));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    // The glyph is 13x13, the same as the icon size, so it is drawn unscaled with its frame one
    // pixel wide.
    button->setIcon(QIcon(QPixmap::fromImage(FormatRules::colourGlyph(colour))));
    button->setIconSize(QSize(13, 13));
    button->setFixedSize(19, 19);
    // name() gives "#c00000"; without the first character and in capitals the tip reads "C00000".
    button->setToolTip(colour.name().mid(1).toUpper());
    return button;
}
} // namespace

TColourPalette::TColourPalette(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_dialog(askColour)
{
    setObjectName(QStringLiteral("ColorPalette"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("pnlColorPalette"));
    box->setFrameShape(QFrame::Box);
    box->setProperty("ddPanel", QStringLiteral("plain"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 3, 4, 4);
    layout->setSpacing(2);
    m_themeLabel = new QLabel(box);
    m_themeLabel->setObjectName(QStringLiteral("lblThemeColors"));
    layout->addWidget(m_themeLabel);

    const auto &colours = FormatRules::paletteColours();
    // Adds the swatches from up to, but not including, to. Rows and columns count from the block's
    // own start: index 23 of the first block lands in row 2, column 3, and index 65 of the block
    // starting at 60 in row 0, column 5.
    auto grid = [&](int from, int to) {
        auto *g = new QGridLayout;
        g->setSpacing(0);
        for (int i = from; i < to; ++i) {
            QToolButton *button = makeSwatch(box, QColor::fromRgb(colours[size_t(i)]), i);
            const int row = (i - from) / FormatRules::SwatchesPerRow;
            g->addWidget(button, row, (i - from) % FormatRules::SwatchesPerRow);
            connect(button, &QToolButton::clicked, this, [this, i] {
                // A click toggles a checkable button, so clicking the swatch already pressed would
                // release it; this presses it again and releases the others.
                pressSwatch(i);
                hide();
                emit colourChosen(QColor::fromRgb(FormatRules::paletteColours()[size_t(i)]));
            });
            m_swatches << button;
        }
        layout->addLayout(g);
    };
    grid(0, FormatRules::ThemeSwatchCount);
    m_standardLabel = new QLabel(box);
    m_standardLabel->setObjectName(QStringLiteral("lblStdColors"));
    layout->addSpacing(3);
    layout->addWidget(m_standardLabel);
    grid(FormatRules::ThemeSwatchCount, FormatRules::SwatchCount);

    m_more = new QToolButton(box);
    m_more->setObjectName(QStringLiteral("btnMoreColors"));
    m_more->setAutoRaise(true);
    m_more->setFocusPolicy(Qt::StrongFocus);
    m_more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addSpacing(3);
    layout->addWidget(m_more);
    connect(m_more, &QToolButton::clicked, this, &TColourPalette::moreColours);
    ApplyTexts();
}

void TColourPalette::ApplyTexts()
{
    m_themeLabel->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_THEMECOLORS"),
                                   QStringLiteral("Theme Colors")));
    m_standardLabel->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_STDCOLORS"),
                                      QStringLiteral("Standard Colors")));
    m_more->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_MORECOLORS"),
                             QStringLiteral("More colors...")));
}

void TColourPalette::popUp(const QPoint &at, const QColor &colour)
{
    // Hidden first, so a palette that is already open is shown afresh at its new place.
    hide();
    // Kept as the colour the full dialog starts from.
    m_current = colour;
    move(at);
    const int index = FormatRules::swatchOf(colour);
    // With -1 this releases all swatches, so no mark is left from the last time.
    pressSwatch(index);
    show();
    raise();
    activateWindow();
    if (index >= 0)
        m_swatches[index]->setFocus(Qt::PopupFocusReason);
    else
        m_more->setFocus(Qt::PopupFocusReason);
}

int TColourPalette::pressedSwatch() const
{
    for (int i = 0; i < m_swatches.size(); ++i) {
        if (m_swatches[i]->isChecked())
            return i;
    }
    return -1;
}

// The buttons are in no exclusive group, so this keeps at most one pressed. setChecked() does not
// emit clicked, so no colour is reported from here.
void TColourPalette::pressSwatch(int index)
{
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setChecked(i == index);
}

void TColourPalette::moreColours()
{
    // The palette belongs to the note, which may be closed while the dialog
    // is open: then there is nobody left to colour.
    const QPointer<TColourPalette> self(this);
    // A copy, because the palette and its m_dialog may be destroyed while the call is still
    // running.
    const ColourDialog ask = m_dialog;
    const std::optional<QColor> chosen = ask(parentWidget() ? parentWidget() : this, m_current);
    if (!self)
        return;
    hide();
    if (chosen)
        emit colourChosen(*chosen);
    else
        emit cancelled();
}

void TColourPalette::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        emit cancelled();
        return;
    }
    // Arrows walk the swatches as they are laid out.
    auto *focused = qobject_cast<QToolButton *>(focusWidget());
    // The "More colors" button is not in the list, so with the focus there the index is -1 and
    // arrows and Enter go to the base class.
    const int index = m_swatches.indexOf(focused);
    int next = -1;
    if (index >= 0) {
        switch (event->key()) {
        case Qt::Key_Left:
            next = index - 1;
            break;
        case Qt::Key_Right:
            next = index + 1;
            break;
        case Qt::Key_Up:
            // The two blocks count as one run of rows: Up from 65 goes to 55, the theme swatch in
            // the same column. Left from 10 goes to 9, the end of the row above.
            next = index - FormatRules::SwatchesPerRow;
            break;
        case Qt::Key_Down:
            next = index + FormatRules::SwatchesPerRow;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            focused->click();
            return;
        default:
            break;
        }
    }
    // A step off either end, such as Down from 65 to 75, moves nothing here and is left to the
    // base class.
    if (next >= 0 && next < m_swatches.size()) {
        m_swatches[next]->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}
