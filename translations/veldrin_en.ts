<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>NodeMessages</name>
    <message>
        <source>命令发送失败</source>
        <translation>Command could not be sent</translation>
    </message>
    <message>
        <source>节点 %1 未在 200 ms 内应答</source>
        <translation>Node %1 did not reply within 200 ms</translation>
    </message>
    <message>
        <source>请先选择波特率，命令未发送</source>
        <translation>Choose a baud rate first; command not sent</translation>
    </message>
    <message>
        <source>该参数不可写，命令未发送</source>
        <translation>This parameter cannot be written; command not sent</translation>
    </message>
    <message>
        <source>未知参数，命令未发送</source>
        <translation>Unknown parameter; command not sent</translation>
    </message>
    <message>
        <source>%1 超出范围 -100.0 ~ 100.0，循环未启动</source>
        <translation>%1 is outside -100.0 to 100.0; cycle not started</translation>
    </message>
    <message>
        <source>间隔必须在 0 ~ 65535 ms 之间，循环未启动</source>
        <translation>The interval must be 0 to 65535 ms; cycle not started</translation>
    </message>
    <message>
        <source>节点拒绝</source>
        <translation>Refused by the node</translation>
    </message>
    <message>
        <source>节点 %1 未接受写入的值，仍保持原值</source>
        <translation>Node %1 did not take the value written; the old value stays</translation>
    </message>
    <message>
        <source>命令无效</source>
        <translation>invalid command</translation>
    </message>
    <message>
        <source>不支持访问该对象</source>
        <translation>access to the object not supported</translation>
    </message>
    <message>
        <source>对象只写</source>
        <translation>object is write-only</translation>
    </message>
    <message>
        <source>对象只读</source>
        <translation>object is read-only</translation>
    </message>
    <message>
        <source>对象不存在</source>
        <translation>no such object</translation>
    </message>
    <message>
        <source>硬件故障</source>
        <translation>hardware fault</translation>
    </message>
    <message>
        <source>数据长度不符</source>
        <translation>data length does not match</translation>
    </message>
    <message>
        <source>子索引不存在</source>
        <translation>no such sub-index</translation>
    </message>
    <message>
        <source>数值超出范围</source>
        <translation>value out of range</translation>
    </message>
    <message>
        <source>数值过大</source>
        <translation>value too high</translation>
    </message>
    <message>
        <source>数值过小</source>
        <translation>value too low</translation>
    </message>
    <message>
        <source>一般错误</source>
        <translation>general error</translation>
    </message>
    <message>
        <source>无法存储</source>
        <translation>cannot store</translation>
    </message>
    <message>
        <source>本地控制中，无法存储</source>
        <translation>cannot store: local control</translation>
    </message>
    <message>
        <source>设备状态不允许，无法存储</source>
        <translation>cannot store in the present device state</translation>
    </message>
    <message>
        <source>未知的中止代码</source>
        <translation>unknown abort code</translation>
    </message>
    <message>
        <source>节点拒绝：0x%1 %2</source>
        <translation>Refused by the node: 0x%1 %2</translation>
    </message>
    <message>
        <source>线路上收到无法识别的数据</source>
        <translation>Unreadable data on the line</translation>
    </message>
</context>
<context>
    <name>TCommSetDlg</name>
    <message>
        <source>通信设置</source>
        <translation>Communication Settings</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>节点号：</source>
        <translation>Node:</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>扩展帧</source>
        <translation>Ext. ID</translation>
    </message>
    <message>
        <source>使用适配卡</source>
        <translation>Use card</translation>
    </message>
    <message>
        <source>CAN设备：</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>下次启动时生效</source>
        <translation>Takes effect at the next start</translation>
    </message>
