// SPDX-License-Identifier: GPL-2.0-or-later
// The screen photo: the PCX file byte for byte, the "Save Photo As" dialog,
// a real decoder reading the photo back, and photos that cannot be written.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/export/pcx.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace pc;
using namespace hosts;
using Bytes = std::vector<uint8_t>;

// Scripted input, one event every 100 ms of virtual time.
struct Script {
    // Events queue on this host up front and reach the program while it polls, so a test scripts
    // its input before the call that waits for it.
    HeadlessHost& host;
    // Running time in microseconds, shared by keys and clicks and never set back. Three keys on a
    // new script get 100'000, 200'000 and 300'000, so events keep the order in which they were
    // scripted.
    int64_t t = 0;
    void key(uint16_t word) { host.key(word, t += 100'000); }
    void type(const std::string& s) {
        for (char c : s) key(keys::ch(c));
    }
    // Held for 200 ms, as a hand does: a press and release closer together
    // can reach a busy poll loop as the release alone. Half a second after
    // the last event, so two clicks never make a double click.
    void click(int x, int y) {
        // On a new script the press is due at 500'000 and the release at 700'000. The position is
        // captured by value because the lambda runs after click has returned.
        host.after(t += 500'000, [x, y] {
            mouse_move(x, y);
            mouse_button(0, true);
        });
        host.after(t += 200'000, [] { mouse_button(0, false); });
    }
};

// Screen positions inside the dialog, which opens at (210, 210).
constexpr int radio_bw_x = 235, radio_bw_y = 240, radio_color_y = 255;
// Like the radio buttons, the field and OK are given in screen coordinates, not relative to the
// dialog. If the dialog opens elsewhere or its layout changes, these must change with it.
constexpr int field_x = 260, field_y = 272;
constexpr int ok_x = 370, ok_y = 245;

// Converts each char to an unsigned byte, so values from 128 up compare as 128 to 255 and not as
// negative chars.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The image rows of a photo, decoded; also checks that no run crosses a row.
struct Decoded {
    // Rows hold packed bytes, not pixels: 80 bytes for a black and white row, 320 for a colour
    // one. The caller picks out the bits.
    std::vector<Bytes> rows;
    bool runs_within_rows = true;
};

// Undoes the run-length coding row by row, starting afresh at each row's first byte. The file must
// hold a complete header with a line length above zero, since only the inner loop advances through
// the data.
Decoded decode(const Bytes& file) {
    Decoded d;
    // The length is stored low byte first: a colour photo has 64 and 1 here, which gives 64 + 256
    // = 320.
    int per_line = file[66] | file[67] << 8;
    size_t i = toolkit::pcx_header_size;
    while (i < file.size()) {
        Bytes row;
        while (row.size() < static_cast<size_t>(per_line) && i < file.size()) {
            uint8_t b = file[i++];
            size_t run = 1;
            // A byte of 192 or more is a count for the byte after it, so 197, 0 means five zeros.
            // Anything lower stands for itself once.
            if (b >= 192) {
                run = b - 192;
                // A file that ends right after a count yields a zero here instead of a read past
                // the end.
                b = i < file.size() ? file[i++] : 0;
            }
            // The whole run goes in even when it overshoots the row. That excess length is what
            // exposes a run crossing into the next row.
            row.insert(row.end(), run, b);
        }
        // Testing for the exact size catches both a row that is too long and one cut short by the
        // end of the file.
        if (row.size() != static_cast<size_t>(per_line)) d.runs_within_rows = false;
        d.rows.push_back(row);
    }
    return d;
}

// Writes the screen memory directly, so the current viewport neither clips nor shifts the fill.
void fill_screen(int c) { std::fill(machine().gfx.screen.begin(), machine().gfx.screen.end(), c); }

// Something of every colour in varied shapes: stripes, blocks, single pixels.
void draw_varied_screen() {
    // Three bands strain the coding differently: blocks of 40 by 20 on top, a colour change at
    // every pixel in the middle, and 3-pixel stripes below. Pixel (45, 25) gets 1 + 1 = 2, pixel
    // (2, 200) gets 614 % 16 = 6, and pixel (4, 330) gets 15.
    auto& s = machine().gfx.screen;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            s[y * screen_width + x] = static_cast<uint8_t>(y < 160   ? (x / 40 + y / 20) % 16
                                                           : y < 320 ? (x * 7 + y * 3) % 16
                                                                     : (x / 3 % 2 ? 15 : (y / 9) % 16));
}

// Starts the toolkit for each test and resets the photo settings and input state, which are
// globals that would otherwise carry over from the test before in the same process.
class Photo : public test::Rig {
protected:
    void SetUp() override {
        test::Rig::SetUp();
        start_toolkit();
        toolkit::photo = toolkit::Photo{};
        toolkit::in = toolkit::Input{};
    }

    Bytes photo_file(const std::string& name) { return bytes_of(read_file(name)); }

    // The files of the current directory besides the spool and error files.
    static std::vector<std::string> files() {
        std::vector<std::string> names;
        // Lists folders and links as well as plain files, by name only, so a leftover of any kind
        // shows up in the comparisons.
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename() != toolkit_error_file()) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order. Expected lists must therefore be written in
        // sorted order.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string toolkit_error_file() { return "nodara.err"; }

    // gtest builds a new fixture for every test, so the script's time starts at zero each time.
    Script script{host};
};

// ---- the file ----

TEST_F(Photo, HeaderFieldsForBothModes) {
    struct Case {
        uint8_t mode, bits;
        int bytes_per_line;
    };
    // Line lengths follow from the 640-pixel width: 640 / 8 = 80 bytes at one bit per pixel, 640 /
    // 2 = 320 at four bits.
    for (Case c : {Case{toolkit::photo_bw, 1, 80}, Case{toolkit::photo_color, 4, 320}}) {
        toolkit::savepcx("h.pcx", c.mode);
        Bytes f = photo_file("h.pcx");
        // Must stop the test on failure, because the ranges below reach up to byte 128.
        ASSERT_GT(f.size(), 128u);
        Bytes start(f.begin(), f.begin() + 4), expected_start{10, 5, 1, c.bits};
        EXPECT_EQ(start, expected_start);
        // Corners are 16-bit values, low byte first, and inclusive: 0x027F is 639 and 0x01DF is
        // 479.
        Bytes window(f.begin() + 4, f.begin() + 16), expected_window{0, 0, 0, 0, 0x7F, 2, 0xDF, 1, 0, 0, 0, 0};
        EXPECT_EQ(window, expected_window);
        Bytes palette(f.begin() + 16, f.begin() + 64);
        // The screen's colours; in black and white, entry 1 is white.
        Bytes expected_palette{0,  0,   0,   0,   0,   168, 0,   168, 0,  0,   168, 168, 168, 0,   0,   168,
                               0,  168, 168, 168, 0,   168, 168, 168, 84, 84,  84,  84,  84,  252, 84,  252,
                               84, 84,  252, 252, 252, 84,  84,  252, 84, 252, 252, 252, 84,  252, 252, 252};
        // Each entry takes three bytes, so entry 1 is bytes 3 to 5 of the palette. White is 252
        // because the 6-bit maximum of 63 is multiplied by 4.
        if (c.mode == toolkit::photo_bw) std::fill(expected_palette.begin() + 3, expected_palette.begin() + 6, 252);
        EXPECT_EQ(palette, expected_palette);
        EXPECT_EQ(f[64], 0);
        // One colour plane: the four bits of a colour pixel sit together in one byte, as the pixel
        // tests below assume.
        EXPECT_EQ(f[65], 1);
        EXPECT_EQ(f[66] | f[67] << 8, c.bytes_per_line);
        EXPECT_EQ(f[68] | f[69] << 8, 0);
        EXPECT_TRUE(std::all_of(f.begin() + 70, f.begin() + 128, [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(Photo, UniformScreensGiveTheSameRunsOnEveryRow) {
    struct Case {
        int colour;
        uint8_t mode;
        Bytes row;
    };
    // A count byte can say at most 255 - 192 = 63. A colour row of 320 bytes is 5 * 63 + 5, hence
    // five pairs with 255 and one with 197; a black and white row of 80 is 63 + 17, hence 255 and
    // 209. Two pixels of colour 15 make the data byte 255.
    const Case cases[] = {
        {0, toolkit::photo_color, {255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 197, 0}},
        {0, toolkit::photo_bw, {255, 0, 209, 0}},
        {15, toolkit::photo_color, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 197, 255}},
        {15, toolkit::photo_bw, {255, 255, 209, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colour) + " mode " + std::to_string(c.mode));
        fill_screen(c.colour);
        toolkit::savepcx("u.pcx", c.mode);
        Bytes f = photo_file("u.pcx");
        // The exact size also guarantees that the row comparisons stay inside the file.
        ASSERT_EQ(f.size(), 128 + 480 * c.row.size());
        for (int y = 0; y < 480; ++y)
            ASSERT_TRUE(std::equal(c.row.begin(), c.row.end(), f.begin() + 128 + y * c.row.size())) << "row " << y;
    }
    fill_screen(0);
    toolkit::savepcx("black.pcx", toolkit::photo_color);
    // Twelve bytes for each of 480 rows.
    EXPECT_EQ(photo_file("black.pcx").size() - 128, 5760u);
}

TEST_F(Photo, BlackAndWhiteBitIsSetForColours2_7_15Only) {
    // Row 0: pixel x has colour x for x = 0..15; the rest black.
    fill_screen(0);
    for (int x = 0; x < 16; ++x) putpixel(x, 0, x);
    toolkit::savepcx("bw.pcx", toolkit::photo_bw);
    Decoded d = decode(photo_file("bw.pcx"));
    ASSERT_EQ(d.rows.size(), 480u);
    // The leftmost pixel is the highest bit, so pixel 2 sets 32 and pixel 7 sets 1.
    EXPECT_EQ(d.rows[0][0], 0b00100001);  // colours 2 and 7
    EXPECT_EQ(d.rows[0][1], 0b00000001);  // colour 15
    EXPECT_TRUE(std::all_of(d.rows[0].begin() + 2, d.rows[0].end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Photo, ColourByteOf192OrMoreNeedsACountByte) {
    fill_screen(0);
    // Pixels pair up with the left one in the high four bits. 12 and 0 make 0xC0 = 192, the lowest
    // value that would be read as a count; the other pairs make 0x12, 0x34 and 0x56.
    const int row[] = {12, 0, 1, 2, 3, 4, 5, 6};
    for (int x = 0; x < 8; ++x) putpixel(x, 0, row[x]);
    toolkit::savepcx("c.pcx", toolkit::photo_color);
    Bytes f = photo_file("c.pcx");
    // 193 is a run of one, which lets the 192 after it count as data.
    Bytes start(f.begin() + 128, f.begin() + 128 + 5), expected{193, 192, 0x12, 0x34, 0x56};
    EXPECT_EQ(start, expected);
}

TEST_F(Photo, VariedScreenDecodesToItsPixelsAndNoRunCrossesARow) {
    draw_varied_screen();
    for (uint8_t mode : {toolkit::photo_bw, toolkit::photo_color}) {
        toolkit::savepcx("v.pcx", mode);
        Decoded d = decode(photo_file("v.pcx"));
        ASSERT_EQ(d.rows.size(), 480u);
        EXPECT_TRUE(d.runs_within_rows);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                int c = pixel(x, y);
                // Picks one pixel out of its byte. In colour, x = 5 is the low half of byte 2; in
                // black and white, x = 10 is byte 1 shifted right by 5.
                int got = mode == toolkit::photo_color ? (d.rows[y][x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                       : (d.rows[y][x / 8] >> (7 - x % 8)) & 1;
                int want = mode == toolkit::photo_color ? c : toolkit::pcx_white(c);
                ASSERT_EQ(got, want) << "mode " << int(mode) << " at " << x << "," << y;
            }
    }
}

TEST_F(Photo, ViewportIsRestoredAndTheBeepSounds) {
    setviewport(100, 50, 300, 200, true);
    toolkit::savepcx("vp.pcx", toolkit::photo_color);
    Viewport v = getviewsettings();
    EXPECT_EQ(v.x1, 100);
    EXPECT_EQ(v.y1, 50);
    EXPECT_EQ(v.x2, 300);
    EXPECT_EQ(v.y2, 200);
    EXPECT_TRUE(v.clip);
    int tones = 0;
    for (const auto& e : machine().snd.log) tones += e.kind == SoundEvent::tone;
    EXPECT_GT(tones, 0);
}

// ---- a real decoder ----

// Reads a binary PPM (P6, maxval 255) as written by netpbm.
bool read_ppm(const std::string& name, int& w, int& h, Bytes& rgb) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    int maxval = 0;
    // Exactly one whitespace character separates maxval from the pixels, and fgetc takes it. A
    // trailing space in the format would also swallow pixel bytes that happen to look like
    // whitespace.
    bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF;
    if (ok) {
        rgb.resize(static_cast<size_t>(w) * h * 3);
        // A short read counts as failure, so a truncated picture is never compared. The size and
        // buffer may already have been changed by then.
        ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    }
    std::fclose(f);
    return ok;
}

TEST_F(Photo, PcxtoppmReadsThePhotoBackAsTheScreen) {
    const char* decoder = "/usr/bin/pcxtoppm";
    // A missing decoder fails the test and does not skip it.
    ASSERT_EQ(access(decoder, X_OK), 0) << "needs netpbm's pcxtoppm (./test.sh installs it)";
    draw_varied_screen();
    // The decoder shows the screen's colours, and black and white.
    struct Case {
        uint8_t mode;
        const char* options;
    };
    pc::dac_write(62, {63, 0, 0});  // a changed register shows in the photo too
    for (Case c : {Case{toolkit::photo_color, ""}, Case{toolkit::photo_bw, ""}}) {
        SCOPED_TRACE(int(c.mode));
        toolkit::savepcx("real.pcx", c.mode);
        // Options are joined straight onto the file name, so any that are added need a trailing
        // space of their own.
        std::string command = std::string(decoder) + " " + c.options + "real.pcx > real.ppm 2> decoder.err";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_file("decoder.err");
        int w = 0, h = 0;
        Bytes rgb;
        ASSERT_TRUE(read_ppm("real.ppm", w, h, rgb));
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                int colour = pixel(x, y);
                const uint8_t* got = &rgb[(y * 640 + x) * 3];
                for (int k = 0; k < 3; ++k) {
                    // A colour goes through two tables: the palette gives the register, the
                    // register gives 6-bit levels, and times 4 turns 63 into 252. Reading the live
                    // registers makes the expected value follow the change to register 62.
                    int screen = pc::dac_read(machine().gfx.palette[colour])[k] * 4;
                    int want = c.mode == toolkit::photo_color ? screen : (toolkit::pcx_white(colour) ? 252 : 0);
                    ASSERT_EQ(got[k], want) << "at " << x << "," << y << " colour " << colour;
                }
            }
    }
}

// ---- the dialog ----

TEST_F(Photo, OkWritesNonamePcxOfTheScreenWithoutTheDialog) {
    draw_varied_screen();
    Bytes before = machine().gfx.screen;
    // Queued first because pcxmenu returns only when the dialog is done.
    script.key(keys::ch('o'));
    toolkit::pcxmenu();
    EXPECT_EQ(machine().gfx.screen, before);
    EXPECT_EQ(files(), std::vector<std::string>{"noname.pcx"});
    // With the dialog gone, a direct save of the same screen is the reference. Equal files mean
    // that no part of the dialog got into the photo.
    toolkit::savepcx("direct.pcx", toolkit::photo_color);
    EXPECT_EQ(read_file("noname.pcx"), read_file("direct.pcx"));
    EXPECT_TRUE(host.script_empty());
}

TEST_F(Photo, CancelEscAndRightClickWriteNothing) {
    draw_varied_screen();
    Bytes before = machine().gfx.screen;
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        if (way == 0) script.key(keys::ch('c'));
        if (way == 1) script.key(keys::esc);
        // Moves the script's own time forward as well, so the right click falls after the events
        // of the earlier rounds.
        if (way == 2) host.click(300, 300, 1, script.t += 100'000);
        toolkit::pcxmenu();
        EXPECT_TRUE(files().empty());
        EXPECT_EQ(machine().gfx.screen, before);
    }
}

TEST_F(Photo, TypedNameGetsTheExtensionPcx) {
    struct Case {
        std::string typed, file;
    };
    // The name is cut at its first dot, not its last: "a.b.c" becomes "a.pcx".
    const Case cases[] = {{"pic.bmp", "pic.pcx"}, {"a.b.c", "a.pcx"}, {"shot", "shot.pcx"}, {"x.", "x.pcx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        script.click(field_x, field_y);
        script.type(c.typed);
        script.key(keys::enter);
        script.click(ok_x, ok_y);  // the field edits again until a click elsewhere
        toolkit::pcxmenu();
        EXPECT_EQ(files(), std::vector<std::string>{c.file});
        // Each round expects a single file, so the previous one has to go.
        std::filesystem::remove(c.file);
    }
}

TEST_F(Photo, EmptyNameGivesDotPcx) {
    script.click(field_x, field_y);
    // Ten deletes cover all ten characters of "noname.pcx".
    for (int i = 0; i < 10; ++i) script.key(keys::del);
    script.click(ok_x, ok_y);
    toolkit::pcxmenu();
    EXPECT_EQ(files(), std::vector<std::string>{".pcx"});
}

TEST_F(Photo, ModeIsKeptBetweenOpeningsAndTheNameIsOfferedAgain) {
    script.click(radio_bw_x, radio_bw_y);
    script.click(field_x, field_y);
    script.type("first");
    script.key(keys::enter);
    script.click(ok_x, ok_y);
    toolkit::pcxmenu();
    EXPECT_EQ(toolkit::photo.mode, toolkit::photo_bw);
    // Byte 3 of the header holds the bits per pixel, so it tells which mode was really written: 1
    // for black and white, 4 for colour.
    EXPECT_EQ(photo_file("first.pcx")[3], 1);

    // Only OK is clicked: black and white must come from the last opening, while the name must be
    // back to noname and not "first".
    script.click(ok_x, ok_y);
    toolkit::pcxmenu();
    EXPECT_EQ(photo_file("noname.pcx")[3], 1);

    script.click(radio_bw_x, radio_color_y);
    script.click(ok_x, ok_y);
    toolkit::pcxmenu();
    EXPECT_EQ(photo_file("noname.pcx")[3], 4);
}

// The typed name is the player's: a link sends the photo to the file it
// names, or makes that file, and stays a link.
TEST_F(Photo, ATypedLinkWritesTheFileItNamesAndStaysALink) {
    std::filesystem::create_directory("pictures");
    {
        std::FILE* f = std::fopen("pictures/old.pcx", "wb");
        std::fputs("previous", f);
        std::fclose(f);
    }
    std::filesystem::create_symlink("pictures/old.pcx", "shot.pcx");
    // This link dangles, as new.pcx does not exist yet; the save has to create it. The other link
    // covers replacing an existing file.
    std::filesystem::create_symlink("pictures/new.pcx", "next.pcx");
    for (const char* typed : {"shot", "next"}) {
        script.click(field_x, field_y);
        script.type(typed);
        script.key(keys::enter);
        script.click(ok_x, ok_y);
        toolkit::pcxmenu();
    }
    toolkit::savepcx("direct.pcx", toolkit::photo_color);
    EXPECT_EQ(read_file("pictures/old.pcx"), read_file("direct.pcx"));
    EXPECT_EQ(read_file("pictures/new.pcx"), read_file("direct.pcx"));
    EXPECT_TRUE(std::filesystem::is_symlink("shot.pcx"));
    EXPECT_TRUE(std::filesystem::is_symlink("next.pcx"));
}

TEST_F(Photo, CurrentWindowIsCurrentAgainAfterTheDialog) {
    toolkit::savewindow(50, 50, 300, 200, true);
    Viewport inside = getviewsettings();
    script.key(keys::ch('o'));
    toolkit::pcxmenu();
    // The window opened above is still the only one and still current, so the dialog has removed
    // its own window and no other.
    EXPECT_EQ(toolkit::wins.pwin, 1);
    EXPECT_EQ(toolkit::wins.nwin, 1);
    Viewport after = getviewsettings();
    EXPECT_EQ(after.x1, inside.x1);
    EXPECT_EQ(after.y1, inside.y1);
    EXPECT_TRUE(exists("noname.pcx"));
}

// ---- photos that cannot be written ----

// A failed photo shows the box "Photo not saved" (a window open on the
// screen until Enter), leaves no file behind and restores the viewport.
class UnwritablePhoto : public Photo {
protected:
    // Runs a save that must fail and checks what it leaves behind. No window may be open
    // beforehand, because a count of exactly one is taken as the sign of the box.
    void save_expecting_failure(const std::string& name) {
        setviewport(20, 30, 400, 300, true);
        bool box_open = false;
        // Looks at 200 ms, before the Enter at 300 ms closes the box. It writes to a local
        // variable, which works because savepcx waits in the box until that Enter.
        host.after(200'000, [&] { box_open = toolkit::wins.nwin == 1; });
        host.key(keys::enter, 300'000);
        machine().snd.log.clear();
        toolkit::savepcx(name, toolkit::photo_color);
        EXPECT_TRUE(box_open);
        EXPECT_TRUE(host.script_empty());
        EXPECT_EQ(toolkit::wins.nwin, 0);
        Viewport v = getviewsettings();
        EXPECT_EQ(v.x1, 20);
        EXPECT_EQ(v.y1, 30);
        EXPECT_EQ(v.x2, 400);
        EXPECT_EQ(v.y2, 300);
        EXPECT_TRUE(v.clip);
    }
};

TEST_F(UnwritablePhoto, NameInAMissingDirectory) {
    save_expecting_failure("nodir/x.pcx");
    EXPECT_TRUE(files().empty());
}

TEST_F(UnwritablePhoto, NameOfADirectoryKeepsTheDirectoryAndLeavesNoTemporaryFile) {
    std::filesystem::create_directory("x.pcx");
    save_expecting_failure("x.pcx");
    EXPECT_TRUE(std::filesystem::is_directory("x.pcx"));
    // The listing includes folders, so the sole entry is the folder itself and a temporary file
    // would appear beside it.
    EXPECT_EQ(files(), std::vector<std::string>{"x.pcx"});
}

// A link leads only to a regular file or a new name: a folder, a device and
// a loop of links are left as they are.
TEST_F(UnwritablePhoto, ALinkToAFolderADeviceOrALoopIsNotWrittenThrough) {
    std::filesystem::create_directory("sub");
    std::filesystem::create_symlink("sub", "folder.pcx");
    std::filesystem::create_symlink("/dev/null", "device.pcx");
    // The link names itself, so following it never reaches a file.
    std::filesystem::create_symlink("loop.pcx", "loop.pcx");
    for (const char* name : {"folder.pcx", "device.pcx", "loop.pcx"}) {
        SCOPED_TRACE(name);
        save_expecting_failure(name);
        // is_symlink looks at the link and not its target, so it would notice a link replaced by a
        // plain file.
        EXPECT_TRUE(std::filesystem::is_symlink(name));
    }
    EXPECT_TRUE(std::filesystem::is_empty("sub"));
    // Still a character device, not a regular file put in its place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(files(), (std::vector<std::string>{"device.pcx", "folder.pcx", "loop.pcx", "sub"}));
}

TEST_F(UnwritablePhoto, ReadOnlyDirectoryKeepsThePreviousPhoto) {
    std::filesystem::create_directory("ro");
    {
        std::FILE* f = std::fopen("ro/x.pcx", "wb");
        std::fputs("previous", f);
        std::fclose(f);
    }
    {
        // The inner block ends the guard's life before the folder's contents are checked.
        test::ReadOnlyFolder ro("ro");
        save_expecting_failure("ro/x.pcx");
    }
    EXPECT_EQ(read_file("ro/x.pcx"), "previous");
    // Counts the entries of ro itself, since files() lists only the current directory. One entry
    // means that no temporary file stayed beside the old photo.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("ro"), std::filesystem::directory_iterator()), 1);
}

TEST_F(UnwritablePhoto, FullDiskKeepsThePreviousPhotoAndLeavesNoTemporaryFile) {
    {
        std::FILE* f = std::fopen("x.pcx", "wb");
        std::fputs("previous", f);
        std::fclose(f);
    }
    // A file-size limit makes the writes fail part way, as a full disk does.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that savepcx can handle, so this must come before the limit is set.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers only the soft limit. The hard limit stays as it was, which lets the process raise the
    // soft one again. A photo is far larger than 1000 bytes: even an all-black one in colour takes
    // 128 + 5760.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    draw_varied_screen();
    save_expecting_failure("x.pcx");
    // The limit holds for the whole process, so it is lifted before later tests write files, and
    // the signal handler is put back only after that.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_file("x.pcx"), "previous");
    EXPECT_EQ(files(), std::vector<std::string>{"x.pcx"});
}

}  // namespace
