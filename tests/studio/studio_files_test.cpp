// What the studio keeps in files: its configuration, its replay files, and the
// folders its file browser lists.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "file_browser.h"
#include "studio_config.h"
#include "studio_events.h"

namespace orvenna {
namespace {

// Tests the studio's files by writing them to disk and reading them back through the studio's own
// functions. Each test that needs files asks scratch for a folder of its own, emptied first, so
// that nothing left by an earlier run can change a result. Good input is checked as a round trip:
// settings, replay events and key names must come back as they went in. Bad input must end in
// default settings, a ReplayError whose text locates the mistake, or an error string, depending on
// the reader.
std::filesystem::path scratch(const char* name) {
    const auto folder = std::filesystem::path(ORVENNA_TEST_OUTPUT_DIR) / "studio_files" / name;
    // Removing a folder that does not exist is no error, so a first run passes too. The mkfifo and
    // folder listing tests need the empty start: a leftover FIFO would make mkfifo fail.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(StudioConfig, KeptInTheUsersConfigurationFolder) {
    const auto folder = scratch("config");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the string getenv points to; afterwards the
    // pointer only tells whether the variable was set at all.
    const std::string saved = savedXdg ? savedXdg : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // EXPECT rather than ASSERT up to the restore: a fatal failure would leave the test at once
    // with the changed variable still in place for later tests.
    EXPECT_EQ(studioConfigFolder(), (folder / "orvenna-studio").string());
    // The XDG rules accept only absolute paths here, so a relative value counts as unset.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(studioConfigFolder().find("relative"), std::string::npos);
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    StudioConfig config;
    for (int i = 0; i < 10; ++i)
        rememberFile(config, (folder / ("s" + std::to_string(i) + ".json")).string());
    // A file remembered again moves to the front: after s0 to s9 and then s3, the list starts s3,
    // s9.
    rememberFile(config, (folder / "s3.json").string());
    ASSERT_EQ(config.recentFiles.size(), kMaxRecentFiles);
    EXPECT_EQ(config.recentFiles[0], (folder / "s3.json").string());
    EXPECT_EQ(config.recentFiles[1], (folder / "s9.json").string());
    EXPECT_EQ(config.lastFolder, folder.string());
    config.autoBuild = true;
    // 3.5 is exact in binary, so the value read back can be compared with == semantics.
    config.autoBuildDelay = 3.5;
    config.showGrid = false;
    config.showHints = false;
    config.navigation = "modeller";
    const std::string where = (folder / "orvenna-studio").string();
    // The test does not create this folder itself. The broken settings files written further down
    // need it: without it those streams would fail silently and the checks would only see
    // defaults.
    ASSERT_TRUE(writeStudioConfig(where, config));
    const StudioConfig back = readStudioConfig(where);
    EXPECT_EQ(back.recentFiles, config.recentFiles);
    EXPECT_EQ(back.lastFolder, config.lastFolder);
    EXPECT_TRUE(back.autoBuild);
    EXPECT_EQ(back.autoBuildDelay, 3.5);
    EXPECT_FALSE(back.showGrid);
    // Never set above, so this checks that an untouched default survives beside the changed
    // values.
    EXPECT_TRUE(back.showAxes);
    EXPECT_FALSE(back.showHints);
    EXPECT_EQ(back.navigation, "modeller");
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read. An unknown navigation name and a number in place of a boolean each fall back to the
    // default.
    std::ofstream(folder / "orvenna-studio" / "settings.json") << R"({"navigation": "emacs", "showAxes": 1})";
    EXPECT_EQ(readStudioConfig(where).navigation, "studio");
    EXPECT_TRUE(readStudioConfig(where).showAxes);
    std::ofstream(folder / "orvenna-studio" / "settings.json") << "{not json";
    EXPECT_TRUE(readStudioConfig(where).recentFiles.empty());
}

TEST(StudioReplayFiles, EventsAreReadWithTheirPositionsKeysAndPanels) {
    const auto folder = scratch("replay");
    const auto path = folder / "events.json";
    std::ofstream(path) << R"({"events": [
        {"drag": "right", "mods": ["shift"], "path": [[0.1, 0.2], [0.3, 0.4]]},
        {"mouse": "press", "button": "middle", "at": [10, 20]},
        {"scroll": -2, "view": [0.5, 0.5]},
        {"key": "z", "mods": ["ctrl", "shift"]},
        {"panel": "stroke.depthScale", "value": 2.5, "continues": true},
        {"screenshot": "after", "area": "view"},
        {"pause": 0.5, "whileWorking": true},
        {"drag": "left", "path": [[0.1, 0.1], [0.2, 0.2]], "whileWorking": true}]})";
    const std::vector<InputEvent> events = readReplayFile(path.string());
    // The two drags give 4 events each and the six other entries one each: 2 * 4 + 6 = 14. The
    // first drag is therefore 0 to 3, the single entries 4 to 9 and the last drag 10 to 13, which
    // the indices below rely on.
    ASSERT_EQ(events.size(), 14u); // each drag: a move, a press, a move, a release
    EXPECT_EQ(events[1].kind, InputEvent::Kind::MouseButton);
    EXPECT_TRUE(events[1].press && events[1].inViewFractions);
    EXPECT_EQ(events[1].button, GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(events[1].mods, GLFW_MOD_SHIFT);
    EXPECT_FALSE(events[3].press);
    EXPECT_EQ(events[3].x, 0.3);
    // "at" is in window pixels, whereas a drag's path is in fractions of the view.
    EXPECT_EQ(events[4].x, 10.0);
    EXPECT_FALSE(events[4].inViewFractions);
    EXPECT_EQ(events[5].scroll, -2.0);
    EXPECT_EQ(events[6].key, GLFW_KEY_Z);
    EXPECT_EQ(events[6].mods, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT);
    EXPECT_EQ(events[7].panel.action, "stroke.depthScale");
    EXPECT_TRUE(events[7].panel.continues);
    EXPECT_EQ(events[8].name, "after");
    EXPECT_TRUE(events[8].viewOnly);
    EXPECT_EQ(events[9].kind, InputEvent::Kind::Pause);
    EXPECT_EQ(events[9].seconds, 0.5);
    // "whileWorking" marks every event the entry gives, and those alone.
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].whileWorking, i >= 9) << i;
    // What the recorder writes reads back as the same events.
    std::ofstream again(folder / "again.json");
    nlohmann::json list = nlohmann::json::array();
    for (const InputEvent& e : events)
        list.push_back(replayEventJson(e));
    again << nlohmann::json{{"events", list}}.dump();
    // The stream stays in scope, so it has to be closed for the text to reach the file before it
    // is read back.
    again.close();
    const std::vector<InputEvent> back = readReplayFile((folder / "again.json").string());
    // Events are written one by one, so a drag comes back from four separate entries rather than
    // one, and the count must still be 14.
    ASSERT_EQ(back.size(), events.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].kind, events[i].kind);
        EXPECT_EQ(back[i].x, events[i].x);
        // Modifiers are not compared for plain moves; for the other kinds they must survive.
        if (events[i].kind != InputEvent::Kind::MouseMove) {
            EXPECT_EQ(back[i].mods, events[i].mods);
        }
        EXPECT_EQ(back[i].key, events[i].key);
        EXPECT_EQ(back[i].seconds, events[i].seconds);
        EXPECT_EQ(back[i].whileWorking, events[i].whileWorking);
    }
}

