#include "settings/TCommSetDlg.h"
#include "ui_TCommSetDlg.h"

#include "settings/BaudTables.h"
#include "settings/Convert.h"
#include "settings/SettingsFile.h"

#include <QCanBus>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace {

constexpr int FixedPorts = 4; // "COM1".."COM4"
const QString DefaultCanPlugin = QStringLiteral("socketcan");
const QString DefaultCanInterface = QStringLiteral("can0");

QString CanDeviceText(const CommSettings& s)
{
    return (s.CanPlugin.isEmpty() ? DefaultCanPlugin : s.CanPlugin) + u':'
           + (s.CanInterface.isEmpty() ? DefaultCanInterface : s.CanInterface);
}

QString LanguageOrDefault(const CommSettings& s)
{
    return s.Language.isEmpty() ? QStringLiteral("zh") : s.Language;
}

} // namespace

TCommSetDlg::TCommSetDlg(::CommSettings& settings, QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TCommSetDlg>()), Comm(settings)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(13);
    setFont(font);
    Form->setupUi(this);
    // Labels take the width of their text, whichever language it is in.
    for (QLabel* label : {Form->Label1, Form->Label2, Form->CanDeviceLabel, Form->LanguageLabel,
                          Form->ReplyTimeoutLabel})
        label->adjustSize();
    Form->TcpCheck->adjustSize();
    // A longer caption pushes its field right rather than under it.
    const int timeoutLeft = Form->ReplyTimeoutLabel->geometry().right() + 8;
    if (Form->ReplyTimeoutEdit->x() < timeoutLeft)
        Form->ReplyTimeoutEdit->move(timeoutLeft, Form->ReplyTimeoutEdit->y());
    Form->ReplyTimeoutEdit->setRange(CommSettings::MinReplyTimeoutMs,
                                     CommSettings::MaxReplyTimeoutMs);
    Form->ReplyTimeoutEdit->setSingleStep(50);
    PortHint = Form->PortSel->toolTip();
    // A long device path is read whole in the tooltip and in the list, which is as wide as
    // its longest entry.
    connect(Form->PortSel, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        Form->PortSel->setToolTip(text.isEmpty() ? PortHint : text + u'\n' + PortHint);
    });
    // The language choice sits in the buttons' column; its label stands right before it.
    Form->LanguageLabel->move(Form->LanguageSel->x() - 8 - Form->LanguageLabel->width(),
                              Form->LanguageLabel->y());
    Form->SerialBaudSel->addItems(SerialBaudItems());
    Form->CANBaudSel->addItems(CanBaudItems());
    Form->LanguageSel->addItem(tr("中文"), QStringLiteral("zh"));
    Form->LanguageSel->addItem(QStringLiteral("English"), QStringLiteral("en"));
    Form->LanguageSel->addItem(tr("跟随系统"), QStringLiteral("system"));
    Form->LanguageSel->setToolTip(tr("下次启动时生效"));
    RefreshCanDevices(false);

    // The radio buttons are not siblings in a layout group; one parent makes them exclusive.
    connect(Form->SerialCheck, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SerialCheckClick();
        UpdateCanDeviceState();
    });
    connect(Form->CANCheck, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            CANCheckClick();
        UpdateCanDeviceState();
    });
    connect(Form->CardCheck, &QCheckBox::toggled, this, [this] { UpdateCanDeviceState(); });
    connect(Form->TcpCheck, &QCheckBox::toggled, this, [this] { UpdateCanDeviceState(); });
    connect(Form->CommNodeEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = Form->CommNodeEdit->cursorPosition();
            Form->CommNodeEdit->setText(upper);
            Form->CommNodeEdit->setCursorPosition(cursor);
        }
    });
    connect(Form->ScanBtn, &QPushButton::clicked, this, &TCommSetDlg::ScanRequested);
    connect(Form->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The system's ports are asked for when the dialog is shown, not at start-up.
    RefreshPortList(false);
    ShowSettings();
}

TCommSetDlg::~TCommSetDlg() = default;

