/*
 * Builds a fixed-size tour window of stacked pages, fills it with translated texts and composed
 * screenshots, and lets two buttons walk through it. The constructor creates the widgets once,
 * recording the designed rectangle of each text box and picture. ApplyTexts() then fetches the
 * texts by key, measures them, stretches the layout where a translation needs more room, and
 * places the buttons. After that each click goes to the navigation object, whose answer either
 * ends the tour or leads to a refresh of captions and page. The order text, fit, navigation
 * matters, because box heights depend on the texts and button positions depend on the fitted page
 * height.
 */
#include "panel/fQuickStartGuide.h"

#include "files/uSettings.h"
#include "i18n/uLanguage.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr int BottomBarHeight = 40;
// The 2 is the height of the separator line above the buttons: 406 - 40 - 2 = 364. This is the
// designed height and also the minimum; fitPagesToTexts() may go above it but not below.
constexpr int PageHeight = TfrmQuickStartGuide::ClientHeight - BottomBarHeight - 2;
constexpr QSize ButtonSize(90, 25);

// The English text of every key the guide shows.
constexpr std::pair<const char *, const char *> EnglishTexts[] = {
    { "CPT_QUICKSTART", "Quick Start Guide" },
    { "BTN_TOURSKIP", "Skip tour" },
    { "BTN_TOURPREV", "< Back" },
    { "BTN_TOURNEXT", "Next >" },
    { "BTN_TOURFINISH", "Finish" },
    { "LBL_Step0", "Welcome!" },
    { "LBL_Step0a",
      "This wizard will introduce you to the basic concepts and features of QZ7 DudodiRedur." },
    { "LBL_Step0b",
      "You can also keep this wizard open and follow the step-by-step instructions." },
    { "LBL_Step0c", "Click \u201CNext\u201D to get started." },
    { "LBL_Step1", "1. Accessing the Program" },
    { "LBL_Step1a",
      "As you have found out, you can start the program by using the icon on your desktop." },
    { "LBL_Step1b",
      "However, did you know that when the program is already started and you double click on "
      "the desktop icon again, it will bring up the Control Panel of QZ7?" },
    { "LBL_Step1d", "By using this Control Panel, you can effectively manage all your notes." },
    { "LBL_Step1e",
      "Using the \u201COptions\u201D link on the Control Panel you can open the Program Settings "
      "and the user's manual." },
    { "LBL_Step1f",
      "If you need to close the program, select \u201CExit QZ7 DudodiRedur\u201D from the Options "
      "menu." },
    { "LBL_Step2", "2. How To Create, Show, and Hide Notes" },
    { "LBL_Step2a",
      "To create a new note, click on the \u201CNew Note\u201D button on the Control Panel. "
      "Additionally you can double-click on the note icon next to the system clock." },
    { "LBL_Step2b",
      "Once the note is taken and you don't need it on the screen anymore, you can hide it by "
      "clicking the top right \u201CX\u201D button on the note." },
    { "LBL_Step2c",
      "To hide more than one note quickly use the \u201CHide\u201D button on the Control Panel." },
    { "LBL_Step2d",
      "To bring back your notes, click on the \u201CShow\u201D button on the Control Panel." },
    { "LBL_Step2e", "You can also use keyboard shortcuts to manage your notes:" },
    { "LBL_Step2f", "To create a new note, press Ctrl + Alt + N." },
    { "LBL_Step2g", "To hide all your notes, press Ctrl + Alt + H." },
    { "LBL_Step2h", "To show all your notes, press Ctrl + Alt + S" },
    { "LBL_Step3", "3. Changing the Appearance of Your Notes" },
    { "LBL_Step3a", "To change the look of your note, right click on it." },
    { "LBL_Step3b",
      "Using the right-click menu, you can change the font style, size, and color. You can do "
      "this for the entire note or for the selected text only." },
    { "LBL_Step3c",
      "When creating a new note you can decide its color easily. Just double-click on the "
      "appropriate color group icon on the Control Panel." },
    { "LBL_Step3d",
      "To change the note color group later, you can use the right-click menu item "
      "\u201CGroups\u201D." },
    { "LBL_Step4", "4. Deleting Notes" },
    { "LBL_Step4a",
      "As you already know, clicking the top right \u201CX\u201D button on the note does not "
      "delete it but hides it. To delete the note, please right click on it and select "
      "\u201CDelete\u201D from the appearing menu." },
    { "LBL_Step4b",
      "If you accidentally delete the note, you can restore it using the Recycle Bin." },
    { "LBL_Step4c",
      "You can also access several other commands and note settings through the right-click "
      "menu." },
    { "LBL_Step5", "5. Advanced Features" },
    { "LBL_Step5a",
      "Managing a lot of notes can be hard, but we have included several features to make it "
      "easier." },
    { "LBL_Step5b",
      "For example, you can use color groups to categorize your notes. To work with a specific "
      "group of notes activate the group on the Control Panel by clicking on its color icon." },
    { "LBL_Step5b2",
      "Once active, you can show and hide notes from this group. To manage all notes despite "
      "their color you can use \u201CShow All\u201D and \u201CHide All\u201D buttons right next "
      "to the \u201CShow\u201D and \u201CHide\u201D buttons." },
    { "LBL_Step5b3", "Group names and their colors can also be customized in Program Settings." },
    { "LBL_Step5c",
      "Reminders are handy if you want to \u201Cset and forget\u201D some information. At the "
      "date and time you specify, the note will pop up on your screen." },
    { "LBL_Step5d",
      "Did you store something but are now unable to find it? Don't worry - you can use the "
      "search functionality to find it quickly. You can also print out the content on the note "
      "and email it if needed." },
    { "LBL_Step5e",
      "You can easily change how the program should look and behave on your system. To do "
      "this, bring up the Program Settings and change what you don't like." },
    { "LBL_Step6", "That's it!" },
    { "LBL_Step6a",
      "There is a lot more to QZ7 DudodiRedur than this tutorial has shown. All of the details "
      "and additional information are available in the manual." },
    { "LBL_Step6b",
      "If you wish to bring up this tutorial again, you can do so by using the Options link on "
      "the Control Panel." },
    { "LBL_Step6c", "If you have any questions or you need help at any time, please let us know!" },
};

