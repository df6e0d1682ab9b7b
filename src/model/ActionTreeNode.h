#pragma once

#include "logfile/FileSearchTarget.h"
#include "platform/TextBuffersPrivate.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>

class CmdDescriptor;
class OperationDescriptor;
class SearchDescriptor;
class SimpleActionNode;
class VariableTable;
class ViewNode;

// Base of every node of a mapping tree or macro tree. The base versions are neutral: they record
// nothing, transform nothing, accept no command and build nothing, so a plain node only groups its
// sub-nodes. Action kinds override what they need; one prototype of each kind answers the
// conversions and executes recorded commands without ever changing itself.
class ActionTreeNode : public std::enable_shared_from_this<ActionTreeNode>, public FileSearchNode
{
public:
    using Ptr = std::shared_ptr<ActionTreeNode>;
    using List = QList<Ptr>;

    // The name a node has until one is given: two double-quote characters.
    static inline const QString kUnsetName = QStringLiteral("\"\"");

    ActionTreeNode() = default;
    explicit ActionTreeNode(const QString& nodeName) { setName(nodeName); }
    virtual ~ActionTreeNode() = default;
    ActionTreeNode(const ActionTreeNode&) = delete;
    ActionTreeNode& operator=(const ActionTreeNode&) = delete;

    // Appends the child and makes this node its parent. A node already listed here or under another
    // parent stays listed there too, its parent then being this node. Throws
    // InvalidArgumentException for this node itself or a node it can be reached from, which would
    // make the tree a cycle. A missing child is ignored.
    void addSubNode(const Ptr& child);

    // Search phase: records this node's command on the hit's line for the span startIdx..endIdx.
    virtual void doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx);
    // Search phase: the text handed on to the next action of the group.
    virtual QString doStringAction(const QString& value);

    // Appends node and its whole subtree to list, in pre-order.
    void getAsList(const Ptr& node, List& list) const;

    QString getName() const { return name; }
    Ptr getParent() const { return parent.lock(); }
    // The sub-node at index, or none past the end. A negative index throws OutOfBoundsException.
    Ptr getSubNode(qint64 index) const;
    List& getSubNodes() { return subNodes; }
    const List& getSubNodes() const { return subNodes; }
    const QString& getType() const { return type; }
    bool getIgnoreErrors() const { return ignoreErrors; }

    // The saved value text; empty for a plain node.
    virtual QString getValueAsString() const;
    virtual void setValueFromString(const QString& text);

    // Mapping phase: executes a recorded command of this kind, writing the span's new text into
    // output. Answers false, leaving output alone, for a command of another kind.
    virtual bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                           VariableTable* variables, const QString& matchedText) const;
    // Whether handleCmd reads matchedText; a mapping pass cuts that text out of the line only for
    // the commands of kinds that read it (and hands the others an empty one).
    virtual bool readsMatchedText() const { return true; }
    // Writes text (then second, when given) into output as a handler's result. A pass that executes
    // many commands hands them one output buffer; it is filled in place when it is output's own and
    // large enough, so a command costs no allocation. Either text may be part of output itself.
    static void writeOutput(QString& output, QStringView text, QStringView second = {})
    {
        const qsizetype size = text.size() + second.size();
        // The usual case, output's own buffer with room and apart from both texts, costs no more
        // than the copy; everything else goes through outputRoom.
        if (QChar* to = roomInPlace(output, size, text, second)) {
            copyChars(second, copyChars(text, to));
            return;
        }
        writeOutputAnew(output, text, second);
    }
    // Makes output `size` characters long in a buffer of its own that holds neither source (the texts
    // the new one is made from) and returns its characters, for a handler to write in place. When a
    // source lies in output's old buffer (the value may be the output itself), `held` keeps that buffer
    // until the caller is done: read the sources through views taken before the call.
    static QChar* outputRoom(QString& output, qsizetype size, QString& held, QStringView source,
                             QStringView second = {})
    {
        if (QChar* to = roomInPlace(output, size, source, second))
            return to;
        return outputRoomAnew(output, size, held, source, second);
    }
    // Letter case ignored: ASCII is compared by hand, every other character by Qt's case folding.
    // Commands compare their keywords and arguments with it on every hit.
    static bool sameTextNoCase(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
        for (qsizetype i = 0; i < a.size(); ++i) {
            const char16_t x = a[i].unicode();
            const char16_t y = b[i].unicode();
            if (x == y)
                continue;
            if (x >= 128 || y >= 128)
                return sameTextFolded(a.mid(i), b.mid(i));
            if (lower(x) != lower(y))
                return false;
        }
        return true;
    }
    // Copies text to `to`, which it must not overlap, and returns the end of the copy. A command's
    // pieces are mostly a few characters: up to 16 are copied as two blocks of a fixed size, one
    // from the start and one ending at the end (they overlap when the text is shorter than both),
    // which beats both a call to the library's copy and a loop over the characters.
    static QChar* copyChars(QStringView text, QChar* to)
    {
        const qsizetype n = text.size();
        const QChar* from = text.data();
        if (n > 16)
            return std::copy_n(from, n, to);
        const auto twoBlocks = [from, to, n](auto block) {
            constexpr qsizetype units = qsizetype(sizeof(block) / sizeof(QChar));
            decltype(block) tail;
            std::memcpy(&block, static_cast<const void*>(from), sizeof(block));
            std::memcpy(&tail, static_cast<const void*>(from + n - units), sizeof(tail));
            std::memcpy(static_cast<void*>(to), &block, sizeof(block));
            std::memcpy(static_cast<void*>(to + n - units), &tail, sizeof(tail));
        };
        struct Units8
        {
            quint64 first;
            quint64 second;
        };
        if (n >= 8)
            twoBlocks(Units8());
        else if (n >= 4)
            twoBlocks(quint64());
        else if (n >= 2)
            twoBlocks(quint32());
        else if (n == 1)
            *to = *from;
        return to + n;
    }

    // The three factories of the prototype protocol. Each answers true when this prototype's kind
    // has done the work; false leaves the by-reference argument, or the item, as it was.
    virtual bool handlePopulateActionFromSimpleActions(const SimpleActionNode& saved, Ptr& action) const;
    virtual bool handlePopulateMappingTreeFromTreeView(const ViewNode& item, Ptr& action) const;
    virtual bool handlePopulateMappingTreeViewTree(const ActionTreeNode& node, ViewNode& item) const;

    // A conditional answers whether its last test matched; the search phase lets it gate its own
    // children only when this is true. Every other node answers false.
    virtual bool getCondState() const { return false; }
    // The search phase's use of a conditional ("if" node): prepareCondition once before the hits
    // (a conditional compiles its pattern there and raises RegexException when it does not
    // compile), then conditionHolds for each hit's group text, whose answer opens the gate.
    // The defaults test through doStringAction and getCondState.
    virtual void prepareCondition() {}
    virtual bool conditionHolds(QStringView text)
    {
        doStringAction(text.toString());
        return getCondState();
    }
    // True when doStringAction and doMetaAction keep no state in the node, so the search phase
    // may walk different hits through this node on several threads at once.
    virtual bool isSafeForParallelHits() const { return type.isEmpty(); }
    // False for a kind whose doMetaAction records no span: the search phase keeps no room for one.
    virtual bool recordsSpan() const { return true; }
    // False when doStringAction hands the text on untouched and reads nothing of it: the search
    // phase then gives such a node no text at all. A kind that answers false makes its
    // doStringAction final, so no subclass can start to read the text unnoticed.
    virtual bool usesGroupText() const { return true; }

    // How the node's commands use the run's variables. A mapping pass may run lines on several
    // threads only while its commands do not both write and read variables; it reads this of every
    // node of the mapping tree (a macro node answers for the macro it names, see
    // MacroActionTreeNode::variableUseOfTree).
    enum VariableUse { NoVariables = 0, ReadsVariables = 1, WritesVariables = 2 };
    // By default: ReadsVariables when one of the argument texts begins with "$".
    virtual int variableUse() const;

    // The node's argument record, for the kinds that keep one; none otherwise.
    virtual std::shared_ptr<OperationDescriptor> getArguments() const { return nullptr; }

    // What the file search reads of a top-level node: its keyword and its two argument texts.
    QString fileSearchNodeType() const override { return type; }
    QString fileSearchAmount() const override;
    QString fileSearchInputBase() const override;

    void setIgnoreErrors(bool value) { ignoreErrors = value; }
    void setName(const QString& text) { name = text; }
    void setParent(const Ptr& node) { parent = node; }
    void setType(const QString& text) { type = text; }

