/*
 * A host for the library that runs a script of commands, built as a 32-bit Windows
 * program (run under Wine by the tests) and as a Linux program:
 *
 *   host <library file> <script file> <output folder>
 *
 * It loads the library (LoadLibraryA or dlopen), resolves every command the script
 * uses (GetProcAddress or dlsym), runs the script's steps and prints what each step
 * checks. Files that the script exports go into the output folder, which must exist.
 * The "reload" step unloads the library, checks that the module is gone from the
 * process, loads it again and resolves the commands anew, so that the steps after it
 * see a freshly loaded library. On Windows the host first reserves the address range
 * the library had, so that from then on the loader must place it elsewhere and apply
 * its relocations, as in a host whose address space is crowded (a shared object on
 * Linux is position-independent code and needs no such test).
 *
 * Script lines ('#' starts a comment, blank lines are skipped):
 *
 *   Command arg...                  call an entry point and print its results
 *   Command arg... -> expected...   call it and check each result in order
 *   reload                          unload, check the module is gone, load again
 *
 * Arguments are numbers, true or false, or "quoted texts". Three kinds of argument
 * are expanded by the host:
 *   - the file of an export, a "quoted name" inside the output folder;
 *   - the outline of AddStroke and SetStroke, one of
 *       circle cx cy r n            n points on the circle, anticlockwise from angle 0
 *       ellipse cx cy rx ry n       n points on the ellipse with semi-axes rx and ry
 *       star cx cy outer inner k    2k points, alternately at the outer radius (the
 *                                   first, at angle 0) and the inner one
 *       points n x1 y1 ... xn yn    the n points as written
 *     (AddStroke then takes the view orientation w x y z);
 *   - the relief of SetReliefValues, written fill v: every cell of the current
 *     stroke's relief (GetReliefWidth x GetReliefHeight cells) set to v;
 *   - the array of a mesh copy (CopyFetchedPositions and its companions), a "quoted
 *     name" inside the output folder: the host sizes the array from the fetched
 *     count (GetFetchedVertexCount, ...), lets the command fill it and writes it to
 *     that file as raw 32-bit values, so that both platforms' copies are compared
 *     byte for byte. The step's result is the number of values written, or -1 when
 *     the command wrote past the end of the array.
 * Outline points are computed in doubles with additions, multiplications and
 * divisions only (no runtime sin or cos), so that they are the same floats on every
 * platform with IEEE arithmetic.
 *
 * Expected results are numbers, true or false, or "quoted texts". An expected text
 * may be written contains "..." or prefix "...", an expected number above n (the
 * result must be greater), and * takes any result (printed, not checked). Numbers
 * compare with == (a float result against the float nearest the written number),
 * or within t of the written number when the expected values end with within t.
 *
 * Printed numbers and texts are the same on every platform: the Windows build uses
 * the C99 printf of mingw-w64, not the system one.
 *
 * Exit status: 0 when every check held, 1 on a mismatch, 2 on a bad script or
 * command line, 3 when the library cannot be loaded, unloaded or resolved, 4 when
 * the Windows process crashed (no error dialog, no debugger: the crash is reported
 * and the process ends at once).
 */
#ifdef _WIN32
#define __USE_MINGW_ANSI_STDIO 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define ENTRY_CALL __cdecl
#define PATH_SEPARATOR "\\"
#else
#define _POSIX_C_SOURCE 200809L
#include <dlfcn.h>
#define ENTRY_CALL
#define PATH_SEPARATOR "/"
#endif

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxLine = 4096, kMaxTokens = 512, kMaxValues = 16 };

/* ---- Values ------------------------------------------------------------------ */

typedef enum { VALUE_BOOL, VALUE_INT, VALUE_FLOAT, VALUE_TEXT, VALUE_POINTS } ValueType;

typedef struct {
    ValueType type;
    bool b;
    int32_t i;          /* also the number of points */
    float f;
    const char* text;   /* results: owned by the library; script values: by the script */
    const char* shown;  /* an export file as the script names it (text is the full path) */
    const float* xs;    /* outline points and relief cells, owned by the script */
    const float* ys;
} Value;

static Value boolValue(bool b) {
    Value v = {VALUE_BOOL, b, 0, 0.0f, NULL, NULL, NULL, NULL};
    return v;
}

static Value intValue(int32_t i) {
    Value v = {VALUE_INT, false, i, 0.0f, NULL, NULL, NULL, NULL};
    return v;
}

static Value floatValue(float f) {
    Value v = {VALUE_FLOAT, false, 0, f, NULL, NULL, NULL, NULL};
    return v;
}

static Value textValue(const char* text) {
    Value v = {VALUE_TEXT, false, 0, 0.0f, text, NULL, NULL, NULL};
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
            printf("\"%s\"", v->shown != NULL ? v->shown : v->text);
        break;
    case VALUE_POINTS:
        printf("[%ld points", (long)v->i);
        for (int32_t p = 0; p < v->i && p < 2; ++p)
            printf(" (%.9g %.9g)", (double)v->xs[p], (double)v->ys[p]);
        printf("%s]", v->i > 2 ? " ..." : "");
        break;
    }
}

/* ---- Commands ----------------------------------------------------------------
 * Each signature the host can call is a Kind: its C function type, the letters of
 * its script arguments and of its results. Argument letters: b bool, i int32, f
 * float, s text, p export file, o outline, r relief fill. Result letters: b, i, f,
 * s. To add a command, add a row to gCommands; when its signature is new, add a
 * Kind, a row to kKinds and a case to callCommand. */

