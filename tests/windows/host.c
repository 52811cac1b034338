/*
 * A 32-bit Windows host for the DLL, run under Wine by the tests.
 *
 *   host.exe <path of libOrvennaDesigner.dll> <script file>
 *
 * It loads the library with LoadLibraryA, resolves every command the script uses
 * with GetProcAddress, runs the script's steps and prints what each step checks.
 * The "reload" step unloads the library with FreeLibrary, checks that the module is
 * gone from the process, loads it again and resolves the commands anew, so that the
 * steps after it see a freshly loaded library. Before the first reload the host
 * reserves the address range the library had, so that from then on the loader must
 * place it elsewhere and apply its relocations, as in a host whose address space is
 * crowded.
 *
 * Script lines ('#' starts a comment, blank lines are skipped):
 *
 *   Command arg...                  call an entry point and print its results
 *   Command arg... -> expected...   call it and check each result in order
 *   reload                          unload, check the module is gone, load again
 *                                   at another address
 *
 * Arguments and expected results are numbers, true or false, or "quoted texts".
 * An expected text may also be written contains "..." or prefix "...". Numbers
 * compare with == (a float result against the float nearest the written number).
 *
 * Exit status: 0 when every check held, 1 on a mismatch, 2 on a bad script or
 * command line, 3 when the library cannot be loaded, unloaded or resolved, 4 when
 * the process crashed (no error dialog, no debugger: the crash is reported and the
 * process ends at once).
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxLine = 4096, kMaxValues = 32 };

/* ---- Values ------------------------------------------------------------------ */

typedef enum { VALUE_BOOL, VALUE_INT, VALUE_FLOAT, VALUE_TEXT } ValueType;

typedef struct {
    ValueType type;
    bool b;
    int32_t i;
    float f;
    const char* text; /* results: owned by the library; script values: by the script */
} Value;

static Value boolValue(bool b) {
    Value v = {VALUE_BOOL, b, 0, 0.0f, NULL};
    return v;
}

static Value textValue(const char* text) {
    Value v = {VALUE_TEXT, false, 0, 0.0f, text};
    return v;
}

static void printValue(const Value* v) {
    switch (v->type) {
    case VALUE_BOOL: printf("%s", v->b ? "true" : "false"); break;
    case VALUE_INT: printf("%ld", (long)v->i); break;
    case VALUE_FLOAT: printf("%.9g", (double)v->f); break;
    case VALUE_TEXT:
        if (v->text == NULL)
            printf("(null)");
        else
            printf("\"%s\"", v->text);
        break;
    }
}

/* ---- Commands ----------------------------------------------------------------
 * Each signature the host can call is a Kind: its C function type, the letters of
 * its script arguments (b bool, i int32, f float, s text) and of its results. To
 * add a command, add a row to gCommands; when its signature is new, add a Kind, a
 * row to kKinds and a case to callCommand. */

typedef enum { KIND_BOOL_OF_NOTHING, KIND_TEXT_OF_NOTHING } Kind;

/* GetProcAddress's FARPROC passes through this type on its way to the real one. */
typedef void (*AnyEntry)(void);
typedef bool(__cdecl* BoolOfNothing)(void);
typedef const char*(__cdecl* TextOfNothing)(void);

static const struct {
    const char* arguments;
    const char* results;
} kKinds[] = {
    [KIND_BOOL_OF_NOTHING] = {"", "b"},
    [KIND_TEXT_OF_NOTHING] = {"", "s"},
};

typedef struct {
    const char* name;
    Kind kind;
    bool used;    /* named by the script: resolved at every load */
    FARPROC entry;
} Command;

static Command gCommands[] = {
    {"TakeErrorFlag", KIND_BOOL_OF_NOTHING, false, NULL},
    {"GetProductName", KIND_TEXT_OF_NOTHING, false, NULL},
    {"GetCompanyName", KIND_TEXT_OF_NOTHING, false, NULL},
    {"GetContactAddress", KIND_TEXT_OF_NOTHING, false, NULL},
    {"GetWebAddress", KIND_TEXT_OF_NOTHING, false, NULL},
};
enum { kCommandCount = sizeof gCommands / sizeof gCommands[0] };

static Command* findCommand(const char* name) {
    for (int c = 0; c < kCommandCount; ++c)
        if (strcmp(gCommands[c].name, name) == 0) return &gCommands[c];
    return NULL;
}

/* Calls the command with the parsed arguments and stores its results; returns the
 * number of results. */