void TCommSetDlg::RefreshPortList(bool enumerate)
{
    QStringList items;
    for (int i = 1; i <= FixedPorts; ++i)
        items << QStringLiteral("COM%1").arg(i);
    if (enumerate) {
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            items << info.systemLocation();
        // These names stay the same when an adapter is plugged in again, unlike ttyUSBn.
        const QDir byId(QStringLiteral("/dev/serial/by-id"));
        for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files, QDir::Name))
            items << link.absoluteFilePath();
    }
    items << KnownPaths;
    items.removeDuplicates();
    Form->PortSel->clear();
    Form->PortSel->addItems(items);
    Form->PortSel->view()->setMinimumWidth(Form->PortSel->view()->sizeHintForColumn(0)
                                           + 2 * Form->PortSel->view()->frameWidth() + 24);
}

bool TCommSetDlg::SaveSettings()
{
    TakeSettings();
    SaveCurrentSettings();
    return true;
}

void TCommSetDlg::SaveCurrentSettings()
{
    SaveSettingsFileOrThrow(Comm);
}

void TCommSetDlg::ShowSettings()
{
    Form->CardCheck->setChecked(Comm.IsCard);
    Form->SerialCheck->setChecked(!Comm.IsCAN);
    Form->CANCheck->setChecked(Comm.IsCAN);
    Form->ExtCheck->setChecked(Comm.IsExt);
    Form->SerialBaudSel->setVisible(!Comm.IsCAN);
    Form->CANBaudSel->setVisible(Comm.IsCAN);
    if (!Comm.PortName.isEmpty()) {
        // A device path from the file that this machine does not list is still offered, for
        // as long as the program runs.
        if (!KnownPaths.contains(Comm.PortName))
            KnownPaths << Comm.PortName;
        int at = Form->PortSel->findText(Comm.PortName);
        if (at < FixedPorts) {
            Form->PortSel->addItem(Comm.PortName);
            at = Form->PortSel->count() - 1;
        }
        Form->PortSel->setCurrentIndex(at);
    } else {
        const int at = int(Comm.PortNo) - 1;
        Form->PortSel->setCurrentIndex(at >= 0 && at < FixedPorts ? at : -1);
        if (Form->PortSel->currentIndex() < 0)
            Form->PortSel->setEditText(QString());
    }
    Form->TcpCheck->setChecked(Comm.IsTcp);
    Form->TcpAddressEdit->setText(Comm.TcpAddress().isEmpty() ? Comm.TcpHost : Comm.TcpAddress());
    Form->ReplyTimeoutEdit->setValue(Comm.ReplyTimeoutMs());
    Form->CANBaudSel->setCurrentIndex(BaudToIndex(Comm.CANBaud));
    Form->SerialBaudSel->setCurrentIndex(BaudToIndex(Comm.SerialBaud));
    Form->CommNodeEdit->setText(
        QStringLiteral("%1").arg(Comm.NodeAddr, 2, 16, QChar(u'0')).toUpper());
    Form->CanDeviceSel->setEditText(CanDeviceText(Comm));
    const int language = Form->LanguageSel->findData(LanguageOrDefault(Comm));
    Form->LanguageSel->setCurrentIndex(language < 0 ? 0 : language);
    UpdateCanDeviceState();
}

::CommSettings TCommSetDlg::ShownSettings()
{
    const ::CommSettings kept = Comm;
    ::CommSettings shown;
    try {
        TakeSettings();
        shown = Comm;
    } catch (const ConvertError&) {
        shown = Comm; // the node number does not matter to a scan
    } catch (...) {
        Comm = kept;
        throw;
    }
    Comm = kept;
    return shown;
}