typedef enum {
    KIND_NOTHING,         /* void(void) */
    KIND_BOOL,            /* bool(void) */
    KIND_INT,             /* int32_t(void) */
    KIND_FLOAT,           /* float(void) */
    KIND_TEXT,            /* const char*(void) */
    KIND_OF_BOOL,         /* void(bool) */
    KIND_OF_INT,          /* void(int32_t) */
    KIND_OF_FLOAT,        /* void(float) */
    KIND_OF_3_INTS,       /* void(int32_t, int32_t, int32_t) */
    KIND_OF_4_FLOATS,     /* void(float, float, float, float) */
    KIND_TO_3_INTS,       /* void(int32_t*, int32_t*, int32_t*) */
    KIND_TO_4_FLOATS,     /* void(float* x4) */
    KIND_TO_6_FLOATS,     /* void(float* x6) */
    KIND_FIND,            /* FindShapeAt */
    KIND_ADD_STROKE,      /* AddStroke */
    KIND_SET_STROKE,      /* SetStroke */
    KIND_SET_RELIEF,      /* SetReliefValues */
    KIND_EXPORT,          /* void(const char*) */
    KIND_EXPORT_FLAG,     /* void(const char*, bool) */
    KIND_EXPORT_FLAG_TEXT,  /* void(const char*, bool, const char*) */
    KIND_EXPORT_FLAGS_TEXT, /* void(const char*, bool, bool, const char*) */
    KIND_COPY_FLOATS,     /* void(float*), written to a file */
    KIND_COPY_INTS,       /* void(int32_t*), written to a file */
} Kind;

/* dlsym's and GetProcAddress's answers pass through this type on their way to the
 * real one. */
typedef void (*AnyEntry)(void);
typedef void(ENTRY_CALL* NothingFn)(void);
typedef bool(ENTRY_CALL* BoolFn)(void);
typedef int32_t(ENTRY_CALL* IntFn)(void);
typedef float(ENTRY_CALL* FloatFn)(void);
typedef const char*(ENTRY_CALL* TextFn)(void);
typedef void(ENTRY_CALL* OfBoolFn)(bool);
typedef void(ENTRY_CALL* OfIntFn)(int32_t);
typedef void(ENTRY_CALL* OfFloatFn)(float);
typedef void(ENTRY_CALL* Of3IntsFn)(int32_t, int32_t, int32_t);
typedef void(ENTRY_CALL* Of4FloatsFn)(float, float, float, float);
typedef void(ENTRY_CALL* To3IntsFn)(int32_t*, int32_t*, int32_t*);
typedef void(ENTRY_CALL* To4FloatsFn)(float*, float*, float*, float*);
typedef void(ENTRY_CALL* To6FloatsFn)(float*, float*, float*, float*, float*, float*);
typedef void(ENTRY_CALL* FindFn)(float, float, float, int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t*);
typedef void(ENTRY_CALL* AddStrokeFn)(int32_t, const float*, const float*, float, float, float, float);
typedef void(ENTRY_CALL* SetStrokeFn)(int32_t, const float*, const float*);
typedef void(ENTRY_CALL* SetReliefFn)(int32_t, const float*);
typedef void(ENTRY_CALL* ExportFn)(const char*);
typedef void(ENTRY_CALL* ExportFlagFn)(const char*, bool);
typedef void(ENTRY_CALL* ExportFlagTextFn)(const char*, bool, const char*);
typedef void(ENTRY_CALL* ExportFlagsTextFn)(const char*, bool, bool, const char*);
typedef void(ENTRY_CALL* CopyFloatsFn)(float*);
typedef void(ENTRY_CALL* CopyIntsFn)(int32_t*);

static const struct {
    const char* arguments;
    const char* results;
} kKinds[] = {
    [KIND_NOTHING] = {"", ""},
    [KIND_BOOL] = {"", "b"},
    [KIND_INT] = {"", "i"},
    [KIND_FLOAT] = {"", "f"},
    [KIND_TEXT] = {"", "s"},
    [KIND_OF_BOOL] = {"b", ""},
    [KIND_OF_INT] = {"i", ""},
    [KIND_OF_FLOAT] = {"f", ""},
    [KIND_OF_3_INTS] = {"iii", ""},
    [KIND_OF_4_FLOATS] = {"ffff", ""},
    [KIND_TO_3_INTS] = {"", "iii"},
    [KIND_TO_4_FLOATS] = {"", "ffff"},
    [KIND_TO_6_FLOATS] = {"", "ffffff"},
    [KIND_FIND] = {"fffiiii", "ii"},
    [KIND_ADD_STROKE] = {"offff", ""},
    [KIND_SET_STROKE] = {"o", ""},
    [KIND_SET_RELIEF] = {"r", ""},
    [KIND_EXPORT] = {"p", ""},
    [KIND_EXPORT_FLAG] = {"pb", ""},
    [KIND_EXPORT_FLAG_TEXT] = {"pbs", ""},
    [KIND_EXPORT_FLAGS_TEXT] = {"pbbs", ""},
    [KIND_COPY_FLOATS] = {"p", "i"},
    [KIND_COPY_INTS] = {"p", "i"},
};

typedef struct {
    const char* name;
    Kind kind;
    bool used;    /* named by the script: resolved at every load */
    AnyEntry entry;
} Command;