static int callCommand(const Command* command, const Value* arguments, Value* results) {
    (void)arguments;
    switch (command->kind) {
    case KIND_BOOL_OF_NOTHING:
        results[0] = boolValue(((BoolOfNothing)(AnyEntry)command->entry)());
        return 1;
    case KIND_TEXT_OF_NOTHING:
        results[0] = textValue(((TextOfNothing)(AnyEntry)command->entry)());
        return 1;
    }
    return 0;
}

/* ---- Script ------------------------------------------------------------------ */

typedef enum { MATCH_EXACT, MATCH_CONTAINS, MATCH_PREFIX } MatchRule;

typedef struct {
    MatchRule rule;
    char token[kMaxLine]; /* the expected value as written, quotes removed */
    bool quoted;
} Expectation;

typedef enum { STEP_CALL, STEP_RELOAD } StepType;

typedef struct {
    StepType type;
    int line;
    Command* command;
    Value arguments[kMaxValues];
    int argumentCount;
    Expectation* expectations; /* NULL when the step only prints */
    int expectationCount;
} Step;

typedef struct {
    Step* steps;
    int count;
    int capacity;
    char** texts; /* copies of quoted arguments, freed with the script */
    int textCount;
    int textCapacity;
} Script;

static void freeScript(Script* script) {
    for (int s = 0; s < script->count; ++s) free(script->steps[s].expectations);
    for (int t = 0; t < script->textCount; ++t) free(script->texts[t]);
    free(script->steps);
    free(script->texts);
    memset(script, 0, sizeof *script);
}

/* Splits one line into tokens in place: words, "quoted texts" (quotes removed,
 * quoted[i] set) and "->". Returns the token count, or -1 on an unclosed quote or
 * too many tokens. */
static int tokenize(char* line, char** tokens, bool* quoted, int capacity) {
    int count = 0;
    char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0' || *p == '#') return count;
        if (count == capacity) return -1;
        if (*p == '"') {
            char* end = strchr(p + 1, '"');
            if (end == NULL) return -1;
            *end = '\0';
            quoted[count] = true;
            tokens[count++] = p + 1;
            p = end + 1;
        } else {
            quoted[count] = false;
            tokens[count++] = p;
            while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
            if (*p != '\0') *p++ = '\0';
        }
    }
}

