#include "app/StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

namespace {
// The link state keeps at least this much of itself beside a long message.
constexpr int MinLinkChars = 12;
constexpr int Gap = 12;
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("MessageLabel"));
    Message->setWordWrap(true);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Link = new QLabel(this);
    Link->setObjectName(QStringLiteral("LinkStateLabel"));
    Link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Gap);
    row->addWidget(Message, 1);
    row->addWidget(Link, 0);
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
    Message->setStyleSheet(Failure ? QStringLiteral("color: #B02020;") : QString());
    Arrange();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void StatusLine::Arrange()
{
    const QFontMetrics fm = Link->fontMetrics();
    const int room = std::max(0, width() - (MessageFull.isEmpty() ? 0 : Gap));
    const int wantLink = fm.horizontalAdvance(LinkFull) + 2;
    const int wantMessage = MessageFull.isEmpty()
                                ? 0
                                : Message->fontMetrics().horizontalAdvance(MessageFull) + 2;
    const int minLink = std::min(wantLink, fm.averageCharWidth() * MinLinkChars);
    // The message first; the link state takes what is left, but never less than a glimpse.
    const int linkWidth = std::clamp(room - wantMessage, minLink, std::max(minLink, wantLink));
    Link->setFixedWidth(linkWidth);
    Link->setText(fm.elidedText(LinkFull, Qt::ElideRight, linkWidth - 2));
    Link->setToolTip(LinkHint.isEmpty() ? LinkFull : LinkFull + QLatin1Char('\n') + LinkHint);
    // A message wider than its room wraps: the line grows instead of cutting it.
    const int messageWidth = std::max(1, room - linkWidth);
    const int lines = Message->heightForWidth(messageWidth);
    Message->setMinimumHeight(MessageFull.isEmpty() ? 0 : std::max(lines, 0));
    Message->setToolTip(MessageFull);
}
