#include "app/AppIdentity.h"

#include <QApplication>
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
