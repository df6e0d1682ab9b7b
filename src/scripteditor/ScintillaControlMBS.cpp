/*
 * Drives a QScintilla editor through Scintilla messages and republishes its signals and Qt events
 * as events of the control. Most methods turn their arguments into one message; text crosses as
 * UTF-8, and positions are byte offsets into it. Script locations are 1-based lines and columns
 * counted in UTF-16 units, so the methods that convert between the two decode the line's bytes.
 * Signals arrive through the connections made in the constructor, and their handlers run inside
 * guarded(). The info bar follows text and selection changes, and the completion list's items are
 * kept so that the selection can be corrected after each key.
 */
#include "scripteditor/ScintillaControlMBS.h"

#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/ModalService.h"
#include "scripteditor/XojoLexer.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStringDecoder>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

namespace {
using Base = QsciScintillaBase;

// Scintilla keeps a colour with red in the lowest byte: red 255, green 128, blue 0 becomes 255 +
// 128 * 256 = 33023, or 0x0080FF.
long toScintilla(Color color)
{
    return long(color.red()) | (long(color.green()) << 8) | (long(color.blue()) << 16);
}

// The inverse of toScintilla(); bits above the lowest 24 are dropped, so 33023 gives red 255,
// green 128, blue 0 again.
Color fromScintilla(long value)
{
    return Color(std::uint8_t(value & 0xFF), std::uint8_t((value >> 8) & 0xFF),
                 std::uint8_t((value >> 16) & 0xFF));
}

// Where each decoded character of a line starts among its bytes, decoded exactly as Text()
// decodes (invalid bytes become replacement characters): starts[k] is the byte offset of the
// k-th UTF-16 unit, and starts.back() the line's byte length.
QList<qint64> unitStarts(const QByteArray& line)
{
    QList<qint64> starts;
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so one entry per byte and the
    // closing one are enough.
    starts.reserve(line.size() + 1);
    QStringDecoder decoder(QStringDecoder::Utf8);
    qint64 sequenceStart = 0;
    bool pending = false; // the decoder holds the first bytes of a sequence
    for (qint64 b = 0; b < line.size(); ++b) {
        const uchar byte = uchar(line[b]);
        if (byte < 0x80 && !pending) {
            // A plain byte with nothing pending decodes to itself.
            starts.append(b);
            sequenceStart = b + 1;
            continue;
        }
        // Fed one byte at a time, the decoder answers only when a sequence is complete, which
        // shows where each character began. For "aéb" (4 bytes) the first byte of é yields nothing
        // and the second yields é, recorded at offset 1; the list becomes 0, 1, 3, 4.
        const QString produced = decoder.decode(QByteArrayView(line.constData() + b, 1));
        pending = produced.isEmpty();
        // A plain byte that ends a broken sequence is a character of its own after the
        // replacement character of that sequence.
        const bool plainAfterBroken = produced.size() >= 2 && byte < 0x80 && produced.back() == QChar(byte);
        // A four-byte character yields a surrogate pair, and both units get the offset of its
        // first byte. For the bytes C3 41 the second call yields a replacement character and "A":
        // the first gets offset 0, the "A" offset 1.
        for (qsizetype k = 0; k < produced.size(); ++k)
            starts.append(plainAfterBroken && k == produced.size() - 1 ? b : sequenceStart);
        if (!pending)
            sequenceStart = b + 1;
    }
    const QString rest = decoder.decode(QByteArrayView());
    for (qsizetype k = 0; k < rest.size(); ++k)
        starts.append(sequenceStart);
    // With this entry the list is never empty, even for an empty line, and a caret behind the last
    // character has an offset too. PositionFromScriptLocation() relies on both.
    starts.append(line.size());
    return starts;
}

// Line() returns a line with its line end, which must not count as columns: "ab\r\n" becomes "ab".
// The array is taken by value, so the caller's bytes stay as they were.
QByteArray withoutLineEnd(QByteArray line)
{
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
        line.chop(1);
    return line;
}

// Runs the body through EventGuard under the control's name and the given event name. It returns
// nothing, so a body with an answer, such as the one in wheelEvent(), writes it to a captured
// variable.
template <typename Body> void guarded(const char* where, Body&& body)
{
    EventGuard::run(QStringLiteral("ScintillaControlMBS::") + QString::fromLatin1(where),
                    std::forward<Body>(body));
}

// Makes a QString of its own from a notification's bytes. A negative length means the text ends at
// its terminator; the modification notification has no terminator and must pass its length.
QString fromBytes(const char* text, qint64 length)
{
    if (!text)
        return {};
    return length < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, length);
}
} // namespace

int ScintillaMarginMBS::Type() const
{
    return int(mControl->SendScintilla(Base::SCI_GETMARGINTYPEN, mNumber));
}

void ScintillaMarginMBS::setType(int type)
{
    mControl->SendScintilla(Base::SCI_SETMARGINTYPEN, mNumber, long(type));
}

int ScintillaMarginMBS::Width() const
{
    return int(mControl->SendScintilla(Base::SCI_GETMARGINWIDTHN, mNumber));
}

void ScintillaMarginMBS::setWidth(int pixels)
{
    mControl->SendScintilla(Base::SCI_SETMARGINWIDTHN, mNumber, long(pixels));
}

quint32 ScintillaMarginMBS::Mask() const
{
    // The cast to 32 bits removes the sign extension a mask with its top bit set may carry in a
    // long, so callers can test bits such as SC_MASK_FOLDERS.
    return quint32(mControl->SendScintilla(Base::SCI_GETMARGINMASKN, mNumber));
}

void ScintillaMarginMBS::setMask(quint32 mask)
{
    // Scintilla takes the mask as a signed int. Going through qint32 keeps the bit pattern:
    // 0xFE000000 is sent as -33554432, and Mask() reads it back as 0xFE000000.
    mControl->SendScintilla(Base::SCI_SETMARGINMASKN, mNumber, long(qint32(mask)));
}

