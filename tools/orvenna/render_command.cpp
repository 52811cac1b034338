// orvenna render: the sketch drawn by the library into an offscreen OpenGL context,
// saved as a PNG picture.
#include <GL/gl.h>

#include <iostream>
#include <stdexcept>

#include "commands.h"
#include "preview_clip.h"
#include "render_styles.h"
#include "scene_loading.h"
#include "session.h"
#include "work_limit_note.h"
#include "support/offscreen_gl.h"
#include "view_fit.h"

namespace orvenna {

namespace {

// The size limit, the default size and the style names are written out here, so they have to be
// kept in step with kMaxPictureSide, runRenderCommand and the style table.
const char* const kRenderUsage =
    "usage: orvenna render SKETCH -o OUT.png [--style STYLE] [--grey] [--unlit]\n"
    "                     [--size WxH] [--final] [--library FILE]\n"
    "\n"
    "Builds the sketch and draws it with the library into an offscreen OpenGL\n"
    "context (no display needed), from the sketch's view (or from the front),\n"
    "fitted to the picture.\n"
    "\n"
    "  -o, --output FILE  the PNG file to write\n"
    "  --style STYLE      lit (default), cartoon (unlit colours with a dark\n"
    "                     outline), textured (a checker texture over the x-y\n"
    "                     square), wireframe (lit with dark edges), flat (lit,\n"
    "                     one shade per face)\n"
    "  --grey             every colour as its grey\n"
    "  --unlit            the vertex colours without lighting\n"
    "  --size WxH         picture size in pixels (default 512x512, at most 4096)\n"
    "  --final            build the final surfaces first (differences and\n"
    "                     intersections carved); otherwise the previews\n"
    "  --library FILE     the library to load (default: $ORVENNA_LIBRARY, else\n"
    "                     libOrvennaDesigner.so beside this program, else the\n"
    "                     dynamic loader's search path)\n"
    "\n"
    "Exit codes: 0 done, 1 library or OpenGL failure, 2 wrong command line,\n"
    "3 bad sketch, 4 output not writable.\n";

constexpr int kMaxPictureSide = 4096;
// Returns the style behind the pointer that renderStyleNamed gives, and turns a null one into a
// usage error. The names in the message are a list of their own, to be extended with a new style.
const RenderStyle& styleNamed(const std::string& name) {
    if (const RenderStyle* style = renderStyleNamed(name.c_str())) return *style;
    throw CliError(kExitUsage,
                   "unknown style \"" + name + "\" (known: lit, cartoon, textured, wireframe, flat)");
}

} // namespace

// Checks the command line and the sketch first, then loads the library, builds the model, fits the
// view to its bounds and draws. The view has to be known before the OpenGL context is made, and
// the file is put in place last, after the drawing has been checked for errors.
int runRenderCommand(const std::vector<std::string>& argv) {
    const ParsedArguments args = parseArguments(argv,
                                                {{"--output", "-o", true},
                                                 {"--style", nullptr, true},
                                                 {"--grey", nullptr, false},
                                                 {"--unlit", nullptr, false},
                                                 {"--size", nullptr, true},
                                                 kFinalOption,
                                                 kLibraryOption,
                                                 kHelpOption},
                                                "render");
    if (args.has("--help")) {
        std::cout << kRenderUsage;
        return kExitSuccess;
    }
    const std::string& sketchPath = sketchOperand(args, "render");
    const std::string output = outputOperand(args, "render");
    // The extension is compared in lower case, so "OUT.PNG" is accepted. Checked here, a wrong
    // name is refused before the sketch is read or the library loaded.
    if (lowerCaseExtension(output) != "png")
        throw CliError(kExitUsage,
                       "the picture is written as PNG: the output file must end in .png, not " + output);
    const RenderStyle& style = styleNamed(args.value("--style", "lit"));
    int width = 512, height = 512;
    if (args.has("--size")) parsePictureSize(args.value("--size"), kMaxPictureSide, width, height);
    const Sketch sketch = readSketchOrFail(sketchPath);
    // Holds the output as a temporary file until commit() at the end; a throw on the way leaves
    // this function without committing.
    PendingOutput picture(output);

    auto library = openLibrary(args);
    const DesignerApi& api = library->api();
    // These two entry points may be null in a library without a renderer, so they are tested
    // before PickVertex and DrawScene are called through them.
    if (api.DrawScene == nullptr || api.PickVertex == nullptr)
        throw CliError(kExitLibraryFailure,
                       "the library " + library->path() +
                           " has no DrawScene or PickVertex: it was built without its renderer");
    loadSketch(api, sketch, &std::cerr);
    // Comes before the bounds are taken below, so that the picture is fitted to the surfaces that
    // will be drawn.
    if (args.has("--final")) buildFinalSurfaces(api, strokeCount(sketch), &std::cerr);

    // Picking gathers the mesh of every group without drawing, which gives the bounds
    // to fit the picture to before the context exists.
    float ignored[3];
    // The picked point is of no interest; the call is made for the mesh it gathers, and the three
    // outputs go unread.
    api.PickVertex(0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, true, &ignored[0], &ignored[1], &ignored[2]);
    if (api.TakeErrorFlag())
        throw CliError(kExitLibraryFailure,
                       "the library reported a failure while gathering the mesh: " +
                           withLargestStroke(api, libraryReason(api, {})));
    // In the preview, carving strokes (a traced hole's prism) are drawn only within the
    // box of the strokes that add to the model, which the picture is fitted to.
    const BoundsBox clip = previewClipBox(api);
    // Without a valid clip box the picture is fitted to the bounds of the whole mesh.
    const BoundsBox box = clip.valid ? clip : meshBounds(api);
    // An empty scene is a warning, not a failure: the picture is still written and the exit code
    // stays 0.
    if (!box.valid) std::cerr << "orvenna: the scene has no surface; the picture shows only the background\n";
    const PictureView view =
        fitPictureView(box, sketch.view.orientation, width, height, sketch.view.centre, sketch.view.size);

    // Declared outside the try block because the pixels are used after gl, and the context with
    // it, has gone out of scope.
    RgbaImage image;
    try {
        OffscreenGl gl(width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The volume is symmetric about the view's centre, in depth as well: near is -depth and
        // far is +depth, so surfaces on both sides of the centre are kept.
        glOrtho(-view.halfWidth, view.halfWidth, -view.halfHeight, view.halfHeight, -view.depth, view.depth);
        glMatrixMode(GL_MODELVIEW);
        // Replaces the whole modelview matrix, so no glLoadIdentity is needed before it. It holds
        // the rotation alone; centre and size go to DrawScene as arguments.
        glLoadMatrixd(view.rotation.data());
        gl.clear(kViewBackground[0], kViewBackground[1], kViewBackground[2]);
        glShadeModel(style.renderType == 1 ? GL_FLAT : GL_SMOOTH);
        GLuint texture = 0;
        // The texture is made and switched on for render type 3 alone; otherwise its name stays 0,
        // which OpenGL does not give to a generated texture, and the deletion below is skipped.
        if (style.renderType == 3) {
            texture = makeCheckerTexture();
            glEnable(GL_TEXTURE_2D);
        }
        // Set up after the modelview matrix and ended straight after the drawing, so that it
        // brackets DrawScene alone.
        beginPreviewClip(clip, view.centre, view.size);
        api.DrawScene(0, args.has("--grey"), args.has("--unlit"), style.renderType,
                      static_cast<float>(view.centre[0]), static_cast<float>(view.centre[1]),
                      static_cast<float>(view.centre[2]), static_cast<float>(view.size));
        endPreviewClip();
        // Read while the context still exists, as gl ends with this block.
        image = gl.readRgba();
        if (texture != 0) glDeleteTextures(1, &texture);
        // OpenGL keeps an error flag until it is asked for, so this one test also covers the
        // matrix, texture and read-back calls above.
        if (glGetError() != GL_NO_ERROR) throw std::runtime_error("OpenGL reported an error while drawing");
    } catch (const std::runtime_error& e) {
        throw CliError(kExitLibraryFailure, std::string("cannot draw the picture: ") + e.what());
    }
    // The library reports through its own flag, apart from OpenGL's, so both are tested before a
    // file is written.
    if (api.TakeErrorFlag())
        throw CliError(kExitLibraryFailure, "the library reported a failure while drawing: " +
                                                withLargestStroke(api, libraryReason(api, {})));
    // Written under the temporary name first; a failure here throws before commit().
    if (!writePng(picture.temporaryPath(), image))
        throw CliError(kExitOutputFailure, "cannot write " + output + ": the PNG could not be written");
    picture.commit();
    std::cout << "wrote " << output << " (" << width << "x" << height << ", " << style.name << ")\n";
    return kExitSuccess;
}

} // namespace orvenna
