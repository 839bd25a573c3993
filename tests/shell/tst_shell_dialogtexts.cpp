/*
 * Opens thirteen windows in four languages and measures whether their texts fit. The data function
 * pairs languages with window names; for one such row the test loads the language, has
 * makeWindow() build the window, shows it and hands it to faultsOfAllPages(). That steps through
 * the pages and calls faultsOfShownWidgets(), which asks clippedCaption() about single widgets and
 * collects descriptions; an empty list passes. The active language is shared by the whole process,
 * so it is loaded before a window is made and unloaded after the row. A last test checks when the
 * search window takes up a new language.
 */
#include "NoteFixture.h"
#include "QuietSettingsHost.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "files/uMailPassword.h"
#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "mail/fSendEMailDlg.h"
#include "note/fFindOnNoteDialog.h"
#include "note/fLockDialog.h"
#include "note/fUnLockDialog.h"
#include "panel/fAbout.h"
#include "panel/fNewLangDlg.h"
#include "panel/fProgramSettings.h"
#include "panel/fQuickStartGuide.h"
#include "panel/fTranslate.h"
#include "panel/fTrayMenu.h"
#include "panel/uPanelHost.h"
#include "reminders/fReminderDlg.h"
#include "search/fRecycleBin.h"
#include "search/fSearch.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextEdit>

// Every window of the program, in every language it ships, shows its
// captions whole: a translation longer than the English text makes its
// button or label grow, or wraps, but is never cut off.
namespace {
// Answers the control panel in place of the running program: its commands and notifications end
// here without effect, and the two queries give fixed values that do not depend on the fixture's
// rows.
class QuietPanelHost : public IPanelHost
{
public:
    void NewNote(int) override { }
    void ShowNotes(const QString &) override { }
    void HideNotes(const QString &, QObject *) override { }
    void ExitProgram() override { }
    void trayDoubleClickAction() override { }
    void currentGroupChanged(int) override { }
    void panelShown() override { }
    void panelClosed() override { }
    int noteCount() const override { return 3; }
    bool searchAvailable() const override { return true; }
};

// The mnemonic marker is not drawn as a character, so measuring it would make a caption seem wider
// than it is. An ampersand goes unless another follows it: "&Save" becomes "Save", and "A && B"
// becomes "A & B", as it appears on the screen.
QString withoutMnemonic(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

// The widget by its name (or class) and the text it shows.
QString describe(const QWidget *w, const QString &text)
{
    const QString name = w->objectName().isEmpty()
            ? QString::fromLatin1(w->metaObject()->className())
            : w->objectName();
    // Both values go in with a single arg() call, so a caption that itself contains %1 is not
    // taken for a placeholder.
    return QStringLiteral("%1 \"%2\"").arg(name, text);
}

// Why the caption of w does not show whole, or nothing when it does.
QString clippedCaption(QWidget *w)
{
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        const QString text = withoutMnemonic(button->text());
        if (text.isEmpty())
            return {};
        // The style works out the contents rectangle from this option. initFrom() supplies the
        // size, font and state of the button; text and icon have to be added by hand.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // The rectangle left for the text depends on the kind of button: a check box or radio
        // button loses the space of its indicator, a push button that of its frame. Other buttons
        // are compared with their size hint instead.
        QStyle::SubElement contents;
        if (qobject_cast<QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (qobject_cast<QPushButton *>(button))
            contents = QStyle::SE_PushButtonContents;
        else
            return button->width() < button->sizeHint().width()
                    ? describe(button, text) + QStringLiteral(" is narrower than its text")
                    : QString();
        int room = button->style()->subElementRect(contents, &option, button).width();
        // Icon and text share the contents rectangle. With 100 px of contents and an icon 16 px
        // wide, 80 px remain: a text of 80 px passes, one of 81 px is reported.
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        const int needed = button->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            return describe(button, text)
                    + QStringLiteral(" needs %1 px and has %2").arg(needed).arg(room);
        return {};
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        // Labels set to rich text are passed over, and so are those without text, such as picture
        // labels.
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return {};
        const QString text = label->text();
        // A wrapping label answers a narrow width with more lines, so its height is what can run
        // short; without wrapping, the width is compared below.
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            return needed > label->height() ? describe(label, text)
                            + QStringLiteral(" needs %1 px of height and has %2")
                                      .arg(needed)
                                      .arg(label->height())
                                            : QString();
        }
        const int needed = label->minimumSizeHint().width();
        return needed > label->width() ? describe(label, text)
                        + QStringLiteral(" needs %1 px and has %2").arg(needed).arg(label->width())
                                       : QString();
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        const QString text = withoutMnemonic(group->title());
        // The title needs 16 px beyond its own text: one of 90 px asks for a box at least 106 px
        // wide.
        const int needed = group->fontMetrics().horizontalAdvance(text) + 16;
        return !text.isEmpty() && needed > group->width()
                ? describe(group, text) + QStringLiteral(" is narrower than its title")
                : QString();
    }
    // Read-only text boxes stand for labels: they show all their lines.
    if (auto *box = qobject_cast<QTextEdit *>(w)) {
        // The maximum of the scroll bar stays 0 while the whole text fits the viewport. Editable
        // or framed boxes are not judged, since they may scroll. The report quotes the first 40
        // characters.
        if (box->isReadOnly() && box->frameShape() == QFrame::NoFrame
            && box->verticalScrollBar()->maximum() > 0)
            return describe(box, box->toPlainText().left(40))
                    + QStringLiteral(" scrolls: its lines do not fit");
    }
    return {};
}

// The search starts at the parent, so a text box placed directly in the window is still checked,
// while its viewport and whatever lies inside a scroll area are left out. Those can be scrolled
// into view and need not lie within the window's rectangle.
bool insideScrolledContents(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    }
    return false;
}