static Command gCommands[] = {
    {"TakeErrorFlag", KIND_BOOL, false, NULL},
    {"GetProductName", KIND_TEXT, false, NULL},
    {"GetCompanyName", KIND_TEXT, false, NULL},
    {"GetContactAddress", KIND_TEXT, false, NULL},
    {"GetWebAddress", KIND_TEXT, false, NULL},
    /* Scene and groups */
    {"ResetScene", KIND_NOTHING, false, NULL},
    {"AddGroup", KIND_NOTHING, false, NULL},
    {"DeleteGroup", KIND_NOTHING, false, NULL},
    {"SetGroupTransform", KIND_OF_4_FLOATS, false, NULL},
    {"GetGroupTransform", KIND_TO_4_FLOATS, false, NULL},
    {"GetGroupCount", KIND_INT, false, NULL},
    {"SelectGroup", KIND_OF_INT, false, NULL},
    {"GetCurrentGroup", KIND_INT, false, NULL},
    {"GetTotalShapeCount", KIND_INT, false, NULL},
    /* Stroke history */
    {"AddStroke", KIND_ADD_STROKE, false, NULL},
    {"DeleteCurrentShape", KIND_NOTHING, false, NULL},
    {"GetShapeCount", KIND_INT, false, NULL},
    {"SelectShape", KIND_OF_INT, false, NULL},
    {"GetCurrentShape", KIND_INT, false, NULL},
    {"GetCombineMode", KIND_INT, false, NULL},
    {"SetCombineMode", KIND_OF_INT, false, NULL},
    {"GetResolution", KIND_INT, false, NULL},
    {"SetResolution", KIND_OF_INT, false, NULL},
    {"BuildAll", KIND_NOTHING, false, NULL},
    {"IsBuilt", KIND_BOOL, false, NULL},
    {"FindShapeAt", KIND_FIND, false, NULL},
    /* Stroke points and spheres */
    {"FetchStroke", KIND_NOTHING, false, NULL},
    {"GetFetchedStrokeSize", KIND_INT, false, NULL},
    {"ClearFetchedStroke", KIND_NOTHING, false, NULL},
    {"SetStroke", KIND_SET_STROKE, false, NULL},
    {"FetchSpheres", KIND_OF_BOOL, false, NULL},
    {"GetFetchedSphereCount", KIND_INT, false, NULL},
    {"ClearFetchedSpheres", KIND_NOTHING, false, NULL},
    /* Parameters of the current stroke */
    {"GetStrokeOrientation", KIND_TO_4_FLOATS, false, NULL},
    {"GetShapeColour", KIND_TO_3_INTS, false, NULL},
    {"SetShapeColour", KIND_OF_3_INTS, false, NULL},
    {"GetDepthOffset", KIND_FLOAT, false, NULL},
    {"SetDepthOffset", KIND_OF_FLOAT, false, NULL},
    {"GetDepthScale", KIND_FLOAT, false, NULL},
    {"SetDepthScale", KIND_OF_FLOAT, false, NULL},
    {"GetThickness", KIND_FLOAT, false, NULL},
    {"SetThickness", KIND_OF_FLOAT, false, NULL},
    {"GetTiltX", KIND_FLOAT, false, NULL},
    {"SetTiltX", KIND_OF_FLOAT, false, NULL},
    {"GetTiltY", KIND_FLOAT, false, NULL},
    {"SetTiltY", KIND_OF_FLOAT, false, NULL},
    {"GetMirrorEnabled", KIND_BOOL, false, NULL},
    {"SetMirrorEnabled", KIND_OF_BOOL, false, NULL},
    {"GetMirrorPlane", KIND_FLOAT, false, NULL},
    {"SetMirrorPlane", KIND_OF_FLOAT, false, NULL},
    {"GetMirrorAxis", KIND_INT, false, NULL},
    {"SetMirrorAxis", KIND_OF_INT, false, NULL},
    {"GetReliefWidth", KIND_INT, false, NULL},
    {"GetReliefHeight", KIND_INT, false, NULL},
    {"SetReliefValues", KIND_SET_RELIEF, false, NULL},
    {"GetFrontRelief", KIND_FLOAT, false, NULL},
    {"SetFrontRelief", KIND_OF_FLOAT, false, NULL},
    {"GetBackRelief", KIND_FLOAT, false, NULL},
    {"SetBackRelief", KIND_OF_FLOAT, false, NULL},
    {"HasRelief", KIND_BOOL, false, NULL},
    /* Bounds */
    {"GetShapeBounds", KIND_TO_6_FLOATS, false, NULL},
    {"GetMeshBounds", KIND_TO_6_FLOATS, false, NULL},
    /* Files */
    {"ExportMesh1", KIND_EXPORT_FLAGS_TEXT, false, NULL},
    {"ExportMesh2", KIND_EXPORT_FLAGS_TEXT, false, NULL},
    {"ExportMesh3", KIND_EXPORT_FLAG, false, NULL},
    {"ExportMesh4", KIND_EXPORT, false, NULL},
    {"ExportMesh5", KIND_EXPORT, false, NULL},
    {"ExportMesh6", KIND_EXPORT, false, NULL},
    {"ExportMesh7", KIND_EXPORT_FLAG_TEXT, false, NULL},
    {"ExportMesh8", KIND_EXPORT, false, NULL},
    {"ExportMesh9", KIND_EXPORT, false, NULL},
    {"ExportMesh10", KIND_EXPORT_FLAGS_TEXT, false, NULL},
    {"DumpMeshDebug", KIND_NOTHING, false, NULL},
    /* Mesh access */
    {"FetchMesh", KIND_OF_BOOL, false, NULL},
    {"GetFetchedVertexCount", KIND_INT, false, NULL},
    {"GetFetchedTriangleCount", KIND_INT, false, NULL},
    {"GetFetchedQuadCount", KIND_INT, false, NULL},
    {"CopyFetchedPositions", KIND_COPY_FLOATS, false, NULL},
    {"CopyFetchedNormals", KIND_COPY_FLOATS, false, NULL},
    {"CopyFetchedColours", KIND_COPY_INTS, false, NULL},
    {"CopyFetchedTriangles", KIND_COPY_INTS, false, NULL},
    {"CopyFetchedQuads", KIND_COPY_INTS, false, NULL},
    {"ClearFetchedMesh", KIND_NOTHING, false, NULL},
    /* Extension: limits, cancelling and progress */
    {"CancelRunningCall", KIND_NOTHING, false, NULL},
    {"GetCallProgress", KIND_FLOAT, false, NULL},
    {"SetWorkLimit", KIND_OF_INT, false, NULL},
    {"GetWorkLimit", KIND_INT, false, NULL},
    /* Extension: threads */
    {"SetThreadCount", KIND_OF_INT, false, NULL},
    {"GetThreadCount", KIND_INT, false, NULL},
};
enum { kCommandCount = sizeof gCommands / sizeof gCommands[0] };