protected:
    // Letter case ignored. Every recorded command is offered to the prototypes in turn, so the
    // common refusal (another length, another letter) is decided at the first difference.
    bool isOwnKeyword(QStringView text) const
    {
        // A recorded command usually carries the very text of its kind's keyword: that is decided here,
        // without a call, and any other text by a comparison out of the way.
        return (text.size() == type.size() && text.data() == type.constData()) || isOwnKeywordText(text);
    }
    // A new node of this prototype's kind with the given name; none for kinds that make no nodes,
    // which leaves the factories neutral.
    virtual Ptr makeNode(const QString& name) const;

    bool ignoreErrors = false;
    QString name = kUnsetName;
    std::weak_ptr<ActionTreeNode> parent;
    List subNodes;
    QString type;

private:
    // Whether target is this node or stands somewhere below it.
    bool reaches(const ActionTreeNode* target) const;
    // The usual case of outputRoom, told without a call: output's own buffer has room for `size`
    // characters from its start and holds neither source. It is given that length and its
    // characters are returned; otherwise nothing is changed and the answer is none.
    static QChar* roomInPlace(QString& output, qsizetype size, QStringView source, QStringView second)
    {
        const QChar* begin = output.constData();
        const QChar* end = begin + output.capacity();
        const auto apart = [begin, end](QStringView part) {
            return part.isEmpty() || part.data() >= end || part.data() + part.size() <= begin;
        };
        if (!output.isDetached() || TextBuffers::roomFromStart(output) < size || !apart(source) ||
            !apart(second))
            return nullptr;
        QStringPrivate& d = output.data_ptr();
        d.size = size;
        d.data()[size] = u'\0';
        return reinterpret_cast<QChar*>(d.data());
    }
    // outputRoom's other cases: output shared, too small, or holding a source.
    Q_NEVER_INLINE static QChar* outputRoomAnew(QString& output, qsizetype size, QString& held,
                                                QStringView source, QStringView second);
    static bool sameTextFolded(QStringView a, QStringView b);
    bool isOwnKeywordText(QStringView text) const;
    // writeOutput's rare case, kept out of its way: output shared, too small, or holding a text.
    Q_NEVER_INLINE static void writeOutputAnew(QString& output, QStringView text, QStringView second);
};
