// Writes a realistic, deterministic log file: the same seed, size and format give the same bytes.
// Usage: skelvane_loggen OUTPUT [--bytes=N | --lines=N] [--seed=N] [--format=app|access|syslog|json|mixed]
//        [--awkward]
// app: the application log the tests and benchmarks are written for; access: a web server's combined
// access log; syslog: a system log of daemons' messages of mixed lengths; json: one JSON record a line;
// mixed: the application log made awkward, with 2-4 byte UTF-8, bytes that are not UTF-8, CR LF, lone
// CRs, NUL and now and then a line of 70 KiB. --awkward makes any format awkward the same way (mixed is
// app --awkward), so that a differential check can run over every kind of log.
#include "logfile/SeededRandom.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Random = SeededRandom;

const char* const kLevels[] = {"INFO ", "DEBUG", "WARN ", "ERROR", "TRACE"};
const char* const kComponents[] = {"net", "db", "http", "cache", "auth", "io", "sched", "rpc"};
const char* const kMessages[] = {
    "request completed", "connection opened",          "cache miss for key",      "retrying after timeout",
    "payload decoded",   "handshake finished",         "queue drained",           "register value read",
    "user logged in",    "checksum mismatch detected", "flushing buffers to disk"};

void appendNumber(std::string& out, uint64_t value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llu", width, static_cast<unsigned long long>(value));
    out += buffer;
}

void appendHex(std::string& out, uint64_t value, int digits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llx", digits, static_cast<unsigned long long>(value));
    out += buffer;
}

// Seconds since the log began as the time of day "hh:mm:ss".
void appendClock(std::string& out, uint64_t seconds)
{
    appendNumber(out, (seconds / 3600) % 24, 2);
    out += ':';
    appendNumber(out, (seconds / 60) % 60, 2);
    out += ':';
    appendNumber(out, seconds % 60, 2);
}

void writeAppLine(std::string& out, Random& random, uint64_t lineIndex)
{
    const uint64_t millis = lineIndex * 37 + random.below(37);
    const uint64_t seconds = millis / 1000;
    out += "2026-03-";
    appendNumber(out, 1 + (seconds / 86400) % 28, 2);
    out += ' ';
    appendClock(out, seconds);
    out += '.';
    appendNumber(out, millis % 1000, 3);
    out += ' ';
    const uint64_t roll = random.below(1000);
    const int level = roll < 8 ? 3 : roll < 60 ? 2 : roll < 300 ? 1 : roll < 320 ? 4 : 0;
    out += kLevels[level];
    out += " [T";
    appendNumber(out, random.below(16), 2);
    out += "] ";
    out += kComponents[random.below(8)];
    out += " id=0x";
    appendHex(out, random.next() & 0xffffffffULL, 8);
    out += " took=";
    // Mostly fast requests; a few take four digits of milliseconds.
    appendNumber(out, random.below(100) < 3 ? 1000 + random.below(9000) : random.below(1000), 1);
    out += "ms ip=";
    appendNumber(out, 10, 1);
    out += '.';
    appendNumber(out, random.below(256), 1);
    out += '.';
    appendNumber(out, random.below(256), 1);
    out += '.';
    appendNumber(out, 1 + random.below(254), 1);
    out += ' ';
    out += kMessages[random.below(11)];
    out += '\n';
}

const char* const kMethods[] = {"GET", "GET", "GET", "POST", "PUT", "DELETE", "HEAD"};
const char* const kPaths[] = {
    "/",      "/index.html", "/api/v1/users",    "/api/v1/orders", "/static/app.js", "/static/style.css",
    "/login", "/search",     "/images/logo.png", "/api/v2/items"};
const char* const kAgents[] = {"Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0",
                               "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                               "Gecko) Chrome/126.0 Safari/537.36",
                               "curl/8.5.0", "Googlebot/2.1 (+http://www.google.com/bot.html)",
                               "python-requests/2.31.0"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const int kStatuses[] = {200, 200, 200, 200, 200, 200, 304, 301, 404, 500, 403, 201};

void appendIp(std::string& out, Random& random)
{
    appendNumber(out, 1 + random.below(223), 1);
    for (int i = 0; i < 3; ++i) {
        out += '.';
        appendNumber(out, random.below(256), 1);
    }
}

