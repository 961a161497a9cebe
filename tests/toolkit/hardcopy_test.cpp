// SPDX-License-Identifier: GPL-2.0-or-later
// The screen hardcopy: each printer stream decoded back into a bitmap and
// compared with the screen, the port checks and messages, the print-screen
// picture, and the export hot keys from dialogs and plain poll loops.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/signals.h"
#include "tests/support/rig.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/export/exports.h"
#include "toolkit/export/hardcopy.h"
#include "toolkit/export/pcx.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace pc;
using namespace hosts;
using Bytes = std::vector<uint8_t>;

// A black-and-white picture as a printer would put it on paper: dots[row][column].
struct Paper {
    int width = 0;
    std::vector<std::vector<bool>> dots;
    // Counts whole dot-matrix bands only; the laser decoder goes row by row and leaves this at 0.
    int bands = 0;
    bool complete = false;  // the closing sequence arrived
    std::string error;      // why the stream is not what a printer expects
};

// A cursor over a printer stream. It keeps a reference, so the stream must outlive it. A failed
// take() leaves the position alone, which lets the decoders end a loop on a missing band header
// and then try the closing sequence at the same place.
struct Reader {
    const Bytes& s;
    size_t at = 0;
    bool take(const Bytes& expected) {
        // The length is tested first, since std::equal would otherwise read past the end of a
        // stream that was cut short.
        if (at + expected.size() > s.size() || !std::equal(expected.begin(), expected.end(), s.begin() + at))
            return false;
        at += expected.size();
        return true;
    }
    bool done() const { return at == s.size(); }
};

// Both dot-matrix decoders share these: ESC 3 sets the line spacing to 24 units, one band's
// height, so that bands join without gaps, and ESC 2 puts the default spacing back.
const Bytes spacing_24{0x1B, 0x33, 0x18}, spacing_default{0x1B, 0x32};

// 9-pin ESC/P: bands of 8 dot rows, each column a byte with the top dot in bit 7.
Paper decode_9pin(const Bytes& stream) {
    Paper p;
    p.width = 640;
    Reader r{stream};
    // The comma operator stores the reason first and then yields the paper, which goes back with
    // complete still false.
    if (!r.take(spacing_24)) return p.error = "no line spacing", p;
    // The last two bytes are the column count, low byte first: 0x80 + 0x02 * 256 = 640.
    while (r.take({0x1B, 0x4C, 0x80, 0x02})) {
        // 641 is the 640 column bytes and the line feed after them. Checking here keeps the
        // indexing below inside the stream.
        if (r.at + 641 > stream.size()) return p.error = "short band", p;
        for (int k = 0; k < 8; ++k) {
            std::vector<bool> row(640);
            // The shift binds tighter than the &, so k = 0 picks bit 7, the top dot, and k = 7
            // picks bit 0.
            for (int x = 0; x < 640; ++x) row[x] = stream[r.at + x] >> (7 - k) & 1;
            p.dots.push_back(row);
        }
        r.at += 640;
        if (!r.take({0x0A})) return p.error = "no line feed", p;
        ++p.bands;
    }
    // A printout stopped between two bands has no bytes left here, so it ends with complete false
    // and an empty error. That is how the key test tells a clean stop from a damaged stream.
    p.complete = r.take(spacing_default);
    if (!r.done()) p.error = "bytes after the end";
    return p;
}

// 24-pin ESC/P: bands of 24 dot rows, each column three bytes, top dot in bit 23.
Paper decode_24pin(const Bytes& stream) {
    Paper p;
    p.width = 960;
    Reader r{stream};
    if (!r.take(spacing_24)) return p.error = "no line spacing", p;
    // The count bytes 0xC0 and 0x03 give 0xC0 + 3 * 256 = 960 columns of three bytes each.
    while (r.take({0x1B, 0x2A, 0x21, 0xC0, 0x03})) {
        if (r.at + 960 * 3 + 1 > stream.size()) return p.error = "short band", p;
        for (int k = 0; k < 24; ++k) {
            std::vector<bool> row(960);
            for (int c = 0; c < 960; ++c) {
                const uint8_t* v = &stream[r.at + 3 * c];
                // The first byte holds the top eight dots. The bytes 80 00 00 give 0x800000, where
                // only bit 23 is set, so only row 0 of the band gets a dot.
                uint32_t column = uint32_t(v[0]) << 16 | v[1] << 8 | v[2];
                row[c] = column >> (23 - k) & 1;
            }
            // Pushing one row per pin puts pin k of band b at dots[24 * b + k], the numbering the
            // 24-pin test relies on.
            p.dots.push_back(row);
        }
        r.at += 960 * 3;
        if (!r.take({0x0A})) return p.error = "no line feed", p;
        ++p.bands;
    }
    p.complete = r.take(spacing_default);
    if (!r.done()) p.error = "bytes after the end";
    return p;
}

