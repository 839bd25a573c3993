#pragma once

#include <QDateTime>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class TData;
class TNoteRecords;
class TSkinsAndGroupsData;
class TClock;
class INoteHost;
class TNoteEditor;
class TSkinPicture;

// Everything a note window works with, handed over by whoever opens notes.
struct TNoteContext {
    TData &data;
    TNoteRecords &records;
    TSkinsAndGroupsData &skins;
    TClock &clock;
    INoteHost *host = nullptr;
    // A compositing manager runs: notes get a shadow and may be translucent.
    bool compositing = false;
};

// The state of one note window.
struct TThisNote {
    QString NoteID;
    quint16 GroupID = 0;
    bool Deleted = false;
    bool Minimized = false;
    bool OnTop = false;
    QRect FullPlacement;   // the full-size rectangle while collapsed
    bool Modified = false;
    bool ClosedByUser = false;
    QRect Placement;       // the rectangle applied when the row was opened
    bool DragOnClick = false;
    quint8 InactiveAlpha = 255;
};

// A note on the desktop: a frameless window built from the skin's pictures
// around a rich-text editor. The window is a view of its row in the Notes
// table; it writes the row back when asked to save and when it closes.
//
// With a compositor the window also carries the note's soft drop shadow in a
// translucent margin around the note, which the pointer passes through. The
// note's own rectangle (what is stored and what the user sees as the note)
// is noteRect(); the window's geometry() includes the margin.
class TfrmNote : public QWidget
{
    Q_OBJECT
public:
    // Opens a new note in a group: a row is appended at once, the window is
    // shown when its creation has finished (queued), offset by the cascade.
    static TfrmNote *CreateNewNote(TNoteContext &context, int groupId);
    // Opens the window of an existing row; nullptr when the row cannot be
    // opened (its row is then left as it was, with WHandle 0).
    static TfrmNote *CreateRestoredNote(TNoteContext &context, const QString &uniqueId);

    ~TfrmNote() override;

    const TThisNote &thisNote() const { return m_this; }
    quintptr handle() const { return m_handle; }
    TNoteEditor *editor() const { return m_editor; }
    // The note's rectangle on the screen, without the shadow margin.
    QRect noteRect() const { return geometry().marginsRemoved(m_margins); }
    void setNoteRect(const QRect &rect) { setGeometry(rect.marginsAdded(m_margins)); }
    // Zero without a compositor: no shadow is drawn then.
    QMargins shadowMargins() const { return m_margins; }
    // Follows a compositor that starts or stops while the note is open; the
    // note stays where it is. Only a note opened with a compositor can show
    // its shadow again (its window is the translucent kind).
    void setShadowShown(bool shown);
    const QImage &shadowPicture() const { return m_shadowPicture; }
    bool creationFinished() const { return m_creationFinished; }

    // Messages other parts send to a note.
    void NoteSave();             // save the text now if it changed
    int NoteHide();              // close; 1 when the row is kept, 0 when deleted
    void NoteNotify(int code);   // 1 hide toolbar, 2 hide reminder icon, 3 creation finished

    void SaveShortcut();         // Ctrl+S
    void ApplyGroup(int groupId, bool change);
    bool SetStayOnTop(bool onTop);
    bool IsNoteEmpty() const;
    bool LocateNoteRow() const;
    void NoteMinimizeNormalize();
    void Pin();
    void Unpin();
    void DeleteNote();
    void HideAllNotes();
    void HideOtherNotes();
    void HideThisGroup();

    bool isLocked() const;
    bool hasReminder() const;
    // The opacity the window asks for (255 while active or opaque).
    int currentAlpha() const { return m_currentAlpha; }
    QString headerText() const;

    // Serialised editor content as stored in RVFData.
    QByteArray documentData() const;
    void loadDocumentData(const QByteArray &data);

signals:
    void closedAndSaved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keepShownPlace();

private:
    TfrmNote(TNoteContext &context, int groupId, bool isNew);

    void createControls();
    void layoutChrome();
    void connectChrome();
    void finishCreation();
    bool initNewNote();
    bool initRestoredNote(const QString &uniqueId);
    void applyPictures();
    void applyTypingStyle(const QString &fontName, int fontSize, int fontColor);
    void placeHeaderLabel();
    void setChromeCollapsed(bool collapsed);
    void setLockedLook(bool locked);
    void setAlpha(int alpha);
    void onTextChanged();
    void onActivated();
    void onDeactivated();
    void startMove(QMouseEvent *event);
    void dragMove(QMouseEvent *event);
    void startResize(Qt::Edges edges);
    void syncWindowHandle();
    void updateShadow();
    void updateInputRegion();
    void applySizeLimits(bool collapsed);
    QSize withMargins(const QSize &noteSize) const { return noteSize.grownBy(m_margins); }
    void moveToRecycleBin();
    TSkinPicture *makePicture(const char *name, Qt::CursorShape cursor = Qt::ArrowCursor);

    TNoteContext &m_ctx;
    TThisNote m_this;
    bool m_isNew;
    quintptr m_handle = 0;
    QDateTime m_created;
    bool m_loaded = false;         // the row's text is in the editor
    bool m_closing = false;
    bool m_creationFinished = false;
    // Where the note put its window when it was shown; see showEvent.
    std::optional<QPoint> m_shownAt;
    bool m_transparencyOn = false;
    int m_currentAlpha = 255;
    qint64 m_activatedAtMs = -1;
    QPoint m_dragOffset;           // manual move where the window system refuses
    bool m_manualDrag = false;
    bool m_titlePressed = false;
    QPoint m_pressGlobal;
    bool m_pressInTextToDrag = false;
    QString m_lockData = QStringLiteral("0");

    QMargins m_margins;            // the shadow's room around the note
    std::array<QImage, 12> m_shadowPieces;
    QImage m_shadowPicture;
    QWidget *m_body = nullptr;     // the note itself: frame, title and text
    TNoteEditor *m_editor = nullptr;
    QLabel *m_header = nullptr;
    TSkinPicture *m_imgTop = nullptr, *m_imgTopLeft = nullptr, *m_imgTopRight = nullptr;
    TSkinPicture *m_imgLeft = nullptr, *m_imgRight = nullptr, *m_imgBottom = nullptr, *m_imgCorner = nullptr;
    TSkinPicture *m_imgClose = nullptr, *m_imgPin = nullptr, *m_imgPinDown = nullptr;
    TSkinPicture *m_imgLock = nullptr, *m_imgReminder = nullptr;
    TSkinPicture *m_pbLeftTop = nullptr, *m_pbRightTop = nullptr, *m_pbLeftBottom = nullptr, *m_pbRightBottom = nullptr;
};