// Looks the key up in EnglishTexts by a linear search and hands the English wording to LangText()
// along with the key. A key used by a page or returned by the navigation object must therefore
// have an entry in the table.
QString text(const char *key)
{
    for (const auto &[k, english] : EnglishTexts) {
        // The contents are compared, not the pointers: two equal string literals need not share
        // one address.
        if (std::strcmp(k, key) == 0)
            return LangText(QLatin1String(QuickStartGuide::TextSection), QLatin1String(key),
                            QString::fromUtf8(english));
    }
    // A debug build stops here and names the unknown key; a release build goes on and shows an
    // empty text.
    Q_ASSERT_X(false, "text", key);
    return QString();
}

QFont guideFont(qreal points)
{
    QFont font;
    // Segoe UI where it is installed; the look of the pages stays close
    // with the common sans-serif faces of Linux desktops.
    font.setFamilies({ QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                       QStringLiteral("DejaVu Sans") });
    // The size is fractional in type, so callers may ask for sizes such as 8.5 points.
    font.setPointSizeF(points);
    return font;
}

// --- Illustrations --------------------------------------------------------
//
// The pictures are crops of screenshots the desktop tests take of this
// program running (its notes, note menu, Control Panel and recycle bin),
// laid out here with a soft shadow below each.

QPixmap resourcePicture(const char *name, int width)
{
    // A picture that cannot be loaded stays null and is returned unscaled; drawWithShadow() then
    // leaves it out, so the page appears without it.
    const QPixmap picture(QStringLiteral(":/guide/") + QLatin1String(name));
    if (picture.isNull() || picture.width() == width)
        return picture;
    // Only the width is given and the height follows in proportion, so a canvas must be tall
    // enough for the picture's own shape.
    return picture.scaledToWidth(width, Qt::SmoothTransformation);
}