// Seconds since the log began as "dd/Mon/yyyy:hh:mm:ss".
void appendClfTime(std::string& out, uint64_t seconds)
{
    const uint64_t day = seconds / 86400;
    appendNumber(out, 1 + day % 28, 2);
    out += '/';
    out += kMonths[(day / 28) % 12];
    out += "/2026:";
    appendClock(out, seconds);
}

void writeAccessLine(std::string& out, Random& random, uint64_t lineIndex)
{
    appendIp(out, random);
    out += " - ";
    out += random.below(10) < 2 ? "alice" : "-";
    out += " [";
    appendClfTime(out, lineIndex / 20);
    out += " +0000] \"";
    out += kMethods[random.below(7)];
    out += ' ';
    out += kPaths[random.below(10)];
    if (random.below(3) == 0) {
        out += "?id=";
        appendNumber(out, random.below(100000), 1);
    }
    out += " HTTP/1.1\" ";
    appendNumber(out, uint64_t(kStatuses[random.below(12)]), 1);
    out += ' ';
    appendNumber(out, random.below(50000), 1);
    out += " \"-\" \"";
    out += kAgents[random.below(5)];
    out += "\"\n";
}

const char* const kHosts[] = {"web01", "web02", "db01", "cache01"};
const char* const kDaemons[] = {"sshd", "systemd", "kernel", "cron", "nginx", "postgres"};

void writeSyslogLine(std::string& out, Random& random, uint64_t lineIndex)
{
    const uint64_t seconds = lineIndex / 5;
    out += kMonths[(seconds / 86400 / 28) % 12];
    out += ' ';
    appendNumber(out, 1 + (seconds / 86400) % 28, 2);
    out += ' ';
    appendClock(out, seconds);
    out += ' ';
    out += kHosts[random.below(4)];
    out += ' ';
    const uint64_t daemon = random.below(6);
    out += kDaemons[daemon];
    out += '[';
    appendNumber(out, 100 + random.below(60000), 1);
    out += "]: ";
    switch (daemon) {
    case 0:
        out += random.below(4) == 0 ? "Failed password for invalid user admin from "
                                    : "Accepted publickey for deploy from ";
        appendIp(out, random);
        out += " port ";
        appendNumber(out, 1024 + random.below(64000), 1);
        out += " ssh2";
        break;
    case 1:
        out += "Started Session ";
        appendNumber(out, random.below(100000), 1);
        out += " of user deploy.";
        break;
    case 2:
        out += "[";
        appendNumber(out, random.below(100000), 5);
        out += '.';
        appendNumber(out, random.below(1000000), 6);
        out += "] eth0: link up, ";
        out += random.below(2) ? "1000Mbps" : "100Mbps";
        out += ", full-duplex";
        break;
    case 3:
        out += "(root) CMD (run-parts /etc/cron.hourly)";
        break;
    case 4:
        out += "upstream timed out (110: Connection timed out) while reading response header from upstream, "
               "client: ";
        appendIp(out, random);
        out += ", server: example.org, request: \"GET /api/v1/orders HTTP/1.1\"";
        break;
    default:
        out += random.below(20) == 0 ? "ERROR:  deadlock detected" : "LOG:  duration: ";
        appendNumber(out, random.below(5000), 1);
        out += '.';
        appendNumber(out, random.below(1000), 3);
        out += " ms  statement: SELECT * FROM orders WHERE id = ";
        appendNumber(out, random.below(1000000), 1);
        break;
    }
    out += '\n';
}

void writeJsonLine(std::string& out, Random& random, uint64_t lineIndex)
{
    out += "{\"ts\":";
    appendNumber(out, 1767225600000ULL + lineIndex * 13 + random.below(13), 1);
    out += ",\"level\":\"";
    const uint64_t roll = random.below(100);
    out += roll < 2 ? "error" : roll < 10 ? "warn" : roll < 40 ? "debug" : "info";
    out += "\",\"svc\":\"";
    out += kComponents[random.below(8)];
    out += "\",\"trace\":\"";
    appendHex(out, random.next(), 16);
    out += "\",\"latency_ms\":";
    appendNumber(out, random.below(2000), 1);
    out += ",\"status\":";
    appendNumber(out, uint64_t(kStatuses[random.below(12)]), 1);
    out += ",\"msg\":\"";
    out += kMessages[random.below(11)];
    out += "\"}\n";
}

