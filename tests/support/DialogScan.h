#pragma once
// The settings dialog's scan as a user runs it: the scan button, then in the scan dialog the
// start button, waiting for the end, and closing it.
#include "app/TScanDlg.h"
#include "settings/TCommSetDlg.h"
#include "tests/support/FormControls.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

// The addresses the scan found; during (when given) runs once the scan has started.
inline QStringList ScanFromDialog(TCommSetDlg& settings, const std::function<void()>& during = {})
{
    QStringList found;
    QTimer::singleShot(0, [&] {
        auto* scan = qobject_cast<TScanDlg*>(QApplication::activeModalWidget());
        if (!scan)
            return;
        auto* nodes = scan->findChild<QTreeWidget*>("NodeList");
        QSignalSpy ended(scan, &TScanDlg::ScanEnded);
        scan->RunScan();
        if (during)
            during();
        EXPECT_TRUE(ended.wait(60000));
        for (int i = 0; i < nodes->topLevelItemCount(); ++i)
            found << nodes->topLevelItem(i)->text(0);
        scan->reject();
    });
    Controls(settings).ScanBtn->click();
    return found;
}