void drawWithShadow(QPainter &p, const QPoint &at, const QPixmap &picture)
{
    if (picture.isNull())
        return;
    // The shadow follows the picture's own outline (the note menu picture
    // is not a rectangle): a dark silhouette laid down a few times around
    // an offset reads as a soft shadow on white.
    QImage silhouette = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // SourceIn replaces the colour but keeps each pixel's alpha, which turns the picture into
        // a black shape with the same outline. The inner block ends this painter before the image
        // is drawn from below.
        QPainter s(&silhouette);
        s.setCompositionMode(QPainter::CompositionMode_SourceIn);
        s.fillRect(silhouette.rect(), Qt::black);
    }
    p.save();
    // The copies add up: where all 25 overlap, the darkness is 1 - 0.955^25, about 0.68, and
    // towards the edges fewer copies overlap, which gives the fade. Changing the number of copies
    // therefore changes the strength too.
    p.setOpacity(0.045);
    // With steps of 2 pixels the copies lie from -1 to 7 pixels to the right and from 0 to 8
    // pixels down, so a picture needs that much free canvas at its right and bottom for an uncut
    // shadow.
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy)
            p.drawImage(at + QPoint(3 + dx * 2, 4 + dy * 2), silhouette);
    }
    // Brings the full opacity back; without it the picture itself would be drawn almost invisible.
    p.restore();
    p.drawPixmap(at, picture);
}

// Composes the illustration of one page on a white canvas of exactly the given size; anything
// reaching beyond it is cut off. The page number is the index in the stack, so inserting or moving
// a page means renumbering the cases here.
QPixmap pagePicture(int page, const QSize &size)
{
    QPixmap canvas(size);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (page) {
    case 0:
        // Later pictures cover earlier ones: the yellow note overlaps the blue one, and the
        // control panel is laid over both positions last.
        drawWithShadow(p, { 58, 0 }, resourcePicture("note-blue.png", 140));
        drawWithShadow(p, { 0, 40 }, resourcePicture("note-yellow.png", 140));
        drawWithShadow(p, { 22, 150 }, resourcePicture("controlpanel.png", 190));
        break;
    case 1:
        // The 8 pixels leave room for the shadow on the right: on a canvas 272 wide the picture
        // takes 264 and its shadow ends within 271.
        drawWithShadow(p, { 0, 0 }, resourcePicture("controlpanel.png", size.width() - 8));
        break;
    case 2:
        drawWithShadow(p, { 0, 0 }, resourcePicture("note-yellow.png", size.width() - 8));
        break;
    case 3:
        drawWithShadow(p, { 0, 0 }, resourcePicture("notemenu.png", size.width() - 8));
        break;
    case 4:
        drawWithShadow(p, { 0, 0 }, resourcePicture("recyclebin.png", size.width() - 8));
        break;
    // There is no case 5, since createPages() gives the fifth step no picture.
    case 6:
        drawWithShadow(p, { 0, 0 }, resourcePicture("note-yellow.png", 150));
        drawWithShadow(p, { 48, 62 }, resourcePicture("note-blue.png", 150));
        break;
    default:
        break;
    }
    return canvas;
}
} // namespace