// The pieces a mixed line takes: characters of 2, 3 and 4 bytes, bytes that are not UTF-8 (alone and
// sequences cut short), NUL, a lone CR, and texts patterns look for.
const char* const kMixedPieces[] = {
    "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x84\xaa", "\xff",   "\xfe\xfe", "\xc3",
    "\xe2\x82",    "\r",           "user=al",          "ice",          " ERROR", "\t",       "a{,3}b",
    "x{2, 3}y"};

// The format an awkward line starts from.
void (*gPlainLine)(std::string&, Random&, uint64_t) = writeAppLine;

void writeMixedLine(std::string& out, Random& random, uint64_t lineIndex)
{
    std::string line;
    gPlainLine(line, random, lineIndex);
    line.pop_back();
    if (lineIndex % 20000 == 19999) {
        // A line of 70 KiB, a byte that is not UTF-8 near its start and its words at the end.
        std::string filler(70 * 1024, 'x');
        for (size_t i = 0; i < filler.size(); i += 1 + random.below(64))
            filler[i] = char('a' + random.below(26));
        line.insert(random.below(24), "\xff");
        line += ' ' + filler + " ERROR took=" + std::to_string(random.below(10000)) + "ms";
    }
    const uint64_t pieces = random.below(100) < 30 ? 1 + random.below(3) : 0;
    for (uint64_t i = 0; i < pieces; ++i) {
        // At a space of the ASCII line, or at its start or end: a character is never cut.
        const char* piece = kMixedPieces[random.below(sizeof kMixedPieces / sizeof kMixedPieces[0])];
        const size_t space = line.find(' ', random.below(line.size()));
        line.insert(random.below(4) == 0 ? 0 : space == std::string::npos ? line.size() : space, piece);
    }
    if (random.below(500) == 0)
        line.insert(line.size() / 2, 1, '\0');
    out += line;
    out += random.below(5) == 0 ? "\r\n" : "\n";
}

} // namespace

int main(int argc, char** argv)
{
    // An option in the output's place is a mistake, not a file to write a log into.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(
            stderr,
            "usage: %s OUTPUT [--bytes=N | --lines=N] [--seed=N] [--format=app|access|syslog|json|mixed]"
            " [--awkward]\n",
            argv[0]);
        return 2;
    }
    uint64_t maxBytes = 0;
    uint64_t maxLines = 1000;
    uint64_t seed = 88172645463325252ULL;
    void (*writeLine)(std::string&, Random&, uint64_t) = writeAppLine;
    bool awkward = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bytes=", 8) == 0) {
            maxBytes = std::strtoull(argv[i] + 8, nullptr, 10);
            maxLines = 0;
        } else if (std::strncmp(argv[i], "--lines=", 8) == 0) {
            maxLines = std::strtoull(argv[i] + 8, nullptr, 10);
            maxBytes = 0;
        } else if (std::strncmp(argv[i], "--seed=", 7) == 0) {
            seed = std::strtoull(argv[i] + 7, nullptr, 10) | 1;
        } else if (std::strcmp(argv[i], "--format=app") == 0) {
            writeLine = writeAppLine;
        } else if (std::strcmp(argv[i], "--format=access") == 0) {
            writeLine = writeAccessLine;
        } else if (std::strcmp(argv[i], "--format=syslog") == 0) {
            writeLine = writeSyslogLine;
        } else if (std::strcmp(argv[i], "--format=json") == 0) {
            writeLine = writeJsonLine;
        } else if (std::strcmp(argv[i], "--format=mixed") == 0) {
            writeLine = writeMixedLine;
        } else if (std::strcmp(argv[i], "--awkward") == 0) {
            awkward = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (awkward && writeLine != writeMixedLine) {
        gPlainLine = writeLine;
        writeLine = writeMixedLine;
    }
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    Random random{seed};
    std::string chunk;
    uint64_t written = 0;
    for (uint64_t line = 0;; ++line) {
        if (maxLines && line >= maxLines)
            break;
        const size_t before = chunk.size();
        writeLine(chunk, random, line);
        if (maxBytes && written + chunk.size() > maxBytes) {
            chunk.resize(before);
            break;
        }
        if (chunk.size() >= (1 << 20)) {
            written += chunk.size();
            std::fwrite(chunk.data(), 1, chunk.size(), file);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}