static Command* findCommand(const char* name) {
    for (int c = 0; c < kCommandCount; ++c)
        if (strcmp(gCommands[c].name, name) == 0) return &gCommands[c];
    return NULL;
}

/* The relief fill sizes its cells with these two; they are resolved with it. */
static Command* reliefWidthCommand(void) { return findCommand("GetReliefWidth"); }
static Command* reliefHeightCommand(void) { return findCommand("GetReliefHeight"); }

/* A mesh copy writes values per element of a fetched count. */
static const struct {
    const char* copy;
    const char* count;
    int32_t valuesPerElement;
} kCopySizes[] = {
    {"CopyFetchedPositions", "GetFetchedVertexCount", 3},
    {"CopyFetchedNormals", "GetFetchedVertexCount", 3},
    {"CopyFetchedColours", "GetFetchedVertexCount", 3},
    {"CopyFetchedTriangles", "GetFetchedTriangleCount", 3},
    {"CopyFetchedQuads", "GetFetchedQuadCount", 4},
};

/* The count command that sizes a mesh copy, and the values per counted element. */
static Command* copySizeCommand(const Command* copy, int32_t* valuesPerElement) {
    for (size_t k = 0; k < sizeof kCopySizes / sizeof kCopySizes[0]; ++k) {
        if (strcmp(kCopySizes[k].copy, copy->name) != 0) continue;
        *valuesPerElement = kCopySizes[k].valuesPerElement;
        return findCommand(kCopySizes[k].count);
    }
    return NULL;
}

/* Runs a mesh copy into an array sized from its count, with one guard value after
 * it, and writes the array to path as raw 32-bit values. Returns the number of
 * values, -1 when the command wrote into the guard, -2 when the host failed (out of
 * memory, or the file cannot be written). */
static int32_t copyToFile(const Command* command, const char* path) {
    int32_t perElement = 0;
    const Command* sizer = copySizeCommand(command, &perElement);
    if (sizer == NULL) return -2;
    const int32_t elements = ((IntFn)sizer->entry)();
    const size_t count = elements > 0 ? (size_t)elements * (size_t)perElement : 0;
    const uint32_t kGuard = 0x5A5A5A5Au;
    unsigned char* block = malloc(4 * (count + 1)); /* 32-bit floats or integers */
    if (block == NULL) return -2;
    for (size_t v = 0; v <= count; ++v) memcpy(block + 4 * v, &kGuard, 4);
    if (command->kind == KIND_COPY_FLOATS)
        ((CopyFloatsFn)command->entry)((float*)(void*)block);
    else
        ((CopyIntsFn)command->entry)((int32_t*)(void*)block);
    uint32_t after = 0;
    memcpy(&after, block + 4 * count, 4);
    FILE* file = fopen(path, "wb");
    bool written = file != NULL && fwrite(block, 4, count, file) == count;
    if (file != NULL && fclose(file) != 0) written = false;
    free(block);
    if (!written) return -2;
    return after == kGuard ? (int32_t)count : -1;
}

/* Calls the command with the parsed arguments and stores its results; returns the
 * number of results, or -1 when the host itself failed (out of memory). */