bool ScintillaMarginMBS::Sensitive() const
{
    return mControl->SendScintilla(Base::SCI_GETMARGINSENSITIVEN, mNumber) != 0;
}

void ScintillaMarginMBS::setSensitive(bool sensitive)
{
    mControl->SendScintilla(Base::SCI_SETMARGINSENSITIVEN, mNumber, long(sensitive));
}

ScintillaControlMBS::ScintillaControlMBS(QWidget* parent) : QsciScintilla(parent)
{
    UIThread::check(QStringLiteral("ScintillaControlMBS"));
    // The conversions here between QString and bytes assume a UTF-8 document, so this must stay
    // set.
    setUtf8(true);
    // The margin objects must exist before connectNotifications(), whose margin handlers index
    // this array.
    for (int k = 0; k < kMarginCount; ++k)
        mMargins[size_t(k)] = std::make_unique<ScintillaMarginMBS>(this, k);
    mInfoBar = new QLabel(this);
    mInfoBar->setObjectName(QStringLiteral("infoBar"));
    mInfoBar->setIndent(6);
    mInfoBar->setAutoFillBackground(true);
    mInfoBar->hide();
    // Without tracking, Qt reports mouse moves only while a button is held, and MouseMove would
    // miss plain hovering.
    viewport()->setMouseTracking(true);
    connectNotifications();

    // The menu entries call the control's own edit methods, so cut, copy and paste from the menu
    // use the same clipboard path as calls from code.
    MenuHandlers::add(this, QStringLiteral("EditUndo"), [this] { return EditUndo(); });
    MenuHandlers::add(this, QStringLiteral("EditCut"), [this] { return EditCut(); });
    MenuHandlers::add(this, QStringLiteral("EditCopy"), [this] { return EditCopy(); });
    MenuHandlers::add(this, QStringLiteral("EditPaste"), [this] { return EditPaste(); });
    MenuHandlers::add(this, QStringLiteral("EditClear"), [this] { return EditClear(); });
    MenuHandlers::add(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll(); });
}

ScintillaControlMBS::~ScintillaControlMBS()
{
    // The component still notifies while it is taken down; nothing may reach the handlers then.
    blockSignals(true);
    // Blocking signals does not stop event filters, so the filter on the window is taken off
    // separately.
    if (mWatchedWindow)
        mWatchedWindow->removeEventFilter(this);
}

// For messages with plain numbers only. Messages that carry a text or a buffer call
// SendScintilla() directly, because its overloads take the pointers.
long ScintillaControlMBS::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return SendScintilla(message, wParam, lParam);
}

