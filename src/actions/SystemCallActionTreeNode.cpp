#include "actions/SystemCallActionTreeNode.h"

#include "platform/Exceptions.h"
#include "platform/MemoryLimit.h"
#include "vars/VariableTable.h"

#include <QHash>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace {

const QString kShell = QStringLiteral("/bin/sh");
constexpr int kPollMs = 20;

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

std::shared_ptr<SearchDescriptor> entry(qint64 number, const QString& text, bool failure)
{
    auto result = std::make_shared<SearchDescriptor>();
    result->lineDesc = std::make_shared<LineDescriptor>(number, 0, text);
    // Output lines carry a match record that holds nothing; the error entry's holds its message.
    result->rxMatch =
        failure ? std::make_shared<const SearchMatch>(text, MatchGroups()) : SearchMatch::empty();
    return result;
}

void appendLines(SearchResults& results, const QByteArray& output)
{
    if (output.isEmpty())
        return;
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        results.append(entry(results.size() + 1, line, false));
}

// The memory the entries of an output take besides its bytes: its text, split into lines, and each
// line's entry (measured: some 350 bytes for a short line).
qint64 entriesCost(qint64 bytes, qint64 lineEnds)
{
    constexpr qint64 kBytesPerEntry = 384;
    return 4 * bytes + (lineEnds + 1) * kBytesPerEntry;
}

// The characters that end a shell word besides blanks.
constexpr QStringView kWordEnds = u";&|()<>`";

// text with a backslash before each of specials, without NUL characters (no shell argument holds one).
QString backslashed(QStringView text, QStringView specials)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (QChar c : text) {
        if (specials.contains(c))
            escaped += QLatin1Char('\\');
        if (c.unicode() != 0)
            escaped += c;
    }
    return escaped;
}

// Where the command as written stands for the shell at each character, so that a value put in
// reads back as exactly its text: inside quotes the user wrote, the quote is closed around the
// value's word and opened again; in a comment, a line break would end the comment. A backquoted
// command is read by the caller on its own (see CommandFormer).
class ShellContext
{
public:
    static inline const QString kHereDocumentMessage =
        QStringLiteral("A value that would end the here-document \"%1\" cannot be put into it: ");

    // out is the command formed so far, which a here-document's lines are checked in.
    explicit ShellContext(const QString& out) : mOut(out) {}

