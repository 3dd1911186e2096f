// Any text as a manual command, on RS485 and on CAN, and any bytes to the pair conversion:
// nothing reads or writes out of bounds, the byte count stays within the frame, and the bytes
// are exactly the leading pairs of hex digits, up to the first pair that is not two of them.
#include "link/NodeFrame.h"
#include "node/TNodeOps.h"
#include "settings/Convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "ManualCommand_fuzz: %s\n", what);
        std::abort();
    }
}

int Digit(char c)
{
    static const char digits[] = "0123456789ABCDEFabcdef";
    const char* at = c ? std::strchr(digits, c) : nullptr;
    if (!at)
        return -1;
    const int i = int(at - digits);
    return i < 16 ? i : i - 6;
}

// out[0..n) are the first n pairs of text, and the conversion stopped for a reason: the limit,
// the end of the text, or a pair that is not two hex digits.
void RequirePairs(const char* text, int len, const uint8_t* out, int n, int max)
{
    Require(n >= 0 && n <= max && 2 * n <= len, "byte count out of bounds");
    for (int k = 0; k < n; ++k) {
        const int hi = Digit(text[2 * k]);
        const int lo = Digit(text[2 * k + 1]);
        Require(hi >= 0 && lo >= 0, "a byte from a pair that is not hex");
        Require(out[k] == (hi << 4 | lo), "a pair converted to the wrong byte");
    }
    if (n < max && 2 * n + 1 < len)
        Require(Digit(text[2 * n]) < 0 || Digit(text[2 * n + 1]) < 0,
                "conversion stopped before a valid pair");
}

void RequireManualPairs(const QString& text, const ManualCommand& m, int max)
{
    const QByteArray latin = text.toLatin1();
    RequirePairs(latin.constData(), int(latin.size()), m.Data, m.Len, max);
    for (int k = m.Len; k < 8; ++k)
        Require(m.Data[k] == 0, "a byte past the count is set");
}

QString TrimmedBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

void CheckRs485(const QString& text)
{
    const ManualCommand m = TNodeOps::ParseManual(text, false);
    Require(m.Kind == ManualCommand::Rs485, "RS485 text parsed as CAN");
    Require(m.Text == TrimmedBlanks(text).left(10).leftJustified(10, u'0'),
            "RS485 text is not the trimmed text cut or padded to ten characters");
    RequireManualPairs(m.Text, m, 5);
}

void CheckCan(const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    ManualCommand m;
    try {
        m = TNodeOps::ParseManual(text, true);
    } catch (const ConvertError&) {
        Require(space >= 0, "node form refused");
        Require(!ParseInt(QStringLiteral("$") + text.left(space)),
                "a hex identifier refused");
        return;
    }
    const QString t = TrimmedBlanks(text);
    if (space < 0) {
        Require(m.Kind == ManualCommand::CanNode, "node form not recognised");
        RequireManualPairs(t, m, 8);
        return;
    }
    Require(m.Kind == ManualCommand::CanRaw, "raw form not recognised");
    const auto id = ParseInt(QStringLiteral("$") + text.left(space));
    Require(id && uint32_t(*id) == m.Id, "raw identifier differs from the typed one");
    RequireManualPairs(t.mid(space + 1), m, 8);
}

void CheckConversion(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    // The first byte picks the limit; the text is copied to a buffer of its exact length and
    // the output has exactly the limit's room, so any stray access is caught.
    const int max = data[0] % 17;
    const int len = int(size - 1);
    std::unique_ptr<char[]> text(new char[size_t(len)]);
    std::memcpy(text.get(), data + 1, size_t(len));
    std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(max)]);
    const int n = HexPairsToBytes(text.get(), len, out.get(), max);
    RequirePairs(text.get(), len, out.get(), n, max);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckRs485(text);
    CheckCan(text);
    CheckConversion(data, size);
    return 0;
}