// What is cut off among the widgets the window shows now.
QStringList faultsOfShownWidgets(QWidget *window)
{
    QStringList faults;
    const QRect windowRect = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Pages of a stack that are not current count as invisible here, which is why
        // faultsOfAllPages() has to turn them up. Child windows have a frame of their own and are
        // not measured against this one.
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        if (insideScrolledContents(w, window))
            continue;
        const QString caption = clippedCaption(w);
        if (!caption.isEmpty())
            faults << caption;
        // Position and size in the window's coordinates: in a window 300 px wide, a button at x =
        // 250 with a width of 60 ends at 310 and is reported, even if its caption fits the button.
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!windowRect.contains(inWindow)
            && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)))
            faults << describe(w, w->property("text").toString())
                            + QStringLiteral(" reaches out of its window");
    }
    return faults;
}

// Shows every page of every stacked widget (tabs included) in turn.
QStringList faultsOfAllPages(QWidget *window)
{
    // Covers the pages that are current when the window opens; the loop below therefore skips
    // them.
    QStringList faults = faultsOfShownWidgets(window);
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        const int shown = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == shown)
                continue;
            stack->setCurrentIndex(i);
            // Lets pending layout and resize events run, so that the page just turned up is
            // measured at its real size.
            QCoreApplication::processEvents();
            faults << faultsOfShownWidgets(window);
        }
        // Puts the stack back on its first shown page before the next stack is stepped through.
        stack->setCurrentIndex(shown);
    }
    // Widgets outside a stack are measured again with each of its pages, so the same fault can
    // turn up several times.
    faults.removeDuplicates();
    return faults;
}
} // namespace