TEST(StudioReplayFiles, KeyNamesGoBothWays) {
    for (const char* name : {"a", "z", "0", "9", "delete", "escape", "enter", "tab", "backspace", "f1", "f12",
                             "home", "kp0", "kp3", "kp9"}) {
        SCOPED_TRACE(name);
        // Fatal, so that keyName is not asked about the -1 of an unknown name.
        ASSERT_NE(keyCode(name), -1);
        EXPECT_EQ(keyName(keyCode(name)), name);
    }
    // A round trip would also pass if two names were swapped consistently; these compare with
    // GLFW's own constants.
    EXPECT_EQ(keyCode("kp3"), GLFW_KEY_KP_3);
    EXPECT_EQ(keyCode("home"), GLFW_KEY_HOME);
    // Near misses: a prefix without its digit, a digit or letter too many, numbers just outside f1
    // to f12, and the empty name.
    for (const char* unknown : {"kp", "kp10", "kpa", "f13", "f0", "homes", ""})
        EXPECT_EQ(keyCode(unknown), -1) << unknown;
}

TEST(StudioReplayFiles, MistakesNameTheEvent) {
    const auto folder = scratch("bad-replay");
    const struct {
        const char* text;
        // Only a part of the message that must appear. Reading stops at the first bad event: with
        // {} before {"jump": 1}, events[0] is the one named.
        const char* message;
    } rows[] = {
        {R"({"events": [{"key": "hyper"}]})", "events[0]: unknown key"},
        {R"({"events": [{"mouse": "press"}]})", "events[0]: give the position"},
        {R"({"events": [{}, {"jump": 1}]})", "events[0]: unknown event"},
        {R"({"events": [{"screenshot": "../x"}]})", "events[0]: \"screenshot\" is a file name"},
        {R"([])", "expected {\"events\": [...]}"},
        // Values of the wrong type: a message naming the line and the event, never an
        // exception of the JSON library escaping the program.
        {"{\"events\": [\n  {\"key\": \"z\"},\n  {\"panel\": \"stroke.depthScale\", \"value\": 2, \"continues\": \"yes\"}]}",
         "bad.json:3: events[1]: \"continues\" is true or false, not \"yes\""},
        {"{\"events\": [ // a comment, \"with\" [quotes]\n {\"screenshot\": \"s\", \"area\": 5}]}",
         "bad.json:2: events[0]: \"area\" must be \"view\" or \"window\", not 5"},
        {R"({"events": [{"panel": "stroke.colour", "value": ["red", "green", "blue"]}]})",
         "bad.json:1: events[0]: \"value\" is a list of numbers, and value[0] is \"red\""},
        {R"({"events": [{"panel": "file.export", "value": {"binary": "yes"}}]})",
         "bad.json:1: events[0]: value.binary is true or false, not \"yes\""},
        {R"({"events": [{"pause": -1}]})", "events[0]: \"pause\" is a number of seconds, 0 to 60"},
        {R"({"events": [{"pause": "long"}]})", "events[0]: \"pause\" is a number of seconds"},
        {R"({"events": [{"key": "z", "whileWorking": 1}]})", "events[0]: \"whileWorking\" is true or false, not 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto path = folder / "bad.json";
        std::ofstream(path) << row.text;
        try {
            readReplayFile(path.string());
            // Reached only if the reader accepted the text. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "read";
        } catch (const ReplayError& e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
    }
    // Neither a FIFO nor a device is read.
    const auto fifo = folder / "fifo.json";
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never ends,
    // so a reader that did not check the file type first would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string path : {fifo.string(), std::string("/dev/zero")}) {
        try {
            readReplayFile(path);
            ADD_FAILURE() << "read " << path;
        } catch (const ReplayError& e) {
            EXPECT_NE(std::string(e.what()).find(path + ": cannot read the file: it is a"), std::string::npos)
                << e.what();
        }
    }
}

TEST(StudioFileBrowser, FoldersFirstThenTheFilesOfTheKindSortedAndHiddenOnesLeftOut) {
    const auto folder = scratch("browse");
    std::filesystem::create_directories(folder / "b-folder");
    std::filesystem::create_directories(folder / "a-folder");
    std::filesystem::create_directories(folder / ".hidden");
    // One file for each rule: an extension in capitals still matches, another kind is left out,
    // and a hidden file is left out although its extension fits.
    for (const char* name : {"z.json", "m.JSON", "picture.png", ".secret.json"})
        std::ofstream(folder / name) << "{}";
    std::string error;
    const auto entries = listFolder(folder.string(), {".json"}, error);
    EXPECT_TRUE(error.empty());
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.folder ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"a-folder/", "b-folder/", "m.JSON", "z.json"}));
    // A folder that cannot be listed gives no entries and sets error, which was still empty after
    // the first call.
    EXPECT_TRUE(listFolder((folder / "missing").string(), {}, error).empty());
    EXPECT_FALSE(error.empty());
    // The extension is added only to a name without one; a different extension is kept as typed.
    EXPECT_EQ(withExtension("a/b", ".json"), "a/b.json");
    EXPECT_EQ(withExtension("a/b.txt", ".json"), "a/b.txt");
}

} // namespace
} // namespace orvenna
