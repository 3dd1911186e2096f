#include "app/StatusLine.h"

#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
// The link state keeps at least this much of itself beside a long message.
constexpr int MinLinkChars = 12;
constexpr int Gap = 12;

// The narrowest width at which the label lays its text out on one line, padding included.
int OneLineWidth(const QLabel* label)
{
    const int oneLine = label->heightForWidth(1 << 20);
    int low = 0;
    int high = label->fontMetrics().horizontalAdvance(label->text()) + 16;
    while (label->heightForWidth(high) > oneLine)
        high *= 2;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (label->heightForWidth(mid) > oneLine ? low : high) = mid;
    }
    return high;
}
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("MessageLabel"));
    Message->setWordWrap(true);
    Link = new QLabel(this);
    Link->setObjectName(QStringLiteral("LinkStateLabel"));
    Link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Age = new QLabel(this);
    Age->setObjectName(QStringLiteral("LinkAgeLabel"));
    Age->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Age->hide(); // until there is an age to show
    // Placed by hand: a layout would let the link label's width push the window wider.
    Height = Link->sizeHint().height();
    NoteTimer = new QTimer(this);
    NoteTimer->setSingleShot(true);
    NoteTimer->setInterval(NoteMs);
    connect(NoteTimer, &QTimer::timeout, this, [this] {
        if (!Failure)
            SetMessage(QString(), false);
    });
}

void StatusLine::SetLinkText(const QString& text)
{
    LinkFull = text;
    Arrange();
}

void StatusLine::SetLinkHint(const QString& hint)
{
    LinkHint = hint;
    Arrange();
}

void StatusLine::SetLinkHealth(Health health, const QString& age, const QString& ageTip)
{
    Age->setToolTip(ageTip);
    if (health == HealthShown && age == Age->text())
        return;
    const bool recolour = health != HealthShown;
    HealthShown = health;
    Age->setText(age);
    Age->setVisible(!age.isEmpty());
    if (recolour) {
        static const char* const names[] = {"", "ok", "silent", "lost"};
        // The style sheet colours them; without one the palette does.
        const QColor colours[] = {QColor(), QColor(0x1e, 0x8e, 0x3e), QColor(0xb2, 0x6a, 0x00),
                                  QColor(0xc6, 0x28, 0x28)};
        for (QLabel* label : {Link, Age}) {
            label->setProperty("health", QString::fromLatin1(names[int(health)]));
            label->style()->unpolish(label);
            label->style()->polish(label);
            QPalette palette = label->parentWidget()->palette();
            if (health != Health::None)
                palette.setColor(QPalette::WindowText, colours[int(health)]);
            label->setPalette(palette);
        }
    }
    Arrange();
}

void StatusLine::ShowFailure(const QString& text)
{
    NoteTimer->stop();
    SetMessage(text, true);
}

void StatusLine::ShowNote(const QString& text)
{
    SetMessage(text, false);
    NoteTimer->start();
}

void StatusLine::ClearFailure()
{
    if (Failure)
        SetMessage(QString(), false);
}

void StatusLine::SetMessage(const QString& text, bool failure)
{
    MessageFull = text;
    Failure = failure && !text.isEmpty();
    Message->setText(text);
    // The style sheet colours a failure; without one the palette does.
    Message->setProperty("failure", Failure);
    Message->style()->unpolish(Message);
    Message->style()->polish(Message);
    QPalette palette = Message->parentWidget()->palette();
    if (Failure)
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
    Message->setPalette(palette);
    Arrange();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void StatusLine::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Arrange(); // the style sheet's font and padding are known from now on
}

void StatusLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Arrange();
}

QSize StatusLine::sizeHint() const
{
    return {0, Height};
}

void StatusLine::Arrange()
{
    const QFontMetrics fm = Link->fontMetrics();
    // Padding the style sheet gives the labels.
    const auto frame = [](const QLabel* l) {
        const QMargins m = l->contentsMargins();
        return m.left() + m.right() + 2 * l->margin() + 4;
    };
    // The age only widens, so the link text beside it does not jiggle as the seconds change.
    AgeWidth = Age->text().isEmpty() ? 0 : std::max(AgeWidth, Age->sizeHint().width());
    const int ageWidth = AgeWidth;
    const int room = std::max(0, width() - ageWidth - (MessageFull.isEmpty() ? 0 : Gap));
    // Measured in fractions of a pixel, as elidedText measures: a width rounded down would cut
    // the text that fits.
    const QFontMetricsF exact(Link->font(), Link);
    const int fullLink = int(std::ceil(exact.horizontalAdvance(LinkFull)));
    const int wantLink = fullLink + frame(Link);
    const int wantMessage = MessageFull.isEmpty() ? 0 : OneLineWidth(Message);
    const int minLink = std::min({wantLink, fm.averageCharWidth() * MinLinkChars, room});
    // The message first; the link state takes what is left, but never less than a glimpse.
    const int linkWidth = std::clamp(room - wantMessage, minLink, std::max(minLink, wantLink));
    const int linkText = std::max(0, linkWidth - frame(Link));
    Link->setText(fullLink <= linkText ? LinkFull : exact.elidedText(LinkFull, Qt::ElideRight, linkText));
    Link->setToolTip(LinkHint.isEmpty() ? LinkFull : LinkFull + QLatin1Char('\n') + LinkHint);
    Message->setToolTip(MessageFull);
    // A message wider than its room wraps: the line grows instead of cutting it.
    const int messageWidth = std::max(0, room - linkWidth);
    const int lineHeight = Link->sizeHint().height();
    const int height = MessageFull.isEmpty() || messageWidth == 0
                           ? lineHeight
                           : std::max(lineHeight, Message->heightForWidth(messageWidth));
    Message->setGeometry(0, 0, messageWidth, height);
    Link->setGeometry(width() - linkWidth, 0, linkWidth, height);
    Age->setGeometry(width() - linkWidth - ageWidth, 0, ageWidth, height);
    if (height != Height) {
        Height = height;
        updateGeometry();
    }
}