// Creates the pages, the separator line and the buttons before calling ApplyTexts(), which touches
// them all and would meet null pointers if it ran earlier. CustomizeWindowHint replaces the
// default title bar hints, so just the title is asked for and no close button.
TfrmQuickStartGuide::TfrmQuickStartGuide(TSettingsService &settings, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_settings(settings)
{
    setObjectName(QLatin1String(WindowName));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(guideFont(8));
    setAutoFillBackground(true);
    // Window colours the pages and Base colours the text boxes; both are white so that the boxes
    // and the white picture canvases blend into the page.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->setGeometry(0, 0, ClientWidth, PageHeight);
    createPages();

    m_bottomLine = new QFrame(this);
    m_bottomLine->setObjectName(QStringLiteral("bvlBottom"));
    m_bottomLine->setGeometry(0, PageHeight, ClientWidth, 2);
    m_bottomLine->setFrameShape(QFrame::HLine);
    m_bottomLine->setFrameShadow(QFrame::Sunken);

    btnLeft = new QPushButton(this);
    btnLeft->setObjectName(QStringLiteral("btnLeft"));
    // A starting position only: ApplyTexts() ends in placeButtons(), which sets both buttons again
    // from the captions and the fitted height. The numbers here put the left button at 355 to 445
    // and the right one at 451 to 541, which is the gap of 6 that placeButtons() keeps.
    btnLeft->setGeometry(QRect(QPoint(355, PageHeight + 2 + 6), ButtonSize));
    btnRight = new QPushButton(this);
    btnRight->setObjectName(QStringLiteral("btnRight"));
    btnRight->setGeometry(QRect(QPoint(451, PageHeight + 2 + 6), ButtonSize));
    btnRight->setDefault(true);
    connect(btnLeft, &QPushButton::clicked, this, &TfrmQuickStartGuide::btnLeftClick);
    connect(btnRight, &QPushButton::clicked, this, &TfrmQuickStartGuide::btnRightClick);

    ApplyTexts();
    m_pages->setCurrentIndex(0);
}

// Appends a page to the stack and stores its title label in the member passed by reference, where
// ApplyTexts() later finds it. The title has no text yet. A counter of 0 means an unnumbered page,
// as for the welcome and closing pages.
QWidget *TfrmQuickStartGuide::addPage(QLabel *&title, int counter)
{
    auto *page = new QWidget(m_pages);
    // The count is read before the page is added, so the names start at page0 and match the stack
    // index.
    page->setObjectName(QStringLiteral("page%1").arg(m_pages->count()));
    page->setAutoFillBackground(true);
    m_pages->addWidget(page);

    title = new QLabel(page);
    // Here the page is already counted: 1 means the welcome page, and the second page gives 2 - 1,
    // so lblStep1. Moving addWidget() would shift these names and give the welcome style to the
    // wrong page.
    title->setObjectName(m_pages->count() == 1
                                 ? QStringLiteral("lblWelcome")
                                 : QStringLiteral("lblStep%1").arg(m_pages->count() - 1));
    QPalette titlePalette = title->palette();
    if (m_pages->count() == 1) {
        title->setFont(guideFont(15));
        titlePalette.setColor(QPalette::WindowText, QColor(0x6A, 0x35, 0x00));
    } else {
        title->setFont(guideFont(12));
        titlePalette.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    }
    title->setPalette(titlePalette);
    title->setGeometry(20, 14, 420, 32);

    // A counter of 3 shows "3 / 5". The 5 is fixed in the text, so it has to change along with the
    // number of steps.
    if (counter > 0) {
        auto *lblCounter = new QLabel(page);
        lblCounter->setObjectName(QStringLiteral("lblCounter%1").arg(counter));
        // Not a text of the language files: the same in every language.
        lblCounter->setText(QStringLiteral("%1 / 5").arg(counter));
        lblCounter->setFont(guideFont(9));
        QPalette counterPalette = lblCounter->palette();
        counterPalette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        lblCounter->setPalette(counterPalette);
        lblCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblCounter->setGeometry(450, 14, 80, 32);
    }
    return page;
}

// Creates an empty box and remembers two things about it: its designed rectangle for
// fitPagesToTexts() and its keys for ApplyTexts(). The keys are kept instead of the wording so
// that the text can be fetched again in another language.
QTextEdit *TfrmQuickStartGuide::addTextBox(QWidget *page, const char *name, const QRect &rect,
                                           QList<QList<const char *>> lines)
{
    auto *edit = new QTextEdit(page);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(rect);
    // The rectangle is kept apart from the widget's geometry, which changes with the texts. Each
    // fitting starts from the design, so repeated calls do not add up.
    m_placed.append({ edit, rect });
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(guideFont(9));
    // Keeps the boxes out of the Tab order; text can still be selected with the mouse.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitPagesToTexts() makes the box as tall as its text; the scroll bar
    // is left for a text taller than any screen.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without a margin the text wraps at the full width of the box, and the measured document
    // height is that of the text alone.
    edit->document()->setDocumentMargin(0);
    m_textBoxes.append({ edit, std::move(lines) });
    return edit;
}

// Pictures are entered in m_placed like the text boxes, so a growing text can push them down. They
// do not grow themselves, which is why the pixmap is rendered once at the designed size.
void TfrmQuickStartGuide::addPicture(QWidget *page, int pageIndex, const QRect &rect)
{
    auto *picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("imgStep%1").arg(pageIndex));
    picture->setGeometry(rect);
    m_placed.append({ picture, rect });
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setPixmap(pagePicture(pageIndex, rect.size()));
}

