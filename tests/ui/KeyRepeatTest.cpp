// Telling a key's first press from its repeats, on platforms that flag them and on those
// that do not.
#include "ui/controls/KeyRepeat.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

using zarvel::ui::KeyRepeat;

namespace {

constexpr int kHeld = Qt::Key_Right;
constexpr int kOther = Qt::Key_Shift;

struct KeyEvent {
    bool press;
    int key;
    quint64 time;
};

} // namespace

// Each row ends with an unflagged press of the held key; whether that press repeats the
// one before it.
TEST(KeyRepeat, APressRepeatsOnlyWhileItsOwnKeyIsDown)
{
    const struct {
        const char* what;
        std::vector<KeyEvent> before;
        quint64 pressTime;
        bool repeat;
    } cases[] = {
        {"still down", {{true, kHeld, 10}}, 20, true},
        {"released, pressed later", {{true, kHeld, 10}, {false, kHeld, 20}}, 30, false},
        {"released and pressed at one time", {{true, kHeld, 10}, {false, kHeld, 20}}, 20, true},
        // Another key's release changes nothing for the held key: it is still down, and its
        // own release time stays.
        {"another key released while held", {{true, kOther, 5}, {true, kHeld, 10}, {false, kOther, 20}}, 30, true},
        {"another key released after the held key's release",
         {{true, kHeld, 10}, {false, kHeld, 20}, {false, kOther, 30}},
         30,
         false},
        {"another key pressed between", {{true, kHeld, 10}, {true, kOther, 15}}, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyRepeat keys;
        for (const KeyEvent& event : c.before) {
            if (event.press)
                keys.press(event.key, false, event.time);
            else
                keys.release(event.key, event.time);
        }
        EXPECT_EQ(keys.press(kHeld, false, c.pressTime), c.repeat);
    }
    // A flagged repeat is one whatever came before; after clear() a press starts anew.
    KeyRepeat keys;
    EXPECT_TRUE(keys.press(kHeld, true, 10));
    keys.clear();
    EXPECT_FALSE(keys.press(kHeld, false, 20));
}