class TestDialogTexts : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    ScriptedPrompt prompt;
    // Built from prompt, so it must stay declared after it: members are initialised in the order
    // of declaration.
    QuietSettingsHost settingsHost { prompt };
    NoKeyring keyring;
    QuietPanelHost panelHost;
    std::unique_ptr<TSettingsService> guideSettings;

    // The names must match those in captionsShowWhole_data(). An unknown name gives a null
    // pointer, which the test reports as a failure.
    std::unique_ptr<QWidget> makeWindow(const QString &window, QWidget *owner)
    {
        if (window == "lock")
            return std::make_unique<TfrmLockDialog>(prompt, owner);
        if (window == "unlock")
            return std::make_unique<TfrmUnLockDialog>(QStringLiteral("0123456789abcdef"), owner);
        // This window comes from instance() instead of being made here. The pointer holds it for
        // the length of the test, which hands it over to deleteLater() at the end of a passing
        // row.
        if (window == "find")
            return std::unique_ptr<QWidget>(TfrmFindOnNoteDialog::instance());
        if (window == "reminder")
            return std::make_unique<TfrmReminderDialog>(f->data->dialogContext(), f->clock,
                                                        QStringLiteral("n"),
                                                        QStringLiteral("A note"), owner, &prompt);
        if (window == "send e-mail")
            return std::make_unique<TfrmSendEMail>(f->data->dialogContext(), prompt,
                                                   QStringLiteral("A note"),
                                                   QStringList { QStringLiteral("line") }, owner);
        if (window == "search")
            return std::make_unique<TfrmSearch>(f->data->dialogContext(), *f->context, prompt,
                                                [] { return 1; });
        if (window == "recycle bin")
            return std::make_unique<TfrmRecycleBin>(f->data->dialogContext(), *f->records,
                                                    *f->skins, prompt);
        if (window == "program settings")
            return std::make_unique<TfrmProgramSettings>(f->data->dialogContext(),
                                                         f->data->FilesAndPaths, *f->skins,
                                                         settingsHost, &keyring);
        if (window == "new language")
            return std::make_unique<TfrmNewLangDialog>();
        if (window == "translate")
            return std::make_unique<TfrmTranslate>(f->data->colourThemes(), prompt, QString());
        if (window == "about")
            return std::make_unique<TfrmAbout>(f->data->colourThemes(), prompt);
        if (window == "quick start guide")
            return std::make_unique<TfrmQuickStartGuide>(*guideSettings);
        if (window == "control panel")
            return std::make_unique<TfrmTrayMenu>(f->data->settings(), f->data->colourThemes(),
                                                  f->data->run(), *f->skins, *f->records, panelHost,
                                                  prompt);
        return {};
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        guideSettings = std::make_unique<TSettingsService>(TestMain::environment().root()
                                                           + QStringLiteral("/guide.ini"));
    }
    void cleanup()
    {
        // Runs after a failed row too, so a language loaded there does not carry over into the
        // next one.
        ActiveLanguage().unload();
        f.reset();
    }

    void captionsShowWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        // Four languages times thirteen windows make 52 rows, named like "german, search". The
        // language name is also the base name of its .ini file.
        for (const char *language : { "english", "german", "french", "spanish" }) {
            for (const char *window :
                 { "lock", "unlock", "find", "reminder", "send e-mail", "search", "recycle bin",
                   "program settings", "new language", "translate", "about", "quick start guide",
                   "control panel" })
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(language, window)))
                        << QString::fromLatin1(language) << QString::fromLatin1(window);
        }
    }

    void captionsShowWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        // Has to come before makeWindow(): as the test below shows for the search window, loading
        // alone does not change the texts of a window that already exists.
        QVERIFY(ActiveLanguage().load(QStringLiteral(DD_SOURCE_DIR "/data/Languages/") + language
                                      + QStringLiteral(".ini")));
        // Declared before the window, so it is destroyed after it and outlives whatever the window
        // keeps of its owner.
        QWidget owner;
        owner.setGeometry(100, 100, 200, 200);
        std::unique_ptr<QWidget> shown = makeWindow(window, &owner);
        QVERIFY(shown);
        if (auto *panel = qobject_cast<TfrmTrayMenu *>(shown.get()))
            panel->popUpAt(QPoint(0, 0));
        else
            shown->show();
        // Sizes are settled only once the window is on the screen; measuring earlier could report
        // faults that nobody would see.
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QStringList faults = faultsOfAllPages(shown.get());
        // Lists all the faults found in the window in one message, so a single run shows every
        // text to shorten or make room for.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
        if (window == "find")
            shown.release()->deleteLater();
    }

    // The search window lives hidden until the end: it follows a language
    // switch itself instead of waiting for whoever switched to tell it.
    void searchWindowFollowsALanguageSwitch()
    {
        const QString languages = QStringLiteral(DD_SOURCE_DIR "/data/Languages/");
        QVERIFY(ActiveLanguage().load(languages + QStringLiteral("english.ini")));
        std::unique_ptr<QWidget> search = makeWindow(QStringLiteral("search"), nullptr);
        const QString english = search->windowTitle();
        QVERIFY(ActiveLanguage().load(languages + QStringLiteral("german.ini")));
        // Loading replaces the active texts but tells no window; the title changes with the signal
        // below.
        QCOMPARE(search->windowTitle(), english);
        emit f->data->events().languageSwitched();
        // No event loop runs between the signal and this check, so the window must change its
        // title while the signal is being delivered.
        QVERIFY(search->windowTitle() != english);
        // An empty title would also differ from the English one, so it is ruled out separately.
        QVERIFY(!search->windowTitle().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that its meta-object would be missing at link time.
DD_TEST_MAIN(TestDialogTexts)
#include "tst_shell_dialogtexts.moc"
