// The main window on screens too small for its fixed form: it scrolls in a window that fits,
// with nothing cut and its status bar in view.
#include "app/ScreenFit.h"
#include "app/TMainForm.h"
#include "tests/support/FormControls.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QMargins Frame(4, 30, 4, 4);
constexpr int Bar = 12;

// A physical screen at a scale factor: what Qt gives the window, in its own pixels.
QRect Logical(int width, int height, double scale, int panel = 0)
{
    return {0, 0, int(width / scale), int((height - panel) / scale)};
}

TEST(ScreenFit, TheFormScrollsEachWayItDoesNotFit)
{
    const QSize whole(721, 547); // the form and the status bar
    struct Case {
        const char* Name;
        QRect Available;
        bool Scroll;
        QSize Window;
    } cases[] = {
        {"1280x800", Logical(1280, 800, 1.0), false, whole},
        {"1280x800 less a panel", Logical(1280, 800, 1.0, 32), false, whole},
        {"1024x600 netbook", Logical(1024, 600, 1.0, 24), true, {721 + Bar, 600 - 24 - 34}},
        {"1280x800 at 1.25", Logical(1280, 800, 1.25), false, whole},
        {"1280x800 at 1.5", Logical(1280, 800, 1.5), true, {721 + Bar, 533 - 34}},
        {"1280x800 at 2", Logical(1280, 800, 2.0), true, {640 - 8, 400 - 34}},
        {"1920x1000 at 2", Logical(1920, 1000, 2.0), true, {721 + Bar, 500 - 34}},
        {"3840x2160 at 2", Logical(3840, 2160, 2.0), false, whole},
        // A bar one way takes the room the other way had just enough of.
        {"wide enough without a bar", QRect(0, 0, 721 + 8 + 5, 500), true, {721 + 8 + 5 - 8, 500 - 34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScreenFit::Plan plan = ScreenFit::Fitted(whole, Frame, c.Available, Bar);
        EXPECT_EQ(plan.Scroll, c.Scroll);
        EXPECT_EQ(plan.Window, c.Window);
        // The framed window lies on the screen.
        EXPECT_LE(plan.Window.width() + Frame.left() + Frame.right(), c.Available.width());
        EXPECT_LE(plan.Window.height() + Frame.top() + Frame.bottom(), c.Available.height());
    }
}

class ScreenFitWindow : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TMainForm Form{Dir.filePath(QStringLiteral("VeldrinE.INI"))};
};

TEST_F(ScreenFitWindow, OnASmallScreenTheFormScrollsAndTheStatusBarStaysInView)
{
    const QSize whole = Form.size();
    const QRect screen = Logical(1280, 800, 2.0);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    // As on that screen (the test's own screen is larger).
    ASSERT_TRUE(ScreenFit::Apply(&Form, screen, Frame));
    QCoreApplication::processEvents();
    EXPECT_LE(Form.width() + Frame.left() + Frame.right(), screen.width());
    EXPECT_LE(Form.height() + Frame.top() + Frame.bottom(), screen.height());
    auto* scroll = qobject_cast<QScrollArea*>(Form.centralWidget());
    ASSERT_NE(scroll, nullptr);
    // The form keeps its size: nothing of it is squeezed or cut, it scrolls.
    EXPECT_EQ(scroll->widget()->size(), QSize(721, 516));
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    for (QWidget* button : {static_cast<QWidget*>(Form.ParamBtn), static_cast<QWidget*>(Form.TestBtn),
                            static_cast<QWidget*>(Form.LinkStateLabel)}) {
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_TRUE(Form.rect().contains(QRect(button->mapTo(&Form, QPoint()), button->size())))
            << button->objectName().toStdString();
    }
    // The last control of the form comes into view by scrolling.
    QWidget* last = Control<QPushButton>(Form, "CZeroBtn");
    scroll->ensureWidgetVisible(last, 0, 0);
    const QRect shown(last->mapTo(scroll->viewport(), QPoint()), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    // It may be made as large as the form, no larger.
    EXPECT_GE(Form.maximumWidth(), whole.width());
    EXPECT_GE(Form.maximumHeight(), whole.height());
    EXPECT_LT(Form.minimumHeight(), screen.height());
    // Fitted again once the frame is known: the same scroll area, sized anew.
    EXPECT_TRUE(ScreenFit::Apply(&Form, Logical(1920, 1000, 2.0), Frame));
    EXPECT_EQ(Form.centralWidget(), scroll);
    EXPECT_EQ(Form.width(), 721 + Form.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST_F(ScreenFitWindow, OnAScreenItFitsTheWindowKeepsItsFixedForm)
{
    EXPECT_FALSE(ScreenFit::Apply(&Form, Logical(1280, 800, 1.0), Frame));
    EXPECT_EQ(Form.centralWidget()->size(), QSize(721, 516));
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize());
    EXPECT_EQ(Form.findChild<QScrollArea*>(QStringLiteral("ClientScroll")), nullptr);
}
} // namespace
