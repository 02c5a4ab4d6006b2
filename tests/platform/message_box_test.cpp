#include "platform/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A process told to end while a box waits: the open box and the dialog close,
// and a later box no longer waits, though its text still reaches the terminal.
TEST(ModalWindows, EndingThemClosesWhatIsOpenAndKeepsLaterBoxesOnTheTerminal)
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const auto presenter = platform::createDesktopPresenter(false);
    bool safetyNetUsed = false;
    const auto safetyNet = [&] {
        QTimer::singleShot(5000, &app, [&] {
            if (QWidget* open = QApplication::activeModalWidget()) {
                safetyNetUsed = true;
                open->close();
            }
        });
    };

    // A dialog of its own and, inside its event loop, a message box over it.
    QDialog dialog;
    bool boxWasOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &app, [&] {
            boxWasOpen = QApplication::activeModalWidget() != &dialog && QApplication::activeModalWidget() != nullptr;
            EXPECT_FALSE(platform::modalWindowsEnded());
            platform::endModalWindows();
        });
        presenter->present(platform::MessageKind::Information, "Caption", "the result");
    });
    safetyNet();
    testing::internal::CaptureStdout();
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(boxWasOpen);
    EXPECT_FALSE(safetyNetUsed) << "the box stayed open";
    EXPECT_TRUE(platform::modalWindowsEnded());

    // Later boxes: the terminal only, at once.
    safetyNet();
    QElapsedTimer timer;
    timer.start();
    testing::internal::CaptureStderr();
    presenter->present(platform::MessageKind::Error, "Caption", "later\n\rmessage");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "later\nmessage\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "the result\n");
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(safetyNetUsed);
}

} // namespace
