// SPDX-License-Identifier: GPL-2.0-or-later
// What the program tells the host it reads the keys for: text while a text
// field or the editor takes typing, the editor's command keys while the
// editor is open, and commands again once they are left, however they end.
#include <gtest/gtest.h>

#include <string>

#include "pc/input.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/support/editor_rig.h"
#include "toolkit/controls/inputfield.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
using pc::KeyUse;
namespace keys = hosts::keys;

constexpr int fx = 100, fy = 100, inside_x = 101, inside_y = 103;

struct FieldEnd {
    const char* name;
    bool active_at_once;  // inputactive rather than a click into input
    uint16_t key;         // the key that ends it; 0: a click outside
};

class FieldKeyUse : public test::Rig, public ::testing::WithParamInterface<FieldEnd> {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        boxcol(0, 0, 639, 479, 1);
        wins.first = false;
    }
};

TEST_P(FieldKeyUse, isTextWhileTheFieldEditsAndCommandsOnceItEnds) {
    const FieldEnd& c = GetParam();
    EXPECT_EQ(pc::key_use(), KeyUse::game);
    KeyUse typing = KeyUse::game;
    int64_t t = 0;
    if (!c.active_at_once) host.click(inside_x, inside_y, 0, t += 10'000);
    host.key(keys::ch('a'), t += 200'000);
    host.after(t += 100'000, [&typing] { typing = pc::key_use(); });
    if (c.key) host.key(c.key, t += 100'000);
    else host.click(400, 400, 0, t += 100'000);
    std::string text = "abc";
    bool escaped = false;
    if (!c.active_at_once) {
        while (!pressed()) {}
        ASSERT_EQ(in.key, 0);
    }
    auto field = c.active_at_once ? inputactive : input;
    field(fx, fy, text, 80, 12, 15, 0, 0, escaped, false);
    EXPECT_EQ(typing, KeyUse::text);
    EXPECT_EQ(pc::key_use(), KeyUse::game);
}

const FieldEnd field_ends[] = {
    {"clicked_enter", false, keys::enter}, {"clicked_esc", false, keys::esc}, {"clicked_click_outside", false, 0},
    {"active_enter", true, keys::enter},   {"active_esc", true, keys::esc},
};

INSTANTIATE_TEST_SUITE_P(Ends, FieldKeyUse, ::testing::ValuesIn(field_ends),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyUseHeld, givesTheUseBeforeBackAtItsEnd) {
    pc::machine().kbd.use = KeyUse::game;
    {
        const pc::KeyUseHeld editor(KeyUse::editor);
        {
            const pc::KeyUseHeld field(KeyUse::text);
            EXPECT_EQ(pc::key_use(), KeyUse::text);
        }
        EXPECT_EQ(pc::key_use(), KeyUse::editor);
    }
    EXPECT_EQ(pc::key_use(), KeyUse::game);
}

class EditorKeyUse : public test::EditorScript {
protected:
    void note(KeyUse& use) {
        then([&use] { use = pc::key_use(); });
    }
};

constexpr uint16_t ctrl_f = 0x2106;

TEST_F(EditorKeyUse, isTheEditorsWhileOpenTextInItsFindFieldAndTheEditorsAgainAfterEsc) {
    write_lines("k.txt", {"one", "two"});
    KeyUse open = KeyUse::game, finding = KeyUse::game, back = KeyUse::game;
    note(open);
    press(ctrl_f);
    // Into the Find box's field, a letter, then Esc closes the box.
    host.click(win_x + 170 + 50 + 4, win_y + 5 * rows - 10 + 30 + 2, 0, t += 300'000);
    t += 200'000;
    type("x");
    note(finding);
    press(keys::esc);
    t += 200'000;
    note(back);
    press(keys::esc);
    edit("k.txt");
    EXPECT_EQ(open, KeyUse::editor);
    EXPECT_EQ(finding, KeyUse::text);
    EXPECT_EQ(back, KeyUse::editor);
    EXPECT_EQ(pc::key_use(), KeyUse::game) << "the editor left";
}

TEST_F(EditorKeyUse, isCommandsAgainWhenTheEditorCannotOpenItsText) {
    edit("missing.txt");
    EXPECT_EQ(pc::key_use(), KeyUse::game);
}

}  // namespace
