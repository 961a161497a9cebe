// SPDX-License-Identifier: GPL-2.0-or-later
// Turns a Hershey font in JHF form into the C++ tables of the small stroked
// font (pc::stroked), indexed by PC character code (code page 437).
//
//   mkstroked <font.jhf> <out.cpp>
//
// The JHF file holds ASCII 32..126 in order. Codes 128 and above that are
// Latin letters with diacritics are composed from their base letter and a
// few mark strokes; 196 is a horizontal line across the cell; every other
// code draws nothing and advances like a blank.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Point {
    int x, y;
};
struct Seg {
    int x1, y1, x2, y2;
};
struct Glyph {
    int left = 0, right = 0;  // bearings, Hershey x
    std::vector<Seg> segs;    // Hershey coordinates, baseline at y = 9
};
using Polyline = std::vector<Point>;

int fail(const std::string& what) {
    std::fprintf(stderr, "mkstroked: %s\n", what.c_str());
    return 1;
}

void add_polyline(Glyph& g, const Polyline& p) {
    if (p.size() == 1) g.segs.push_back({p[0].x, p[0].y, p[0].x, p[0].y});
    for (size_t i = 1; i < p.size(); ++i) g.segs.push_back({p[i - 1].x, p[i - 1].y, p[i].x, p[i].y});
}

// One JHF record: 5 columns glyph number, 3 columns vertex count (the
// bearings count as one), then two characters per vertex, 'R' being 0 and
// " R" lifting the pen. Long records may be wrapped onto further lines.
bool read_glyphs(std::istream& in, std::vector<Glyph>& out, size_t wanted, std::string& error) {
    std::string line;
    while (out.size() < wanted && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        if (line.size() < 10) return error = "short record: " + line, false;
        const int count = std::atoi(line.substr(5, 3).c_str());
        std::string data = line.substr(8);
        std::string more;
        while (data.size() < static_cast<size_t>(2 * count) && std::getline(in, more)) {
            if (!more.empty() && more.back() == '\r') more.pop_back();
            data += more;
        }
        if (count < 1 || data.size() < static_cast<size_t>(2 * count))
            return error = "bad vertex count in record: " + line, false;
        Glyph g;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        Polyline p;
        for (int v = 1; v < count; ++v) {
            const char cx = data[2 * v], cy = data[2 * v + 1];
            if (cx == ' ' && cy == 'R') {
                add_polyline(g, p);
                p.clear();
            } else {
                p.push_back({cx - 'R', cy - 'R'});
            }
        }
        add_polyline(g, p);
        out.push_back(std::move(g));
    }
    if (out.size() < wanted) return error = "only " + std::to_string(out.size()) + " glyphs", false;
    return true;
}

// Marks drawn over a lower-case letter about its ink centre; over a capital
// they move up to sit between the cap line and the top of the cell.
enum class Mark { diaeresis, acute, grave, circumflex, tilde, ring, cedilla };

std::vector<Polyline> mark_strokes(Mark m) {
    switch (m) {
    case Mark::diaeresis: return {{{-4, -12}, {-4, -11}}, {{4, -12}, {4, -11}}};
    case Mark::acute: return {{{-1, -11}, {3, -15}}};
    case Mark::grave: return {{{-3, -15}, {1, -11}}};
    case Mark::circumflex: return {{{-4, -11}, {0, -15}, {4, -11}}};
    case Mark::tilde: return {{{-5, -12}, {-2, -14}, {2, -12}, {5, -14}}};
    case Mark::ring: return {{{0, -15}, {2, -13}, {0, -11}, {-2, -13}, {0, -15}}};
    case Mark::cedilla: return {{{0, 9}, {2, 11}, {0, 13}, {-2, 13}}};
    }
    return {};
}

Glyph compose(Glyph base, bool dotless, Mark m) {
    if (dotless)  // i loses its dot: every stroke wholly above the x-height
        std::erase_if(base.segs, [](const Seg& s) { return s.y1 < -8 && s.y2 < -8; });
    int lo = 1000, hi = -1000, top = 1000;
    for (const Seg& s : base.segs) {
        lo = std::min({lo, s.x1, s.x2});
        hi = std::max({hi, s.x1, s.x2});
        top = std::min({top, s.y1, s.y2});
    }
    const int cx = (lo + hi) / 2;
    const int dy = (m != Mark::cedilla && top < -8) ? -6 : 0;
    for (Polyline p : mark_strokes(m)) {
        for (Point& pt : p) pt = {pt.x + cx, pt.y + dy};
        add_polyline(base, p);
    }
    return base;
}

