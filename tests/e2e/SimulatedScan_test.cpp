// The settings dialog's scan against the simulated node: the scan runs on the link the
// dialog's controls show, with or without the adapter card, before anything is confirmed.
#include "app/TMainForm.h"
#include "app/TScanDlg.h"
#include "settings/CommSettings.h"
#include "settings/TCommSetDlg.h"
#include "tests/support/DialogScan.h"
#include "tests/support/LinkKinds.h"
#include "tests/support/FormControls.h"
#include "tests/support/TempIniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(SimulatedScan, FindsTheNodeOnTheLinkTheDialogShows)
{
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\nIsExt=0\nIsCAN=0\nIsCard=0\n"));
    MainFormOptions options;
    options.Simulate = true;
    TMainForm form(ini.Path(), options);
    TCommSetDlg* settings = form.GetCommSetDlg();
    settings->show();
    // In force: RS485 without the card; each scan runs on a link only the dialog shows.
    for (const LinkKind& link : AllLinkKinds) {
        SCOPED_TRACE(link.Name);
        (link.IsCan ? Controls(*settings).CANCheck : Controls(*settings).SerialCheck)->click();
        Controls(*settings).CardCheck->setChecked(link.IsCard);
        const QStringList found = ScanFromDialog(*settings);
        EXPECT_EQ(found, QStringList({"01"}));
        EXPECT_FALSE(form.Settings().IsCAN);
        EXPECT_FALSE(form.Settings().IsCard);
    }
    settings->hide();
    // The link in force works as before.
    Control<QPushButton>(form, "ReadSVerBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(form, "SVerLabel")->text(), QStringLiteral("V2.1"));
}

} // namespace
