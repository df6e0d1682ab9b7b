#include "platform/MemoryLimit.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <optional>

namespace MemoryLimit {

namespace {

// A limit this large means none (version 1 writes the largest page count it can hold).
constexpr qint64 kNoLimit = qint64(1) << 60;
// The kernel kills a program while a few hundred megabytes still count as available, and a run
// can take two gigabytes a second: the floor leaves room for both.
constexpr qint64 kStopBelow = qint64(1) << 30;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

std::optional<qint64> number(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The value after "key" on its own line of a "key value [unit]" text.
std::optional<qint64> field(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && (parts[0] == key || parts[0] == key + ':'))
            return number(parts[1]);
    }
    return std::nullopt;
}

// The control group paths of the process: the version 1 memory group's, and the version 2 one's.
struct Groups
{
    QByteArray memoryV1;
    QByteArray unified;
    bool hasV1 = false;
    bool hasUnified = false;
};

Groups groupsOf(const QByteArray& cgroupText)
{
    Groups groups;
    for (const QByteArray& line : cgroupText.split('\n')) {
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QByteArray path = line.mid(second + 1).trimmed();
        if (controllers.isEmpty()) {
            groups.unified = path;
            groups.hasUnified = true;
        } else if (controllers.split(',').contains("memory")) {
            groups.memoryV1 = path;
            groups.hasV1 = true;
        }
    }
    return groups;
}

// The group's path and each of its parents up to the root.
QList<QByteArray> levels(QByteArray path)
{
    QList<QByteArray> out;
    while (true) {
        out.append(path);
        if (path.isEmpty() || path == "/")
            break;
        const qsizetype slash = path.lastIndexOf('/');
        path = slash <= 0 ? QByteArray("/") : path.left(slash);
    }
    return out;
}

QString under(const char* root, const QByteArray& path, const char* file)
{
    QString dir = QString::fromLatin1(root) + QString::fromUtf8(path);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QString::fromLatin1(file);
}

void lower(std::optional<qint64>& smallest, qint64 value)
{
    if (!smallest || value < *smallest)
        smallest = value;
}

} // namespace

qint64 availableBytes(const Reader& given)
{
    const Reader read = given ? given : Reader(readFile);
    std::optional<qint64> smallest;
    if (const auto kiB = field(read(QStringLiteral("/proc/meminfo")), "MemAvailable"))
        lower(smallest, *kiB * 1024);

    const Groups groups = groupsOf(read(QStringLiteral("/proc/self/cgroup")));
    if (groups.hasV1) {
        for (const QByteArray& level : levels(groups.memoryV1)) {
            const auto limit = number(read(under("/sys/fs/cgroup/memory", level, "memory.limit_in_bytes")));
            const auto usage = number(read(under("/sys/fs/cgroup/memory", level, "memory.usage_in_bytes")));
            if (!limit || !usage || *limit >= kNoLimit)
                continue;
            const QByteArray stat = read(under("/sys/fs/cgroup/memory", level, "memory.stat"));
            const qint64 cache =
                field(stat, "total_inactive_file").value_or(field(stat, "inactive_file").value_or(0));
            lower(smallest, *limit - std::max<qint64>(0, *usage - cache));
        }
    }
    if (groups.hasUnified) {
        for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
            bool found = false;
            for (const QByteArray& level : levels(groups.unified)) {
                const QByteArray limitText = read(under(root, level, "memory.max")).trimmed();
                const auto usage = number(read(under(root, level, "memory.current")));
                if (limitText.isEmpty() || !usage)
                    continue;
                found = true;
                const auto limit = number(limitText);
                if (!limit)
                    continue; // "max": no limit at this level
                const qint64 cache =
                    field(read(under(root, level, "memory.stat")), "inactive_file").value_or(0);
                lower(smallest, *limit - std::max<qint64>(0, *usage - cache));
            }
            if (found)
                break;
        }
    }
    if (!smallest)
        return -1;
    return std::max<qint64>(0, *smallest);
}

qint64 stopBelow(qint64 availableAtStart)
{
    if (availableAtStart < 0)
        return 0;
    return std::min(kStopBelow, availableAtStart / 4);
}

} // namespace MemoryLimit
