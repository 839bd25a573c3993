/*
 * Checks how language files are read, edited and written, and whether the shipped English file is
 * fit to use. TLanguageFile::fromText or load turns text into sections and keys that keep their
 * order; value() finds them without regard to case, and toText() writes them in one fixed form.
 * Small texts in the code test these rules, while english.ini from the source tree is measured
 * against KeyInventory and the written form. The test of TLanguage lets text() add missing phrases
 * to a file on disk, so it works in a temporary folder.
 */
#include "i18n/uLanguage.h"
#include "i18n/uLanguageFile.h"

#include "TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The keys every window looks up, by section. The shipped English file must
// hold all of them, or a fresh translation starts from an incomplete list.
const QList<QPair<QString, QStringList>> KeyInventory {
    { QStringLiteral("captions"),
      {
              u"CPT_ADDNEWLANGUAGE"_s,
              u"CPT_ADVANCED"_s,
              u"CPT_CONFIRM"_s,
              u"CPT_CREATEBACKUP"_s,
              u"CPT_EMAIL"_s,
              u"CPT_ERROR"_s,
              u"CPT_FINDONNOTE"_s,
              u"CPT_GENERAL"_s,
              u"CPT_GROUPS"_s,
              u"CPT_HOTKEYS"_s,
              u"CPT_INFO"_s,
              u"CPT_Lock"_s,
              u"CPT_NOTEDEFAULTSETTINGS"_s,
              u"CPT_PASSWORDSDONOTMATCH"_s,
              u"CPT_PROGRAMTRANSLATE"_s,
              u"CPT_RECYCLEBIN"_s,
              u"CPT_REMINDEROPTIONS"_s,
              u"CPT_RESTOREFROMBACKUP"_s,
              u"CPT_SEARCH"_s,
              u"CPT_SEARCHRESULTS"_s,
              u"CPT_SELECTFILETOLINK"_s,
              u"CPT_SENDNOTETOEMAIL"_s,
              u"CPT_SETTINGS"_s,
              u"CPT_SUCCESS"_s,
              u"CPT_UnLock"_s,
              u"CPT_WARNING"_s,
      } },
    { QStringLiteral("labels"),
      {
              u"LBL_AUTHENTICATING"_s,
              u"LBL_AUTHFAILED"_s,
              u"LBL_AUTORUN"_s,
              u"LBL_BEEPSOUNDWHENREMIND"_s,
              u"LBL_CONFIRMNOTEDELETE"_s,
              u"LBL_CONNECTINGTOSERVER"_s,
              u"LBL_DATE"_s,
              u"LBL_DEFAULTHEIGHT"_s,
              u"LBL_DEFAULTWIDTH"_s,
              u"LBL_DELETEDDATETIME"_s,
              u"LBL_DELETENOTEONCLOSE"_s,
              u"LBL_DOUBLECLICKACTION"_s,
              u"LBL_EMAILADDRESS"_s,
              u"LBL_EMAILTO"_s,
              u"LBL_EXECUTE"_s,
              u"LBL_EXECUTEPROGRAM"_s,
              u"LBL_FINDONNOTEWHAT"_s,
              u"LBL_FONTCOLOR"_s,
              u"LBL_FONTNAME"_s,
              u"LBL_FONTSIZE"_s,
              u"LBL_GROUPACTIVE"_s,
              u"LBL_GROUPNAME"_s,
              u"LBL_HIDEOTHERGROUPS"_s,
              u"LBL_HKCREATENEWNOTE"_s,
              u"LBL_HKHIDENOTES"_s,
              u"LBL_HKSEARCHNOTES"_s,
              u"LBL_HKSHOWNOTES"_s,
              u"LBL_INCORRECTPASSWORD"_s,
              u"LBL_MATCHCASE"_s,
              u"LBL_MATCHDIALOGSCOLOR"_s,
              u"LBL_MATCHWHOLEWORD"_s,
              u"LBL_MESSAGEERROR"_s,
              u"LBL_MESSAGESENTSUCESS"_s,
              u"LBL_NEWLANGUAGENAME"_s,
              u"LBL_NOMATCHESFOUND"_s,
              u"LBL_NOSUBJECT"_s,
              u"LBL_NOTELOADINGDATA"_s,
              u"LBL_NOTEPREVIEW"_s,
              u"LBL_NOTESBACKUP"_s,
              u"LBL_NOTESTOKEEP"_s,
              u"LBL_NOTETRANSPARENCY"_s,
              u"LBL_PASSWORD"_s,
              u"LBL_PASSWORDCONFIRM"_s,
              u"LBL_POPUPONSCREEN"_s,
              u"LBL_PORT"_s,
              u"LBL_PROGRAMLANGUAGE"_s,
              u"LBL_PROGRAMTHEME"_s,
              u"LBL_RECYCLEBINISEMPTY"_s,
              u"LBL_SAVECOPYTODESKTOP"_s,
              u"LBL_SEARCHFROM"_s,
              u"LBL_SENDINGMESSAGE"_s,
              u"LBL_SENDTOEMAIL"_s,
              u"LBL_SHOWONPROGRAMSTARTUP"_s,
              u"LBL_SMPT"_s,
              u"LBL_SMPTREQUIRESAUTH"_s,
              u"LBL_SMTPCONNECTIONSECURITY"_s,
              u"LBL_STATUS"_s,
              u"LBL_STAYONTOP"_s,
              u"LBL_STDCOLORS"_s,
              u"LBL_SUBJECT"_s,
              u"LBL_TEXTTOFIND"_s,
              u"LBL_THEMECOLORS"_s,
              u"LBL_TIME"_s,
              u"LBL_TRANSLATECATEGORY"_s,
              u"LBL_TRANSLATEENGPHRASE"_s,
              u"LBL_TRANSLATEPHRASE"_s,
              u"LBL_TRAY_OPTIONS"_s,
              u"LBL_TRAYHINTNOTE"_s,
              u"LBL_TRAYHINTNOTES"_s,
              u"LBL_USEDEFAULTPORT"_s,
              u"LBL_USERNAME"_s,
              u"LBL_WAITINGFORCONNECTION"_s,
              u"LBL_YOURNAME"_s,
      } },
    { QStringLiteral("buttons"),
      {
              u"BTN_CANCEL"_s,
              u"BTN_CLOSE"_s,
              u"BTN_CONTINUE"_s,
              u"BTN_CREATE"_s,
              u"BTN_CREATENEWLANGUAGE"_s,
              u"BTN_DELETE"_s,
              u"BTN_EDITLANGUAGE"_s,
              u"BTN_EMPTYRECYCLEBIN"_s,
              u"BTN_FINDNEXT"_s,
              u"BTN_LOCK"_s,
              u"BTN_MORECOLORS"_s,
              u"BTN_OK"_s,
              u"BTN_RESETPOSITIONS"_s,
              u"BTN_RESTORE"_s,
              u"BTN_SAVE"_s,
              u"BTN_SELECT"_s,
              u"BTN_SEND"_s,
              u"BTN_SETDEFAULTS"_s,
              u"BTN_SHOW"_s,
              u"BTN_TRAY_CREATENEWNOTE"_s,
              u"BTN_TRAY_HIDENOTES"_s,
              u"BTN_TRAY_SHOWNOTES"_s,
              u"BTN_UNLOCK"_s,
      } },
    { QStringLiteral("menus"),
      {
              u"MNU_ABOUT"_s,
              u"MNU_ADVANCED"_s,
              u"MNU_ALLNOTES"_s,
              u"MNU_COPY"_s,
              u"MNU_CREATENEWNOTE"_s,
              u"MNU_CUT"_s,
              u"MNU_DELETE"_s,
              u"MNU_EXITPROGRAM"_s,
              u"MNU_FINDONNOTE"_s,
              u"MNU_GROUP"_s,
              u"MNU_HELP"_s,
              u"MNU_HIDEALLNOTES"_s,
              u"MNU_HIDECONTROLPANEL"_s,
              u"MNU_HIDEOTHERNOTES"_s,
              u"MNU_HIDETHISGROUPNOTES"_s,
              u"MNU_HOMEPAGE"_s,
              u"MNU_LINKTOFILE"_s,
              u"MNU_LOCK"_s,
              u"MNU_LOCKED"_s,
              u"MNU_PASTE"_s,
              u"MNU_PRINT"_s,
              u"MNU_PROGRAMSETTINGS"_s,
              u"MNU_QUICKSTART"_s,
              u"MNU_RECYCLEBIN"_s,
              u"MNU_REMINDER"_s,
              u"MNU_SEARCHNOTES"_s,
              u"MNU_SELECTALL"_s,
              u"MNU_SENDTOEMAIL"_s,
              u"MNU_SETTINGS"_s,
              u"MNU_SHOWALLNOTES"_s,
              u"MNU_SHOWNOTES"_s,
              u"MNU_SLEEP"_s,
              u"MNU_SMTPSECURITY_NOTASSIGNED"_s,
              u"MNU_SMTPSECURITY_TLSIFAVAILABLE"_s,
              u"MNU_WITHREMINDER"_s,
      } },
    { QStringLiteral("messages"),
      {
              u"MSG_ASKFORCONTINUE"_s,
              u"MSG_ASKFORDOWNLOAD"_s,
              u"MSG_BACKUPCREATEDOK"_s,
              u"MSG_BACKUPRESTOREDOK"_s,
              u"MSG_CANNOTSTARTRESTORE"_s,
              u"MSG_CLICKTOOPENNOTESMENU"_s,
              u"MSG_DATABASEOPENERROR"_s,
              u"MSG_DELETENOTECONFIRM"_s,
              u"MSG_EMPTYRECYCLECONFIRM"_s,
              u"MSG_ENTERCORRECTADDRESS"_s,
              u"MSG_ISNEWVERSION"_s,
              u"MSG_LANGUAGESAVECONFIRM"_s,
              u"MSG_LANGUAGESAVEERROR"_s,
              u"MSG_LANGUAGESAVEOK"_s,
              u"MSG_LANGUAGETODESKTOPSAVEOK"_s,
              u"MSG_NETWORKERROR"_s,
              u"MSG_NODATAFILEFOUND"_s,
              u"MSG_NOSEARCHRESULTS"_s,
              u"MSG_NOTVALIDDATABASEFILE"_s,
              u"MSG_NOUPDATESAVAILABLE"_s,
              u"MSG_PLEASECONFIGEMAILSETTINGS"_s,
              u"MSG_PLEASEENTERSAMEPASSWORD"_s,
              u"MSG_PROGRAMEXITCONFIRM"_s,
              u"MSG_RESETCONFIRM"_s,
              u"MSG_RESTOREWARNING"_s,
              u"MSG_SEARCHFAILED"_s,
              u"MSG_SERVERCONNECTIONFAILED"_s,
              u"MSG_TRYAGAINLATER"_s,
              u"MSG_UNABLETOASSIGNHOTKEY"_s,
              u"MSG_USINGLATESTVERSION"_s,
      } },
    { QStringLiteral("infolabels"),
      {
              u"INFOLBL_ABOUT"_s,
              u"INFOLBL_CHECKUPDATES"_s,
              u"INFOLBL_THANKYOU1"_s,
              u"INFOLBL_THANKYOU2"_s,
              u"INFOLBL_THANKYOU3"_s,
              u"INFOLBL_THANKYOU4"_s,
              u"INFOLBL_VERSION"_s,
      } },
    { QStringLiteral("tutorial"),
      {
              u"BTN_TOURFINISH"_s, u"BTN_TOURNEXT"_s, u"BTN_TOURPREV"_s, u"BTN_TOURSKIP"_s,
              u"CPT_QUICKSTART"_s, u"LBL_Step0"_s,    u"LBL_Step0a"_s,   u"LBL_Step0b"_s,
              u"LBL_Step0c"_s,     u"LBL_Step1"_s,    u"LBL_Step1a"_s,   u"LBL_Step1b"_s,
              u"LBL_Step1d"_s,     u"LBL_Step1e"_s,   u"LBL_Step1f"_s,   u"LBL_Step2"_s,
              u"LBL_Step2a"_s,     u"LBL_Step2b"_s,   u"LBL_Step2c"_s,   u"LBL_Step2d"_s,
              u"LBL_Step2e"_s,     u"LBL_Step2f"_s,   u"LBL_Step2g"_s,   u"LBL_Step2h"_s,
              u"LBL_Step3"_s,      u"LBL_Step3a"_s,   u"LBL_Step3b"_s,   u"LBL_Step3c"_s,
              u"LBL_Step3d"_s,     u"LBL_Step4"_s,    u"LBL_Step4a"_s,   u"LBL_Step4b"_s,
              u"LBL_Step4c"_s,     u"LBL_Step5"_s,    u"LBL_Step5a"_s,   u"LBL_Step5b"_s,
              u"LBL_Step5b2"_s,    u"LBL_Step5b3"_s,  u"LBL_Step5c"_s,   u"LBL_Step5d"_s,
              u"LBL_Step5e"_s,     u"LBL_Step6"_s,    u"LBL_Step6a"_s,   u"LBL_Step6b"_s,
              u"LBL_Step6c"_s,
      } },
    { u"groups"_s,
      { u"GROUPNAMEID_1"_s, u"GROUPNAMEID_2"_s, u"GROUPNAMEID_3"_s, u"GROUPNAMEID_4"_s,
        u"GROUPNAMEID_5"_s, u"GROUPNAMEID_6"_s, u"GROUPNAMEID_7"_s, u"GROUPNAMEID_11"_s } },
    { u"colors"_s,
      { u"COLOR_Default"_s, u"COLOR_Black"_s, u"COLOR_Silver"_s, u"COLOR_Blue"_s, u"COLOR_Green"_s,
        u"COLOR_Pink"_s, u"COLOR_Red"_s, u"COLOR_Yellow"_s, u"COLOR_Purple"_s } },
};

