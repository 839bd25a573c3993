/*
 * Builds a small window of formatting controls and turns presses into signals; it never changes
 * text itself. showState fills the controls from the caret's state, and user actions go out as
 * used() followed by the signal for the command. The window normally refuses the keyboard so that
 * typing stays in the note. Typing a size is the exception: startSizeTyping lifts the refusal,
 * stopTypingSize restores it, and m_typingSize records which of the two holds.
 */
#include "note/uFormatToolbar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>

namespace {
const QColor Ink(0x2B, 0x33, 0x3D);

// Gives the icon painters below the same transparent 16x16 canvas. The callback runs before this
// returns.
QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    // The painter has to let go of the image before it is converted.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

QIcon letter(const QString &text, bool bold, bool italic, int pixelSize, const QRect &box)
{
    return drawn([=](QPainter &p) {
        QFont font(QStringLiteral("Serif"));
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        font.setItalic(italic);
        p.setFont(font);
        p.setPen(Ink);
        p.drawText(box, Qt::AlignCenter, text);
    });
}

// A large or small "A" with a blue minus at the upper right. For the larger step a vertical stroke
// through the minus's middle, x = (10.5 + 15) / 2 = 12.75, makes it a plus.
QIcon sizeStep(bool larger)
{
    return drawn([=](QPainter &p) {
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(larger ? 14 : 11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Ink);
        p.drawText(QRect(0, larger ? 1 : 4, 11, 14), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(QPen(QColor(0x2F, 0x7D, 0xD1), 1.6));
        p.drawLine(QPointF(10.5, 3.5), QPointF(15, 3.5));
        if (larger)
            p.drawLine(QPointF(12.75, 1.2), QPointF(12.75, 5.8));
    });
}

QIcon alignment(bool left)
{
    return drawn([=](QPainter &p) {
        // Without smoothing, the one-pixel lines stay sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Ink, 1));
        const int widths[] = { 13, 9, 13, 9, 13 };
        for (int i = 0; i < 5; ++i) {
            // Right-aligned lines share their last pixel: width 9 runs from 6 to 14 and width 13
            // from 2 to 14. Left-aligned ones share x = 1.
            const int x = left ? 1 : 15 - widths[i];
            p.drawLine(x, 2 + i * 3, x + widths[i] - 1, 2 + i * 3);
        }
    });
}

// Returns the pointer itself by reference, so fontModel can fill it and warmFontList can see
// whether the list exists without building it.
QStringListModel *&fontModelSlot()
{
    static QStringListModel *model = nullptr;
    return model;
}
} // namespace

// One list serves all toolbars and is built at the first call. It belongs to qApp, so the
// application object must exist by then and no toolbar may delete it.
QStringListModel *TFormatToolbar::fontModel()
{
    QStringListModel *&model = fontModelSlot();
    if (!model) {
        QStringList families;
        for (const QString &family : QFontDatabase::families()) {
            if (!QFontDatabase::isPrivateFamily(family))
                families << family;
        }
        model = new QStringListModel(families, qApp);
    }
    return model;
}

// Has the font list built once the event loop next runs, so that the first toolbar need not wait
// for it. Repeated calls do nothing, nor does a call after a toolbar has already built the list.
void TFormatToolbar::warmFontList()
{
    static bool scheduled = false;
    if (scheduled || fontModelSlot())
        return;
    scheduled = true;
    QTimer::singleShot(0, qApp, [] { fontModel(); });
}

TFormatToolbar::TFormatToolbar(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FormatToolbar"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto *box = new QFrame(this);
    // addButton finds the panel by this name and appends to its layout, so the panel, its name and
    // its row have to be ready before the first button is made.
    box->setObjectName(QStringLiteral("pnlFormatToolbar"));
    box->setFrameShape(QFrame::Box);
    // A plain panel: a gradient background would reach the combo boxes
    // through the theme's style sheet and paint their edit parts.
    box->setProperty("ddPanel", QStringLiteral("plain"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(1);

    m_font = new QComboBox(box);
    m_font->setObjectName(QStringLiteral("cbFontName"));
    m_font->setFocusPolicy(Qt::NoFocus);
    m_font->setFixedWidth(100);
    m_font->setMaxVisibleItems(20);
    m_font->setModel(fontModel());
    // The open list is wider than the 100-pixel box, leaving room for long font names.
    m_font->view()->setMinimumWidth(180);
    row->addWidget(m_font);
    // activated comes from the user's choice alone, so showState can set the index without sending
    // fontChosen back.
    connect(m_font, &QComboBox::activated, this, [this](int index) {
        emit used();
        emit fontChosen(m_font->itemText(index));
    });

    m_size = new QComboBox(box);
    m_size->setObjectName(QStringLiteral("cbFontSize"));
    m_size->setEditable(true);
    // A typed 13 is applied but not added to the list.
    m_size->setInsertPolicy(QComboBox::NoInsert);
    m_size->setFocusPolicy(Qt::NoFocus);
    m_size->lineEdit()->setFocusPolicy(Qt::NoFocus);
    m_size->setFixedWidth(40);
    m_size->setMaxVisibleItems(12);
    m_size->addItems(FormatRules::fontSizes());
    // The filter sees the first click in the edit part and Escape before the edit does.
    m_size->lineEdit()->installEventFilter(this);
    row->addWidget(m_size);
    connect(m_size, &QComboBox::activated, this, [this](int index) {
        // Typing ends before the signals go out, so the note is asked to take the keyboard back
        // before the size is handed over.
        endSizeTyping();
        emit used();
        emit sizeChosen(m_size->itemText(index));
    });
    connect(m_size->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        endSizeTyping();
        emit used();
        emit sizeChosen(m_size->currentText());
    });

    // The signal comes as a member pointer and is captured by value, since the connection outlives
    // this constructor. The row's order is the order of these calls.
    auto plain = [this](const char *name, const QIcon &icon, auto signal) {
        QToolButton *b = addButton(name, QString(), icon, false);
        connect(b, &QToolButton::clicked, this, [this, signal] {
            // A size typed without Enter is what A+ and A- step from; the
            // note gets the keyboard back.
            endSizeTyping();
            emit used();
            emit(this->*signal)();
        });
        return b;
    };
    auto toggle = [this](const char *name, const QIcon &icon, auto signal) {
        QToolButton *b = addButton(name, QString(), icon, true);
        // The button has already flipped when clicked arrives, so pressed is the new state.
        // setChecked() in showState does not emit clicked and causes no echo.
        connect(b, &QToolButton::clicked, this, [this, signal](bool pressed) {
            endSizeTyping();
            emit used();
            emit(this->*signal)(pressed);
        });
        return b;
    };
    plain("btnFontSizeDown", sizeStep(false), &TFormatToolbar::smallerClicked);
    plain("btnFontSizeUp", sizeStep(true), &TFormatToolbar::largerClicked);
    auto *separator = new QFrame(box);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    row->addSpacing(2);
    row->addWidget(separator);
    row->addSpacing(2);
    toggle("btnBold", letter(QStringLiteral("B"), true, false, 14, QRect(0, 0, 16, 16)),
           &TFormatToolbar::boldClicked);
    toggle("btnItalic", letter(QStringLiteral("I"), false, true, 14, QRect(0, 0, 16, 16)),
           &TFormatToolbar::italicClicked);

    // The colour button: the main part applies the colour shown, the narrow
    // arrow beside it opens the palette.
    m_colour = plain("btnFontColor", QIcon(), &TFormatToolbar::colourClicked);
    // Matches the 13x13 glyph that showState puts here; until then the button has no picture.
    m_colour->setIconSize(QSize(13, 13));
    auto *arrow = new QToolButton(box);
    arrow->setObjectName(QStringLiteral("btnFontColorArrow"));
    arrow->setArrowType(Qt::DownArrow);
    arrow->setAutoRaise(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setFixedSize(12, 22);
    row->addWidget(arrow);
    connect(arrow, &QToolButton::clicked, this, [this] {
        emit used();
        // Passes the mouse position in screen coordinates.
        emit colourDropDown(QCursor::pos());
    });

    toggle("btnAlignLeft", alignment(true), &TFormatToolbar::alignLeftClicked);
    toggle("btnAlignRight", alignment(false), &TFormatToolbar::alignRightClicked);
    // Gives the window its real size before it is shown, so it can be placed by that size.
    adjustSize();
}

QToolButton *TFormatToolbar::addButton(const char *name, const QString &tip, const QIcon &icon,
                                       bool checkable)
{
    auto *b = new QToolButton(findChild<QFrame *>(QStringLiteral("pnlFormatToolbar")));
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setIcon(icon);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(22, 22);
    static_cast<QHBoxLayout *>(b->parentWidget()->layout())->addWidget(b);
    return b;
}

// Gives null for an unknown name. showState uses the result unchecked, so its names must match
// those given in the constructor.
QToolButton *TFormatToolbar::button(const char *name) const
{
    return findChild<QToolButton *>(QLatin1String(name));
}

void TFormatToolbar::showState(const FormatRules::TFormatState &state)
{
    // A font that is not installed is still named, as the text asks for it.
    m_font->setCurrentIndex(m_font->findText(state.fontName, Qt::MatchFixedString));
    // With no matching font the index is -1, and a combo box then shows its placeholder.
    m_font->setPlaceholderText(state.fontName);
    // This also replaces a size that is only half typed.
    m_size->setEditText(state.fontSize);
    button("btnBold")->setChecked(state.bold);
    button("btnItalic")->setChecked(state.italic);
    button("btnAlignLeft")->setChecked(state.alignLeft);
    button("btnAlignRight")->setChecked(state.alignRight);
    m_colour->setIcon(QIcon(QPixmap::fromImage(state.colourGlyph)));
}

bool TFormatToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_size->lineEdit()) {
        // The first press is swallowed, or it would undo the selection startSizeTyping makes. Once
        // typing is on, presses reach the edit and place the cursor as usual.
        if (event->type() == QEvent::MouseButtonPress && !m_typingSize) {
            startSizeTyping();
            return true;
        }
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // No size is sent, but the typed text stays in the box until the next showState or
            // edit.
            endSizeTyping();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormatToolbar::startSizeTyping()
{
    // The toolbar takes the keyboard only while a size is typed: it accepts
    // activation until Enter, Escape or a click elsewhere, and Enter and
    // Escape give the note its keyboard back.
    emit used();
    m_typingSize = true;
    // The native window exists only once it has been created. Its flag is changed directly because
    // QWidget::setWindowFlags() would hide the toolbar, and it has to be gone before activation is
    // asked for.
    if (QWindow *w = windowHandle())
        w->setFlags(w->flags() & ~Qt::WindowDoesNotAcceptFocus);
    activateWindow();
    m_size->lineEdit()->setFocus(Qt::MouseFocusReason);
    // The first key typed replaces the old size.
    m_size->lineEdit()->selectAll();
}

// Handles a press given in screen coordinates as if the toolbar had received it. True means the
// press is used up, false that it fell outside or the toolbar is hidden.
bool TFormatToolbar::pressAt(const QPoint &global)
{
    if (!isVisible() || !frameGeometry().contains(global))
        return false;
    // Climbs from the innermost widget outwards, so a press on the size text meets the line edit
    // before the combo box around it and starts typing instead of opening the list.
    for (QWidget *w = childAt(mapFromGlobal(global)); w && w != this; w = w->parentWidget()) {
        // A disabled control still takes the press but does nothing.
        if (!w->isEnabled())
            return true;
        if (w == m_size->lineEdit()) {
            startSizeTyping();
            return true;
        }
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // The arrow part of the size box, or the font box.
            emit used();
            combo->showPopup();
            return true;
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // click() sends the same clicked signal as the mouse and flips a checkable button, so
            // the handlers from the constructor run unchanged.
            b->click();
            return true;
        }
    }
    return true; // the toolbar's border: nothing to do, the press is taken
}

// Calls stopTypingSize and not endSizeTyping, which would pull activation back to the note from
// the window the user has just chosen.
void TFormatToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Activation went elsewhere: the typing ends where the user went.
    if (event->type() == QEvent::ActivationChange && m_typingSize && !isActiveWindow())
        stopTypingSize();
}

// Makes the window refuse the keyboard again without moving activation; where the keyboard goes is
// left to the caller.
void TFormatToolbar::stopTypingSize()
{
    m_typingSize = false;
    if (QWindow *w = windowHandle())
        w->setFlags(w->flags() | Qt::WindowDoesNotAcceptFocus);
}

// Does nothing unless a size is being typed, so the commands can call it every time.
void TFormatToolbar::endSizeTyping()
{
    if (!m_typingSize)
        return;
    // Comes before the note is activated: when the toolbar then loses activation, changeEvent
    // finds m_typingSize false and does not stop the typing a second time.
    stopTypingSize();
    if (parentWidget() && isVisible())
        parentWidget()->activateWindow();
}

// Without this the toolbar would come back still accepting the keyboard, and the next click in the
// size box would not start typing.
void TFormatToolbar::hideEvent(QHideEvent *event)
{
    // Hidden because something else happened: the keyboard stays there.
    if (m_typingSize)
        stopTypingSize();
    QWidget::hideEvent(event);
}