    // How many characters from at the shell takes as one (an escaped character is two), after
    // updating the context for them; 0 at a backquote that begins a command.
    qsizetype step(const QString& command, qsizetype at)
    {
        const QChar c = command[at];
        const QChar next = at + 1 < command.size() ? command[at + 1] : QChar();
        const Kind top = this->top();
        if (top == Kind::Comment) {
            if (c == QLatin1Char('\n')) {
                pop();
                startHereDocument();
            }
            return 1;
        }
        if (top == Kind::HereDocument)
            return hereDocumentStep(command, at);
        if (c == QLatin1Char('\\') && !next.isNull() && top != Kind::Single)
            return 2;
        if (top == Kind::Single) {
            if (c == QLatin1Char('\''))
                pop();
            return 1;
        }
        if (c == QLatin1Char('`'))
            return 0;
        if (c == QLatin1Char('$') && next == QLatin1Char('(')) {
            // "$((" is arithmetic, whose "<<" is a shift; each of its parentheses ends one level.
            if (at + 2 < command.size() && command[at + 2] == QLatin1Char('(')) {
                mStack.insert(mStack.end(), 2, Kind::Arithmetic);
                return 3;
            }
            pushSubstitution();
            return 2;
        }
        // The shell reads "${...}" with quotes of its own: within double quotes (or $((...)), read as
        // within them) a '"' there opens one.
        if (c == QLatin1Char('$') && next == QLatin1Char('{')) {
            const bool quoted = top == Kind::Double || top == Kind::Brace || inArithmetic();
            mStack.push_back(quoted ? Kind::Brace : Kind::UnquotedBrace);
            return 2;
        }
        if (top == Kind::UnquotedBrace) {
            if (c == QLatin1Char('}'))
                pop();
            else if (c == QLatin1Char('\''))
                mStack.push_back(Kind::Single);
            else if (c == QLatin1Char('"'))
                mStack.push_back(Kind::Double);
            return 1;
        }
        if (top == Kind::Brace) {
            if (c == QLatin1Char('}'))
                pop();
            else if (c == QLatin1Char('"'))
                mStack.push_back(Kind::Double);
            return 1;
        }
        if (top == Kind::Double) {
            if (c == QLatin1Char('"'))
                pop();
            return 1;
        }
        // Within $((...)) quotes quote nothing, "#" begins no comment and "<<" is a shift.
        const bool arithmetic = inArithmetic();
        if (c == QLatin1Char('<') && next == QLatin1Char('<') && !arithmetic)
            return readHereDocumentWord(command, at);
        // The ")" after a case pattern ends no parenthesis.
        if (!arithmetic && isWord(command, at, u"case")) {
            mStack.push_back(Kind::Case);
            return 4;
        }
        if (top == Kind::Case && isWord(command, at, u"esac")) {
            pop();
            return 4;
        }
        if (c == QLatin1Char('\n'))
            startHereDocument();
        else if (c == QLatin1Char('\'') && !arithmetic)
            mStack.push_back(Kind::Single);
        else if (c == QLatin1Char('"') && !arithmetic)
            mStack.push_back(Kind::Double);
        else if (c == QLatin1Char('('))
            mStack.push_back(Kind::Parenthesis);
        else if (c == QLatin1Char(')') &&
                 (top == Kind::Parenthesis || top == Kind::Substitution || top == Kind::Arithmetic))
            pop();
        else if (c == QLatin1Char('#') && !arithmetic && startsWord(command, at))
            mStack.push_back(Kind::Comment);
        return 1;
    }

    // value as the shell should read it where the context stands. Throws InvalidArgumentException
    // for a value that would end a here-document.
    QString word(const QString& value)
    {
        QString quoted;
        switch (inArithmetic() ? Kind::Arithmetic : top()) {
        case Kind::HereDocument: {
            DocumentLevel& level = mLevels.back();
            level.valueInLine = true;
            level.lineStart = false;
            const HereDocument& document = level.documents.front();
            if (value.contains(QLatin1Char('\n')))
                throw InvalidArgumentException(kHereDocumentMessage.arg(document.word) + value);
            quoted = backslashed(value, document.quoted ? QStringView() : kExpanding);
            break;
        }
        case Kind::Single:
            quoted = QLatin1Char('\'') + SystemCallActionTreeNode::shellQuote(value) + QLatin1Char('\'');
            break;
        case Kind::Double:
        case Kind::Brace:
            // Closing the quotes would not leave them inside "${...}"; escaping holds everywhere.
            quoted = backslashed(value, u"\\`$\"");
            break;
        case Kind::Arithmetic:
            // Quotes are no quotes there, and a ")" of the value would end it: a number still counts.
            quoted = backslashed(value, u"\\`$\"()");
            break;
        case Kind::Comment:
            quoted = SystemCallActionTreeNode::shellQuote(value).remove(QLatin1Char('\n'));
            break;
        default:
            quoted = SystemCallActionTreeNode::shellQuote(value);
            break;
        }
        return quoted;
    }

    // Whether the first reading of a backquoted command here also takes the backslash from \":
    // within double quotes, an arithmetic expansion or a here-document.
    bool backquoteInQuotes() const
    {
        const Kind kind = top();
        return kind == Kind::Double || kind == Kind::Brace || inArithmetic() || kind == Kind::HereDocument;
    }

    // A backquoted command went into out: a line it is part of may hold a value.
    void backquoteWritten()
    {
        if (top() == Kind::HereDocument)
            mLevels.back().valueInLine = true;
    }