// DD_SOURCE_DIR must be a string literal, since it is joined to the path at compile time. The path
// leads into the source tree, so the tests judge the file that is edited, not a copy made by the
// build.
const QString ShippedEnglish = QStringLiteral(DD_SOURCE_DIR "/data/Languages/english.ini");
} // namespace

// Qt Test runs the private slots one by one and feeds a slot from the one with the same name plus
// _data, so a pair must be renamed together. The tests share no members, so each can run alone.
class TestLanguageFile : public QObject
{
    Q_OBJECT
private slots:
    void readerRules_data();
    void readerRules();
    void writesCanonicalForm();
    void setValueKeepsOrderAndOneLine();
    void shippedEnglishIsComplete();
    void lookupMissWritesBackOnlyCleanText_data();
    void lookupMissWritesBackOnlyCleanText();
    void shippedEnglishIsInWrittenForm();
};

// Each row asks for one key and gives the value it must have. Rows are independent: one failing
// row does not stop the others.
void TestLanguageFile::readerRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<missing>" when absent

    // One text holds most of the awkward cases. [BUTTONS] comes back after [labels], which tests
    // that a section can be resumed. The line without an equals sign and the one without a key
    // have no row of their own; they show that reading carries on past them, since BTN_TWICE after
    // them is still found.
    const QByteArray sample = "Orphan=before any section\n"
                              "; a comment\n"
                              "  [ Buttons ]  \n"
                              "   BTN_OK   =   OK  \n"
                              "BTN_EQ=a=b\n"
                              "no equals sign here\n"
                              "=no key\n"
                              "BTN_TWICE=first\n"
                              "BTN_TWICE=second\n"
                              "  ;BTN_COMMENTED=x\n"
                              "BTN_EMPTY=\r\n"
                              "[labels]\n"
                              "LBL_A=1\n"
                              "[BUTTONS]\n"
                              "BTN_LATER=joined\n";
    // Spaces go from both ends of the key and of the value: "   BTN_OK   =   OK  " is stored as
    // BTN_OK with the value OK.
    QTest::newRow("trimmed key and value") << sample << u"Buttons"_s << u"BTN_OK"_s << u"OK"_s;
    // The lookup says "buttons" and "btn_ok" where the text says "[ Buttons ]" and "BTN_OK", so
    // neither part of the name depends on case.
    QTest::newRow("section name trimmed, case ignored")
            << sample << u"buttons"_s << u"btn_ok"_s << u"OK"_s;
    // The line is split at its first equals sign only: BTN_EQ=a=b gives the key BTN_EQ and the
    // value a=b. Splitting at the last one would give the key BTN_EQ=a.
    QTest::newRow("value keeps later equals signs")
            << sample << u"Buttons"_s << u"BTN_EQ"_s << u"a=b"_s;
    // The second BTN_TWICE line is dropped rather than replacing the first, so the value stays
    // "first". setValue works the other way and does replace.
    QTest::newRow("first of a repeated key wins")
            << sample << u"Buttons"_s << u"BTN_TWICE"_s << u"first"_s;
    // The key asked for includes the semicolon, because that is the name the line would be stored
    // under if it were taken for an ordinary entry. The spaces before the semicolon must not hide
    // that it is a comment.
    QTest::newRow("commented line skipped")
            << sample << u"Buttons"_s << u";BTN_COMMENTED"_s << u"<missing>"_s;
    // A key with nothing after the equals sign is present with an empty value, which is not the
    // same as absent: here the "<missing>" default must not come back. The carriage return has to
    // go too, or the value would be one character long.
    QTest::newRow("empty value with CRLF")
            << sample << u"Buttons"_s << u"BTN_EMPTY"_s << QString(u""_s);
    // BTN_LATER stands under [BUTTONS], after [labels], yet is found under Buttons. Starting a
    // second section of the same name would leave it out of reach of a lookup that stops at the
    // first.
    QTest::newRow("repeated section continues the first")
            << sample << u"Buttons"_s << u"BTN_LATER"_s << u"joined"_s;
    // Such a line has no section to belong to. Asking with an empty section name shows that it is
    // not kept under a nameless section either.
    QTest::newRow("lines before the first section ignored")
            << sample << QString() << u"Orphan"_s << u"<missing>"_s;
    // The three bytes in front are the UTF-8 byte-order mark. If they stayed, the first line would
    // not begin with a bracket, [General] would not be seen as a section, and Type would be lost
    // with it.
    QTest::newRow("byte-order mark ignored")
            << QByteArray("\xEF\xBB\xBF[General]\nType=x\n") << u"General"_s << u"Type"_s << u"x"_s;
    // The letters stand in the source as they are, so this file must itself be saved as UTF-8. The
    // snowman lies outside Latin-1, so a reader using an 8-bit encoding could not give it back.
    QTest::newRow("UTF-8 text") << QByteArray("[labels]\nLBL_X=Größe ☃\n") << u"labels"_s
                                << u"LBL_X"_s << u"Größe ☃"_s;
}

