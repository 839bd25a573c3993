/*
 * Lays out the About window at fixed places, fills in its texts and runs the update check behind
 * its link. The constructor creates the controls before it sets the texts, and setting the texts
 * ends by placing the link beside the version, because its place depends on the sizes of both. A
 * click starts the check and returns to the event loop; the outcome comes back by signal, takes
 * the busy cursor away and is put to the user through the prompt. One flag remembers that the busy
 * cursor is set, so that the outcome or the destructor, whichever comes first, takes it off.
 */
#include "panel/fAbout.h"

#include "appearance/uColourThemes.h"
#include "files/uBuildConfig.h"
#include "i18n/uLanguage.h"
#include "panel/uAboutPictures.h"
#include "panel/uPanelLabel.h"
#include "platform/uPrompt.h"
#include "platform/uShellExecThr.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimeZone>

namespace {

constexpr QPoint LogoAt(12, 13);
constexpr QPoint ProgramNameAt(12, 81);
constexpr QPoint IllustrationAt(355, 11);
constexpr int TopPanelHeight = 174;
constexpr QPoint VersionAt(12, 125);
constexpr int CheckUpdatesGap = 8;
// The line starts where the top panel ends, so its 174 has to change together with TopPanelHeight.
constexpr QRect SeparatorRect(0, 174, 512, 4);
constexpr int ThankYouTops[] = { 194, 219, 239, 262 };
// Leaves 8 pixels to the right and below: 413 + 91 = 504 of 512 across, 301 + 27 = 328 of 336
// down.
constexpr QRect OKRect(413, 301, 91, 27);
const QColor LinkBlue(0x00, 0x00, 0xFF);

// The default is read as UTF-8 and may hold any character; section and key are read as Latin-1.
QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QString::fromUtf8(englishDefault));
}

QString joined(const QString &first, const QString &second)
{
    return first + QLatin1Char('\n') + second;
}

QFont fontOf(const QStringList &families, int pointSize)
{
    QFont font(InstalledFontFamily(families));
    font.setPointSize(pointSize);
    return font;
}

QFont segoeFont(int pointSize)
{
    return fontOf({ QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), ThemeFontFamily() },
                  pointSize);
}

// A variable that is set but empty, or holds just blanks, replaces the built-in address with an
// empty text. For the update check that leaves m_checkAddress empty, which hides the link.
QString addressFrom(const char *variable, const char *built)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable).trimmed();
    return QString::fromUtf8(built).trimmed();
}

} // namespace

// The conversion to UTC can change the day: 7 May, 02:30 in a zone three hours ahead is 6 May,
// 23:30 UTC and gives "506.23".
QString BuildStamp(const QDateTime &modified)
{
    const QDateTime utc = modified.toUTC();
    // The zero before a one-digit day keeps dates apart: 12 January gives "112" and 2 November
    // "1102"; without it both would read "112".
    return QStringLiteral("%1%2.%3")
            .arg(utc.date().month())
            .arg(utc.date().day(), 2, 10, QLatin1Char('0'))
            .arg(utc.time().hour());
}

QString ProgramFileStamp(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return {};
    return BuildStamp(modified);
}

QString TfrmAbout::programVersion()
{
    return QString::fromUtf8(BuildConfig::ProgramVersion);
}

QString TfrmAbout::updateCheckAddress()
{
    return addressFrom("DD_UPDATE_CHECK_URL", BuildConfig::UpdateCheckUrl);
}

QString TfrmAbout::downloadAddress()
{
    return addressFrom("DD_DOWNLOAD_URL", BuildConfig::DownloadUrl);
}

// Both addresses are read from the environment here, once, so a variable changed later has no
// effect on an open window. fromUserInput completes an address typed without a scheme and turns an
// empty text into an empty QUrl, the state the link and its click test for.
TfrmAbout::TfrmAbout(const TColourThemeSource &colourThemes, IPrompt &prompt, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_prompt(prompt)
    , m_programFile(QCoreApplication::applicationFilePath())
    , m_checkAddress(QUrl::fromUserInput(updateCheckAddress()))
    , m_downloadAddress(downloadAddress())
    , m_check(programVersion())
{
    setObjectName(QLatin1String(WindowName));
    setFixedSize(ClientWidth, ClientHeight);
    ApplyColourTheme(colourThemes, this, QLatin1String(WindowName));
    setFont(fontOf({ QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), ThemeFontFamily() },
                   8));
    createControls();
    ApplyTexts();
    connect(&m_check, &TUpdateCheck::finished, this, &TfrmAbout::updateCheckDone);
}