    // Checks the last line of a here-document the command ends in.
    void finish() { checkHereDocumentLine(); }

private:
    // What the shell expands in the text of a here-document.
    static constexpr QStringView kExpanding = u"\\`$";

    enum class Kind {
        Plain,
        Single,
        Double,
        Brace,
        // "${" outside double quotes: nothing in it starts a subshell, a here-document or a comment.
        UnquotedBrace,
        Parenthesis,
        // "$(": a here-document it names and does not begin before its ")" ends there, unread.
        Substitution,
        Arithmetic,
        Case,
        Comment,
        HereDocument
    };

    // A here-document's end word, without its quotes; with any quote, its text is not expanded.
    struct HereDocument
    {
        QString word;
        bool quoted = false;
        bool stripTabs = false;
    };

    // "<<", an optional "-" and the end word: taken whole, so nothing in the word is a placeholder.
    qsizetype readHereDocumentWord(const QString& command, qsizetype at)
    {
        HereDocument document;
        qsizetype end = at + 2;
        if (end < command.size() && command[end] == QLatin1Char('-')) {
            document.stripTabs = true;
            ++end;
        }
        while (end < command.size() &&
               (command[end] == QLatin1Char(' ') || command[end] == QLatin1Char('\t')))
            ++end;
        QChar quote;
        for (; end < command.size(); ++end) {
            const QChar c = command[end];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    document.word += c;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                document.quoted = true;
            } else if (c == QLatin1Char('\\') && end + 1 < command.size()) {
                document.quoted = true;
                document.word += command[++end];
            } else if (c.isSpace() || kWordEnds.contains(c)) {
                break;
            } else {
                document.word += c;
            }
        }
        mPending.push_back(document);
        return end - at;
    }

    // The here-documents a line named, read one after the other from the next line on, and where
    // their reading stands. A here-document inside one (in its $(...)) has a level of its own.
    struct DocumentLevel
    {
        std::vector<HereDocument> documents;
        bool lineStart = true;
        bool valueInLine = false;
        qsizetype lineOut = 0;
    };

    void pushSubstitution()
    {
        mStack.push_back(Kind::Substitution);
        mPendingBefore.push_back(mPending.size());
    }

    void pop()
    {
        if (mStack.back() == Kind::HereDocument) {
            mLevels.pop_back();
        } else if (mStack.back() == Kind::Substitution) {
            if (mPending.size() > mPendingBefore.back())
                mPending.resize(mPendingBefore.back());
            mPendingBefore.pop_back();
        }
        mStack.pop_back();
    }

    // At the end of a command line the here-documents it named begin, one after the other.
    void startHereDocument()
    {
        if (mPending.empty())
            return;
        mLevels.push_back({std::move(mPending)});
        mPending.clear();
        mStack.push_back(Kind::HereDocument);
        beginLine(1);
    }

    void beginLine(qsizetype newlineLength)
    {
        DocumentLevel& level = mLevels.back();
        level.lineStart = true;
        level.valueInLine = false;
        level.lineOut = mOut.size() + newlineLength;
    }

    QStringView lineText(QStringView line) const
    {
        if (mLevels.back().documents.front().stripTabs)
            while (line.startsWith(QLatin1Char('\t')))
                line = line.mid(1);
        return line;
    }

    // A line that a value helped to make must not be the end word.
    void checkHereDocumentLine() const
    {
        if (top() != Kind::HereDocument || !mLevels.back().valueInLine)
            return;
        const QStringView line = QStringView(mOut).mid(mLevels.back().lineOut);
        const QString& word = mLevels.back().documents.front().word;
        if (lineText(line) == word)
            throw InvalidArgumentException(kHereDocumentMessage.arg(word) + line.toString());
    }

    qsizetype hereDocumentStep(const QString& command, qsizetype at)
    {
        DocumentLevel& level = mLevels.back();
        const HereDocument& document = level.documents.front();
        if (level.lineStart) {
            level.lineStart = false;
            qsizetype end = command.indexOf(QLatin1Char('\n'), at);
            if (end < 0)
                end = command.size();
            if (lineText(QStringView(command).mid(at, end - at)) == document.word) {
                // The end word's line, with its line break: the next here-document or the command.
                level.documents.erase(level.documents.begin());
                if (level.documents.empty())
                    pop();
                else
                    beginLine(end - at + 1);
                return std::min(end + 1, command.size()) - at;
            }
        }
        const QChar c = command[at];
        if (c == QLatin1Char('\n')) {
            checkHereDocumentLine();
            beginLine(1);
            return 1;
        }
        if (document.quoted)
            return 1;
        if (c == QLatin1Char('\\') && at + 1 < command.size())
            return command[at + 1] == QLatin1Char('\n') ? 1 : 2;
        if (c == QLatin1Char('`'))
            return 0;
        if (c == QLatin1Char('$') && at + 1 < command.size() && command[at + 1] == QLatin1Char('(')) {
            if (at + 2 < command.size() && command[at + 2] == QLatin1Char('(')) {
                mStack.insert(mStack.end(), 2, Kind::Arithmetic);
                return 3;
            }
            pushSubstitution();
            return 2;
        }
        return 1;
    }

    Kind top() const { return mStack.empty() ? Kind::Plain : mStack.back(); }
    // Whether the text stands in $((...)), its parentheses included, and not in a command inside it.
    bool inArithmetic() const
    {
        for (auto kind = mStack.rbegin(); kind != mStack.rend(); ++kind) {
            if (*kind == Kind::Arithmetic)
                return true;
            if (*kind != Kind::Parenthesis)
                return false;
        }
        return false;
    }
    static bool isWord(const QString& command, qsizetype at, QStringView word)
    {
        const qsizetype end = at + word.size();
        return startsWord(command, at) && QStringView(command).mid(at, word.size()) == word &&
               (end == command.size() || !isNameChar(command[end]));
    }
    static bool startsWord(const QString& command, qsizetype at)
    {
        if (at == 0)
            return true;
        const QChar before = command[at - 1];
        return before.isSpace() || kWordEnds.contains(before);
    }

    const QString& mOut;
    std::vector<Kind> mStack;
    std::vector<HereDocument> mPending;
    // One per HereDocument of the stack, in the same order.
    std::vector<DocumentLevel> mLevels;
    // For each Substitution of the stack, how many here-documents were named before it.
    std::vector<size_t> mPendingBefore;
};