</context>
<context>
    <name>TLinkOpener</name>
    <message>
        <source>(未选端口)</source>
        <translation>(no port selected)</translation>
    </message>
    <message>
        <source>(适配卡)</source>
        <translation>(adapter card)</translation>
    </message>
    <message>
        <source>%1 未打开：%2</source>
        <translation>%1 not open: %2</translation>
    </message>
    <message>
        <source>%1：不支持的串口波特率</source>
        <translation>%1: baud rate not supported by the serial port</translation>
    </message>
    <message>
        <source>%1：适配卡未应答配置命令</source>
        <translation>%1: the adapter card did not answer the set-up command</translation>
    </message>
    <message>
        <source>CAN(适配卡) %1, %2</source>
        <translation>CAN(adapter card) %1, %2</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>手动命令</source>
        <translation>Manual Command</translation>
    </message>
    <message>
        <source>命令帧：</source>
        <translation>Sent:</translation>
    </message>
    <message>
        <source>响应帧：</source>
        <translation>Reply:</translation>
    </message>
    <message>
        <source>新命令：</source>
        <translation>Cmd:</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>通信设置&gt;</source>
        <translation>Settings&gt;</translation>
    </message>
    <message>
        <source>通信记录&gt;</source>
        <translation>Log&gt;</translation>
    </message>
    <message>
        <source>位置曲线&gt;</source>
        <translation>Plot&gt;</translation>
    </message>
    <message>
        <source>PWM位置</source>
        <translation>PWM Position</translation>
    </message>
    <message>
        <source>微调</source>
        <translation>Fine adjust</translation>
    </message>
    <message>
        <source>PWM：</source>
        <translation>PWM:</translation>
    </message>
    <message>
        <source>位置：</source>
        <translation>Pos:</translation>
    </message>
    <message>
        <source>读</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>启动上报</source>
        <translation>Report on</translation>
    </message>
    <message>
        <source>停止上报</source>
        <translation>Report off</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Cycle</translation>
    </message>
    <message>
        <source>PWM1：</source>
        <translation>PWM1:</translation>
    </message>
    <message>
        <source>PWM2：</source>
        <translation>PWM2:</translation>
    </message>
    <message>
        <source>间隔：</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>次数：</source>
        <translation>Count:</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>范围</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>工作范围低：</source>
        <translation>Range low:</translation>
    </message>
    <message>
        <source>写</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>工作范围高：</source>
        <translation>Range high:</translation>
    </message>
    <message>
        <source>节点配置</source>
        <translation>Node Configuration</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>节点号：</source>
        <translation>Node:</translation>
    </message>
    <message>
        <source>上报间隔：</source>
        <translation>Interval:</translation>
    </message>
    <message>
        <source>优先级：</source>
        <translation>Priority:</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save config</translation>
    </message>
    <message>
        <source>节点属性</source>
        <translation>Node Properties</translation>
    </message>
    <message>
        <source>工作电流：</source>
        <translation>Current:</translation>
    </message>
    <message>
        <source>节点温度：</source>
        <translation>Temp:</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>Firmware:</translation>
    </message>
    <message>
        <source>节点零点：</source>
        <translation>Zero point:</translation>
    </message>
    <message>
        <source>调零</source>
        <translation>Zero</translation>
    </message>
    <message>
        <source>模拟节点 | %1</source>
        <translation>Simulated node | %1</translation>
    </message>
    <message>
        <source>模拟节点 RS485 %1 节点 %2</source>
        <translation>Simulated node RS485 %1 node %2</translation>
    </message>
    <message>
        <source>模拟节点 CAN %1 节点 %2</source>
        <translation>Simulated node CAN %1 node %2</translation>
    </message>
    <message>
        <source>PWM 值“%1”无效：应为 -100.0 到 100.0 之间的数，未发送</source>
        <translation>PWM value "%1" is not valid: a number from -100.0 to 100.0 is needed; nothing sent</translation>
    </message>
    <message>
        <source>上报间隔 %1 超出范围 0..%2 ms</source>
        <translation>Report interval %1 is outside 0..%2 ms</translation>
    </message>
    <message>
        <source>工作范围低</source>
        <translation>Range low</translation>
    </message>
    <message>
        <source>工作范围高</source>
        <translation>Range high</translation>
    </message>
    <message>
        <source>%1 %2 超出范围 %3..%4</source>
        <translation>%1 %2 is outside %3..%4</translation>
    </message>
    <message>
        <source>节点应答慢于循环间隔 %1 ms，节拍被跳过</source>
        <translation>The node answers slower than the cycle interval of %1 ms: ticks are skipped</translation>
    </message>
    <message>
        <source>记录文件写入失败，已停止记录：%1</source>
        <translation>Writing the log file failed, logging stopped: %1</translation>
    </message>
    <message>
        <source>记录到文件 %1</source>
        <translation>Logging to %1</translation>
    </message>
    <message>
        <source>不能记录到文件：%1</source>
        <translation>Cannot log to the file: %1</translation>
    </message>