// Connects the component's signals to the control's events. The arguments are often reordered, so
// check the order of each raise() against its signal before changing either. The control is the
// context object of each connection, so Qt drops them with it.
void ScintillaControlMBS::connectNotifications()
{
    connect(this, &Base::SCN_AUTOCCANCELLED, this,
            [this] { guarded("AutoCompleteCancelled", [&] { AutoCompleteCancelled.raise(this); }); });
    connect(this, &Base::SCN_AUTOCCHARDELETED, this, [this] {
        guarded("AutoCompleteCharacterDeleted", [&] { AutoCompleteCharacterDeleted.raise(this); });
    });
    // The signal is overloaded, so the wanted signature has to be named; the user list's signal
    // further down needs the same.
    connect(this, qOverload<const char*, int, int, int>(&Base::SCN_AUTOCSELECTION), this,
            [this](const char* selection, int position, int ch, int method) {
                guarded("AutoCompleteSelection", [&] {
                    AutoCompleteSelection.raise(this, position, ch, fromBytes(selection, -1), method);
                });
            });
    connect(this, &Base::SCN_AUTOCSELECTIONCHANGE, this, [this](const char* selection, int id, int position) {
        guarded("AutoCompleteSelectionChange",
                [&] { AutoCompleteSelectionChange.raise(this, id, fromBytes(selection, -1), position); });
    });
    connect(this, &Base::SCN_AUTOCCOMPLETED, this,
            [this](const char* selection, int position, int ch, int method) {
                guarded("AutoCompleteCompleted", [&] {
                    AutoCompleteCompleted.raise(this, position, ch, fromBytes(selection, -1), method);
                });
            });
    connect(this, &Base::SCN_CALLTIPCLICK, this,
            [this](int direction) { guarded("CallTipClick", [&] { CallTipClick.raise(this, direction); }); });
    connect(this, &Base::SCN_CHARADDED, this,
            [this](int ch) { guarded("CharacterAdded", [&] { CharacterAdded.raise(this, ch, 0); }); });
    connect(this, &Base::SCN_DOUBLECLICK, this, [this](int position, int line, int modifiers) {
        guarded("DoubleClick", [&] { DoubleClick.raise(this, position, line, modifiers); });
    });
    connect(this, &Base::SCN_DWELLEND, this, [this](int position, int x, int y) {
        guarded("DWellEnd", [&] { DWellEnd.raise(this, position, x, y); });
    });
    connect(this, &Base::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        guarded("DWellStart", [&] { DWellStart.raise(this, position, x, y); });
    });
    connect(this, &Base::SCN_FOCUSIN, this, [this] { guarded("FocusIn", [&] { FocusIn.raise(this); }); });
    connect(this, &Base::SCN_FOCUSOUT, this, [this] { guarded("FocusOut", [&] { FocusOut.raise(this); }); });
    connect(this, &Base::SCN_HOTSPOTCLICK, this, [this](int position, int modifiers) {
        guarded("HotSpotClick", [&] { HotSpotClick.raise(this, position, modifiers); });
    });
    connect(this, &Base::SCN_HOTSPOTDOUBLECLICK, this, [this](int position, int modifiers) {
        guarded("HotSpotDoubleCLick", [&] { HotSpotDoubleCLick.raise(this, position, modifiers); });
    });
    connect(this, &Base::SCN_HOTSPOTRELEASECLICK, this, [this](int position, int modifiers) {
        guarded("HotspotReleaseClick", [&] { HotspotReleaseClick.raise(this, position, modifiers); });
    });
    connect(this, &Base::SCN_INDICATORCLICK, this, [this](int position, int modifiers) {
        guarded("IndicatorClick", [&] { IndicatorClick.raise(this, position, modifiers); });
    });
    connect(this, &Base::SCN_INDICATORRELEASE, this, [this](int position, int modifiers) {
        guarded("IndicatorRelease", [&] { IndicatorRelease.raise(this, position, modifiers); });
    });
    connect(
        this, &Base::SCN_MACRORECORD, this, [this](unsigned int message, unsigned long wParam, void* lParam) {
            guarded("MacroRecord", [&] {
                // The component declares this argument as a pointer, though for many messages it
                // is a plain number; it is handed on as a number and never dereferenced here.
                MacroRecord.raise(this, message, qint64(wParam), qint64(reinterpret_cast<quintptr>(lParam)));
            });
        });
    connect(this, &Base::SCN_MARGINCLICK, this, [this](int position, int modifiers, int margin) {
        handleMarginClick(position, modifiers, margin);
    });
    connect(this, &Base::SCN_MARGINRIGHTCLICK, this, [this](int position, int modifiers, int margin) {
        guarded("MarginRightClick", [&] {
            // A margin number outside the control's own set gives handlers a null margin instead
            // of an index past the array.
            ScintillaMarginMBS* clicked =
                margin >= 0 && margin < kMarginCount ? mMargins[size_t(margin)].get() : nullptr;
            MarginRightClick.raise(this, position, modifiers, clicked);
        });
    });
    connect(this, &Base::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int linesAdded, int line,
                   int foldNow, int foldPrev, int token, int annotationLines) {
                guarded("Modified", [&] {
                    // The type is a set of bits, and the signal also reports changes of style,
                    // folding or markers. Only an insertion or a deletion decodes the text; the
                    // others raise Modified with an empty one.
                    const bool textChange = (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) != 0;
                    const QString changed = textChange ? fromBytes(text, length) : QString();
                    // The length stays in bytes while the text is decoded: inserting "é" reports a
                    // text of one character and a length of 2.
                    Modified.raise(this, position, type, changed, length, linesAdded, line, foldNow, foldPrev,
                                   token, annotationLines);
                    if (textChange) {
                        // Comes after Modified, for text changes only. The info bar is refreshed
                        // last, so it shows the place that is current once both handlers have run.
                        TextChanged.raise(this, position, type, changed, length, linesAdded, line);
                        if (mShowInfoBar)
                            updateInfoBar();
                    }
                });
            });
    connect(this, &Base::SCN_MODIFYATTEMPTRO, this,
            [this] { guarded("ModifyAttemptReadOnly", [&] { ModifyAttemptReadOnly.raise(this); }); });
    connect(this, &Base::SCN_NEEDSHOWN, this, [this](int position, int length) {
        guarded("NeedsShown", [&] { NeedsShown.raise(this, position, length); });
    });
    connect(this, &Base::SCN_PAINTED, this, [this] { guarded("Painted", [&] { Painted.raise(this); }); });
    connect(this, &Base::SCN_SAVEPOINTLEFT, this,
            [this] { guarded("SavePointLeft", [&] { SavePointLeft.raise(this); }); });
    connect(this, &Base::SCN_SAVEPOINTREACHED, this,
            [this] { guarded("SavePointReached", [&] { SavePointReached.raise(this); }); });
    connect(this, &Base::SCN_STYLENEEDED, this,
            [this](int position) { guarded("StyleNeeded", [&] { StyleNeeded.raise(this, position); }); });
    connect(this, &Base::SCN_UPDATEUI, this, [this](int updated) {
        guarded("UpdateUI", [&] {
            UpdateUI.raise(this, updated);
            // The signal also comes for scrolling and content changes; only the selection bit,
            // which covers caret moves too, raises SelectionChanged. The position is read after
            // the UpdateUI handlers, so a caret they moved is reported where it now stands.
            if (updated & SC_UPDATE_SELECTION) {
                SelectionChanged.raise(this, Position());
                if (mShowInfoBar)
                    updateInfoBar();
            }
        });
    });
    connect(this, &Base::SCN_URIDROPPED, this, [this](const QUrl& url) {
        guarded("URIDropped", [&] { URIDropped.raise(this, url.toString()); });
    });
    connect(this, qOverload<const char*, int, int, int, int>(&Base::SCN_USERLISTSELECTION), this,
            [this](const char* selection, int id, int ch, int method, int position) {
                guarded("UserListSelection", [&] {
                    UserListSelection.raise(this, id, ch, fromBytes(selection, -1), method, position);
                });
            });
    connect(this, &Base::SCN_ZOOM, this, [this] { guarded("Zoom", [&] { Zoom.raise(this); }); });
}

void ScintillaControlMBS::handleMarginClick(int position, int modifiers, int margin)
{
    guarded("MarginClick", [&] {
        ScintillaMarginMBS* clicked =
            margin >= 0 && margin < kMarginCount ? mMargins[size_t(margin)].get() : nullptr;
        // A click on a fold margin folds or unfolds the block whose header is on that line.
        if (clicked && (clicked->Mask() & quint32(SC_MASK_FOLDERS)) != 0) {
            // The signal gives a byte position, while folding works by line. A line that is no
            // fold header leaves the folds alone and raises only MarginClick.
            const qint64 line = LineFromPosition(position);
            if (FoldLevel(line) & SC_FOLDLEVELHEADERFLAG) {
                ToggleFold(line);
                FolderToggled.raise(this, line, position, clicked);
            }
        }
        // Raised for every margin, after any folding, so a handler that asks for the fold state
        // sees the result of the click.
        MarginClick.raise(this, position, modifiers, clicked);
    });
}

