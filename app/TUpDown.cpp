/*
 * Steps an integer between two limits with a pair of arrow buttons and mirrors it in a linked line
 * edit. A click goes through StepBy to SetPosition, which asks ChangingEx, clamps, stores, writes
 * the edit and emits Changed, in that order. SetRange and SetBuddy write the edit without any
 * signal. The lower limit must not exceed the upper one, as std::clamp requires.
 */
#include "app/TUpDown.h"

#include <QFont>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(int min, int max, int increment, int position, QWidget* parent)
    : QWidget(parent), MinValue(min), MaxValue(max), Step(increment),
      Pos(std::clamp(position, min, max))
{
    Up = new QToolButton(this);
    Down = new QToolButton(this);
    for (QToolButton* b : {Up, Down}) {
        // Holding an arrow down repeats clicked, so the value keeps stepping.
        b->setAutoRepeat(true);
        // The keyboard focus stays where it was, for instance in the edit.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFixedWidth(MinArrowSize);
        b->setMinimumHeight(MinArrowSize);
    }
    // Glyphs rather than style arrows, so a style sheet cannot hide them.
    Up->setText(QStringLiteral("▴"));
    Down->setText(QStringLiteral("▾"));
    for (QToolButton* b : {Up, Down}) {
        QFont small = b->font();
        small.setPixelSize(10);
        b->setFont(small);
    }
    Up->setObjectName(QStringLiteral("UpDownUp"));
    Down->setObjectName(QStringLiteral("UpDownDown"));
    connect(Up, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(Down, &QToolButton::clicked, this, [this] { StepBy(-1); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Up);
    layout->addWidget(Down);
    setFixedWidth(MinArrowSize);
    setMinimumHeight(2 * MinArrowSize);
}

TUpDown::TUpDown(QWidget* parent) : TUpDown(0, 100, 1, 0, parent)
{
}

void TUpDown::SetRange(int min, int max, int increment, int position)
{
    MinValue = min;
    MaxValue = max;
    Step = increment;
    Pos = std::clamp(position, min, max);
    if (BuddyEdit)
        BuddyEdit->setText(QString::number(Pos));
}

void TUpDown::SetBuddy(QLineEdit* buddy)
{
    BuddyEdit = buddy;
    if (BuddyEdit)
        BuddyEdit->setText(QString::number(Pos));
}

bool TUpDown::SetPosition(int value)
{
    if (value == Pos)
        return false;
    bool allow = true;
    // The handler gets the value before clamping and must be connected directly, since allow is a
    // local read right after the emit.
    emit ChangingEx(value, &allow);
    if (!allow)
        return false;
    const int next = std::clamp(value, MinValue, MaxValue);
    // With 0..100 at 100, asking for 150 clamps to 100, so nothing changes and Changed is not
    // sent.
    if (next == Pos)
        return false;
    Pos = next;
    if (BuddyEdit)
        BuddyEdit->setText(QString::number(Pos));
    emit Changed(Pos);
    return true;
}

void TUpDown::StepBy(int steps)
{
    // Computed in 64 bits so it cannot overflow near the ends of int. From 95 with a step of 10
    // and a maximum of 100, 105 becomes 100.
    const long long target = static_cast<long long>(Pos) + static_cast<long long>(steps) * Step;
    SetPosition(static_cast<int>(std::clamp<long long>(target, MinValue, MaxValue)));
}