// Lays out the pages in the order in which they are shown. That order fixes the stack index, which
// the navigation object uses to choose a page and pagePicture() to choose an illustration.
// Rectangles are relative to the page, and fitPagesToTexts() reads from them which item lies below
// which.
void TfrmQuickStartGuide::createPages()
{
    using Lines = QList<QList<const char *>>;
    // An entry without keys joins to an empty string and so becomes a blank line between two
    // paragraphs.
    const QList<const char *> empty;
    constexpr int top = 58;

    QWidget *page = addPage(lblWelcome, 0);
    addTextBox(page, "mem0", { 20, top, 290, 280 },
               Lines { { "LBL_Step0a" }, empty, { "LBL_Step0b" }, empty, { "LBL_Step0c" } });
    addPicture(page, 0, { 322, top, 216, 296 });

    page = addPage(lblStep1, 1);
    addTextBox(page, "mem1", { 20, top, 510, 86 },
               Lines { { "LBL_Step1a" }, empty, { "LBL_Step1b" } });
    addTextBox(page, "mem1b", { 20, 152, 240, 200 },
               Lines { { "LBL_Step1d" }, empty, { "LBL_Step1e" }, empty, { "LBL_Step1f" } });
    addPicture(page, 1, { 272, 152, 272, 190 });

    page = addPage(lblStep2, 2);
    addTextBox(page, "mem2", { 20, top, 510, 52 }, Lines { { "LBL_Step2a" } });
    addTextBox(page, "mem2b", { 20, 108, 320, 138 },
               Lines { { "LBL_Step2b" }, empty, { "LBL_Step2c" }, empty, { "LBL_Step2d" } });
    addTextBox(page, "mem2c", { 20, 254, 320, 100 },
               Lines { { "LBL_Step2e" },
                       empty,
                       { "LBL_Step2f" },
                       { "LBL_Step2g" },
                       { "LBL_Step2h" } });
    addPicture(page, 2, { 356, 124, 180, 190 });

    page = addPage(lblStep3, 3);
    addTextBox(page, "mem3", { 20, top, 270, 132 },
               Lines { { "LBL_Step3a" }, empty, { "LBL_Step3b" } });
    addTextBox(page, "mem3b", { 20, 196, 270, 76 }, Lines { { "LBL_Step3c" } });
    addTextBox(page, "mem3c", { 20, 278, 270, 76 }, Lines { { "LBL_Step3d" } });
    addPicture(page, 3, { 300, top, 244, 300 });

    page = addPage(lblStep4, 4);
    addTextBox(page, "mem4", { 20, top, 270, 296 },
               Lines { { "LBL_Step4a" }, empty, { "LBL_Step4b" }, empty, { "LBL_Step4c" } });
    addPicture(page, 4, { 300, 80, 244, 200 });

    page = addPage(lblStep5, 5);
    // The three keys in one entry form a single paragraph, joined by spaces. With no picture
    // beside it, the box takes the wide 510 pixels.
    addTextBox(page, "mem5", { 20, top, 510, 296 },
               Lines { { "LBL_Step5a" },
                       empty,
                       { "LBL_Step5b", "LBL_Step5b2", "LBL_Step5b3" },
                       empty,
                       { "LBL_Step5c" },
                       empty,
                       { "LBL_Step5d" },
                       empty,
                       { "LBL_Step5e" } });

    // The closing page has stack index 6 but no counter, so its picture is asked for with 6 while
    // addPage() gets 0.
    page = addPage(lblStep6, 0);
    addTextBox(page, "mem6", { 20, top, 290, 280 },
               Lines { { "LBL_Step6a" }, empty, { "LBL_Step6b" }, empty, { "LBL_Step6c" } });
    addPicture(page, 6, { 330, 70, 210, 230 });
}