void ScintillaControlMBS::setHasBorder(bool border)
{
    mHasBorder = border;
    setFrameStyle(border ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void ScintillaControlMBS::setShowInfoBar(bool show)
{
    // Set first, because updateInfoBar() and placeInfoBar() do nothing while the flag is off. The
    // bottom margin then takes a strip from the viewport, and the bar is laid into it.
    mShowInfoBar = show;
    setViewportMargins(0, 0, 0, show ? kInfoBarHeight : 0);
    mInfoBar->setVisible(show);
    updateInfoBar();
    placeInfoBar();
}

void ScintillaControlMBS::setStatusText(const QString& text)
{
    // The text is kept while the bar is hidden and appears when setShowInfoBar() turns it on.
    mStatusText = text;
    updateInfoBar();
}

QString ScintillaControlMBS::InfoBarText() const
{
    qint64 line = 0;
    qint64 column = 0;
    // Gives the place as a script location, not a byte position: with the caret at the very start
    // and the status "Ready" the bar reads "Ready    Line: 1, Char: 1".
    ScriptLocationFromPosition(Position(), line, column);
    const QString place = QStringLiteral("Line: %1, Char: %2").arg(line).arg(column);
    return mStatusText.isEmpty() ? place : mStatusText + QStringLiteral("    ") + place;
}

void ScintillaControlMBS::updateInfoBar()
{
    if (mInfoBar && mShowInfoBar)
        mInfoBar->setText(InfoBarText());
}

void ScintillaControlMBS::placeInfoBar()
{
    if (!mInfoBar || !mShowInfoBar)
        return;
    const QRect area = viewport()->geometry();
    // QRect::bottom() is the last row inside the rectangle: a viewport at top 0 with height 300
    // has bottom 299, so the bar starts at row 300, right below the text.
    mInfoBar->setGeometry(area.left(), area.bottom() + 1, area.width(), kInfoBarHeight);
    mInfoBar->raise();
}

// Invalid UTF-8 becomes replacement characters here, so encoding the result again need not give
// the document's bytes; Bytes() returns them unchanged.
QString ScintillaControlMBS::Text() const
{
    return QString::fromUtf8(Bytes());
}

QByteArray ScintillaControlMBS::Bytes() const
{
    const long length = send(SCI_GETLENGTH);
    // The pointer leads into the component's own buffer and holds only until the document changes,
    // so the bytes are copied at once. The explicit length keeps zero bytes inside the text.
    const auto* text = reinterpret_cast<const char*>(send(SCI_GETCHARACTERPOINTER));
    return text ? QByteArray(text, length) : QByteArray();
}

qint64 ScintillaControlMBS::Length() const
{
    return send(SCI_GETLENGTH);
}

void ScintillaControlMBS::AddText(const QString& text)
{
    AddBytes(text.toUtf8());
}

void ScintillaControlMBS::AddBytes(const QByteArray& bytes)
{
    // The message takes a length, so zero bytes go in like any others. The text is inserted at the
    // caret and does not replace a selection.
    SendScintilla(SCI_ADDTEXT, uintptr_t(bytes.size()), bytes.constData());
}

qint64 ScintillaControlMBS::Position() const
{
    return send(SCI_GETCURRENTPOS);
}

void ScintillaControlMBS::setPosition(qint64 position)
{
    // Also drops the selection and scrolls the caret into view. A position outside the document
    // goes to the nearer end: 25 in a document of 10 bytes becomes 10.
    send(SCI_GOTOPOS, std::clamp<qint64>(position, 0, Length()));
}

qint64 ScintillaControlMBS::LineCount() const
{
    return send(SCI_GETLINECOUNT);
}

qint64 ScintillaControlMBS::LineFromPosition(qint64 position) const
{
    // Clamped rather than refused, so a position past the end gives the last line. Methods that
    // take a line number throw instead.
    return send(SCI_LINEFROMPOSITION, std::clamp<qint64>(position, 0, Length()));
}

qint64 ScintillaControlMBS::LineStart(qint64 line) const
{
    if (line < 0 || line >= LineCount())
        throw OutOfBoundsException(QStringLiteral("The editor has no line %1").arg(line));
    return send(SCI_POSITIONFROMLINE, line);
}

qint64 ScintillaControlMBS::LineEndPosition(qint64 line) const
{
    if (line < 0 || line >= LineCount())
        throw OutOfBoundsException(QStringLiteral("The editor has no line %1").arg(line));
    // The position before the line's end characters, which LineLength() does count: for a first
    // line "ab\r\n" this is 2 while the length is 4.
    return send(SCI_GETLINEENDPOSITION, line);
}

qint64 ScintillaControlMBS::LineLength(qint64 line) const
{
    if (line < 0 || line >= LineCount())
        throw OutOfBoundsException(QStringLiteral("The editor has no line %1").arg(line));
    return send(SCI_LINELENGTH, line);
}

QByteArray ScintillaControlMBS::Line(qint64 line) const
{
    // Also makes the range check, which throws before anything is allocated.
    const qint64 length = LineLength(line);
    // The message writes exactly the line's bytes without a terminator, so the buffer needs no
    // extra byte. An empty last line has length 0 and skips the message.
    QByteArray bytes(length, '\0');
    if (length > 0)
        SendScintilla(SCI_GETLINE, uintptr_t(line), bytes.data());
    return bytes;
}

QByteArray ScintillaControlMBS::CurrentLine() const
{
    return Line(LineFromPosition(Position()));
}

qint64 ScintillaControlMBS::SelectionStart() const
{
    return send(SCI_GETSELECTIONSTART);
}

qint64 ScintillaControlMBS::SelectionEnd() const
{
    return send(SCI_GETSELECTIONEND);
}

void ScintillaControlMBS::setSelectionRange(qint64 anchor, qint64 caret)
{
    const qint64 length = Length();
    // The caret may stand before the anchor for a backward selection. Clamping matters because
    // Scintilla gives negative values a meaning of their own, such as the end of the document for
    // the caret.
    send(SCI_SETSEL, std::clamp<qint64>(anchor, 0, length), std::clamp<qint64>(caret, 0, length));
}

void ScintillaControlMBS::ReplaceSelection(const QString& text)
{
    ReplaceSelectionBytes(text.toUtf8());
}

void ScintillaControlMBS::ReplaceSelectionBytes(const QByteArray& bytes)
{
    // The message takes a terminated text; the copy guarantees the terminator.
    const QByteArray terminated(bytes.constData(), bytes.size());
    // Empty bytes delete the selection, which is how EditCut() removes it; without a selection the
    // text is inserted at the caret.
    SendScintilla(SCI_REPLACESEL, uintptr_t(0), terminated.constData());
}

QByteArray ScintillaControlMBS::WordChars() const
{
    // With a null buffer the message only returns the count; the second call fills an array of
    // that size. No terminator is written.
    const long count = SendScintilla(SCI_GETWORDCHARS, 0ul, static_cast<void*>(nullptr));
    QByteArray chars(count, '\0');
    if (count > 0)
        SendScintilla(SCI_GETWORDCHARS, 0ul, static_cast<void*>(chars.data()));
    return chars;
}

qint64 ScintillaControlMBS::PositionFromScriptLocation(qint64 line, qint64 column) const
{
    const qint64 lines = LineCount();
    if (line < 1)
        return 0;
    if (line > lines)
        return Length();
    const qint64 start = LineStart(line - 1);
    const QList<qint64> starts = unitStarts(withoutLineEnd(Line(line - 1)));
    // Column 0 or less becomes the line's first character, and a column past the text lands behind
    // its last character, before the line end.
    const qint64 unit = std::clamp<qint64>(column - 1, 0, starts.size() - 1);
    return start + starts[unit];
}

void ScintillaControlMBS::ScriptLocationFromPosition(qint64 position, qint64& line, qint64& column) const
{
    const qint64 at = std::clamp<qint64>(position, 0, Length());
    const qint64 zeroBased = LineFromPosition(at);
    const QByteArray text = withoutLineEnd(Line(zeroBased));
    // A position inside the line end, such as between CR and LF, counts as the end of the line's
    // text.
    const qint64 offset = std::min<qint64>(at - LineStart(zeroBased), text.size());
    // The characters left of the caret, decoded as Text() decodes them.
    column = QString::fromUtf8(text.constData(), offset).size() + 1;
    line = zeroBased + 1;
}

void ScintillaControlMBS::GotoScriptLocation(qint64 line, qint64 column)
{
    const qint64 position = PositionFromScriptLocation(line, column);
    // Opens any fold that hides the line before the caret goes there; the policy it enforces
    // concerns where the line then stands in the view.
    send(SCI_ENSUREVISIBLEENFORCEPOLICY, LineFromPosition(position));
    send(SCI_GOTOPOS, position);
}

void ScintillaControlMBS::SetLexerLanguage(const QString& name)
{
    if (name.compare(XojoLexer::kName, Qt::CaseInsensitive) != 0)
        throw InvalidArgumentException(QStringLiteral("The code editor has no lexer named \"%1\"").arg(name));
    // Made once and reused, so asking for the language again keeps the keyword sets given to it.
    // The control is its parent and deletes it.
    if (!mLexer)
        mLexer = new XojoLexer(this);
    setLexer(mLexer);
}

void ScintillaControlMBS::SetKeyWords(int set, const QString& words)
{
    // The keywords are stored in the lexer, so SetLexerLanguage() has to come first. The getter
    // KeyWords() answers with an empty text instead of throwing.
    if (!mLexer)
        throw NilObjectException(QStringLiteral("The code editor has no lexer for keyword set %1").arg(set));
    mLexer->setKeywordSet(set, words);
}

QString ScintillaControlMBS::KeyWords(int set) const
{
    return mLexer ? mLexer->keywordSet(set) : QString();
}

void ScintillaControlMBS::SetProperty(const QString& name, const QString& value)
{
    // Both the lexer and the component are told, but GetProperty() reads only from the lexer;
    // without one, the value goes to the component alone and reads back as empty.
    if (mLexer)
        mLexer->setFoldProperty(name, value);
    SendScintilla(SCI_SETPROPERTY, name.toUtf8().constData(), value.toUtf8().constData());
}

QString ScintillaControlMBS::GetProperty(const QString& name) const
{
    if (mLexer)
        return mLexer->foldProperty(name);
    return {};
}

void ScintillaControlMBS::StyleSetFont(int style, const QString& font)
{
    SendScintilla(SCI_STYLESETFONT, uintptr_t(style), font.toUtf8().constData());
}

QString ScintillaControlMBS::StyleGetFont(int style) const
{
    QByteArray name(256, '\0');
    const long length = SendScintilla(SCI_STYLEGETFONT, ulong(style), static_cast<void*>(name.data()));
    // The length is held below the buffer's size, so the decoding never reads past the 256 bytes
    // whatever the component reports.
    return QString::fromUtf8(name.constData(), std::clamp<long>(length, 0, name.size() - 1));
}

void ScintillaControlMBS::StyleSetSize(int style, int points)
{
    send(SCI_STYLESETSIZE, ulong(style), points);
}

int ScintillaControlMBS::StyleGetSize(int style) const
{
    return int(send(SCI_STYLEGETSIZE, ulong(style)));
}

void ScintillaControlMBS::StyleSetFore(int style, Color color)
{
    send(SCI_STYLESETFORE, ulong(style), toScintilla(color));
}

Color ScintillaControlMBS::StyleGetFore(int style) const
{
    return fromScintilla(send(SCI_STYLEGETFORE, ulong(style)));
}

void ScintillaControlMBS::StyleSetBack(int style, Color color)
{
    send(SCI_STYLESETBACK, ulong(style), toScintilla(color));
}

Color ScintillaControlMBS::StyleGetBack(int style) const
{
    return fromScintilla(send(SCI_STYLEGETBACK, ulong(style)));
}

void ScintillaControlMBS::StyleSetBold(int style, bool bold)
{
    send(SCI_STYLESETBOLD, ulong(style), bold);
}

bool ScintillaControlMBS::StyleGetBold(int style) const
{
    return send(SCI_STYLEGETBOLD, ulong(style)) != 0;
}

void ScintillaControlMBS::StyleClearAll()
{
    // Copies the default style's attributes to the other styles, so set the default style first
    // and the individual ones after this call.
    send(SCI_STYLECLEARALL);
}

int ScintillaControlMBS::StyleAt(qint64 position) const
{
    // The message takes an unsigned position; without the lower bound -1 would turn into a huge
    // one. The line arguments of the marker and fold methods are bounded for the same reason.
    return int(send(SCI_GETSTYLEAT, ulong(std::max<qint64>(position, 0))));
}

ScintillaMarginMBS* ScintillaControlMBS::Margin(int number)
{
    if (number < 0 || number >= kMarginCount)
        throw OutOfBoundsException(QStringLiteral("The code editor has no margin %1").arg(number));
    // The control keeps ownership, so the pointer must not be deleted nor used after the control
    // is gone. Repeated calls with one number return the same object.
    return mMargins[size_t(number)].get();
}

void ScintillaControlMBS::MarkerDefine(int marker, int symbol)
{
    send(SCI_MARKERDEFINE, ulong(marker), symbol);
}

int ScintillaControlMBS::MarkerSymbol(int marker) const
{
    return int(send(SCI_MARKERSYMBOLDEFINED, ulong(marker)));
}

void ScintillaControlMBS::MarkerSetFore(int marker, Color color)
{
    send(SCI_MARKERSETFORE, ulong(marker), toScintilla(color));
}

void ScintillaControlMBS::MarkerSetBack(int marker, Color color)
{
    send(SCI_MARKERSETBACK, ulong(marker), toScintilla(color));
}

qint64 ScintillaControlMBS::MarkerGet(qint64 line) const
{
    // One bit per marker number: a line with markers 0 and 3 gives 1 + 8 = 9. The cast through
    // quint32 keeps marker 31 from making the result negative.
    return quint32(send(SCI_MARKERGET, ulong(std::max<qint64>(line, 0))));
}

qint64 ScintillaControlMBS::MarkerAdd(qint64 line, int marker)
{
    // Returns the component's handle for the new marker, or -1 when it could not be added.
    // MarkerDelete() takes the line and the marker number, not this handle.
    return send(SCI_MARKERADD, ulong(std::max<qint64>(line, 0)), marker);
}

void ScintillaControlMBS::MarkerDelete(qint64 line, int marker)
{
    // Removes one marker of that number from the line; -1 as the number removes all its markers.
    send(SCI_MARKERDELETE, ulong(std::max<qint64>(line, 0)), marker);
}

void ScintillaControlMBS::IndicatorSetFore(int indicator, Color color)
{
    send(SCI_INDICSETFORE, ulong(indicator), toScintilla(color));
}

Color ScintillaControlMBS::IndicatorFore(int indicator) const
{
    return fromScintilla(send(SCI_INDICGETFORE, ulong(indicator)));
}

void ScintillaControlMBS::IndicatorSetUnder(int indicator, bool under)
{
    send(SCI_INDICSETUNDER, ulong(indicator), under);
}

bool ScintillaControlMBS::IndicatorUnder(int indicator) const
{
    return send(SCI_INDICGETUNDER, ulong(indicator)) != 0;
}

void ScintillaControlMBS::IndicatorSetStyle(int indicator, int style)
{
    send(SCI_INDICSETSTYLE, ulong(indicator), style);
}

int ScintillaControlMBS::IndicatorStyle(int indicator) const
{
    return int(send(SCI_INDICGETSTYLE, ulong(indicator)));
}

void ScintillaControlMBS::SetSelectionBack(bool use, Color color)
{
    // With use off, the colour is ignored.
    send(SCI_SETSELBACK, ulong(use), toScintilla(color));
}

qint64 ScintillaControlMBS::FoldLevel(qint64 line) const
{
    // The value packs the nesting number in its low bits with flags above it, so test it with a
    // mask, as handleMarginClick() does for the header flag. A header at the base level reads
    // 0x2400: flag 0x2000 and level 0x400.
    return send(SCI_GETFOLDLEVEL, ulong(std::max<qint64>(line, 0)));
}

bool ScintillaControlMBS::FoldExpanded(qint64 line) const
{
    return send(SCI_GETFOLDEXPANDED, ulong(std::max<qint64>(line, 0))) != 0;
}

void ScintillaControlMBS::ToggleFold(qint64 line)
{
    send(SCI_TOGGLEFOLD, ulong(std::max<qint64>(line, 0)));
}

bool ScintillaControlMBS::AutoCompleteActive() const
{
    return send(SCI_AUTOCACTIVE) != 0;
}

void ScintillaControlMBS::AutoCompleteShow(qint64 lengthEntered, const QString& items)
{
    // Items and length are kept because selectFirstListMatch() needs them again after later keys,
    // when the list is still open and the word has grown.
    mLastListItems = items;
    mLastListLength = std::max<qint64>(lengthEntered, 0);
    SendScintilla(SCI_AUTOCSHOW, uintptr_t(mLastListLength), items.toUtf8().constData());
    // Corrects the component's first choice at once, before the user has typed anything further.
    selectFirstListMatch();
}

// What has been typed since the shown list's word began.
QByteArray ScintillaControlMBS::listWord() const
{
    // The component reports where the caret stood when the list opened, so the characters typed
    // before that are subtracted. With "Pri" at bytes 10 to 13 the list opens at 13 with length 3,
    // giving 10; after an "n" the caret is at 14 and the word is "Prin".
    const qint64 start = send(SCI_AUTOCPOSSTART) - mLastListLength;
    const qint64 caret = Position();
    // A caret moved before the word's start gives an empty word, which the caller matches with the
    // first entry of the list.
    if (start < 0 || caret < start)
        return {};
    const auto* typed =
        reinterpret_cast<const char*>(send(SCI_GETRANGEPOINTER, ulong(start), long(caret - start)));
    // The range pointer holds only until the document changes, hence the copy.
    return typed ? QByteArray(typed, caret - start) : QByteArray();
}

// The component picks the match that comes first in sorted order, and in the list's own order
// only for exact-case matches; the user sees the list's order, so the first entry there that
// begins with the typed word is the one to select.
void ScintillaControlMBS::selectFirstListMatch()
{
    // keyPressEvent() calls this after each key it passes on, so having no open list is the usual
    // case.
    if (!AutoCompleteActive() || mLastListItems.isEmpty())
        return;
    const QByteArray word = listWord();
    const bool ignoreCase = AutoCompleteIgnoreCase();
    // Asked from the component so that the items are split at the character it uses itself.
    const QChar separator{ushort(AutoCompleteSeparator())};
    for (const QString& item : mLastListItems.split(separator, Qt::SkipEmptyParts)) {
        const QByteArray entry = item.toUtf8();
        if (entry.size() < word.size())
            continue;
        // Lengths are compared as UTF-8 bytes, and the shorter entries were skipped, so the view
        // stays inside the entry. Ignoring case covers only ASCII letters here: "é" does not match
        // "É".
        const QByteArrayView head(entry.constData(), word.size());
        const bool matches = ignoreCase ? head.compare(word, Qt::CaseInsensitive) == 0 : head == word;
        if (matches) {
            // The whole entry is sent rather than the typed word, which would leave the choice to
            // the component again. For the list "Step", "Static" and the word "St" this picks
            // "Step", though "Static" sorts first. With no match the component's own selection
            // stands.
            SendScintilla(SCI_AUTOCSELECT, uintptr_t(0), entry.constData());
            return;
        }
    }
}

void ScintillaControlMBS::AutoCompleteCancel()
{
    send(SCI_AUTOCCANCEL);
}

void ScintillaControlMBS::AutoCompleteSetIgnoreCase(bool ignore)
{
    send(SCI_AUTOCSETIGNORECASE, ulong(ignore));
}

bool ScintillaControlMBS::AutoCompleteIgnoreCase() const
{
    return send(SCI_AUTOCGETIGNORECASE) != 0;
}

void ScintillaControlMBS::AutoCompleteSetMaxHeight(int rows)
{
    send(SCI_AUTOCSETMAXHEIGHT, ulong(rows));
}

int ScintillaControlMBS::AutoCompleteMaxHeight() const
{
    return int(send(SCI_AUTOCGETMAXHEIGHT));
}

void ScintillaControlMBS::AutoCompleteSetSeparator(int separator)
{
    send(SCI_AUTOCSETSEPARATOR, ulong(separator));
}

int ScintillaControlMBS::AutoCompleteSeparator() const
{
    return int(send(SCI_AUTOCGETSEPARATOR));
}

void ScintillaControlMBS::AutoCompleteSetOrder(int order)
{
    send(SCI_AUTOCSETORDER, ulong(order));
}

int ScintillaControlMBS::AutoCompleteOrder() const
{
    return int(send(SCI_AUTOCGETORDER));
}

QString ScintillaControlMBS::AutoCompleteCurrentText() const
{
    if (!AutoCompleteActive())
        return {};
    QByteArray text(1024, '\0');
    const long length = SendScintilla(SCI_AUTOCGETCURRENTTEXT, 0ul, static_cast<void*>(text.data()));
    // The length is bounded by the buffer of 1024 bytes, with its last byte left out for the
    // terminator.
    return QString::fromUtf8(text.constData(), std::clamp<long>(length, 0, text.size() - 1));
}

bool ScintillaControlMBS::EditUndo()
{
    send(SCI_UNDO);
    return true;
}

bool ScintillaControlMBS::EditCut()
{
    // With nothing selected the clipboard keeps what it has, and the result is still true.
    if (SelectionStart() == SelectionEnd())
        return true;
    // The copy has to come first, since the next call removes the text it reads.
    EditCopy();
    ReplaceSelectionBytes(QByteArray());
    return true;
}

bool ScintillaControlMBS::EditCopy()
{
    if (SelectionStart() == SelectionEnd())
        return true;
    ModalService::instance().setClipboardText(QString::fromUtf8(selectedBytes()));
    return true;
}

// What the component's own Copy takes: a rectangle gives the piece of each of its lines, each
// followed by a line end, where the bytes from its first corner to its last hold far more.
QByteArray ScintillaControlMBS::selectedBytes() const
{
    // The length counts the terminator the component writes after the text.
    const long size = SendScintilla(SCI_GETSELTEXT, 0ul, static_cast<void*>(nullptr));
    // For a selected "abc" the size is 4: the buffer takes the text and its terminator, and the
    // truncation leaves 3 bytes. The buffer has at least one byte, so there is room for a
    // terminator even when the size is 0.
    QByteArray bytes(std::max<long>(size, 1), '\0');
    SendScintilla(SCI_GETSELTEXT, 0ul, static_cast<void*>(bytes.data()));
    bytes.truncate(std::max<long>(size - 1, 0));
    return bytes;
}

bool ScintillaControlMBS::EditPaste()
{
    // Replaces the selection directly instead of sending the component's paste message, so the
    // text goes in with the line ends the clipboard gave it.
    ReplaceSelection(ModalService::instance().clipboardText());
    return true;
}

bool ScintillaControlMBS::EditClear()
{
    // Leaves the clipboard alone. With an empty selection the component deletes the character
    // after the caret, where EditCut() would do nothing.
    send(SCI_CLEAR);
    return true;
}

bool ScintillaControlMBS::EditSelectAll()
{
    send(SCI_SELECTALL);
    return true;
}

bool ScintillaControlMBS::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event goes on to the base filter, whose answer is returned. Close is
    // raised when the window is asked to close, before the window itself has handled the request.
    if (watched == mWatchedWindow && event->type() == QEvent::Close)
        guarded("Close", [&] { Close.raise(this); });
    return QsciScintilla::eventFilter(watched, event);
}

void ScintillaControlMBS::showEvent(QShowEvent* event)
{
    QsciScintilla::showEvent(event);
    placeInfoBar();
    if (mOpened)
        return;
    // Set before Open is raised, so a handler that hides and shows the control again does not
    // raise it twice. Later shows only place the info bar.
    mOpened = true;
    // The top-level window is known only once the control is shown. An editor that is its own
    // window has no other window to watch, so Close and ScaleFactorChanged are not set up for it.
    if (QWidget* top = window(); top && top != this) {
        mWatchedWindow = top;
        top->installEventFilter(this);
        if (QWindow* handle = top->windowHandle()) {
            mScaleFactor = handle->devicePixelRatio();
            connect(handle, &QWindow::screenChanged, this, [this, handle] {
                const double factor = handle->devicePixelRatio();
                // A move between screens of equal scale raises nothing; going from a ratio of 1.0
                // to 2.0 raises the event once with 2.0.
                if (factor == mScaleFactor)
                    return;
                mScaleFactor = factor;
                guarded("ScaleFactorChanged", [&] { ScaleFactorChanged.raise(this, factor); });
            });
        }
    }
    // Comes last, so the handler finds the info bar placed and the scale factor read.
    guarded("Open", [&] { Open.raise(this); });
}

void ScintillaControlMBS::resizeEvent(QResizeEvent* event)
{
    guardedEvent("ScintillaControlMBS::resizeEvent", [&] {
        QsciScintilla::resizeEvent(event);
        // Must follow the base handling, because the bar is placed by the viewport's new geometry.
        placeInfoBar();
    });
}

bool ScintillaControlMBS::viewportEvent(QEvent* event)
{
    bool handled = false;
    guardedEvent("ScintillaControlMBS::viewportEvent", [&] {
        handled = QsciScintilla::viewportEvent(event);
        // The viewport can change size while the control keeps its own, for example when a scroll
        // bar appears, and the bar has to follow then too.
        if (event->type() == QEvent::Resize)
            placeInfoBar();
    });
    return handled;
}

void ScintillaControlMBS::keyPressEvent(QKeyEvent* event)
{
    // Raised before the list is tested, so a list that the handler opens or closes decides what
    // Escape does below. The handler cannot hold the key back.
    guarded("Key", [&] { Key.raise(this, event->key(), qint64(event->modifiers().toInt())); });
    // Escape closes a shown list here; with none shown it goes on to the window (its Cancel).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !AutoCompleteActive() &&
        send(SCI_CALLTIPACTIVE) == 0) {
        // An ignored key event is passed on by Qt to the parent widget. Escape with a modifier, or
        // with a list or call tip showing, goes to the component instead.
        event->ignore();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    // The component narrows a shown list after every key, a list just shown included.
    selectFirstListMatch();
}

void ScintillaControlMBS::enterEvent(QEnterEvent* event)
{
    // The base class handles the event first, so the handler sees the component already updated;
    // leaving and moving the mouse follow the same order.
    QsciScintilla::enterEvent(event);
    guarded("MouseEnter", [&] { MouseEnter.raise(this); });
}

void ScintillaControlMBS::leaveEvent(QEvent* event)
{
    QsciScintilla::leaveEvent(event);
    guarded("MouseExit", [&] { MouseExit.raise(this); });
}

void ScintillaControlMBS::mouseMoveEvent(QMouseEvent* event)
{
    QsciScintilla::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    guarded("MouseMove", [&] { MouseMove.raise(this, at.x(), at.y()); });
}

void ScintillaControlMBS::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Qt counts the wheel in eighths of a degree, so one notch of a common mouse is 120. These raw
    // values go to the handler, not lines or pixels.
    const QPoint delta = event->angleDelta();
    bool handled = false;
    guarded("MouseWheel", [&] { handled = MouseWheel.raise(this, at.x(), at.y(), delta.x(), delta.y()); });
    // A handler that returns true takes the wheel over: the event is accepted and the editor does
    // not scroll. Otherwise the component scrolls as usual.
    if (handled) {
        event->accept();
        return;
    }
    QsciScintilla::wheelEvent(event);
}

