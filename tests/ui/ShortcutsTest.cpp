// The key table: no two keys of one window collide, every window shortcut of both windows
// is the table's and reaches its action or shortcut, the menus and tooltips show the
// table's text, and the README's key list is the table's.
#include "FramesViewFixture.h"

#include "ui/Shortcuts.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>

#include <map>
#include <set>

namespace zarvel::ui::test {

namespace {

// The table's keys of a window: shortcuts of the window itself, and all keys read in it.
std::set<KeyPlace> windowPlaces(bool frames)
{
    return frames ? std::set<KeyPlace>{KeyPlace::Both, KeyPlace::Frames}
                  : std::set<KeyPlace>{KeyPlace::Both, KeyPlace::Main};
}

std::set<KeyPlace> allPlaces(bool frames)
{
    return frames ? std::set<KeyPlace>{KeyPlace::Both, KeyPlace::Frames, KeyPlace::FramesPictures}
                  : std::set<KeyPlace>{KeyPlace::Both, KeyPlace::Main, KeyPlace::Grid};
}

bool isMove(Command command)
{
    return command == Command::MoveLeft || command == Command::MoveRight || command == Command::MoveUp
           || command == Command::MoveDown;
}

// The window shortcuts of a window: its QShortcuts and its widgets' actions with keys.
std::multimap<QKeySequence, QObject*> shortcutsOf(QWidget& window)
{
    std::multimap<QKeySequence, QObject*> found;
    for (QShortcut* shortcut : window.findChildren<QShortcut*>()) {
        auto* owner = qobject_cast<QWidget*>(shortcut->parent());
        if (owner && owner->window() == &window && shortcut->isEnabled())
            found.emplace(shortcut->key(), shortcut);
    }
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets << &window;
    for (QWidget* widget : widgets) {
        if (widget->window() != &window)
            continue;
        for (QAction* action : widget->actions()) {
            if (!action->shortcut().isEmpty())
                found.emplace(action->shortcut(), action);
        }
    }
    return found;
}

} // namespace

TEST(ShortcutTable, NoTwoKeysCollideInOneWindow)
{
    for (const bool frames : {false, true}) {
        std::map<int, Command> seen;
        for (const Shortcut& s : shortcutTable()) {
            if (!allPlaces(frames).count(s.place))
                continue;
            const auto [at, added] = seen.emplace(s.keys.toCombined(), s.command);
            EXPECT_TRUE(added) << keysText(s.command).toStdString() << " twice in the "
                               << (frames ? "Frames" : "main") << " window";
        }
    }
    std::set<Command> commands;
    for (const Shortcut& s : shortcutTable())
        EXPECT_TRUE(commands.insert(s.command).second) << "a command twice: " << s.what;
}

TEST_F(FramesViewTest, EveryWindowShortcutIsTheTablesAndReachesItsHandler)
{
    for (const bool frames : {false, true}) {
        QWidget& window = frames ? static_cast<QWidget&>(view) : static_cast<QWidget&>(form);
        const std::multimap<QKeySequence, QObject*> found = shortcutsOf(window);
        // No key is taken twice in the window, and none is missing from the table (the move
        // keys come with their Shift variants, 10 pixels a press).
        std::set<QKeySequence> tableKeys;
        for (const Shortcut& s : shortcutTable()) {
            if (!windowPlaces(frames).count(s.place))
                continue;
            tableKeys.insert(keysOf(s.command));
            if (isMove(s.command))
                tableKeys.insert(QKeySequence(s.keys.keyboardModifiers() | Qt::ShiftModifier | s.keys.key()));
        }
        for (auto it = found.begin(); it != found.end(); it = found.upper_bound(it->first)) {
            EXPECT_EQ(found.count(it->first), 1u) << it->first.toString().toStdString() << " taken twice";
            EXPECT_TRUE(tableKeys.count(it->first)) << it->first.toString().toStdString() << " is not in the table";
        }
        // Each of the table's keys is a shortcut of the window, and a press of it reaches it.
        for (const Shortcut& s : shortcutTable()) {
            if (!windowPlaces(frames).count(s.place))
                continue;
            const auto at = found.find(keysOf(s.command));
            ASSERT_NE(at, found.end()) << keysText(s.command).toStdString() << " is no shortcut of its window";
            auto* action = qobject_cast<QAction*>(at->second);
            if (action)
                action->setEnabled(true); // the Frames menu's actions follow the selection
            QSignalSpy reached(at->second, action ? SIGNAL(triggered(bool)) : SIGNAL(activated()));
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
            QTest::keySequence(&window, keysOf(s.command));
            EXPECT_EQ(reached.count(), 1) << keysText(s.command).toStdString();
            // Some keys open or close the Frames window: the next key finds both as they were.
            view.setVisible(frames);
            QApplication::processEvents();
        }
    }
}

TEST_F(FramesViewTest, MenusAndTooltipsShowTheTablesKeys)
{
    // The grid's menu: every grid key beside its entry.
    QStringList texts;
    for (QAction* action : form.ToolsMenu->actions())
        texts << action->text();
    for (const Shortcut& s : shortcutTable()) {
        if (s.place == KeyPlace::Grid) {
            EXPECT_EQ(texts.filter(QLatin1Char('\t') + keysText(s.command)).size(), 1)
                << keysText(s.command).toStdString();
        }
    }
    EXPECT_TRUE(form.DrawGrid1->toolTip().startsWith(
        "Keys: G fill, L line, U rectangle (Shift+U filled), M select, B draw, E erase, I pipette,\n"
        "Shift+H / Shift+V mirror, Ctrl+C / Ctrl+X / Ctrl+V clipboard."))
        << form.DrawGrid1->toolTip().toStdString();
    // The Frames window's menu: the operations' keys, and the move keys in their submenu.
    QMenu* menu = view.contextMenu(QPoint(), false);
    std::map<QString, QKeySequence> shown;
    for (QAction* action : menu->actions()) {
        shown[action->text()] = action->shortcut();
        if (action->menu())
            for (QAction* move : action->menu()->actions())
                texts << move->text();
    }
    EXPECT_EQ(shown["Copy item to selected frames"], keysOf(Command::CopyItem));
    EXPECT_EQ(shown["Fit selected frames to the puppy"], keysOf(Command::FitToPuppy));
    EXPECT_EQ(shown["Apply changes to selected frames"], keysOf(Command::ApplyChanges));
    EXPECT_EQ(shown["Apply changes to selected frames against each puppy"], keysOf(Command::ApplyAgainstPuppy));
    for (const Command move : {Command::MoveLeft, Command::MoveRight, Command::MoveUp, Command::MoveDown})
        EXPECT_EQ(texts.filter(QLatin1Char('\t') + keysText(move)).size(), 1) << keysText(move).toStdString();
    delete menu;
    EXPECT_TRUE(form.BtnFrames->toolTip().endsWith("(" + keysText(Command::FramesView) + ")"));
}

TEST(ShortcutTable, TheReadmesKeyListIsTheTables)
{
    QFile readme(QStringLiteral(ZARVEL_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const std::string text = readme.readAll().toStdString();
    const std::string begin = "<!-- The key list, made from the key table (ui::keyList()): -->\n";
    const std::string end = "<!-- End of the key list. -->";
    const std::size_t from = text.find(begin);
    const std::size_t to = text.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    if (text.substr(from + begin.size(), to - from - begin.size()) == keyList())
        return;
    // The list to paste between the marks.
    QFile list(QStringLiteral("README-keys.md"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QByteArray::fromStdString(keyList()));
    ADD_FAILURE() << "The README's key list is not the table's: paste " << list.fileName().toStdString()
                  << " (in the test's folder) between the marks";
}

} // namespace zarvel::ui::test
