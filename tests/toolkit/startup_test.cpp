// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up checks and the end of the program.
#include <gtest/gtest.h>

#include <fstream>

#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/shutdown.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;

// Runs startup() and bye() on a headless host and judges them by what they leave behind: exit
// code, printed text, files and pixels. A test first sets up the host, the machine or cfg, then
// calls through exit_code, which turns the Halted exception into a plain number and stores the
// printed text in output. So output is only meaningful after exit_code has returned, and each call
// replaces it. The working_name cases need none of this and run without the rig.
class Startup : public test::Rig {
protected:
    // Runs f and answers the exit code it ended with (-1: it returned).
    template <class F>
    int exit_code(F f) {
        testing::internal::CaptureStdout();
        int code = -1;
        try {
            f();
        } catch (const hosts::Halted& h) {
            code = h.code;
        }
        output = testing::internal::GetCapturedStdout();
        return code;
    }
    std::string output;
};

TEST_F(Startup, eachFailingStageLeavesItsNameAndExitCodeOne) {
    struct Case {
        const char* stage;
        std::function<void(hosts::HeadlessHost&)> break_it;
        const char* message;
    };
    for (const auto& c : std::vector<Case>{
             {"Memory error", [](auto&) { pc::machine().host_memory = 102999; },
              "You need at least 445 KB free memory to run Nodara in Real Mode !"},
             {"Mouse error", [](auto& h) { h.mouse = false; }, "Mouse or mousedriver not installed !"},
             {"Graphic error", [](auto& h) { h.vga = false; }, "You need VGA to run Visual Nodara !"},
         }) {
        // The cases share one host, so both devices are put back first. Otherwise the mouse
        // switched off by the second case would still be missing in the third, which expects the
        // VGA message.
        host.mouse = host.vga = true;
        host.power_on();
        c.break_it(host);
        EXPECT_EQ(exit_code([] { startup(); }), 1) << c.stage;
        EXPECT_EQ(output, std::string(c.message) + "\n");
        EXPECT_EQ(read_file(error_file), std::string(c.stage) + "\r\n");
    }
}

TEST_F(Startup, theProtectedModeWordingKeepsTheSameThreshold) {
    cfg.pmode = true;
    pc::machine().host_memory = 103000;
    // Here -1 means that startup() returned, so 103000 is the lowest value that passes and 102999
    // the highest that fails.
    EXPECT_EQ(exit_code([] { startup(); }), -1);
    pc::machine().host_memory = 102999;
    EXPECT_EQ(exit_code([] { startup(); }), 1);
    EXPECT_EQ(output, "You need at least 870 KB free Base+XMS memory to run Nodara in Protected Mode !\n");
}

TEST_F(Startup, aGoodStartEndsInGraphicsWithTheToolkitPalette) {
    startup();
    // The stage name is in the file although nothing failed, so its presence alone does not tell a
    // failed start from a good one.
    EXPECT_EQ(read_file(error_file), "Graphic error\r\n") << "the last stage stays until the main body erases it";
    EXPECT_EQ(pc::machine().gfx.palette[6], 6);
    EXPECT_EQ(pc::machine().gfx.palette[8], 56);
    EXPECT_EQ(wins.win[0].dx, 639);
    EXPECT_EQ(wins.win[0].dy, 479);
    EXPECT_TRUE(pc::machine().mouse.installed);
}

TEST_F(Startup, byeAnimatesCleansUpAndSaysGoodbye) {
    startup();
    cfg.helpfile = "tumblox.hlp";
    // The three .edt files must go, while the help file named in cfg must survive.
    for (const char* name : {"english.edt", "german.edt", "tumblox.edt", "tumblox.hlp"}) std::ofstream(name) << "x";
    EXPECT_EQ(exit_code([] { bye(); }), 0);
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_FALSE(exists("english.edt"));
    EXPECT_FALSE(exists("german.edt"));
    EXPECT_FALSE(exists("tumblox.edt"));
    EXPECT_TRUE(exists("tumblox.hlp"));
    // The animation closed the screen to cframe, leaving the 2 x 2 dot in cedge1.
    EXPECT_EQ(count(0, 0, 639, 479, cfg.cframe), 640 * 480 - 4);
    // Columns 319 to 320 and rows 239 to 240 make 4 pixels, the 4 left out of the count above, so
    // the two checks account for the whole screen.
    EXPECT_EQ(count(319, 239, 320, 240, cfg.cedge1), 4);
}

TEST_F(Startup, byeSkipsTheAnimationWithAParameterOrFaststartc) {
    for (int variant = 0; variant < 2; ++variant) {
        host.power_on();
        startup();
        if (variant == 0) pc::machine().args = {"-x"};
        else cfg.faststartc = true;
        // Read after startup(), so that only the time bye() takes counts; the limit is a tenth of
        // a second on the host's clock.
        int64_t before = host.time_us();
        EXPECT_EQ(exit_code([] { bye(); }), 0);
        EXPECT_LT(host.time_us() - before, 100'000) << "no second of animation";
        EXPECT_EQ(output, "Have a nice day !\n");
    }
}

TEST_F(Startup, byeWithoutWorkingFilesEndsNormally) {
    startup();
    EXPECT_EQ(exit_code([] { bye(); }), 0);
}

TEST(WorkingName, cutsAfterTheFirstPoint) {
    EXPECT_EQ(working_name("English.hlp"), "English.edt");
    EXPECT_EQ(working_name("tumblox.hlp"), "tumblox.edt");
    EXPECT_EQ(working_name("readme"), "readme.edt");
    // With several points the first one decides: "a.b.c" loses ".b.c", not just ".c".
    EXPECT_EQ(working_name("a.b.c"), "a.edt");
}

}  // namespace