static bool parseArgument(char kind, const char* token, bool quoted, Script* script, Value* out) {
    char* end = NULL;
    switch (kind) {
    case 'b':
        if (quoted || (strcmp(token, "true") != 0 && strcmp(token, "false") != 0)) return false;
        *out = boolValue(strcmp(token, "true") == 0);
        return true;
    case 'i': {
        if (quoted) return false;
        const long n = strtol(token, &end, 10);
        if (*token == '\0' || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return false;
        out->type = VALUE_INT;
        out->i = (int32_t)n;
        return true;
    }
    case 'f': {
        if (quoted) return false;
        const float f = strtof(token, &end);
        if (*token == '\0' || *end != '\0') return false;
        out->type = VALUE_FLOAT;
        out->f = f;
        return true;
    }
    case 's': {
        if (!quoted) return false;
        if (script->textCount == script->textCapacity) {
            const int capacity = script->textCapacity == 0 ? 8 : script->textCapacity * 2;
            char** grown = realloc(script->texts, sizeof(char*) * (size_t)capacity);
            if (grown == NULL) return false;
            script->texts = grown;
            script->textCapacity = capacity;
        }
        char* copy = malloc(strlen(token) + 1);
        if (copy == NULL) return false;
        strcpy(copy, token);
        script->texts[script->textCount++] = copy;
        *out = textValue(copy);
        return true;
    }
    }
    return false;
}

/* Parses one non-empty line into step; prints the reason and returns false when the
 * line is not a valid step. */
static bool parseStep(char* text, int lineNumber, Script* script, Step* step) {
    char* tokens[kMaxValues * 2 + 2];
    bool quoted[kMaxValues * 2 + 2];
    const int count = tokenize(text, tokens, quoted, (int)(sizeof tokens / sizeof tokens[0]));
    memset(step, 0, sizeof *step);
    step->line = lineNumber;
    if (count < 0) {
        printf("line %d: unclosed quote or too many words\n", lineNumber);
        return false;
    }
    if (strcmp(tokens[0], "reload") == 0 && !quoted[0]) {
        if (count != 1) {
            printf("line %d: reload takes nothing\n", lineNumber);
            return false;
        }
        step->type = STEP_RELOAD;
        return true;
    }
    step->type = STEP_CALL;
    step->command = quoted[0] ? NULL : findCommand(tokens[0]);
    if (step->command == NULL) {
        printf("line %d: unknown command %s\n", lineNumber, tokens[0]);
        return false;
    }
    step->command->used = true;
    const char* argumentKinds = kKinds[step->command->kind].arguments;
    const int resultCount = (int)strlen(kKinds[step->command->kind].results);

    int t = 1;
    for (; t < count && !(strcmp(tokens[t], "->") == 0 && !quoted[t]); ++t) {
        const int a = t - 1;
        if (argumentKinds[a] == '\0' || !parseArgument(argumentKinds[a], tokens[t], quoted[t], script, &step->arguments[a])) {
            printf("line %d: %s does not take argument %d (%s)\n", lineNumber, step->command->name, a + 1, tokens[t]);
            return false;
        }
        step->argumentCount = a + 1;
    }
    if (step->argumentCount != (int)strlen(argumentKinds)) {
        printf("line %d: %s takes %d arguments\n", lineNumber, step->command->name, (int)strlen(argumentKinds));
        return false;
    }
    if (t == count) return true; /* no expectation: the step prints its results */

    step->expectations = calloc((size_t)resultCount + 1, sizeof(Expectation));
    if (step->expectations == NULL) {
        printf("line %d: out of memory\n", lineNumber);
        return false;
    }
    for (++t; t < count; ++t) {
        Expectation* e = &step->expectations[step->expectationCount];
        if (step->expectationCount == resultCount) {
            printf("line %d: %s gives %d results\n", lineNumber, step->command->name, resultCount);
            return false;
        }
        e->rule = MATCH_EXACT;
        if (!quoted[t] && (strcmp(tokens[t], "contains") == 0 || strcmp(tokens[t], "prefix") == 0)) {
            e->rule = strcmp(tokens[t], "contains") == 0 ? MATCH_CONTAINS : MATCH_PREFIX;
            if (++t == count || !quoted[t]) {
                printf("line %d: %s needs a quoted text\n", lineNumber, tokens[t - 1]);
                return false;
            }
        }
        strcpy(e->token, tokens[t]); /* a token is shorter than its line */
        e->quoted = quoted[t];
        step->expectationCount++;
    }
    if (step->expectationCount != resultCount) {
        printf("line %d: %s gives %d results\n", lineNumber, step->command->name, resultCount);
        return false;
    }
    return true;
}

/* Reads and parses the whole script file before anything runs; prints the reason
 * and returns false on any error. */
static bool readScript(const char* path, Script* script) {
    FILE* file = fopen(path, "r");
    if (file == NULL) {
        printf("cannot open the script %s\n", path);
        return false;
    }
    char line[kMaxLine];
    int lineNumber = 0;
    bool ok = true;
    while (ok && fgets(line, sizeof line, file) != NULL) {
        ++lineNumber;
        const size_t length = strlen(line);
        if (length + 1 == sizeof line && line[length - 1] != '\n') {
            printf("line %d: longer than %d characters\n", lineNumber, kMaxLine - 2);
            ok = false;
            break;
        }
        line[strcspn(line, "\r\n")] = '\0';
        const char* first = line + strspn(line, " \t");
        if (*first == '\0' || *first == '#') continue;
        if (script->count == script->capacity) {
            const int capacity = script->capacity == 0 ? 16 : script->capacity * 2;
            Step* grown = realloc(script->steps, sizeof(Step) * (size_t)capacity);
            if (grown == NULL) {
                ok = false;
                break;
            }
            script->steps = grown;
            script->capacity = capacity;
        }
        ok = parseStep(line, lineNumber, script, &script->steps[script->count]);
        script->count++; /* counted even when it failed, so that freeScript frees it */
    }
    if (ferror(file)) {
        printf("cannot read the script %s\n", path);
        ok = false;
    }
    fclose(file);
    return ok;
}

/* ---- Checking ---------------------------------------------------------------- */

static bool matches(const Expectation* e, const Value* v) {
    char* end = NULL;
    switch (v->type) {
    case VALUE_BOOL:
        return !e->quoted && strcmp(e->token, v->b ? "true" : "false") == 0;
    case VALUE_INT: {
        const long n = strtol(e->token, &end, 10);
        return !e->quoted && *end == '\0' && n == (long)v->i;
    }
    case VALUE_FLOAT: {
        const float f = strtof(e->token, &end);
        return !e->quoted && *end == '\0' && f == v->f;
    }
    case VALUE_TEXT:
        if (!e->quoted || v->text == NULL) return false;
        switch (e->rule) {
        case MATCH_EXACT: return strcmp(v->text, e->token) == 0;
        case MATCH_CONTAINS: return strstr(v->text, e->token) != NULL;
        case MATCH_PREFIX: return strncmp(v->text, e->token, strlen(e->token)) == 0;
        }
    }
    return false;
}

static void printExpectation(const Expectation* e) {
    if (e->rule == MATCH_CONTAINS) printf("contains ");
    if (e->rule == MATCH_PREFIX) printf("prefix ");
    printf(e->quoted ? "\"%s\"" : "%s", e->token);
}

/* Runs one call step; prints the call, its results and, with expectations, "ok" or
 * what was expected. Returns false on a mismatch. */
static bool runCall(const Step* step) {
    Value results[kMaxValues];
    const int resultCount = callCommand(step->command, step->arguments, results);
    bool ok = true;
    printf("line %d: %s", step->line, step->command->name);
    for (int a = 0; a < step->argumentCount; ++a) {
        printf(" ");
        printValue(&step->arguments[a]);
    }
    printf(" ->");
    for (int r = 0; r < resultCount; ++r) {
        printf(" ");
        printValue(&results[r]);
        if (step->expectations != NULL && !matches(&step->expectations[r], &results[r])) ok = false;
    }
    if (step->expectations == NULL) {
        printf("\n");
    } else if (ok) {
        printf("  ok\n");
    } else {
        printf("  MISMATCH, expected");
        for (int r = 0; r < step->expectationCount; ++r) {
            printf(" ");
            printExpectation(&step->expectations[r]);
        }
        printf("\n");
    }
    return ok;
}

/* ---- Loading ----------------------------------------------------------------- */

/* Loads the library and resolves every command the script uses. Returns NULL (with
 * the library unloaded again) when either fails. */
static HMODULE loadLibrary(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (module == NULL) {
        printf("LoadLibraryA(%s) failed, error %lu\n", path, (unsigned long)GetLastError());
        return NULL;
    }
    for (int c = 0; c < kCommandCount; ++c) {
        gCommands[c].entry = NULL;
        if (!gCommands[c].used) continue;
        gCommands[c].entry = GetProcAddress(module, gCommands[c].name);
        if (gCommands[c].entry == NULL) {
            printf("GetProcAddress(%s) failed: the library does not export it\n", gCommands[c].name);
            FreeLibrary(module);
            return NULL;
        }
    }
    printf("loaded %s at %p\n", path, (void*)module);
    return module;
}

/* Unloads the library and checks that the process no longer holds it. */
static bool unloadLibrary(HMODULE module, const char* path) {
    if (!FreeLibrary(module)) {
        printf("FreeLibrary failed, error %lu\n", (unsigned long)GetLastError());
        return false;
    }
    if (GetModuleHandleA(path) != NULL) {
        printf("the library is still loaded after FreeLibrary\n");
        return false;
    }
    printf("unloaded\n");
    return true;
}

/* An exception nobody handled: say what and where, and end the process without
 * unloading anything (the library's state may be broken). */
static LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    printf("the host crashed: exception 0x%08lx at address %p\n",
           (unsigned long)info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress);
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_EXECUTE_HANDLER;
}