// The override cursor belongs to the whole application, not to this window. When the window goes
// while a check is running, updateCheckDone is not reached and the wait cursor would stay over the
// program.
TfrmAbout::~TfrmAbout()
{
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

void TfrmAbout::createControls()
{
    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, ClientWidth, TopPanelHeight);
    // White whatever the colour theme: the pictures are drawn for it.
    TopPanel->setAttribute(Qt::WA_StyledBackground);
    // The name selector keeps the white to the panel itself, while the QLabel rule reaches the
    // labels inside it, so that a theme with light text does not make them unreadable on white.
    TopPanel->setStyleSheet(QStringLiteral("#TopPanel { background: #FFFFFF; }"
                                           "QLabel { color: #000000; background: transparent; }"));

    imgLogo = new QLabel(TopPanel);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(AboutPictures::logo(devicePixelRatioF()));
    imgLogo->move(LogoAt);
    imgLogo->adjustSize();

    lblProgramName = new QLabel(TopPanel);
    lblProgramName->setObjectName(QStringLiteral("lblProgramName"));
    lblProgramName->setFont(segoeFont(18));
    lblProgramName->setText(QStringLiteral("QZ7 DudodiRedur"));
    lblProgramName->move(ProgramNameAt);
    lblProgramName->adjustSize();

    imgIllustration = new QLabel(TopPanel);
    imgIllustration->setObjectName(QStringLiteral("imgIllustration"));
    imgIllustration->setPixmap(AboutPictures::illustration(devicePixelRatioF()));
    imgIllustration->move(IllustrationAt);
    imgIllustration->adjustSize();

    lblVersion = new QLabel(TopPanel);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setFont(segoeFont(8));
    lblVersion->move(VersionAt);

    lblCheckUpdates = new TPanelLabel(TopPanel);
    lblCheckUpdates->setObjectName(QStringLiteral("lblCheckUpdates"));
    QFont linkFont = segoeFont(8);
    linkFont.setUnderline(true);
    lblCheckUpdates->setFont(linkFont);
    // The label's own style sheet wins over the black that the panel's sheet gives to its labels.
    lblCheckUpdates->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(LinkBlue.name()));
    lblCheckUpdates->setCursor(Qt::PointingHandCursor);
    lblCheckUpdates->setVisible(!m_checkAddress.isEmpty());
    connect(lblCheckUpdates, &TPanelLabel::clicked, this, &TfrmAbout::lblCheckUpdatesClick);

    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(SeparatorRect);

    // Pointers to the members let the loop fill them; the order has to match ThankYouTops, where
    // index 0 is lblThankYou1 with its top at 194.
    QLabel **thanks[] = { &lblThankYou1, &lblThankYou2, &lblThankYou3, &lblThankYou4 };
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblThankYou%1").arg(i + 1));
        label->setFont(segoeFont(11));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        *thanks[i] = label;
    }

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(OKRect);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmAbout::ApplyTexts()
{
    setWindowTitle(text("infolabels", "INFOLBL_ABOUT", "About"));
    btnOK->setText(text("buttons", "BTN_OK", "OK"));
    lblThankYou1->setText(text("infolabels", "INFOLBL_THANKYOU1", "To all our users -"));
    lblThankYou2->setText(text("infolabels", "INFOLBL_THANKYOU2",
                               "Without the support and feedback of those who download"));
    lblThankYou3->setText(
            text("infolabels", "INFOLBL_THANKYOU3", "and use our software we would not be here."));
    lblThankYou4->setText(text("infolabels", "INFOLBL_THANKYOU4", "Thank you!"));
    // The lines are centred: their places were chosen to centre them, and a
    // translation or another font gives them other lengths.
    QLabel *thanks[] = { lblThankYou1, lblThankYou2, lblThankYou3, lblThankYou4 };
    // Each label takes the full client width and centres its text inside it, so only the height is
    // taken from the text.
    for (int i = 0; i < 4; ++i) {
        const int height = thanks[i]->sizeHint().height();
        thanks[i]->setGeometry(0, ThankYouTops[i], ClientWidth, height);
    }
    lblCheckUpdates->setText(text("infolabels", "INFOLBL_CHECKUPDATES", "Check for updates"));
    // The link needs its new size before showVersion, which uses its height to centre it on the
    // version line.
    lblCheckUpdates->adjustSize();
    showVersion();
}