void TCommSetDlg::TakeSettings()
{
    // Checked before anything is taken: a server that cannot be reached by what was typed
    // changes nothing.
    QString host;
    uint16_t tcpPort = 0;
    const QString address = Form->TcpAddressEdit->text().trimmed();
    const bool addressOk = CommSettings::ParseTcpAddress(address, &host, &tcpPort);
    if (Form->TcpCheck->isChecked() && !addressOk)
        throw UserError(tr("网络串口服务器地址“%1”无效：应为 主机:端口，端口 1..65535").arg(address));
    if (addressOk) {
        Comm.TcpHost = host;
        Comm.TcpPort = tcpPort;
    }
    Comm.IsTcp = Form->TcpCheck->isChecked();
    Comm.IsCard = Form->CardCheck->isChecked();
    Comm.IsCAN = Form->CANCheck->isChecked();
    Comm.IsExt = Form->ExtCheck->isChecked();
    // COMn names a port by number; anything else typed or picked is a device path.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,4})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString port = Form->PortSel->currentText().trimmed();
    const QRegularExpressionMatch number = com.match(port);
    if (port.isEmpty() || (number.hasMatch() && number.captured(1).toInt() <= 0xFFFF)) {
        Comm.PortNo = uint16_t(port.isEmpty() ? 0 : number.captured(1).toInt());
        Comm.PortName.clear();
    } else {
        Comm.PortName = port;
        if (!KnownPaths.contains(port))
            KnownPaths << port;
    }
    Comm.SerialBaud = SerialIndexToBaud(Form->SerialBaudSel->currentIndex());
    Comm.CANBaud = CanIndexToBaud(Form->CANBaudSel->currentIndex());
    // Only a changed device is taken, so untouched defaults add no keys to the file.
    const QString device = Form->CanDeviceSel->currentText().trimmed();
    if (device != CanDeviceText(Comm)) {
        const qsizetype colon = device.indexOf(u':');
        Comm.CanPlugin = (colon < 0 ? device : device.left(colon)).trimmed();
        Comm.CanInterface = colon < 0 ? QString() : device.mid(colon + 1).trimmed();
    }
    // Like the device: only a changed choice is taken, so the file gains no key by default.
    const QString language = Form->LanguageSel->currentData().toString();
    if (language != LanguageOrDefault(Comm))
        Comm.Language = language;
    if (Form->ReplyTimeoutEdit->value() != Comm.ReplyTimeoutMs())
        Comm.ReplyTimeout = Form->ReplyTimeoutEdit->value();
    Comm.NodeAddr = uint8_t(StrToInt(QStringLiteral("$") + Form->CommNodeEdit->text()));
}

void TCommSetDlg::FillBaudList(const ::CommSettings& settings, QComboBox* list)
{
    list->clear();
    list->addItems(settings.IsCAN ? CanBaudItems() : SerialBaudItems());
    list->setCurrentIndex(BaudToIndex(settings.IsCAN ? settings.CANBaud : settings.SerialBaud));
}

void TCommSetDlg::ShowScanHit(uint8_t node, int32_t baud, bool withRate)
{
    Form->CommNodeEdit->setText(QStringLiteral("%1").arg(node, 2, 16, QChar(u'0')).toUpper());
    if (!withRate || BaudToIndex(baud) < 0)
        return;
    (Form->CANCheck->isChecked() ? Form->CANBaudSel : Form->SerialBaudSel)
        ->setCurrentIndex(BaudToIndex(baud));
}

void TCommSetDlg::showEvent(QShowEvent* event)
{
    // FormShow: the controls show the live settings again, whatever a cancelled showing left.
    RefreshPortList();
    RefreshCanDevices(true);
    ShowSettings();
    QDialog::showEvent(event);
}

void TCommSetDlg::RefreshCanDevices(bool scanPlugins)
{
    QStringList devices{DefaultCanPlugin + u':' + DefaultCanInterface};
    // The plugins are asked on showing, not at start-up: loading every CAN plugin costs time
    // and log noise.
    for (const QString& plugin : scanPlugins ? QCanBus::instance()->plugins() : QStringList())
        for (const QCanBusDeviceInfo& info : QCanBus::instance()->availableDevices(plugin))
            devices << plugin + u':' + info.name();
    devices << QStringLiteral("virtualcan:can0");
    devices.removeDuplicates();
    Form->CanDeviceSel->clear();
    Form->CanDeviceSel->addItems(devices);
}

void TCommSetDlg::SerialCheckClick()
{
    Form->CANBaudSel->hide();
    Form->SerialBaudSel->show();
}

void TCommSetDlg::CANCheckClick()
{
    Form->SerialBaudSel->hide();
    Form->CANBaudSel->show();
}

void TCommSetDlg::UpdateCanDeviceState()
{
    const bool direct = Form->CANCheck->isChecked() && !Form->CardCheck->isChecked();
    Form->CanDeviceLabel->setVisible(direct);
    Form->CanDeviceSel->setVisible(direct);
    // The network server carries the serial line: RS485, or CAN through the card.
    Form->TcpCheck->setVisible(!direct);
    Form->TcpAddressEdit->setVisible(!direct);
    const bool tcp = Form->TcpCheck->isChecked();
    Form->TcpAddressEdit->setEnabled(tcp);
    Form->PortSel->setEnabled(!tcp);
    // Extended identifiers mean nothing on RS485; the choice is kept for the next CAN link.
    Form->ExtCheck->setVisible(Form->CANCheck->isChecked());
}