// May be called again after a change of language: it replaces the texts in place, and the page
// being shown is kept because m_navigation is not touched.
void TfrmQuickStartGuide::ApplyTexts()
{
    setWindowTitle(text("CPT_QUICKSTART"));
    lblWelcome->setText(text("LBL_Step0"));
    lblStep1->setText(text("LBL_Step1"));
    lblStep2->setText(text("LBL_Step2"));
    lblStep3->setText(text("LBL_Step3"));
    lblStep4->setText(text("LBL_Step4"));
    lblStep5->setText(text("LBL_Step5"));
    lblStep6->setText(text("LBL_Step6"));
    for (const TTextBox &box : std::as_const(m_textBoxes)) {
        QStringList lines;
        // Each entry becomes one line. The first page's box has five entries, two of them empty,
        // which gives three paragraphs with a blank line between them.
        for (const QList<const char *> &keys : box.lines) {
            QStringList parts;
            for (const char *key : keys)
                parts << text(key);
            lines << parts.join(u' ');
        }
        // Set as plain text, so characters such as < in a translation are shown as they are and
        // not read as markup.
        box.edit->setPlainText(lines.join(u'\n'));
    }
    // Has to come after the texts, which it measures, and before showNavigation(), whose
    // placeButtons() reads the m_pageHeight set here.
    fitPagesToTexts();
    showNavigation();
}

int TfrmQuickStartGuide::shownPage() const
{
    return m_pages->currentIndex();
}

// Brings the window in line with m_navigation, which holds the current page; the stack merely
// follows it. The captions are set before placeButtons() because the button widths are taken from
// their size hints.
void TfrmQuickStartGuide::showNavigation()
{
    btnLeft->setText(text(m_navigation.leftKey()));
    btnRight->setText(text(m_navigation.rightKey()));
    placeButtons();
    m_pages->setCurrentIndex(m_navigation.page());
}

void TfrmQuickStartGuide::placeButtons()
{
    // A caption longer than the button ("Tour überspringen") widens it to
    // the left instead of being clipped: the right button keeps its right
    // edge, the left one keeps its gap of 6 pixels.
    const int top = m_pageHeight + 2 + 6;
    // With a caption needing 120 pixels the right button starts at 451 + 90 - 120 = 421 and still
    // ends at 541. A left button of normal width then starts at 421 - 6 - 90 = 325.
    const int rightWidth = std::max(ButtonSize.width(), btnRight->sizeHint().width());
    btnRight->setGeometry(451 + ButtonSize.width() - rightWidth, top, rightWidth,
                          ButtonSize.height());
    // The left button is placed second, since its position is counted back from the right button's
    // new edge.
    const int leftWidth = std::max(ButtonSize.width(), btnLeft->sizeHint().width());
    btnLeft->setGeometry(btnRight->x() - 6 - leftWidth, top, leftWidth, ButtonSize.height());
}

