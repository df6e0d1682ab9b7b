// Writes a realistic, deterministic log file: the same seed and size give the same bytes.
// Usage: skelvane_loggen OUTPUT [--bytes=N | --lines=N] [--seed=N]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Random
{
    uint64_t state;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    uint64_t below(uint64_t n) { return next() % n; }
};

const char* const kLevels[] = {"INFO ", "DEBUG", "WARN ", "ERROR", "TRACE"};
const char* const kComponents[] = {"net", "db", "http", "cache", "auth", "io", "sched", "rpc"};
const char* const kMessages[] = {"request completed", "connection opened", "cache miss for key",
                                 "retrying after timeout", "payload decoded", "handshake finished",
                                 "queue drained", "register value read", "user logged in",
                                 "checksum mismatch detected", "flushing buffers to disk"};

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

void writeLine(std::string& out, Random& random, uint64_t lineIndex)
{
    const uint64_t millis = lineIndex * 37 + random.below(37);
    const uint64_t seconds = millis / 1000;
    out += "2026-03-";
    appendNumber(out, 1 + (seconds / 86400) % 28, 2);
    out += ' ';
    appendNumber(out, (seconds / 3600) % 24, 2);
    out += ':';
    appendNumber(out, (seconds / 60) % 60, 2);
    out += ':';
    appendNumber(out, seconds % 60, 2);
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

}

int main(int argc, char** argv)
{
    // An option in the output's place is a mistake, not a file to write a log into.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s OUTPUT [--bytes=N | --lines=N] [--seed=N]\n", argv[0]);
        return 2;
    }
    uint64_t maxBytes = 0;
    uint64_t maxLines = 1000;
    uint64_t seed = 88172645463325252ULL;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bytes=", 8) == 0) {
            maxBytes = std::strtoull(argv[i] + 8, nullptr, 10);
            maxLines = 0;
        } else if (std::strncmp(argv[i], "--lines=", 8) == 0) {
            maxLines = std::strtoull(argv[i] + 8, nullptr, 10);
            maxBytes = 0;
        } else if (std::strncmp(argv[i], "--seed=", 7) == 0) {
            seed = std::strtoull(argv[i] + 7, nullptr, 10) | 1;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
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