// Puts the values into a command in one pass over it. The shell reads a backquoted command twice:
// first the backslashes before \\, `, $ and (see backquoteInQuotes) " go, then what is left runs
// as a command of its own. So its text is read here the same way, formed as a command of its own
// and escaped again for the first reading, however deep the backquotes are nested.
class CommandFormer
{
public:
    CommandFormer(const QString& filePath, const SystemCallActionTreeNode::Inputs& inputs)
        : mFilePath(filePath), mInputs(inputs), mResults(inputs.groups.isEmpty() ? inputs.results : nullptr),
          mResultCount(mResults ? mResults->size() : inputs.groups.size())
    {
    }

    // escaped marks the "$" characters of command whose backslash the first reading of backquotes
    // took away: as written, they were no placeholders.
    QString form(const QString& command, const std::vector<bool>& escaped = {})
    {
        QString out;
        out.reserve(command.size() + mFilePath.size() + 16);
        ShellContext context(out);
        qsizetype at = 0;
        while (at < command.size()) {
            const bool placeholderStart =
                command[at] == QLatin1Char('$') && !(size_t(at) < escaped.size() && escaped[size_t(at)]);
            if (placeholderStart && putValue(command, at, context, out))
                continue;
            const qsizetype taken = context.step(command, at);
            if (taken == 0) {
                at = putBackquoted(command, escaped, at, context, out);
                continue;
            }
            out += QStringView(command).mid(at, taken);
            at += taken;
        }
        context.finish();
        return out;
    }

private:
    // The value of the placeholder at at, if any, put into out; at is moved past it.
    bool putValue(const QString& command, qsizetype& at, ShellContext& context, QString& out)
    {
        const QStringView rest = QStringView(command).mid(at);
        if (!mFileDone && rest.left(5).compare(u"$FILE", Qt::CaseInsensitive) == 0) {
            out += context.word(mFilePath);
            mFileDone = true;
            at += 5;
            return true;
        }
        qsizetype digits = 1;
        while (digits < rest.size() && isAsciiDigit(rest[digits]) && digits < 10)
            ++digits;
        if (digits == 1)
            return false;
        // Results are taken in order and, within one, its groups from 0 up; each fills the first
        // placeholder still open that reads "$" and its number, so "$1" is tried before "$10" and
        // may take the start of "$10", leaving the 0 behind it. Here that comes down to: of the
        // numbers the digits begin with (without a leading zero), the one whose next result comes
        // first, the smallest number among those of the same result.
        qint64 best = -1;
        qsizetype bestResult = mResultCount;
        qsizetype bestDigits = 0;
        qint64 group = 0;
        for (qsizetype taken = 1; taken < digits; ++taken) {
            group = group * 10 + (rest[taken].unicode() - '0');
            const qsizetype r = nextResultWith(group);
            if (r < bestResult) {
                best = group;
                bestResult = r;
                bestDigits = taken + 1;
            }
            if (group == 0)
                break;
        }
        // No result is left to fill it: it stays as written, and the shell reads it as its own.
        if (best < 0)
            return false;
        out += context.word(groupOf(bestResult, best));
        mUsedOfGroup[best] = bestResult + 1;
        at += bestDigits;
        return true;
    }