void TfrmQuickStartGuide::fitPagesToTexts()
{
    // A translation longer than the English text ("Wenn Sie die Notiz
    // geschrieben haben ...") makes its box taller instead of scrolling
    // or clipping its last lines. What lies below a grown box on its page
    // moves down by as much, and the window grows when a page needs it;
    // the English texts keep the window at its designed size.
    QHash<QWidget *, int> growth;
    // The first pass measures each text box and the second one moves things, because a shift may
    // depend on the growth of several boxes.
    for (const TPlaced &placed : std::as_const(m_placed)) {
        auto *edit = qobject_cast<QTextEdit *>(placed.widget);
        if (!edit)
            continue;
        QTextDocument *document = edit->document();
        // The wrap width is set from the design, so pages that have not been shown yet are
        // measured correctly too.
        document->setTextWidth(placed.designed.width());
        // Rounded up, so that a fractional height does not cut the last line or bring up the
        // scroll bar.
        const int needed = qCeil(document->size().height());
        // A shorter text gives 0 and not a negative growth: boxes never become smaller than
        // designed.
        growth[edit] = std::max(0, needed - placed.designed.height());
    }
    int pageHeight = PageHeight;
    for (const TPlaced &placed : std::as_const(m_placed)) {
        int shift = 0;
        // Growth adds up down the page. On the third step, if the first box grows by 15 and the
        // second by 10, the third box moves down by 25. The picture beside them starts at the same
        // height as the first box, so it stays where it is.
        for (const TPlaced &above : std::as_const(m_placed)) {
            // The list holds the items of the whole guide and their coordinates are relative to
            // their pages, so items of other pages must be left out. The designed positions are
            // compared, not the moved ones, which makes the result independent of the order in the
            // list.
            if (above.widget->parentWidget() == placed.widget->parentWidget()
                && above.designed.bottom() < placed.designed.top())
                shift += growth.value(above.widget);
        }
        // Pictures have no entry in the hash, and value() returns 0 for them.
        const int grown = growth.value(placed.widget);
        placed.widget->setGeometry(placed.designed.translated(0, shift).adjusted(0, 0, 0, grown));
        // Everything keeps its designed distance to the page's bottom.
        pageHeight = std::max(pageHeight, PageHeight + shift + grown);
    }
    // The tallest page decides the height for the whole guide, so the window does not jump while
    // paging. If the third box from the example above also grows by 5, this is 364 + 25 + 5 = 394,
    // and the window becomes 394 + 2 + 40 = 436 high.
    m_pageHeight = pageHeight;
    m_pages->setGeometry(0, 0, ClientWidth, pageHeight);
    m_bottomLine->setGeometry(0, pageHeight, ClientWidth, 2);
    setFixedSize(ClientWidth, pageHeight + 2 + BottomBarHeight);
}

// pressLeft() changes the navigation state and returns true when the tour is to end. Otherwise the
// window is refreshed from the new state.
void TfrmQuickStartGuide::btnLeftClick()
{
    if (m_navigation.pressLeft())
        finish();
    else
        showNavigation();
}

void TfrmQuickStartGuide::btnRightClick()
{
    if (m_navigation.pressRight())
        finish();
    else
        showNavigation();
}

// Both buttons end the tour through here. The setting is written here and not on closing, so a
// window closed in another way leaves it unchanged.
void TfrmQuickStartGuide::finish()
{
    // A settings file that cannot be written only means the guide comes
    // again at the next start: nothing worth a message.
    m_settings.write(TSettingsChanges().setNumber(TSetting::PopupQuickStart, 0));
    close();
}

// Centres the window on its first showing only; later ones leave it where the user has moved it.
void TfrmQuickStartGuide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The frame is centred rather than the client area, so that the title bar counts, and
        // availableGeometry() leaves out the space taken by desktop panels.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