Glyph sharp_s() {
    Glyph g;
    g.left = -10;
    g.right = 9;
    add_polyline(
        g, {{-5, 9}, {-5, -7}, {-4, -10}, {-2, -12}, {1, -12}, {3, -11}, {4, -9}, {4, -7}, {3, -5}, {1, -4}, {-1, -4}});
    add_polyline(g, {{1, -4}, {4, -3}, {5, -2}, {6, 0}, {6, 3}, {5, 6}, {3, 8}, {1, 9}, {-1, 9}});
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: mkstroked <font.jhf> <out.cpp>");
    std::ifstream in(argv[1]);
    if (!in) return fail(std::string("cannot open ") + argv[1]);
    std::vector<Glyph> ascii;
    std::string error;
    if (!read_glyphs(in, ascii, 126 - 32 + 1, error)) return fail(std::string(argv[1]) + ": " + error);

    // The blank is as wide as a digit and a bit: texts laid out in columns of
    // blanks (the editor's status labels, the Experts lines) keep their places.
    ascii[0] = Glyph{-12, 12, {}};
    std::vector<Glyph> font(256);
    const Glyph& blank = ascii[0];
    for (Glyph& g : font) g = Glyph{blank.left, blank.right, {}};
    for (int c = 32; c <= 126; ++c) font[c] = ascii[c - 32];

    struct Composed {
        int code;
        char base;
        Mark mark;
    };
    const Composed composed[] = {
        {0x80, 'C', Mark::cedilla},    {0x81, 'u', Mark::diaeresis}, {0x82, 'e', Mark::acute},
        {0x83, 'a', Mark::circumflex}, {0x84, 'a', Mark::diaeresis}, {0x85, 'a', Mark::grave},
        {0x86, 'a', Mark::ring},       {0x87, 'c', Mark::cedilla},   {0x88, 'e', Mark::circumflex},
        {0x89, 'e', Mark::diaeresis},  {0x8A, 'e', Mark::grave},     {0x8B, 'i', Mark::diaeresis},
        {0x8C, 'i', Mark::circumflex}, {0x8D, 'i', Mark::grave},     {0x8E, 'A', Mark::diaeresis},
        {0x8F, 'A', Mark::ring},       {0x90, 'E', Mark::acute},     {0x93, 'o', Mark::circumflex},
        {0x94, 'o', Mark::diaeresis},  {0x95, 'o', Mark::grave},     {0x96, 'u', Mark::circumflex},
        {0x97, 'u', Mark::grave},      {0x98, 'y', Mark::diaeresis}, {0x99, 'O', Mark::diaeresis},
        {0x9A, 'U', Mark::diaeresis},  {0xA0, 'a', Mark::acute},     {0xA1, 'i', Mark::acute},
        {0xA2, 'o', Mark::acute},      {0xA3, 'u', Mark::acute},     {0xA4, 'n', Mark::tilde},
        {0xA5, 'N', Mark::tilde},
    };
    for (const Composed& c : composed) font[c.code] = compose(ascii[c.base - 32], c.base == 'i', c.mark);
    font[0xE1] = sharp_s();
    // The box-drawing line: as wide as a digit, end to end, so runs of it join.
    font[196] = Glyph{0, 20, {{0, -2, 20, -2}}};

    std::ofstream out(argv[2]);
    if (!out) return fail(std::string("cannot write ") + argv[2]);
    out << "// Generated by tools/mkstroked from " << argv[1]
        << "; do not edit.\n"
           "//\n"
           "// The Hershey Fonts were originally created by Dr. A. V. Hershey while\n"
           "// working at the U. S. National Bureau of Standards.\n"
           "// The format of the Font data in this distribution was originally created by\n"
           "// James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821\n"
           "// (mit-eddie!ci-dandelion!hurt).\n"
           "//\n"
           "// Segments: x from the glyph's left edge, y Hershey units (baseline 9).\n"
           "#include \"pc/fonts/fonts.h\"\n\n"
           "namespace pc::stroked {\n\n"
           "const UnitSegment kSegments[] = {\n";
    size_t total = 0;
    std::vector<size_t> first(256);
    for (int c = 0; c < 256; ++c) {
        first[c] = total;
        if (font[c].segs.empty()) continue;
        out << "    // " << c << "\n";
        for (const Seg& s : font[c].segs) {
            out << "    {" << s.x1 - font[c].left << ", " << s.y1 << ", " << s.x2 - font[c].left << ", " << s.y2
                << "},\n";
            ++total;
        }
    }
    if (total == 0) out << "    {0, 0, 0, 0},\n";
    out << "};\n\nconst Glyph kGlyphs[256] = {\n";
    for (int c = 0; c < 256; ++c)
        out << "    {" << font[c].right - font[c].left << ", " << first[c] << ", " << font[c].segs.size() << "},  // "
            << c << "\n";
    out << "};\n\n}  // namespace pc::stroked\n";
    out.close();
    if (!out) return fail(std::string("error writing ") + argv[2]);
    return 0;
}