</context>
<context>
    <name>TPlotForm</name>
    <message>
        <source>位置曲线</source>
        <translation>Position Plot</translation>
    </message>
    <message>
        <source>时间范围：</source>
        <translation>Time span:</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>设定值</source>
        <translation>Set-point</translation>
    </message>
    <message>
        <source>时间 (s)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>位置 / 设定值 (%)</source>
        <translation>Position / set-point (%)</translation>
    </message>
    <message>
        <source>位置 %1 %</source>
        <translation>Position %1 %</translation>
    </message>
    <message>
        <source>设定值 %1 %</source>
        <translation>Set-point %1 %</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>复位缩放和平移 (Home)</source>
        <translation>Reset zoom and pan (Home)</translation>
    </message>
    <message>
        <source>保存图片…</source>
        <translation>Save Image…</translation>
    </message>
    <message>
        <source>把曲线保存为 PNG 图片</source>
        <translation>Save the plot as a PNG image</translation>
    </message>
    <message>
        <source>导出数据…</source>
        <translation>Export Data…</translation>
    </message>
    <message>
        <source>把曲线的点导出为 CSV 表格</source>
        <translation>Export the plotted points as CSV</translation>
    </message>
    <message>
        <source>时间 %1 s</source>
        <translation>Time %1 s</translation>
    </message>
    <message>
        <source>不能写入 %1</source>
        <translation>Cannot write %1</translation>
    </message>
    <message>
        <source>不能写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save Image</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export Data</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
</context>
<context>
    <name>TRecExportDlg</name>
    <message>
        <source>导出通信记录</source>
        <translation>Export Communication Record</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>candump 日志 (*.log)</source>
        <translation>candump logs (*.log)</translation>
    </message>
    <message>
        <source>RS485 帧不是 CAN 帧，不写入 .log 文件。</source>
        <translation>RS485 frames are not CAN frames and are left out of a .log file.</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Rows</translation>
    </message>
    <message>
        <source>全部行</source>
        <translation>All rows</translation>
    </message>
    <message>
        <source>选中的行</source>
        <translation>Selected rows</translation>
    </message>
</context>
<context>
    <name>TRecForm</name>
    <message>
        <source>通信记录</source>
        <translation>Communication Log</translation>
    </message>
    <message>
        <source>查找数据</source>
        <translation>Find data</translation>
    </message>
    <message>
        <source>跟随最新</source>
        <translation>Follow newest</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Log to file</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>打开…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>已导出 %1 行到 %2</source>
        <translation>Exported %1 rows to %2</translation>
    </message>
    <message>
        <source>（%1 个 RS485 帧不是 CAN 帧，未写入）</source>
        <translation> (%1 RS485 frames are not CAN frames and were left out)</translation>
    </message>
    <message>
        <source>导出通信记录</source>
        <translation>Export Communication Record</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>candump 日志 (*.log)</source>
        <translation>candump logs (*.log)</translation>
    </message>
    <message>
        <source>打开通信记录</source>
        <translation>Open Communication Record</translation>
    </message>
    <message>
        <source>通信记录 (*.csv *.log);;所有文件 (*)</source>
        <translation>Communication records (*.csv *.log);;All files (*)</translation>
    </message>
    <message>
        <source>通信记录 - %1（只读）</source>
        <translation>Communication Record - %1 (read-only)</translation>
    </message>
    <message>
        <source>%1 行</source>
        <translation>%1 rows</translation>
    </message>
    <message>
        <source>未找到“%1”</source>
        <translation>“%1” not found</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv);;candump 日志 (*.log)</source>
        <translation>CSV files (*.csv);;candump logs (*.log)</translation>
    </message>
    <message>
        <source>记录到 %1</source>
        <translation>Logging to %1</translation>
    </message>
</context>
<context>
    <name>TRecordModel</name>
    <message>
        <source>发送</source>
        <translation>Tx</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Rx</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir.</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
</context>
</TS>
