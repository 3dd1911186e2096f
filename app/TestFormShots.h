#pragma once
#include <QObject>
#include <QString>

class TMainForm;

// Drives the test window for documentation screenshots: opens it from the main window, loads
// the plan, scans a label, answers the prompts yes, saves the window while a motion step runs
// ("-running" beside the file), once the verdict is shown, and its history tab ("-history"),
// then quits.
// Only used when VELDRINE_SCREENSHOT_TEST names the file (the plan: VELDRINE_SCREENSHOT_PLAN,
// default plans/eol.yaml).
class TestFormShots : public QObject {
    Q_OBJECT
public:
    TestFormShots(TMainForm& form, const QString& fileName, QObject* parent = nullptr);
    static QString RequestedFile();
    void Start();

private:
    void Tick();

    TMainForm& Form;
    QString FileName;
    bool RunningShot = false;
    bool HistoryShown = false;
    int MotionTicks = 0;
};
