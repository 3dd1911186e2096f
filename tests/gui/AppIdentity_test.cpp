#include "app/AppIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

// A display name set by the program is appended by the platform to every caption
// ("VeldrinE - V2.18 — Veldrin"); left unset, the display name follows the application name.
TEST(AppIdentity, SetsNoDisplayNameThatCaptionsWouldCarry)
{
    AppIdentity::Apply();
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Veldrin"));
    QApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("probe"));
    AppIdentity::Apply();
}

TEST(AppIdentity, WindowsCarryTheIconAndTheDesktopEntryName)
{
    AppIdentity::Apply();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("invalid.veldrin.VeldrinE"));
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(64, 64).toImage();
    // The graphite face inside the ruby frame.
    EXPECT_EQ(image.pixelColor(32, 12), QColor(0x2b, 0x2e, 0x33));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}
