// No exception leaves a command of the windows: it becomes a message and the
// window goes on working.
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <new>
#include <stdexcept>

#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/questions.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
using corvatel::test::BuiltinGameExe;
using corvatel::ui::test::Child;
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::WriteFile;

class GuardTest : public QObject {
    Q_OBJECT
private slots:
    // Guard gives no reason when the work ends normally. For bad_alloc it has a text of its own,
    // although that is a standard exception with a what() too; other standard exceptions give
    // their what(), and a thrown int, which carries no text, gets a fixed sentence.
    void guardNamesWhatStoppedTheWork() {
        struct Case {
            const char* name;
            std::function<void()> work;
            std::optional<QString> reason;
        } cases[] = {
            {"normal end", [] {}, std::nullopt},
            {"out of memory", [] { throw std::bad_alloc(); }, QStringLiteral("Not enough memory.")},
            {"standard exception", [] { throw std::runtime_error("broken pipe"); },
             QStringLiteral("broken pipe")},
            {"anything else", [] { throw 7; }, QStringLiteral("An unexpected error.")},
        };
        for (const Case& c : cases) QCOMPARE(Guard(c.work), c.reason);
    }

    // The stopped Open must leave the session without a file and the window able to run the same
    // command. The message count is checked at both ends, so the second Open is seen to add none.
    void aCommandStoppedByAnExceptionIsReportedAndTheWindowGoesOn() {
        QTemporaryDir dir;
        const std::string file = dir.filePath(QStringLiteral("g.exe")).toStdString();
        WriteFile(PathFromCore(file), BuiltinGameExe(0));
        Session session;
        (void)Startup(session, dir.path().toStdString(), "");
        forms::test::ThrowingQuestions<ScriptedQuestions> questions;
        EXEEdit window(session, questions);

        // One throw: the first question asked fails as if memory had run out, and the next is
        // answered from the script.
        questions.throwsLeft = 1;
        Child<QAction>(window, "mnuFOpen")->trigger();
        QCOMPARE(questions.messages.size(), std::size_t{1});
        QCOMPARE(questions.messages[0], messages::CommandStopped("Not enough memory."));
        QVERIFY(session.exe.file.empty());

        // The next command works as always.
        questions.chooseFile(PathFromCore(file));
        // The same menu item again, so nothing left over from the stopped command may stand in its
        // way.
        Child<QAction>(window, "mnuFOpen")->trigger();
        QCOMPARE(session.exe.file, file);
        QCOMPARE(Child<QLabel>(window, "SVersion")->text(), QStringLiteral("Starcraft (BW) v1.04"));
        QCOMPARE(questions.messages.size(), std::size_t{1});
    }
};

QTEST_MAIN(GuardTest)
#include "guard_test.moc"