void TestLanguageFile::readerRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const TLanguageFile file = TLanguageFile::fromText(text);
    // The default is a text no row has as a real value, which lets one comparison tell an absent
    // key from an empty one.
    QCOMPARE(file.value(section, key, u"<missing>"_s), expected);
}

// Pins the one form the writer produces: no comments, no spaces around the equals sign, and a
// blank line after each section, the last one included. shippedEnglishIsInWrittenForm relies on
// the same form, so a change here also means rewriting the shipped files.
void TestLanguageFile::writesCanonicalForm()
{
    const TLanguageFile file = TLanguageFile::fromText("; header comment\n"
                                                       "[General]\n"
                                                       "  Type = t \n"
                                                       "\n"
                                                       "[buttons]\n"
                                                       "B=1\n"
                                                       "; dropped\n"
                                                       "[labels]\n"
                                                       "[Buttons]\n"
                                                       "C=2\n");
    // C=2 stands under [Buttons] at the end of the input but comes out under [buttons], ahead of
    // [labels]: the section keeps its first place and first spelling. [labels] has no keys and is
    // still written, so reading and writing do not lose an empty section.
    QCOMPARE(file.toText(),
             QByteArray("[General]\nType=t\n\n"
                        "[buttons]\nB=1\nC=2\n\n"
                        "[labels]\n\n"));
}