    // The next result, after those already used for group, that has the group; mResultCount when
    // none has.
    qsizetype nextResultWith(qint64 group)
    {
        qsizetype r = mUsedOfGroup.value(group, 0);
        while (r < mResultCount && groupCountOf(r) <= group)
            ++r;
        return r;
    }

    // The backquoted command that begins at at, formed and put into out; returns where it ends.
    qsizetype putBackquoted(const QString& command, const std::vector<bool>& escaped, qsizetype at,
                            ShellContext& context, QString& out)
    {
        const bool inQuotes = context.backquoteInQuotes();
        QString body;
        std::vector<bool> bodyEscaped;
        qsizetype end = at + 1;
        for (; end < command.size() && command[end] != QLatin1Char('`'); ++end) {
            QChar c = command[end];
            bool wasEscaped = size_t(end) < escaped.size() && escaped[size_t(end)];
            if (c == QLatin1Char('\\') && end + 1 < command.size()) {
                const QChar next = command[end + 1];
                if (next == QLatin1Char('\n')) {
                    ++end;
                    continue;
                }
                if (next == QLatin1Char('\\') || next == QLatin1Char('`') || next == QLatin1Char('$') ||
                    (inQuotes && next == QLatin1Char('"'))) {
                    c = next;
                    ++end;
                    wasEscaped =
                        next == QLatin1Char('$') || (size_t(end) < escaped.size() && escaped[size_t(end)]);
                }
            }
            body += c;
            bodyEscaped.push_back(wasEscaped);
        }
        const QString formed = form(body, bodyEscaped);
        out += QLatin1Char('`');
        out += backslashed(formed, inQuotes ? u"\\`$\"" : u"\\`$");
        if (end < command.size()) {
            out += QLatin1Char('`');
            ++end;
        }
        context.backquoteWritten();
        return end;
    }

    const SearchMatch* matchOf(qsizetype r) const
    {
        const SearchDescriptor* result = (*mResults)[r].get();
        return result ? result->rxMatch.get() : nullptr;
    }
    qint64 groupCountOf(qsizetype r) const
    {
        if (!mResults)
            return mInputs.groups[r].size();
        const SearchMatch* match = matchOf(r);
        return match ? match->groupCount() : 0;
    }
    QString groupOf(qsizetype r, qint64 group) const
    {
        return mResults ? matchOf(r)->subString(int(group)) : mInputs.groups[r][qsizetype(group)];
    }

