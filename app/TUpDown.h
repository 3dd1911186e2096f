#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of arrows that steps an integer position within Min..Max and writes it into a buddy
// edit. Every change, from an arrow or from SetPosition, first asks ChangingEx, whose handler
// may refuse it; setting the position it already holds does nothing.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    // Each arrow is at least this many pixels wide and high, so it is easy to hit.
    static constexpr int MinArrowSize = 16;
    TUpDown(int min, int max, int increment, int position, QWidget* parent = nullptr);
    // For forms: 0..100 by 1 until SetRange.
    explicit TUpDown(QWidget* parent = nullptr);

    // New limits, step and position; the buddy shows the position. Asks no handler.
    void SetRange(int min, int max, int increment, int position);

    int Min() const { return MinValue; }
    int Max() const { return MaxValue; }
    int Increment() const { return Step; }
    int Position() const { return Pos; }
    // The edit that shows the position; nullptr for none.
    void SetBuddy(QLineEdit* buddy);
    QLineEdit* Buddy() const { return BuddyEdit; }

    // True when the position changed. A value outside Min..Max that the handler allows is
    // clamped, as the arrows never go past the ends.
    bool SetPosition(int value);
    void StepBy(int steps);

    QToolButton* UpButton() const { return Up; }
    QToolButton* DownButton() const { return Down; }

signals:
    void ChangingEx(int newValue, bool* allowChange);
    void Changed(int position);

private:
    int MinValue;
    int MaxValue;
    int Step;
    int Pos;
    QLineEdit* BuddyEdit = nullptr;
    QToolButton* Up = nullptr;
    QToolButton* Down = nullptr;
};