void TestLanguageFile::setValueKeepsOrderAndOneLine()
{
    TLanguageFile file = TLanguageFile::fromText("[a]\nK1=x\nK2=y\n");
    // The names differ from the stored ones in case only, so the existing entry changes in place.
    // The file keeps its own spelling, [a] and K1, and K1 stays before K2.
    file.setValue(u"A"_s, u"k1"_s, u"changed"_s);
    // An entry takes exactly one line, so the line break becomes a space. Written as it is,
    // "lines" would stand on a line of its own without an equals sign and be skipped at the next
    // reading, which would cut the value to "two".
    file.setValue(u"a"_s, u"K3"_s, u"two\nlines"_s);
    // A section that does not exist yet is created after the present ones, just as the new key K3
    // went to the end of its section.
    file.setValue(u"new"_s, u"K"_s, u"v"_s);
    QCOMPARE(file.toText(), QByteArray("[a]\nK1=changed\nK2=y\nK3=two lines\n\n[new]\nK=v\n\n"));
}

// Checks that the English file can be loaded, is recognised by the folder scan with the right ID
// and name, and has a text for each key in KeyInventory. The comparison goes one way only: a key
// in the file that the inventory lacks is not reported, so a new phrase must be added to both.
void TestLanguageFile::shippedEnglishIsComplete()
{
    TLanguageFile english;
    QVERIFY2(english.load(ShippedEnglish), qPrintable(ShippedEnglish));

    // The scan takes a folder, so the path is cut back to the one holding english.ini. The result
    // can list other languages as well, which is why the entry is then searched for by its bare
    // file name.
    const QList<TLanguageInfo> listed = ScanLanguageFiles(QFileInfo(ShippedEnglish).absolutePath());
    const auto it = std::find_if(listed.cbegin(), listed.cend(), [](const TLanguageInfo &l) {
        return QFileInfo(l.fileName).fileName() == u"english.ini"_s;
    });
    // A failed QVERIFY2 leaves the function at once, so the iterator is not read below when it
    // points past the end.
    QVERIFY2(it != listed.cend(), "english.ini is not recognised as a language file");
    QCOMPARE(it->id, 1);
    QCOMPARE(it->name, u"English"_s);

    // The gaps are gathered first and reported together, so a single run names them all instead of
    // stopping at the first.
    QStringList missing;
    for (const auto &[section, keys] : KeyInventory) {
        // Besides its phrases, each section carries a Description that must equal the caption the
        // program gives for that section. A different wording is listed just like an absent one.
        if (english.value(section, u"Description"_s) != SectionCaption(section))
            missing << section + u"/Description"_s;
        for (const QString &key : keys) {
            // A key that is present without a value counts as missing too, since there would be
            // nothing to show or to translate.
            if (english.value(section, key).isEmpty())
                missing << section + u'/' + key;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing or empty: "_s + missing.join(u", "_s)));
}

// The lookup rewrites the file in this form when it adds a key; shipping it in
// the same form keeps that first rewrite from reshuffling the whole file.
void TestLanguageFile::shippedEnglishIsInWrittenForm()
{
    QFile file(ShippedEnglish);
    // Opened without the Text flag, so the bytes arrive unchanged.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Reading and writing must give back the same bytes. A comment, a stray space, a repeated
    // section or a second blank line in the shipped file makes this fail, even though the reader
    // would accept it.
    QCOMPARE(TLanguageFile::fromText(text).toText(), text);
}

// Both rows hold the same German phrases and lack the two keys the test looks up; only the
// encoding differs. The byte strings are broken off after \xdf because a hexadecimal escape takes
// in all the hex digits that follow: with the next letter e in the same literal, it would be read
// as part of the number.
void TestLanguageFile::lookupMissWritesBackOnlyCleanText_data()
{
    QTest::addColumn<QByteArray>("text");
    // Serves two checks in the test: whether the text reads cleanly, and whether the lookups may
    // change the file.
    QTest::addColumn<bool>("writtenBack");
    // "Größe" and "Schließen": in Latin-1 the accented letters are single
    // bytes that are not UTF-8.
    QTest::newRow("older 8-bit translation") << QByteArray(
            "[General]\nType=QZ7 DudodiRedur Language File\n\n[labels]\nLBL_FONTSIZE=Gr\xf6\xdf"
            "e\n\n"
            "[buttons]\nBTN_CLOSE=Schlie\xdf"
            "en\n\n") << false;
    // This text is already in written form, so a write-back only adds the missing phrases and
    // leaves the rest as it was.
    QTest::newRow("UTF-8") << QByteArray(
            "[General]\nType=QZ7 DudodiRedur Language File\n\n[labels]\n"
            "LBL_FONTSIZE=Größe\n\n[buttons]\nBTN_CLOSE=Schließen\n\n")
                           << true;
}

// Looking up an absent phrase returns the default and also stores it in the file, but only if the
// file could be read without loss. Saving after a faulty reading could replace the translator's
// accented letters for good.
void TestLanguageFile::lookupMissWritesBackOnlyCleanText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, writtenBack);
    // The folder and the file in it are deleted when this object goes out of scope, on a failed
    // check as well.
    QTemporaryDir folder;
    const QString fileName = folder.filePath(u"deutsch.ini"_s);
    {
        // The inner block ends the life of this QFile, which flushes and closes it. Without that,
        // load() below could find the file still empty.
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Checks the reader's own verdict first, so a failure here points to the decoding and one
    // further down to the write-back.
    QCOMPARE(TLanguageFile::fromText(text).readCleanly(), writtenBack);

    TLanguage language;
    QVERIFY(language.load(fileName));
    // The caller gets the default in both rows: refusing to write the file must not affect what
    // the window shows.
    QCOMPARE(language.text(u"buttons"_s, u"BTN_OK"_s, u"OK"_s), u"OK"_s);
    QCOMPARE(language.text(u"labels"_s, u"LBL_MISSING"_s, u"Missing"_s), u"Missing"_s);

    // The file is read again while language still exists, so the write-back has to happen during
    // the lookup and not be put off until the object is destroyed.
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    if (writtenBack) {
        // The line break in the searched text makes sure the value ends there, so a longer value
        // would not pass.
        QVERIFY(after.contains("BTN_OK=OK\n"));
        // The old phrase must outlive the rewrite with its letters intact, not just the new one
        // arrive.
        QVERIFY(after.contains("LBL_FONTSIZE=Größe\n"));
    } else {
        // Compared byte for byte: the file may not even be rewritten in a tidier form.
        QCOMPARE(after, text);
    }
}

DD_TEST_GUILESS_MAIN(TestLanguageFile)

#include "tst_i18n_languagefile.moc"