// PCL: reset, 100 dpi, column 5, start raster; rows of "ESC*b80W" + 80 bytes; end raster, reset.
Paper decode_laser(const Bytes& stream) {
    Paper p;
    p.width = 640;
    Reader r{stream};
    const Bytes start{0x1B, 0x45, 0x1B, 0x2A, 0x74, 0x31, 0x30, 0x30, 0x52, 0x1B,
                      0x26, 0x61, 0x35, 0x43, 0x1B, 0x2A, 0x72, 0x31, 0x41};
    if (!r.take(start)) return p.error = "no start sequence", p;
    while (r.take({0x1B, 0x2A, 0x62, 0x38, 0x30, 0x57})) {
        if (r.at + 80 > stream.size()) return p.error = "short row", p;
        std::vector<bool> row(640);
        // Eight pixels share a byte with the leftmost in bit 7: x = 10 is read from byte 1, bit 5.
        for (int x = 0; x < 640; ++x) row[x] = stream[r.at + x / 8] >> (7 - x % 8) & 1;
        p.dots.push_back(row);
        r.at += 80;
    }
    p.complete = r.take({0x1B, 0x2A, 0x72, 0x42, 0x1B, 0x45});
    if (!r.done()) p.error = "bytes after the end";
    return p;
}

// Where char is signed, bytes above 127 arrive negative; the conversion to uint8_t wraps them
// back, so -1 becomes 0xFF.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes the screen memory directly, one element per pixel, so neither the viewport nor the
// pointer has a say in the result.
void fill_screen(int c) { std::fill(machine().gfx.screen.begin(), machine().gfx.screen.end(), c); }

void draw_varied_screen() {
    auto& s = machine().gfx.screen;
    // The upper half is tiles of 24 by 16 pixels, the lower half changes colour at every pixel.
    // Since 5 and 16 share no factor, 16 neighbouring pixels in a lower row show all 16 colours,
    // and a picture shifted by one pixel cannot match. Pixel (240, 0) has colour 240 / 24 = 10,
    // which the print-screen test uses.
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            s[y * screen_width + x] = static_cast<uint8_t>(y < 240 ? (x / 24 + y / 16) % 16 : (x * 5 + y * 11) % 16);
}

// Starts the toolkit on the test rig and gives the tests a way to read back what a port received.
// Ports are plain files in the working folder, named after the port.
class Hardcopy : public test::Rig {
protected:
    void SetUp() override {
        test::Rig::SetUp();
        start_toolkit();
        // These three are globals that outlive a test. They are replaced after start_toolkit() so
        // that each test begins with default input, printer and photo state.
        toolkit::in = toolkit::Input{};
        toolkit::prn = toolkit::Printer{};
        toolkit::photo = toolkit::Photo{};
    }
    Bytes spool(const std::string& port = "LPT1") { return bytes_of(read_file(port)); }

    // The paper against the screen: screen pixel (x, y) lies at paper
    // position (column, row) and prints when `expected` says so.
    template <class Where, class Expected>
    void expect_paper(const Paper& p, int rows, Where where, Expected expected) {
        // The error and the row count come first because the loops index dots without further
        // checks. A fatal failure leaves only this helper; the calling test goes on.
        ASSERT_EQ(p.error, "");
        ASSERT_EQ(static_cast<int>(p.dots.size()), rows);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                for (auto [column, row] : where(x, y))
                    ASSERT_EQ(p.dots[row][column], expected(pixel(x, y))) << "pixel " << x << "," << y;
    }
};

using Spots = std::vector<std::pair<int, int>>;

// The rule for the laser and the 9-pin printer: colours 2, 7 and 15 count as light and stay paper
// in mode 0, while mode 1 swaps dots and paper. The 24-pin printer goes by the window colour
// instead.
bool ordinary_dot(int colour, int mode) {
    bool light = colour == 2 || colour == 7 || colour == 15;
    return mode == 0 ? !light : light;
}

// ---- the laser printer ----