void TfrmAbout::setProgramFile(const QString &path)
{
    m_programFile = path;
    showVersion();
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    showVersion();
    // A spontaneous event comes from the window system, for instance after minimising; the window
    // then stays where the user moved it.
    if (!event->spontaneous()) {
        QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            // The frame with its title bar is centred, not the client area, because move() places
            // the frame's corner.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

void TfrmAbout::showVersion()
{
    QString line =
            text("infolabels", "INFOLBL_VERSION", "Version") + QLatin1Char(' ') + programVersion();
    const QString stamp = ProgramFileStamp(m_programFile);
    if (!stamp.isEmpty())
        line += QStringLiteral(", Build ") + stamp;
    lblVersion->setText(line);
    lblVersion->adjustSize();
    // The link follows the version text, whose width changes with the language and the stamp. A
    // version label at (12, 125) of 150 by 16 pixels puts a link 14 pixels high at x = 12 + 150 +
    // 8 = 170 and y = 125 + (16 - 14) / 2 = 126.
    lblCheckUpdates->move(lblVersion->x() + lblVersion->width() + CheckUpdatesGap,
                          lblVersion->y() + (lblVersion->height() - lblCheckUpdates->height()) / 2);
}

void TfrmAbout::lblCheckUpdatesClick()
{
    // A second click during a check would push a second override cursor, while m_busyCursor
    // accounts for one. The address is tested too, since this method is public and can be called
    // while the link is hidden.
    if (m_check.isRunning() || m_checkAddress.isEmpty())
        return;
    // The check runs while the event loop goes on, so the window keeps
    // repainting and the busy cursor only says that an answer is awaited.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyCursor = true;
    repaint();
    m_check.start(m_checkAddress);
}

void TfrmAbout::updateCheckDone(TUpdateOutcome outcome)
{
    // The cursor goes first, or the message boxes below would open under the wait cursor.
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
    const QString information = text("captions", "CPT_INFO", "Information");
    const QString warning = text("captions", "CPT_WARNING", "Warning");
    // There is no default branch: an outcome added to the enum without a case here would end the
    // check without a word to the user.
    switch (outcome) {
    case TUpdateOutcome::NewerVersion:
        if (m_prompt.question(this, text("captions", "CPT_CONFIRM", "Confirm"),
                              joined(text("messages", "MSG_ISNEWVERSION",
                                          "There is a new version available!"),
                                     text("messages", "MSG_ASKFORDOWNLOAD",
                                          "Would you like to download it?")),
                              true)) {
            // Only handed to the desktop's browser: nothing downloaded is run here.
            TShellExecuteThread::start(m_downloadAddress, TShellExecuteMode::Open, &m_prompt);
            close();
        }
        break;
    case TUpdateOutcome::LatestVersion:
        m_prompt.notice(
                this, information,
                text("messages", "MSG_USINGLATESTVERSION", "You are using the latest version"));
        break;
    case TUpdateOutcome::NoUpdates:
        m_prompt.notice(
                this, information,
                text("messages", "MSG_NOUPDATESAVAILABLE", "There are no updates available"));
        break;
    case TUpdateOutcome::ServerFailure:
        m_prompt.warning(this, warning,
                         joined(text("messages", "MSG_SERVERCONNECTIONFAILED",
                                     "Connection to server failed!"),
                                text("messages", "MSG_TRYAGAINLATER", "Please try again later")));
        break;
    case TUpdateOutcome::NetworkError:
        m_prompt.warning(this, warning,
                         text("messages", "MSG_NETWORKERROR",
                              "A network error occured while checking for updates"));
        break;
    }
}