static int callCommand(const Command* command, const Value* a, Value* results) {
    const AnyEntry e = command->entry;
    switch (command->kind) {
    case KIND_NOTHING: ((NothingFn)e)(); return 0;
    case KIND_BOOL: results[0] = boolValue(((BoolFn)e)()); return 1;
    case KIND_INT: results[0] = intValue(((IntFn)e)()); return 1;
    case KIND_FLOAT: results[0] = floatValue(((FloatFn)e)()); return 1;
    case KIND_TEXT: results[0] = textValue(((TextFn)e)()); return 1;
    case KIND_OF_BOOL: ((OfBoolFn)e)(a[0].b); return 0;
    case KIND_OF_INT: ((OfIntFn)e)(a[0].i); return 0;
    case KIND_OF_FLOAT: ((OfFloatFn)e)(a[0].f); return 0;
    case KIND_OF_3_INTS: ((Of3IntsFn)e)(a[0].i, a[1].i, a[2].i); return 0;
    case KIND_OF_4_FLOATS: ((Of4FloatsFn)e)(a[0].f, a[1].f, a[2].f, a[3].f); return 0;
    case KIND_TO_3_INTS: {
        int32_t v[3] = {-1, -1, -1};
        ((To3IntsFn)e)(&v[0], &v[1], &v[2]);
        for (int k = 0; k < 3; ++k) results[k] = intValue(v[k]);
        return 3;
    }
    case KIND_TO_4_FLOATS: {
        float v[4] = {-1, -1, -1, -1};
        ((To4FloatsFn)e)(&v[0], &v[1], &v[2], &v[3]);
        for (int k = 0; k < 4; ++k) results[k] = floatValue(v[k]);
        return 4;
    }
    case KIND_TO_6_FLOATS: {
        float v[6] = {-1, -1, -1, -1, -1, -1};
        ((To6FloatsFn)e)(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        for (int k = 0; k < 6; ++k) results[k] = floatValue(v[k]);
        return 6;
    }
    case KIND_FIND: {
        int32_t group = -2, shape = -2;
        ((FindFn)e)(a[0].f, a[1].f, a[2].f, a[3].i, a[4].i, a[5].i, a[6].i, &group, &shape);
        results[0] = intValue(group);
        results[1] = intValue(shape);
        return 2;
    }
    case KIND_ADD_STROKE:
        ((AddStrokeFn)e)(a[0].i, a[0].xs, a[0].ys, a[1].f, a[2].f, a[3].f, a[4].f);
        return 0;
    case KIND_SET_STROKE: ((SetStrokeFn)e)(a[0].i, a[0].xs, a[0].ys); return 0;
    case KIND_SET_RELIEF: {
        const int32_t width = ((IntFn)reliefWidthCommand()->entry)();
        const int32_t height = ((IntFn)reliefHeightCommand()->entry)();
        const size_t count = width > 0 && height > 0 ? (size_t)width * (size_t)height : 0;
        float* cells = malloc(sizeof(float) * (count > 0 ? count : 1));
        if (cells == NULL) return -1;
        for (size_t c = 0; c < count; ++c) cells[c] = a[0].f;
        ((SetReliefFn)e)((int32_t)count, cells);
        free(cells);
        return 0;
    }
    case KIND_EXPORT: ((ExportFn)e)(a[0].text); return 0;
    case KIND_EXPORT_FLAG: ((ExportFlagFn)e)(a[0].text, a[1].b); return 0;
    case KIND_EXPORT_FLAG_TEXT: ((ExportFlagTextFn)e)(a[0].text, a[1].b, a[2].text); return 0;
    case KIND_EXPORT_FLAGS_TEXT: ((ExportFlagsTextFn)e)(a[0].text, a[1].b, a[2].b, a[3].text); return 0;
    case KIND_COPY_FLOATS:
    case KIND_COPY_INTS: {
        const int32_t written = copyToFile(command, a[0].text);
        if (written == -2) return -1;
        results[0] = intValue(written);
        return 1;
    }
    }
    return 0;
}

/* ---- Outlines ----------------------------------------------------------------
 * cos and sin of 2 pi t from the Taylor series on an angle reduced to at most pi/4:
 * only IEEE operations in a fixed order, so every platform computes the same bits
 * (the runtimes' own sin and cos need not agree in the last bit). */

static void turnCosSin(double t, double* c, double* s) {
    const double kHalfPi = 1.5707963267948966;
    const double angle = 2.0 * kHalfPi * 2.0 * t; /* t >= 0 */
    const long quarter = (long)(angle / kHalfPi + 0.5);
    const double x = angle - (double)quarter * kHalfPi;
    const double x2 = x * x;
    double sinTerm = 1.0, cosTerm = 1.0;
    for (int k = 9; k >= 1; --k) {
        sinTerm = 1.0 - sinTerm * x2 / ((2.0 * k) * (2.0 * k + 1.0));
        cosTerm = 1.0 - cosTerm * x2 / ((2.0 * k - 1.0) * (2.0 * k));
    }
    const double sinX = x * sinTerm, cosX = cosTerm;
    switch (quarter % 4) {
    case 0: *c = cosX; *s = sinX; break;
    case 1: *c = -sinX; *s = cosX; break;
    case 2: *c = -cosX; *s = -sinX; break;
    default: *c = sinX; *s = -cosX; break;
    }
}

/* ---- Script ------------------------------------------------------------------ */

typedef enum { MATCH_EXACT, MATCH_CONTAINS, MATCH_PREFIX, MATCH_ABOVE, MATCH_ANY } MatchRule;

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
    bool hasTolerance;
    double tolerance;          /* numbers within it match (with hasTolerance) */
} Step;

typedef struct {
    const char* outputFolder;
    Step* steps;
    int count;
    int capacity;
    void** blocks; /* texts, paths and point arrays of the arguments, freed with the script */
    int blockCount;
    int blockCapacity;
} Script;

static void freeScript(Script* script) {
    for (int s = 0; s < script->count; ++s) free(script->steps[s].expectations);
    for (int b = 0; b < script->blockCount; ++b) free(script->blocks[b]);
    free(script->steps);
    free(script->blocks);
    memset(script, 0, sizeof *script);
}

/* A block of size bytes owned by the script, or NULL when out of memory. */
static void* scriptBlock(Script* script, size_t size) {
    if (script->blockCount == script->blockCapacity) {
        const int capacity = script->blockCapacity == 0 ? 16 : script->blockCapacity * 2;
        void** grown = realloc(script->blocks, sizeof(void*) * (size_t)capacity);
        if (grown == NULL) return NULL;
        script->blocks = grown;
        script->blockCapacity = capacity;
    }
    void* block = malloc(size > 0 ? size : 1);
    if (block != NULL) script->blocks[script->blockCount++] = block;
    return block;
}