TEST_F(Hardcopy, LaserPrintsEveryRowTwiceForTypes3To5) {
    draw_varied_screen();
    for (uint8_t type : {3, 4, 5})
        for (uint8_t mode : {0, 1}) {
            SCOPED_TRACE("type " + std::to_string(type) + " mode " + std::to_string(mode));
            toolkit::hardcopy(type, mode);
            // The port file is not removed between rounds. Opening the port truncates it, and if
            // it did not, the decoder would report bytes after the end.
            Paper p = decode_laser(spool());
            EXPECT_TRUE(p.complete);
            expect_paper(
                p, 960,
                [](int x, int y) {
                    // 480 screen rows fill 960 paper rows: row 479 lands on rows 958 and 959.
                    return Spots{{x, 2 * y}, {x, 2 * y + 1}};
                },
                [mode](int c) { return ordinary_dot(c, mode); });
        }
}

// Colour 7 is light, so normal mode leaves every data byte empty and inverted mode fills every
// one.
TEST_F(Hardcopy, LaserOnColour7SendsOnlyZeroOrOnlyFFData) {
    fill_screen(7);
    for (uint8_t mode : {0, 1}) {
        toolkit::hardcopy(4, mode);
        Bytes s = spool();
        // 19 bytes of start sequence, 960 rows of a 6-byte header and 80 data bytes, and 6 closing
        // bytes: 82585 in all. Rows without a dot are sent in full as well.
        ASSERT_EQ(s.size(), 19 + 960 * (6 + 80) + 6u);
        for (int row = 0; row < 960; ++row) {
            // Skips the start sequence, the rows before this one at 86 bytes each, and this row's
            // own header.
            auto data = s.begin() + 19 + row * 86 + 6;
            ASSERT_TRUE(std::all_of(data, data + 80, [mode](uint8_t b) { return b == (mode ? 0xFF : 0x00); }))
                << "row " << row;
        }
    }
}

// ---- the 9-pin printer ----

TEST_F(Hardcopy, NinePinOnBlackSends60BandsOf640FF) {
    fill_screen(0);
    toolkit::hardcopy(1, 0);
    Bytes s = spool();
    // Three bytes of line spacing, 60 bands of 4 header bytes, 640 columns and a line feed, then
    // two closing bytes: 38705.
    ASSERT_EQ(s.size(), 3 + 60 * (4 + 640 + 1) + 2u);
    for (int b = 0; b < 60; ++b) {
        auto data = s.begin() + 3 + b * 645 + 4;
        ASSERT_TRUE(std::all_of(data, data + 640, [](uint8_t v) { return v == 0xFF; })) << "band " << b;
    }
}

TEST_F(Hardcopy, NinePinGoesToTheFirstParallelPortWhateverThePortSetting) {
    draw_varied_screen();
    // Port 3 is LPT3, yet the stream has to turn up in LPT1, where spool() looks by default.
    toolkit::cfg.printerport = 3;
    for (uint8_t mode : {0, 1}) {
        // Without this the second mode could be judged by the file the first one left behind.
        std::filesystem::remove("LPT1");
        toolkit::hardcopy(1, mode);
        Paper p = decode_9pin(spool());
        EXPECT_EQ(p.bands, 60);
        EXPECT_TRUE(p.complete);
        expect_paper(
            p, 480,
            [](int x, int y) {
                return Spots{{x, y}};
            },
            [mode](int c) { return ordinary_dot(c, mode); });
        EXPECT_EQ(read_file("LPT3"), "");  // opened and closed, nothing through it
    }
}

// ---- the 24-pin printer ----

TEST_F(Hardcopy, TwentyFourPinTurnsThePictureAndTreatsTheWindowColourAsPaper) {
    draw_varied_screen();
    // Colour 9 counts as dark for the other printers, so this setting tells the window colour rule
    // apart from theirs.
    toolkit::cfg.cwindow = 9;
    for (uint8_t mode : {0, 1}) {
        toolkit::hardcopy(2, mode);
        Paper p = decode_24pin(spool());
        EXPECT_EQ(p.bands, 80);
        EXPECT_TRUE(p.complete);
        // Screen column x is three pins of band x / 8; row y two paper columns
        // counted from the bottom of the screen.
        expect_paper(
            p, 80 * 24,
            [](int x, int y) {
                // The picture lies on its side. Pixel (0, 479), the bottom left corner, covers
                // columns 0 and 1 of rows 0 to 2; pixel (639, 0) covers columns 958 and 959 of
                // rows 1917 to 1919.
                Spots s;
                for (int pin = 0; pin < 3; ++pin)
                    for (int twice = 0; twice < 2; ++twice) s.push_back({2 * (479 - y) + twice, 3 * x + pin});
                return s;
            },
            [mode](int c) { return mode == 0 ? c != 9 : c == 9; });
    }
}