    const QString& mFilePath;
    const SystemCallActionTreeNode::Inputs& mInputs;
    const SearchResults* mResults;
    const qsizetype mResultCount;
    QHash<qint64, qsizetype> mUsedOfGroup;
    bool mFileDone = false;
};

} // namespace

QString SystemCallActionTreeNode::shellQuote(const QString& text)
{
    QString word;
    word.reserve(text.size() + 2);
    word += QLatin1Char('\'');
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            word += QStringLiteral("'\\''");
        else if (c.unicode() != 0)
            word += c;
    }
    word += QLatin1Char('\'');
    return word;
}

QString SystemCallActionTreeNode::formCommand(const QString& command, const QString& filePath,
                                              const Inputs& inputs)
{
    return CommandFormer(filePath, inputs).form(command);
}

SystemCallActionTreeNode::CallOutcome SystemCallActionTreeNode::runSystemCall(const QString& filePath,
                                                                              const QString& command,
                                                                              const Inputs& inputs) const
{
    CallOutcome outcome;
    SearchResults& results = outcome.lines;
    const auto fail = [&outcome](const QString& message) {
        outcome.failure = message;
        outcome.lines.append(entry(outcome.lines.size() + 1, message + kFailureSuffix, true));
    };
    try {
        const QString written = command.isEmpty() ? requireDescriptor("its command").amount : command;
        const QString formed = formCommand(written, filePath, inputs);
        const std::atomic<qint64>* kill =
            inputs.killFlag ? inputs.killFlag : (inputs.variables ? inputs.variables->killFlag() : nullptr);

        QProcess process;
        // The shell leads a process group of its own, so Cancel stops what it started too.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Nothing is ever written to the command: one that reads its input finds it empty and goes on.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(kShell, {QStringLiteral("-c"), formed}, QIODevice::ReadOnly);
        if (!process.waitForStarted()) {
            fail(QStringLiteral("The system command could not be started (%1)").arg(process.errorString()));
            return outcome;
        }
        const auto stop = [&process] {
            if (const qint64 id = process.processId(); id > 0)
                ::kill(-pid_t(id), SIGKILL);
            process.kill();
            process.waitForFinished();
        };
        const std::function<qint64()> freeMemory =
            inputs.freeMemory ? inputs.freeMemory : [] { return MemoryLimit::availableBytes(); };
        const qint64 stopBelow = MemoryLimit::stopBelow(freeMemory());
        QByteArray output;
        qint64 lineEnds = 0;
        // Whether the entries of the output so far would leave less than stopBelow free.
        const auto tooLarge = [&] {
            const qint64 free = freeMemory();
            return free >= 0 && free - entriesCost(output.size(), lineEnds) < stopBelow;
        };
        const auto take = [&] {
            const QByteArray more = process.readAll();
            lineEnds += more.count('\n');
            output += more;
        };
        bool cancelled = false;
        bool overflowed = false;
        while (!process.waitForFinished(kPollMs)) {
            take();
            if (process.state() == QProcess::NotRunning)
                break;
            if (kill && kill->load(std::memory_order_relaxed) == 1) {
                stop();
                cancelled = true;
                break;
            }
            if (tooLarge()) {
                stop();
                overflowed = true;
                break;
            }
        }
        take();
        if (overflowed || tooLarge()) {
            output.clear();
            fail(kOutputTooLarge);
            return outcome;
        }
        appendLines(results, output);
        if (cancelled)
            fail(QStringLiteral("The system command was cancelled"));
        else if (process.exitStatus() == QProcess::CrashExit)
            fail(QStringLiteral("The system command crashed (%1)").arg(process.errorString()));
        else if (process.exitCode() != 0)
            fail(QStringLiteral("The system command ended with exit status %1").arg(process.exitCode()));
    } catch (const RuntimeException& e) {
        fail(e.message());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return outcome;
}