int main(int argc, char** argv) {
    setvbuf(stdout, NULL, _IONBF, 0);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
    if (argc != 3) {
        printf("usage: %s <library.dll> <script>\n", argc > 0 ? argv[0] : "host");
        return 2;
    }
    const char* libraryPath = argv[1];
    Script script;
    memset(&script, 0, sizeof script);
    if (!readScript(argv[2], &script)) {
        freeScript(&script);
        return 2;
    }

    HMODULE module = loadLibrary(libraryPath);
    if (module == NULL) {
        freeScript(&script);
        return 3;
    }
    int mismatches = 0;
    void* reserved = NULL; /* the library's first address, kept from it after the first reload */
    bool loadOk = true;
    for (int s = 0; s < script.count && loadOk; ++s) {
        const Step* step = &script.steps[s];
        if (step->type != STEP_RELOAD) {
            if (!runCall(step)) ++mismatches;
            continue;
        }
        void* previous = (void*)module;
        loadOk = unloadLibrary(module, libraryPath);
        module = NULL;
        if (loadOk && reserved == NULL) {
            reserved = VirtualAlloc(previous, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
            if (reserved == NULL) {
                printf("cannot reserve the library's former address %p, error %lu\n", previous,
                       (unsigned long)GetLastError());
                loadOk = false;
            }
        }
        if (loadOk) module = loadLibrary(libraryPath);
        if (module == NULL) {
            loadOk = false;
        } else if ((void*)module == reserved) {
            printf("the library was loaded at its reserved former address\n");
            loadOk = false;
        }
    }
    if (module != NULL && !unloadLibrary(module, libraryPath)) loadOk = false;
    if (reserved != NULL) VirtualFree(reserved, 0, MEM_RELEASE);
    freeScript(&script);
    if (!loadOk) return 3;
    if (mismatches != 0) {
        printf("%d mismatches\n", mismatches);
        return 1;
    }
    printf("every check held\n");
    return 0;
}