TEST_F(Hardcopy, TwentyFourPinOnTheWindowColourPrintsNoDots) {
    fill_screen(toolkit::cfg.cwindow);
    toolkit::hardcopy(2, 0);
    Bytes s = spool();
    // Bands without a dot are not left out: 80 bands of 2886 bytes and 5 bytes around them make
    // 230885.
    ASSERT_EQ(s.size(), 3 + 80 * (5 + 960 * 3 + 1) + 2u);
    Paper p = decode_24pin(s);
    for (const auto& row : p.dots) ASSERT_TRUE(std::none_of(row.begin(), row.end(), [](bool d) { return d; }));
}

// ---- stopping by a key ----

TEST_F(Hardcopy, KeyStopsDotMatrixPrintoutAfterTheCurrentBandAndStaysWaiting) {
    fill_screen(0);
    for (uint8_t type : {1, 2}) {
        SCOPED_TRACE(int(type));
        // The key is already waiting when the printout starts. One band still goes out, so the
        // keyboard is looked at after a band and not before the first.
        host.key(keys::ch('x'));
        toolkit::hardcopy(type, 0);
        Bytes s = spool();
        Paper p = type == 1 ? decode_9pin(s) : decode_24pin(s);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.bands, 1);
        EXPECT_FALSE(p.complete);
        ASSERT_TRUE(keypressed());
        // Proves that the printout only looked at the key, and takes it away so that the next
        // printer type starts with an empty keyboard.
        EXPECT_EQ(readkey(), 'x');
        std::filesystem::remove("LPT1");
    }
}

// ---- nothing to print ----

TEST_F(Hardcopy, TypesWithoutAPrinterOpenAndCloseThePortOnly) {
    for (uint8_t type : {0, 10, 255}) {
        SCOPED_TRACE(int(type));
        {
            // The old content gives the check its meaning: an empty file afterwards shows that the
            // port was opened, not merely left alone.
            std::FILE* f = std::fopen("LPT1", "wb");
            std::fputs("old job", f);
            std::fclose(f);
        }
        toolkit::hardcopy(type, 0);
        EXPECT_EQ(read_file("LPT1"), "");
    }
}

