#pragma once

#include "vars/VarDescriptor.h"
#include "vars/VarTableState.h"
#include "vars/VariableDictionary.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The named text values that the user, the scripts and the actions of one analysis window share.
// A variable is "user" (entered in the Data Table window), "script" (created by a script's SetVar)
// or "mapping" (written by a "var" action during a run). The run's worker threads and the
// user-interface thread use one table: every operation is atomic under the dictionary's lock, and
// the table replaces a descriptor instead of changing one that someone else may hold.
class VariableTable
{
public:
    static inline const QString kUser = QStringLiteral("user");
    static inline const QString kScript = QStringLiteral("script");
    static inline const QString kMapping = QStringLiteral("mapping");

    VariableTable() = default;
    virtual ~VariableTable() = default;
    VariableTable(const VariableTable&) = delete;
    VariableTable& operator=(const VariableTable&) = delete;

    // A text that begins with "$" names a variable and yields its value (VariableNotFoundException
    // when there is none); any other text, the empty one included, is itself.
    virtual QString checkForVar(const QString& text) const;
    // Every variable but the "mapping" ones, in the table's order; the descriptors themselves.
    virtual std::shared_ptr<VarTableState> generateStateRecord() const;
    // A numeric argument: "&d", "&b", "&h", "&o" prefixes (letter case ignored), a "$" name whose
    // value is read by the same rules, or plain decimal digits. Variables that name each other in a
    // circle raise InvalidArgumentException naming the circle.
    virtual quint64 getAsUInt64(const QString& text) const;
    virtual bool hasVar(const QString& name) const;
    // Empties the table, then stores each descriptor of the record under its name (a later one of
    // the same name wins). NilObjectException, after emptying, for a missing record or element.
    virtual void populateFromStateRecord(const std::shared_ptr<VarTableState>& state);
    // Removes the variable only while it is a "mapping" one.
    virtual void removeVariable(const QString& name);
    // A script's SetVar: InvalidVariableName without the leading "$", IllegalVariableAccess for a
    // variable that is neither "user" nor "script"; a new name becomes a "script" variable.
    virtual void setUserVariable(const QString& name, const QString& value);
    // Stores the descriptor under its name, replacing any variable of that name whatever its type.
    virtual void setVariable(const std::shared_ptr<VarDescriptor>& descriptor);

    // What a "var" command does: the name becomes a "mapping" variable holding value.
    void setMappingValue(const QString& name, QStringView value);

    // Puts the variables' values into text, one variable after the other in the table's order (the
    // order it lists them everywhere): each replaces every occurrence of its name, as plain text
    // and without letter case as names are told apart, in the text the one before it left. So a
    // value holding the name of a later variable is replaced in its turn, and a name listed before
    // a longer one that begins with it replaces that beginning. afterEach, when given, is called
    // with the text as each variable has left it.
    QString substituteVariables(const QString& text,
                                const std::function<void(const QString&)>& afterEach = {}) const;

    // Copies of every variable, in the table's order, read at one moment: what a window shows.
    QList<VarDescriptor> snapshot() const;
    // The Data Table's Apply of one "user" row: an existing variable keeps its name, scope and type
    // and takes the value; a new one is stored with the given type.
    void applyUserRow(const QString& name, const QString& value, const QString& type);
    // The Data Table's Delete: removes the variable whatever its type; false when there is none.
    bool deleteVariable(const QString& name);
    // Replaces the content with other's variables (for a run that works on a copy of its own).
    void copyFrom(const VariableTable& other);

    // The kill flag of the run that uses the table, so long commands (scripts, system commands)
    // stop on Cancel; null outside a run.
    void setKillFlag(const std::atomic<qint64>* flag) { mKillFlag.store(flag, std::memory_order_release); }
    const std::atomic<qint64>* killFlag() const { return mKillFlag.load(std::memory_order_acquire); }

    // A mapping pass that runs lines on several threads keeps "the last line written wins": it
    // takes a pass number once, and each worker holds an OrderedWriter for the table, telling it the
    // line it executes. The worker's "mapping" writes then stay with it (it reads them back itself)
    // and go into the table when the writer ends, so workers never wait for each other; a write of
    // an earlier line of the pass never replaces a later one's.
    static quint64 beginOrderedPass();
    class OrderedWriter
    {
    public:
        OrderedWriter(VariableTable& table, quint64 pass);
        ~OrderedWriter();
        OrderedWriter(const OrderedWriter&) = delete;
        OrderedWriter& operator=(const OrderedWriter&) = delete;

        void setLine(qint64 line) { mStamp = (mPass << kLineBits) | quint64(std::max<qint64>(line, 0) + 1); }
        // Puts the latest value of each name into the table now.
        void publish();

    private:
        friend class VariableTable;
        struct Pending
        {
            QString name;
            QString value;
            quint64 stamp;
        };
        const Pending* find(const QString& name) const;

        VariableTable& mTable;
        quint64 mPass;
        quint64 mStamp = 0;
        std::vector<Pending> mPending;
        OrderedWriter* mOuter;
    };

    VariableDictionary variables;

private:
    static constexpr int kLineBits = 40;
    // Whether a write stamped `stamp` may replace the entry; records the stamp when it may.
    static bool mayReplace(VariableDictionary::Entry& entry, quint64 stamp);
    // The writer of this thread for this table, if any.
    OrderedWriter* writerOfThisThread() const;
    void storeMappingValue(const QString& name, QStringView value, quint64 stamp);

    std::atomic<const std::atomic<qint64>*> mKillFlag{nullptr};
};
