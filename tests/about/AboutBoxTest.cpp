/*
 * Checks the About box and the Info box, first as template data and then as live Qt windows. The
 * live tests share one pattern: a ModalDriver is given a callback that inspects and ends the box,
 * the box is then opened, and Ran() confirms that the callback was reached. What the callback sees
 * is copied into locals, so that it can be compared once the box has gone.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <sstream>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "DialogFixture.h"
#include "DialogTemplate.h"
#include "Golden.h"
#include "ModalDriver.h"
#include "ResourceIds.h"
#include "Screenshot.h"
#include "TemplateText.h"
#include "VersionRecord.h"

namespace quernet::test {
namespace {

TEST(AboutTemplate, IsTheAboutBoxAsDrawn) {
    EXPECT_EQ(TemplateText(AboutDialogTemplate()), Golden("about-dialog.txt"));
}

TEST(AboutTemplate, LegalNoticeIsOneLineOfItsOwn) {
    const std::string_view notice = VERSION_RECORD.LegalCopyright;
    EXPECT_FALSE(notice.empty());
    EXPECT_EQ(notice.find('\n'), std::string_view::npos);
}

/// What the user can see of a window: every widget's kind, place, state and text.
std::string Snapshot(const QWidget& window) {
    std::ostringstream out;
    out << (window.isMinimized() ? "minimised" : "normal") << ' '
        << window.windowTitle().toStdString() << '\n';
    // The search is recursive and includes hidden widgets, so a widget that was added, removed or
    // merely hidden changes the text. Positions are relative to each widget's parent.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QRect place = widget->geometry();
        out << widget->metaObject()->className() << ' ' << place.x() << ',' << place.y() << ' '
            << place.width() << 'x' << place.height() << (widget->isVisible() ? " shown" : "")
            << (widget->isEnabled() ? " enabled" : "")
            << (widget == window.focusWidget() ? " focus" : "");
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            out << " [" << label->text().toStdString() << ']';
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            // The checked state follows as 0 or 1, so a visible, enabled, unchecked button without
            // focus gives a line such as "QPushButton 10,20 75x23 shown enabled [Find]0".
            out << " [" << button->text().toStdString() << ']' << button->isChecked();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            out << " [" << edit->text().toStdString() << ']';
        } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            out << " lines " << list->count() << " current " << list->currentRow();
        } else if (const auto* bar = qobject_cast<const QProgressBar*>(widget)) {
            out << " at " << bar->value();
        }
        out << '\n';
    }
    return out.str();
}

// How the user ends the About box.
enum class Ending { OkButton, Escape, CloseBox };

void End(QWidget& box, Ending ending) {
    switch (ending) {
        case Ending::OkButton:
            // A fatal assertion returns from End only, not from the test that called it, and needs
            // a function returning void.
            ASSERT_NE(DefaultButton(box), nullptr);
            QTest::mouseClick(DefaultButton(box), Qt::LeftButton);
            break;
        case Ending::Escape:
            QTest::keyClick(&box, Qt::Key_Escape);
            break;
        case Ending::CloseBox:
            box.close();
            break;
    }
}

class AboutBoxTest : public DialogFixture, public ::testing::WithParamInterface<Ending> {};

TEST_P(AboutBoxTest, EndsAndLeavesTheMainWindowAsItWas) {
    // Taken before the box opens, as the reference for the comparison at the end.
    const std::string before = Snapshot(Window());
    std::vector<std::string> labels;
    // Starts as the failing value, so that only a callback that really ran can clear it.
    bool mainWindowTookInput = true;
    ModalDriver endAbout([&](QWidget& box) {
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            labels.push_back(label->text().toStdString());
        }
        // While the box is the active modal widget, Qt blocks input to the main window behind it.
        mainWindowTookInput = QApplication::activeModalWidget() != &box;
        End(box, GetParam());
    });

    ChooseSystemCommand(ID_SYS_ABOUT);

    // Fatal, because the checks below read what the callback recorded and would mean nothing
    // without it.
    ASSERT_TRUE(endAbout.Ran());
    EXPECT_FALSE(mainWindowTookInput);
    // Compares the order of the labels as well as their texts, so an added or rearranged label
    // fails here.
    EXPECT_EQ(labels, (std::vector<std::string>{"", "Oltrix WEB IP Address Configurator",
                                                "Version 1.2   (built 7.Apr. 2016)",
                                                std::string(VERSION_RECORD.LegalCopyright)}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the About box is still up";
    EXPECT_EQ(Snapshot(Window()), before);
    // Ending the About box must neither end the main dialog with it nor bring up a message box.
    EXPECT_FALSE(dialog.GetEndResult().has_value());
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, AboutBoxTest,
                         ::testing::Values(Ending::OkButton, Ending::Escape, Ending::CloseBox),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             // The returned text becomes the last part of the test's name, as in
                             // Endings/AboutBoxTest.EndsAndLeavesTheMainWindowAsItWas/Escape;
                             // googletest needs these to be unique and free of spaces.
                             switch (info.param) {
                                 case Ending::OkButton:
                                     return "OkButton";
                                 case Ending::Escape:
                                     return "Escape";
                                 case Ending::CloseBox:
                                     return "CloseBox";
                             }
                             return "Unknown";
                         });

// Screenshots for review, of the boxes as the framework really shows them.
TEST(Screenshots, AboutBox) {
    ModalDriver shoot([](QWidget& box) {
        const QImage shot = SaveScreenshot(box, "about-box");
        ASSERT_FALSE(shot.isNull());
        // The icon, the texts and the button are drawn where they stand.
        int drawn = 0;
        for (const QWidget* part : box.findChildren<QWidget*>()) {
            if (part->isVisible() && (qobject_cast<const QLabel*>(part) != nullptr ||
                                      qobject_cast<const QPushButton*>(part) != nullptr)) {
                // Not fatal, so one blank part does not hide the others and the box is still ended
                // below.
                EXPECT_TRUE(ShowsSomething(PartOf(shot, box, *part)))
                    << part->metaObject()->className();
                ++drawn;
            }
        }
        // Four labels, as many as the test above lists, and one push button. The count also keeps
        // the loop from passing when it finds no parts at all.
        EXPECT_EQ(drawn, 5);
        End(box, Ending::OkButton);
    });
    CAboutDlg about;
    // The callback ends the box with its default button, which DoModal must report as IDOK.
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(shoot.Ran());
}

using InfoBoxTest = DialogFixture;

TEST_F(InfoBoxTest, Screenshot) {
    SetMessageBoxFunction({});  // the framework's own box; the fixture's recorder puts it back
    std::string shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalDriver shoot([&](QWidget& box) {
        // The cast proves that the box is a real QMessageBox and gives access to its text, icon
        // and format.
        auto* message = qobject_cast<QMessageBox*>(&box);
        ASSERT_NE(message, nullptr);
        shownText = message->text().toStdString();
        icon = message->icon();
        EXPECT_EQ(message->windowTitle(), "Info");
        // Plain text keeps Qt from guessing the format and taking characters of the message for
        // markup.
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        test::SaveScreenshot(box, "info-box");  // the box, not the main window
        // Ends the box from within the callback, after everything has been read from it.
        message->accept();
    });
    PressF1On(IDC_FIND);
    ASSERT_TRUE(shoot.Ran());
    // Compared only after Ran() has held, since without the callback shownText would still be
    // empty.
    EXPECT_EQ(shownText, Golden("info-text.txt"));
    EXPECT_EQ(icon, QMessageBox::Information);
}

}  // namespace
}  // namespace quernet::test