TEST_F(Hardcopy, UnsupportedTypesShowWrongPrintertype) {
    for (uint8_t type : {6, 7, 8}) {
        SCOPED_TRACE(int(type));
        bool box_open = false;
        // The call to hardcopy() does not return until the box is answered, so the look at the
        // window count has to be scheduled beforehand. Times are in microseconds: the look comes
        // at 0.1 s, Enter at 0.2 s.
        host.after(100'000, [&] { box_open = toolkit::wins.nwin == 1; });
        host.key(keys::enter, 200'000);
        toolkit::hardcopy(type, 0);
        EXPECT_TRUE(box_open);
        // An empty script means the Enter was really taken, here by the message box.
        EXPECT_TRUE(host.script_empty());
        EXPECT_EQ(toolkit::wins.nwin, 0);
        EXPECT_EQ(read_file("LPT1"), "");
    }
}

TEST_F(Hardcopy, ViewportAndCurrentWindowAreKept) {
    // An open window gives the printout something to disturb: its number and the viewport must
    // both be the same afterwards.
    toolkit::savewindow(40, 40, 200, 100, true);
    Viewport before = getviewsettings();
    toolkit::hardcopy(4, 0);
    Viewport after = getviewsettings();
    EXPECT_EQ(toolkit::wins.pwin, 1);
    EXPECT_EQ(std::tie(after.x1, after.y1, after.x2, after.y2, after.clip),
              std::tie(before.x1, before.y1, before.x2, before.y2, before.clip));
}

// ---- the ports ----

TEST_F(Hardcopy, PrinterIsReadyWhenThePortFileCanBeWritten) {
    EXPECT_TRUE(toolkit::printerready());
    toolkit::cfg.printerport = 4;
    EXPECT_TRUE(toolkit::printerready());
    // Ports 1 to 3 are LPT1 to LPT3, 4 and 5 are COM1 and COM2. Asking whether a port is ready
    // creates its file.
    EXPECT_TRUE(exists("COM1"));
    std::filesystem::create_directory("COM2");
    toolkit::cfg.printerport = 5;
    EXPECT_FALSE(toolkit::printerready());
    // Numbers on either side of the range 1 to 5 name no port and must be refused.
    for (uint8_t port : {0, 6, 200}) {
        toolkit::cfg.printerport = port;
        EXPECT_FALSE(toolkit::printerready()) << int(port);
    }
}

TEST_F(Hardcopy, OpenlstTruncatesThePortAndPassesBytesUnchanged) {
    {
        std::FILE* f = std::fopen("LPT2", "wb");
        std::fputs("old job", f);
        std::fclose(f);
    }
    toolkit::cfg.printerport = 2;
    toolkit::openlst();
    // Bytes that a text layer could change or swallow: a CR LF pair, a form feed, an escape and a
    // byte above 127.
    toolkit::prn.lst.write(std::string_view("\r\n\x0C\x1B\xFF", 5));
    toolkit::prn.lst.close();
    EXPECT_EQ(read_file("LPT2"), std::string("\r\n\x0C\x1B\xFF", 5));
}

// ---- the print-screen service ----

// The PNG's pixels, as 8-bit RGB.
bool read_png(const std::string& name, int& w, int& h, Bytes& rgb) {
    // libpng's simplified reader wants the structure zeroed and the version filled in before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.c_str())) return false;
    // Has to be set between the two read calls and before PNG_IMAGE_SIZE, which works out the
    // buffer size from it.
    image.format = PNG_FORMAT_RGB;
    w = image.width;
    h = image.height;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the index (y * 640 + x) * 3 in the
    // test depends on.
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(Hardcopy, PrintScreenWritesThePictureNamedAfterThePort) {
    draw_varied_screen();
    dac_write(58, {63, 31, 0});  // colour 10 shows DAC register 58
    toolkit::cfg.printertype = 9;
    toolkit::cfg.printerport = 2;
    toolkit::hardcopy(9, 0);
    int w = 0, h = 0;
    Bytes rgb;
    ASSERT_TRUE(read_png("LPT2.png", w, h, rgb));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    const auto& g = machine().gfx;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // A colour passes through two tables: the palette gives the number of a DAC register,
            // and the register gives the RGB value.
            const Rgb& v = g.dac[g.palette[pixel(x, y)]];
            // DAC channels run from 0 to 63 and are stretched to 0 to 255 in whole numbers: 31
            // becomes 7905 / 63 = 125.
            for (int k = 0; k < 3; ++k) ASSERT_EQ(rgb[(y * 640 + x) * 3 + k], v[k] * 255 / 63) << x << "," << y;
        }
    EXPECT_EQ(rgb[(0 * 640 + 10 * 24) * 3], 255);  // the changed register shows
    EXPECT_EQ(rgb[(0 * 640 + 10 * 24) * 3 + 1], 31 * 255 / 63);
    // The picture goes to its own file beside the port; the port itself receives nothing.
    EXPECT_EQ(read_file("LPT2"), "");
}

// ---- the hot keys ----

class ExportHotkeys : public Hardcopy {
protected:
    void SetUp() override {
        // The base comes first, because the hot keys need a started toolkit. TearDown goes the
        // other way round.
        Hardcopy::SetUp();
        toolkit::install_export_hotkeys();
        draw_varied_screen();
    }
    // The hot-key table outlives a test; other suites must not inherit these rows.
    void TearDown() override {
        for (int16_t code : {toolkit::hotkey_print, toolkit::hotkey_print_inverted, toolkit::hotkey_photo})
            toolkit::add_hotkey(code, nullptr);
        Hardcopy::TearDown();
    }
    // Answers a message box with Enter once it shows (within five seconds).
    void enter_when_a_box_opens(bool& seen, int tries = 50) {
        // Looks every 0.1 s and schedules itself again, up to 50 times, for tests where the moment
        // of the box depends on how long the printout takes to fail. The flag is held by
        // reference, so it must live until the polling is over.
        host.after(100'000, [this, &seen, tries] {
            if (toolkit::wins.nwin == 1) {
                seen = true;
                host.key(keys::enter);
            } else if (tries > 1) {
                enter_when_a_box_opens(seen, tries - 1);
            }
        });
    }
    // Polls as a plain waiting loop does, until an event is reported.
    int16_t poll_until_event() {
        // The hot key's action runs inside pressed(), so its printout or photo is finished when
        // this returns. The loop has no limit of its own: a test has to script a key first.
        while (!toolkit::pressed()) {}
        return toolkit::in.key;
    }
};

TEST_F(ExportHotkeys, FromAPlainPollLoopEachRunsAndReturnsItsCode) {
    host.key(keys::ctrl_p);
    // Ctrl+P reports its ASCII code 16. The Alt keys report their scan code negated: -25 for P and
    // -46 for C.
    EXPECT_EQ(poll_until_event(), 16);
    Paper normal = decode_laser(spool());
    EXPECT_TRUE(normal.complete);
    // One pixel is enough to tell the modes apart: pixel (0, 0) has colour 0, which is a dot in
    // normal mode and paper in inverted mode.
    EXPECT_EQ(normal.dots[0][0], ordinary_dot(pixel(0, 0), 0));

    host.key(keys::alt_p);
    EXPECT_EQ(poll_until_event(), -25);
    Paper inverted = decode_laser(spool());
    EXPECT_TRUE(inverted.complete);
    EXPECT_EQ(inverted.dots[0][0], ordinary_dot(pixel(0, 0), 1));

    host.key(keys::alt_c);
    // Answers the photo dialog, which Alt+C opens and which polls for keys itself.
    host.key(keys::ch('o'), 100'000);
    EXPECT_EQ(poll_until_event(), -46);
    EXPECT_TRUE(exists("noname.pcx"));
    EXPECT_TRUE(host.script_empty());
}

TEST_F(ExportHotkeys, FromInsideAMessageBox) {
    // All keys are scripted before ok() blocks. The O answers the photo dialog, and only the last
    // Enter is meant for the message box underneath.
    host.key(keys::ctrl_p, 100'000);
    host.key(keys::alt_c, 200'000);
    host.key(keys::ch('o'), 300'000);
    host.key(keys::enter, 400'000);
    toolkit::ok(100, 100, "Message");
    EXPECT_TRUE(decode_laser(spool()).complete);
    EXPECT_TRUE(exists("noname.pcx"));
    EXPECT_TRUE(host.script_empty());
    EXPECT_EQ(toolkit::wins.nwin, 0);
}

TEST_F(ExportHotkeys, NotReenteredWhileTheirOwnDialogPolls) {
    int most_windows = 0;
    host.key(keys::alt_c);
    // The looks fall at 50, 150, 250 and 350 ms, halfway between the keys, so each earlier key has
    // had time to open a second dialog if it could.
    for (int i = 1; i <= 4; ++i)
        host.after(i * 100'000 - 50'000, [&] { most_windows = std::max<int>(most_windows, toolkit::wins.nwin); });
    host.key(keys::alt_c, 100'000);
    host.key(keys::ctrl_p, 200'000);
    host.key(keys::alt_p, 300'000);
    host.key(keys::ch('o'), 400'000);
    EXPECT_EQ(poll_until_event(), -46);
    EXPECT_EQ(most_windows, 1);
    EXPECT_TRUE(exists("noname.pcx"));
    EXPECT_FALSE(exists("LPT1"));  // not even asked whether it is ready
}

TEST_F(ExportHotkeys, PrinterNotReadyShowsTheMessageAndPrintsNothing) {
    std::filesystem::create_directory("LPT1");
    for (uint16_t k : {keys::ctrl_p, keys::alt_p}) {
        bool box_open = false;
        host.key(k);
        host.after(100'000, [&] { box_open = toolkit::wins.nwin == 1; });
        host.key(keys::enter, 200'000);
        poll_until_event();
        EXPECT_TRUE(box_open);
        EXPECT_TRUE(host.script_empty());
        EXPECT_TRUE(std::filesystem::is_directory("LPT1"));
        // The folder is still there and empty, so the refused printout left no file in it.
        EXPECT_TRUE(std::filesystem::is_empty("LPT1"));
    }
}

TEST_F(ExportHotkeys, PrinterInAFolderThatCannotBeWrittenIsNotReady) {
    bool box_open = false;
    host.key(keys::ctrl_p);
    host.after(100'000, [&] { box_open = toolkit::wins.nwin == 1; });
    host.key(keys::enter, 200'000);
    {
        // The inner block ends the read-only state before the checks below and before the fixture
        // cleans up.
        test::ReadOnlyFolder ro;
        poll_until_event();
    }
    EXPECT_TRUE(box_open);
    EXPECT_FALSE(exists("LPT1"));
}

// A printout that does not reach the port whole says so, like a printer
// that is not ready, for each kind of printer and each way to fail.
TEST_F(ExportHotkeys, APrintoutThatFailsPartWayShowsPrinterNotReady) {
    for (uint8_t type : {1, 2, 4, 9}) {
        SCOPED_TRACE(int{type});
        std::filesystem::remove("LPT1");
        // Type 9 writes a picture instead of a port stream, so its leftover has to go too.
        std::filesystem::remove("LPT1.png");
        toolkit::cfg.printertype = type;
        bool box_open = false;
        host.key(keys::ctrl_p);
        enter_when_a_box_opens(box_open);
        {
            // 100 bytes let the port open and take a beginning; the shortest of the full port
            // streams, the 9-pin one, needs 38705. The limit is lifted again at the end of the
            // block.
            test::FileSizeLimit full(100);  // as a full disk
            poll_until_event();
        }
        EXPECT_TRUE(box_open);
        EXPECT_TRUE(host.script_empty());
        EXPECT_EQ(toolkit::wins.nwin, 0);
    }
}

TEST_F(ExportHotkeys, APortThatIsAPipeWithoutAReaderIsNotReady) {
    // Opening such a pipe for writing normally blocks until a reader comes, so the check for
    // readiness must refuse it without hanging.
    ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
    bool box_open = false;
    host.key(keys::ctrl_p);
    enter_when_a_box_opens(box_open);
    poll_until_event();
    EXPECT_TRUE(box_open);
}

TEST_F(ExportHotkeys, TheNinePinPrintoutAsksTheFirstParallelPortWhetherItIsReady) {
    toolkit::cfg.printertype = 1;
    toolkit::cfg.printerport = 2;
    std::filesystem::create_directory("LPT2");  // the chosen port is not ready, LPT1 is
    host.key(keys::ctrl_p);
    poll_until_event();
    EXPECT_TRUE(decode_9pin(spool()).complete);
    EXPECT_TRUE(host.script_empty()) << "no message box";

    // The first half left LPT1 as a file, and a folder cannot be created over it.
    std::filesystem::remove("LPT1");
    std::filesystem::remove("LPT2");
    std::filesystem::create_directory("LPT1");  // now the other way round
    bool box_open = false;
    host.key(keys::ctrl_p);
    host.after(100'000, [&] { box_open = toolkit::wins.nwin == 1; });
    host.key(keys::enter, 200'000);
    poll_until_event();
    EXPECT_TRUE(box_open);
    EXPECT_TRUE(std::filesystem::is_empty("LPT1"));
}

TEST_F(ExportHotkeys, LoopInterruptedKeepsItsPointerActivationCodeAndFirstPassFlag) {
    for (uint16_t k : {keys::alt_c, keys::ctrl_p}) {
        SCOPED_TRACE(k);
        toolkit::mouse_cursor(true);
        // The pointer shows while the counter is 0, and each hide lowers it, so the export has to
        // show the pointer exactly as often as it hides it.
        ASSERT_EQ(machine().mouse.counter, 0);
        // A marker value; the photo dialog polls for events of its own and could otherwise leave
        // its code behind for the interrupted loop.
        toolkit::cfg.act = 42;
        toolkit::wins.first = true;
        host.key(k);
        if (k == keys::alt_c) host.key(keys::ch('o'), 100'000);
        EXPECT_EQ(poll_until_event(), k == keys::alt_c ? -46 : 16);
        EXPECT_EQ(machine().mouse.counter, 0);
        EXPECT_EQ(toolkit::cfg.act, 42);
        EXPECT_TRUE(toolkit::wins.first);
    }
}

// ---- a printer that stops taking data ----

using Clock = std::chrono::steady_clock;

// Uses the steady clock, which does not jump when the system time is set.
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// LPT1 as a named pipe whose reader holds it open and never reads, as a
// jammed printer or a hung spooler: the pipe fills and then takes nothing.
// The reader can go away. Time here is real time, as for the device.
class JammedPrinter : public ExportHotkeys {
protected:
    void SetUp() override {
        ExportHotkeys::SetUp();
        // Lets the signal tests see SIGTERM as an orderly end with an exit code instead of losing
        // the whole test process.
        pc::install_signal_handlers();
        ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
        // Without O_NONBLOCK this open would wait for a writer that comes only later. Holding the
        // read end open is what lets the printout open the pipe at all.
        reader = ::open("LPT1", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        // A printer's buffer is small: every printout fills it.
        ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
        machine().ports.timeout_ms = 500;
    }
    void TearDown() override {
        // The thread's action may close the reader and change its descriptor, so it has to finish
        // before the next line looks at it. Destroying a thread that was not joined would also end
        // the process.
        if (later.joinable()) later.join();
        if (reader >= 0) ::close(reader);
        ExportHotkeys::TearDown();
    }
    // Runs action on another thread after ms milliseconds of real time.
    void after_real(int ms, std::function<void()> action) {
        // Use once per test: assigning to a thread that is still joinable terminates the program.
        later = std::thread([ms, action] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            action();
        });
    }
    // The exit code the program ended with while polling, or -1.
    int ended_while_polling() {
        // The program's end arrives as a thrown Halted, which passes out through the poll loop.
        try {
            poll_until_event();
        } catch (const Halted& h) {
            return h.code;
        }
        return -1;
    }
    // -1 means no reader is open, and TearDown then closes nothing.
    int reader = -1;
    std::thread later;
};

TEST_F(JammedPrinter, aPortThatTakesNothingForItsTimeOutIsNotReady) {
    bool box_open = false;
    host.key(keys::ctrl_p);
    enter_when_a_box_opens(box_open);
    const auto t0 = Clock::now();
    poll_until_event();
    const double waited = seconds_since(t0);
    std::printf("Printer not ready after %.2f s with a time-out of 0.5 s\n", waited);
    EXPECT_TRUE(box_open);
    // The lower bound shows that the port was given its full time-out; the upper one leaves room
    // for answering the box and for a slow machine.
    EXPECT_GE(waited, 0.5);
    EXPECT_LT(waited, 3.0);
    EXPECT_EQ(toolkit::wins.nwin, 0);

    // Still jammed: the next printout waits its time-out again, no more.
    box_open = false;
    host.key(keys::alt_p);
    enter_when_a_box_opens(box_open);
    poll_until_event();
    EXPECT_TRUE(box_open);
}

TEST_F(JammedPrinter, aReaderThatGoesAwayMakesThePortNotReadyAndTheProgramLives) {
    machine().ports.timeout_ms = printer_timeout_ms;  // the message comes from the reader's going
    // The exchange leaves -1 behind, so TearDown does not close the same descriptor twice. Writing
    // to a pipe whose reader has gone raises SIGPIPE, which by default would end the program.
    after_real(300, [this] { ::close(std::exchange(reader, -1)); });
    bool box_open = false;
    host.key(keys::ctrl_p);
    enter_when_a_box_opens(box_open);
    const auto t0 = Clock::now();
    poll_until_event();
    EXPECT_TRUE(box_open);
    EXPECT_LT(seconds_since(t0), 3.0);
}

TEST_F(JammedPrinter, aCloseOfTheWindowGivesThePrintoutUpAndIsAnsweredAtTheNextPoll) {
    machine().ports.timeout_ms = printer_timeout_ms;
    host.after(0, [] { pc::request_close(); });
    const auto t0 = Clock::now();
    // Called directly and not through the hot key, so that the close request can be seen still
    // pending before a poll answers it.
    toolkit::hardcopy(toolkit::cfg.printertype, toolkit::hardcopy_normal);
    EXPECT_LT(seconds_since(t0), 1.0);
    EXPECT_EQ(toolkit::wins.nwin, 0) << "no message box";
    ASSERT_TRUE(pc::close_pending());
    machine().args = {"-"};  // no closing animation
    EXPECT_EQ(ended_while_polling(), 0);
}

// A signal ends the program at every moment of a printout to a jammed port:
// while the port is waited for, with each kind of printer, and while the
// message that it is not ready shows.
struct SignalMoment {
    const char* name;
    uint8_t printer_type;
    // Together with the delay of the signal this picks the moment. 5000 and 300 hit the printout
    // while it waits for the port; with 200 and 800 the wait is long over and the message box is
    // up.
    int64_t timeout_ms;
    int signal_after_ms;
};

// googletest finds this by the argument's type and prints the name instead of the structure's raw
// bytes.
void PrintTo(const SignalMoment& m, std::ostream* os) { *os << m.name; }

class SignalInAPrintout : public JammedPrinter, public testing::WithParamInterface<SignalMoment> {};

TEST_P(SignalInAPrintout, endsTheProgramAtOnce) {
    const SignalMoment m = GetParam();
    toolkit::cfg.printertype = m.printer_type;
    machine().ports.timeout_ms = m.timeout_ms;
    // A real signal sent to the whole process from a second thread, while the main thread is busy
    // printing or polling.
    after_real(m.signal_after_ms, [] { ::kill(::getpid(), SIGTERM); });
    host.key(keys::ctrl_p);
    const auto t0 = Clock::now();
    // 128 plus the signal number is the usual exit code for an end by signal, 143 for SIGTERM.
    EXPECT_EQ(ended_while_polling(), 128 + SIGTERM);
    // Half a second of grace. A wait that ignored the signal would last its full 5 s and miss this
    // bound.
    EXPECT_LT(seconds_since(t0), m.signal_after_ms / 1000.0 + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Moments, SignalInAPrintout,
                         testing::Values(SignalMoment{"laserWhileThePortWaits", 4, 5000, 300},
                                         SignalMoment{"ninePinWhileThePortWaits", 1, 5000, 300},
                                         SignalMoment{"twentyFourPinWhileThePortWaits", 2, 5000, 300},
                                         SignalMoment{"whilePrinterNotReadyShows", 4, 200, 800}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