static char* scriptText(Script* script, const char* first, const char* second) {
    char* text = scriptBlock(script, strlen(first) + strlen(second) + 1);
    if (text != NULL) {
        strcpy(text, first);
        strcat(text, second);
    }
    return text;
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

/* The tokens of one line and the next one to read. */
typedef struct {
    char** tokens;
    bool* quoted;
    int count;
    int next;
} Tokens;

static bool atArrow(const Tokens* in) {
    return in->next < in->count && !in->quoted[in->next] && strcmp(in->tokens[in->next], "->") == 0;
}

/* Reads the next token as a number; false when there is none or it is no number. */
static bool readNumber(Tokens* in, double* out) {
    if (in->next >= in->count || atArrow(in) || in->quoted[in->next]) return false;
    const char* token = in->tokens[in->next];
    char* end = NULL;
    *out = strtod(token, &end);
    if (*token == '\0' || *end != '\0') return false;
    ++in->next;
    return true;
}

static bool readFloat(Tokens* in, float* out) {
    if (in->next >= in->count || atArrow(in) || in->quoted[in->next]) return false;
    const char* token = in->tokens[in->next];
    char* end = NULL;
    *out = strtof(token, &end);
    if (*token == '\0' || *end != '\0') return false;
    ++in->next;
    return true;
}

static bool readCount(Tokens* in, int32_t limit, int32_t* out) {
    double n = 0.0;
    if (!readNumber(in, &n) || n != (double)(int32_t)n || n < 0 || n > limit) return false;
    *out = (int32_t)n;
    return true;
}

/* Reads an outline (see the head of the file) into out. */
static bool readOutline(Tokens* in, Script* script, Value* out) {
    if (in->next >= in->count || in->quoted[in->next]) return false;
    const char* form = in->tokens[in->next++];
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t n = 0;
    int parameters = 0;
    if (strcmp(form, "circle") == 0) parameters = 3;
    else if (strcmp(form, "ellipse") == 0 || strcmp(form, "star") == 0) parameters = 4;
    else if (strcmp(form, "points") != 0) return false;
    for (int k = 0; k < parameters; ++k)
        if (!readFloat(in, &p[k])) return false;
    if (!readCount(in, kMaxTokens, &n)) return false;
    const int32_t points = strcmp(form, "star") == 0 ? 2 * n : n;
    float* xs = scriptBlock(script, sizeof(float) * (size_t)points);
    float* ys = scriptBlock(script, sizeof(float) * (size_t)points);
    if (xs == NULL || ys == NULL) return false;
    for (int32_t i = 0; i < points; ++i) {
        if (parameters == 0) {
            if (!readFloat(in, &xs[i]) || !readFloat(in, &ys[i])) return false;
            continue;
        }
        double c = 0.0, s = 0.0;
        turnCosSin((double)i / (double)points, &c, &s);
        double rx = p[2], ry = p[2];
        if (strcmp(form, "ellipse") == 0) ry = p[3];
        if (strcmp(form, "star") == 0 && i % 2 == 1) rx = ry = p[3];
        xs[i] = (float)((double)p[0] + rx * c);
        ys[i] = (float)((double)p[1] + ry * s);
    }
    memset(out, 0, sizeof *out);
    out->type = VALUE_POINTS;
    out->i = points;
    out->xs = xs;
    out->ys = ys;
    return true;
}

/* Reads the next argument of the given letter (see the Commands section). */
static bool readArgument(char kind, Tokens* in, Script* script, Value* out) {
    if (kind == 'o') return readOutline(in, script, out);
    if (kind == 'r') {
        if (in->next >= in->count || in->quoted[in->next] || strcmp(in->tokens[in->next], "fill") != 0)
            return false;
        ++in->next;
        *out = floatValue(0.0f);
        return readFloat(in, &out->f);
    }
    if (kind == 'f') {
        *out = floatValue(0.0f);
        return readFloat(in, &out->f);
    }
    if (in->next >= in->count || atArrow(in)) return false;
    const char* token = in->tokens[in->next];
    const bool quoted = in->quoted[in->next];
    ++in->next;
    switch (kind) {
    case 'b':
        if (quoted || (strcmp(token, "true") != 0 && strcmp(token, "false") != 0)) return false;
        *out = boolValue(strcmp(token, "true") == 0);
        return true;
    case 'i': {
        char* end = NULL;
        const long n = strtol(token, &end, 10);
        if (quoted || *token == '\0' || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return false;
        *out = intValue((int32_t)n);
        return true;
    }
    case 's':
    case 'p': {
        if (!quoted) return false;
        char* copy = scriptText(script, token, "");
        if (copy == NULL) return false;
        *out = textValue(copy);
        if (kind == 'p') {
            out->shown = copy;
            out->text = scriptText(script, script->outputFolder, PATH_SEPARATOR);
            if (out->text == NULL || (out->text = scriptText(script, out->text, token)) == NULL) return false;
        }
        return true;
    }
    }
    return false;
}

/* Parses one non-empty line into step; prints the reason and returns false when the
 * line is not a valid step. */
static bool parseStep(char* text, int lineNumber, Script* script, Step* step) {
    char* tokens[kMaxTokens];
    bool quoted[kMaxTokens];
    Tokens in = {tokens, quoted, tokenize(text, tokens, quoted, kMaxTokens), 1};
    memset(step, 0, sizeof *step);
    step->line = lineNumber;
    if (in.count < 0) {
        printf("line %d: unclosed quote or too many words\n", lineNumber);
        return false;
    }
    if (strcmp(tokens[0], "reload") == 0 && !quoted[0]) {
        if (in.count != 1) {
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
    if (step->command->kind == KIND_SET_RELIEF)
        reliefWidthCommand()->used = reliefHeightCommand()->used = true;
    if (step->command->kind == KIND_COPY_FLOATS || step->command->kind == KIND_COPY_INTS) {
        int32_t perElement = 0;
        copySizeCommand(step->command, &perElement)->used = true;
    }
    const char* argumentKinds = kKinds[step->command->kind].arguments;
    const int resultCount = (int)strlen(kKinds[step->command->kind].results);

    for (const char* kind = argumentKinds; *kind != '\0'; ++kind) {
        if (!readArgument(*kind, &in, script, &step->arguments[step->argumentCount])) {
            printf("line %d: %s: argument %d is not what it takes (%s)\n", lineNumber, step->command->name,
                   step->argumentCount + 1, argumentKinds);
            return false;
        }
        step->argumentCount++;
    }
    if (in.next == in.count) return true; /* no expectation: the step prints its results */
    if (!atArrow(&in)) {
        printf("line %d: %s takes %d arguments\n", lineNumber, step->command->name,
               (int)strlen(argumentKinds));
        return false;
    }

    step->expectations = calloc((size_t)resultCount + 1, sizeof(Expectation));
    if (step->expectations == NULL) {
        printf("line %d: out of memory\n", lineNumber);
        return false;
    }
    for (++in.next; in.next < in.count; ++in.next) {
        const char* token = tokens[in.next];
        if (!quoted[in.next] && strcmp(token, "within") == 0) {
            ++in.next;
            if (!readNumber(&in, &step->tolerance) || in.next != in.count || step->tolerance < 0) {
                printf("line %d: within ends the line with a tolerance\n", lineNumber);
                return false;
            }
            step->hasTolerance = true;
            break;
        }
        Expectation* e = &step->expectations[step->expectationCount];
        if (step->expectationCount == resultCount) {
            printf("line %d: %s gives %d results\n", lineNumber, step->command->name, resultCount);
            return false;
        }
        e->rule = !quoted[in.next] && strcmp(token, "*") == 0 ? MATCH_ANY : MATCH_EXACT;
        if (!quoted[in.next] && (strcmp(token, "contains") == 0 || strcmp(token, "prefix") == 0 ||
                                 strcmp(token, "above") == 0)) {
            e->rule = token[0] == 'c' ? MATCH_CONTAINS : token[0] == 'p' ? MATCH_PREFIX : MATCH_ABOVE;
            if (++in.next == in.count || quoted[in.next] != (e->rule != MATCH_ABOVE)) {
                printf("line %d: %s needs a %s\n", lineNumber, token,
                       e->rule == MATCH_ABOVE ? "number" : "quoted text");
                return false;
            }
        }
        strcpy(e->token, tokens[in.next]); /* a token is shorter than its line */
        e->quoted = quoted[in.next];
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

static bool matchesNumber(const Step* step, const Expectation* e, double value, bool isFloat) {
    char* end = NULL;
    const double expected = isFloat ? (double)strtof(e->token, &end) : strtod(e->token, &end);
    if (e->quoted || *e->token == '\0' || *end != '\0') return false;
    if (e->rule == MATCH_ABOVE) return value > expected;
    if (e->rule != MATCH_EXACT) return false;
    if (step->hasTolerance) return value >= expected - step->tolerance && value <= expected + step->tolerance;
    return value == expected;
}

static bool matches(const Step* step, const Expectation* e, const Value* v) {
    if (e->rule == MATCH_ANY) return true;
    switch (v->type) {
    case VALUE_BOOL:
        return !e->quoted && e->rule == MATCH_EXACT && strcmp(e->token, v->b ? "true" : "false") == 0;
    case VALUE_INT: return matchesNumber(step, e, (double)v->i, false);
    case VALUE_FLOAT: return matchesNumber(step, e, (double)v->f, true);
    case VALUE_TEXT:
        if (!e->quoted || v->text == NULL) return false;
        switch (e->rule) {
        case MATCH_EXACT: return strcmp(v->text, e->token) == 0;
        case MATCH_CONTAINS: return strstr(v->text, e->token) != NULL;
        case MATCH_PREFIX: return strncmp(v->text, e->token, strlen(e->token)) == 0;
        case MATCH_ABOVE:
        case MATCH_ANY: return false;
        }
        return false;
    case VALUE_POINTS: return false;
    }
    return false;
}

static void printExpectation(const Expectation* e) {
    if (e->rule == MATCH_CONTAINS) printf("contains ");
    if (e->rule == MATCH_PREFIX) printf("prefix ");
    if (e->rule == MATCH_ABOVE) printf("above ");
    printf(e->quoted ? "\"%s\"" : "%s", e->token);
}

/* Runs one call step; prints the call, its results and, with expectations, "ok" or
 * what was expected. Returns false on a mismatch or when the host ran out of memory. */
static bool runCall(const Step* step) {
    Value results[kMaxValues];
    const int resultCount = callCommand(step->command, step->arguments, results);
    bool ok = resultCount >= 0;
    printf("line %d: %s", step->line, step->command->name);
    for (int a = 0; a < step->argumentCount; ++a) {
        printf(" ");
        printValue(&step->arguments[a]);
    }
    printf(" ->");
    for (int r = 0; r < resultCount; ++r) {
        printf(" ");
        printValue(&results[r]);
        if (step->expectations != NULL && !matches(step, &step->expectations[r], &results[r])) ok = false;
    }
    if (resultCount < 0) {
        printf(" the host ran out of memory\n");
    } else if (step->expectations == NULL) {
        printf("\n");
    } else if (ok) {
        printf("  ok\n");
    } else {
        printf("  MISMATCH, expected");
        for (int r = 0; r < step->expectationCount; ++r) {
            printf(" ");
            printExpectation(&step->expectations[r]);
        }
        if (step->hasTolerance) printf(" within %g", step->tolerance);
        printf("\n");
    }
    return ok;
}

/* ---- Loading ----------------------------------------------------------------- */

#ifdef _WIN32
typedef HMODULE Library;

static Library openLibrary(const char* path) {
    Library library = LoadLibraryA(path);
    if (library == NULL) printf("LoadLibraryA(%s) failed, error %lu\n", path, (unsigned long)GetLastError());
    return library;
}

static AnyEntry findEntry(Library library, const char* name) {
    return (AnyEntry)GetProcAddress(library, name);
}

static bool closeLibrary(Library library) {
    if (FreeLibrary(library)) return true;
    printf("FreeLibrary failed, error %lu\n", (unsigned long)GetLastError());
    return false;
}

static bool stillLoaded(const char* path) { return GetModuleHandleA(path) != NULL; }
#else
typedef void* Library;

static Library openLibrary(const char* path) {
    Library library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) printf("dlopen(%s) failed: %s\n", path, dlerror());
    return library;
}

static AnyEntry findEntry(Library library, const char* name) {
    void* symbol = dlsym(library, name);
    AnyEntry entry = NULL;
    memcpy(&entry, &symbol, sizeof entry); /* POSIX: a function's address fits a void* */
    return entry;
}

static bool closeLibrary(Library library) {
    if (dlclose(library) == 0) return true;
    printf("dlclose failed: %s\n", dlerror());
    return false;
}

static bool stillLoaded(const char* path) {
    Library library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library == NULL) return false;
    dlclose(library);
    return true;
}
#endif

/* Loads the library and resolves every command the script uses. Returns NULL (with
 * the library unloaded again) when either fails. */
static Library loadLibrary(const char* path) {
    Library library = openLibrary(path);
    if (library == NULL) return NULL;
    for (int c = 0; c < kCommandCount; ++c) {
        gCommands[c].entry = NULL;
        if (!gCommands[c].used) continue;
        gCommands[c].entry = findEntry(library, gCommands[c].name);
        if (gCommands[c].entry == NULL) {
            printf("the library does not export %s\n", gCommands[c].name);
            closeLibrary(library);
            return NULL;
        }
    }
    printf("loaded %s at %p\n", path, (void*)library);
    return library;
}

/* Unloads the library and checks that the process no longer holds it. */
static bool unloadLibrary(Library library, const char* path) {
    if (!closeLibrary(library)) return false;
    if (stillLoaded(path)) {
        printf("the library is still loaded after it was unloaded\n");
        return false;
    }
    printf("unloaded\n");
    return true;
}

/* Unloads and loads the library again; on Windows the first time also keeps the
 * library's former address range from it (*reserved, released by the caller). */
static Library reloadLibrary(Library library, const char* path, void** reserved) {
    void* previous = (void*)library;
    if (!unloadLibrary(library, path)) return NULL;
#ifdef _WIN32
    if (*reserved == NULL) {
        *reserved = VirtualAlloc(previous, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
        if (*reserved == NULL) {
            printf("cannot reserve the library's former address %p, error %lu\n", previous,
                   (unsigned long)GetLastError());
            return NULL;
        }
    }
#else
    (void)previous;
    (void)reserved;
#endif
    library = loadLibrary(path);
    if (library != NULL && *reserved != NULL && (void*)library == *reserved) {
        printf("the library was loaded at its reserved former address\n");
        closeLibrary(library);
        return NULL;
    }
    return library;
}

#ifdef _WIN32
/* An exception nobody handled: say what and where, and end the process without
 * unloading anything (the library's state may be broken). */
static LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    printf("the host crashed: exception 0x%08lx at address %p\n",
           (unsigned long)info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress);
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

int main(int argc, char** argv) {
    setvbuf(stdout, NULL, _IONBF, 0);
#ifdef _WIN32
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
#endif
    if (argc != 4) {
        printf("usage: %s <library> <script> <output folder>\n", argc > 0 ? argv[0] : "host");
        return 2;
    }
    const char* libraryPath = argv[1];
    Script script;
    memset(&script, 0, sizeof script);
    script.outputFolder = argv[3];
    if (!readScript(argv[2], &script)) {
        freeScript(&script);
        return 2;
    }

    Library library = loadLibrary(libraryPath);
    if (library == NULL) {
        freeScript(&script);
        return 3;
    }
    int mismatches = 0;
    void* reserved = NULL; /* Windows: the library's first address, kept from it after the first reload */
    for (int s = 0; s < script.count && library != NULL; ++s) {
        const Step* step = &script.steps[s];
        if (step->type == STEP_RELOAD)
            library = reloadLibrary(library, libraryPath, &reserved);
        else if (!runCall(step))
            ++mismatches;
    }
    const bool loadOk = library != NULL && unloadLibrary(library, libraryPath);
#ifdef _WIN32
    if (reserved != NULL) VirtualFree(reserved, 0, MEM_RELEASE);
#endif
    freeScript(&script);
    if (!loadOk) return 3;
    if (mismatches != 0) {
        printf("%d mismatches\n", mismatches);
        return 1;
    }
    printf("every check held\n");
    return 0;
}
