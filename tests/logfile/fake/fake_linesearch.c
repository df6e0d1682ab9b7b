/* A stand-in for the line-search library: records the calls it gets and replays a configured
   result set, so the binding's call order can be checked. */
#include <stdio.h>
#include <string.h>

static char callLog[4096];
static long long configuredStatus;
static int announced;
static int lineCount;
static int lines[16];
static int delivered;

static void note(const char* text)
{
    /* strncat's limit leaves out the terminating zero, hence the - 1. Once the log is full,
       further notes are cut off. */
    strncat(callLog, text, sizeof(callLog) - strlen(callLog) - 1);
}

void fake_configure(long long status, int announcedCount, int count, const int* lineNumbers)
{
    configuredStatus = status;
    announced = announcedCount;
    /* Limited to the 16 slots of lines. The announced count is kept apart and not limited, so a
       test can announce more or fewer results than are delivered. */
    lineCount = count > 16 ? 16 : count;
    for (int i = 0; i < lineCount; ++i)
        lines[i] = lineNumbers[i];
    callLog[0] = 0;
    delivered = 0;
}

const char* fake_log(void)
{
    return callLog;
}

long long search(const char* pattern, const char* path, unsigned char usePcre2)
{
    char text[512];
    /* Logs just the part after the last slash, so expectations don't depend on the folder: a path
       /tmp/x/a.log is noted as a.log. */
    snprintf(text, sizeof(text), "search(%s,%s,%d);", pattern, strrchr(path, '/') ? strrchr(path, '/') + 1 : path,
             (int)usePcre2);
    note(text);
    return configuredStatus;
}

void reset_results(void)
{
    note("reset;");
    delivered = 0;
}

int get_number_of_results(void)
{
    note("count;");
    return announced;
}

const char* get_next_result(int* lineNumber)
{
    /* One buffer serves all hits, so each delivered hit overwrites the text returned before it. */
    static char text[64];
    note("next;");
    if (delivered >= lineCount) {
        *lineNumber = -1;
        return "";
    }
    *lineNumber = lines[delivered];
    snprintf(text, sizeof(text), "hit %d", lines[delivered]);
    ++delivered;
    return text;
}

void free_results(void)
{
    note("free;");
}