void ScintillaControlMBS::dragEnterEvent(QDragEnterEvent* event)
{
    // Refreshed at each enter, move and drop. Handlers get a pointer to this one member, so its
    // content changes with the next drag event; the mime data belongs to the drag and must not be
    // kept.
    mDrag = DragItem{event->mimeData(), event->position().toPoint()};
    bool refused = false;
    guarded("DragEnter", [&] { refused = DragEnter.raise(this, &mDrag, qint64(event->proposedAction())); });
    // A true result from the handler refuses the drag, and the base class never sees the event.
    if (refused) {
        event->ignore();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void ScintillaControlMBS::dragLeaveEvent(QDragLeaveEvent* event)
{
    // A leave event carries neither data nor place, so the handler gets the item of the last enter
    // or move, with 0 as the action.
    guarded("DragExit", [&] { DragExit.raise(this, &mDrag, 0); });
    QsciScintilla::dragLeaveEvent(event);
}

void ScintillaControlMBS::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint at = event->position().toPoint();
    mDrag = DragItem{event->mimeData(), at};
    bool refused = false;
    guarded("DragOver",
            [&] { refused = DragOver.raise(this, at.x(), at.y(), &mDrag, qint64(event->proposedAction())); });
    // The answer counts for this move only, so a handler can refuse a drag over one place and let
    // it through over another.
    if (refused) {
        event->ignore();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void ScintillaControlMBS::dropEvent(QDropEvent* event)
{
    mDrag = DragItem{event->mimeData(), event->position().toPoint()};
    guarded("DropObject", [&] { DropObject.raise(this, &mDrag, qint64(event->proposedAction())); });
    // Runs whatever the handler did, since DropObject gives no answer: the handler sees the
    // document before the drop, and the component then treats the event in its own way.
    QsciScintilla::dropEvent(event);
}
