<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English names of the rules in data/rules.json, kept by hand: the
     rules are data, which lupdate does not read. A rule added there needs
     its English name here (tests/app checks every one). -->
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>RuleNames</name>
    <message>
        <source>360安全浏览器 GPU 缓存</source>
        <translation>360 Browser GPU cache</translation>
    </message>
    <message>
        <source>360安全浏览器 代码缓存</source>
        <translation>360 Browser code cache</translation>
    </message>
    <message>
        <source>360安全浏览器 着色器缓存</source>
        <translation>360 Browser shader cache</translation>
    </message>
    <message>
        <source>360安全浏览器 网页离线数据</source>
        <translation>360 Browser offline web app data</translation>
    </message>
    <message>
        <source>360安全浏览器 网页缓存</source>
        <translation>360 Browser web cache</translation>
    </message>
    <message>
        <source>AMD 着色器缓存</source>
        <translation>AMD shader cache</translation>
    </message>
    <message>
        <source>Brave GPU 缓存</source>
        <translation>Brave GPU cache</translation>
    </message>
    <message>
        <source>Brave 代码缓存</source>
        <translation>Brave code cache</translation>
    </message>
    <message>
        <source>Brave 着色器缓存</source>
        <translation>Brave shader cache</translation>
    </message>
    <message>
        <source>Brave 网页离线数据</source>
        <translation>Brave offline web app data</translation>
    </message>
    <message>
        <source>Brave 网页缓存</source>
        <translation>Brave web cache</translation>
    </message>
    <message>
        <source>Chrome GPU 缓存</source>
        <translation>Chrome GPU cache</translation>
    </message>
    <message>
        <source>Chrome 代码缓存</source>
        <translation>Chrome code cache</translation>
    </message>
    <message>
        <source>Chrome 着色器缓存</source>
        <translation>Chrome shader cache</translation>
    </message>
    <message>
        <source>Chrome 网页离线数据</source>
        <translation>Chrome offline web app data</translation>
    </message>
    <message>
        <source>Chrome 网页缓存</source>
        <translation>Chrome web cache</translation>
    </message>
    <message>
        <source>DirectX 着色器缓存</source>
        <translation>DirectX shader cache</translation>
    </message>
    <message>
        <source>Discord 缓存</source>
        <translation>Discord cache</translation>
    </message>
    <message>
        <source>Edge GPU 缓存</source>
        <translation>Edge GPU cache</translation>
    </message>
    <message>
        <source>Edge 代码缓存</source>
        <translation>Edge code cache</translation>
    </message>
    <message>
        <source>Edge 着色器缓存</source>
        <translation>Edge shader cache</translation>
    </message>
    <message>
        <source>Edge 网页离线数据</source>
        <translation>Edge offline web app data</translation>
    </message>
    <message>
        <source>Edge 网页缓存</source>
        <translation>Edge web cache</translation>
    </message>
    <message>
        <source>Firefox 启动缓存</source>
        <translation>Firefox startup cache</translation>
    </message>
    <message>
        <source>Firefox 废弃缓存</source>
        <translation>Firefox discarded cache</translation>
    </message>
    <message>
        <source>Firefox 缩略图</source>
        <translation>Firefox thumbnails</translation>
    </message>
    <message>
        <source>Firefox 网页缓存</source>
        <translation>Firefox web cache</translation>
    </message>
    <message>
        <source>IE 临时文件</source>
        <translation>IE temporary files</translation>
    </message>
    <message>
        <source>IE 地址栏输入记录</source>
        <translation>IE typed addresses</translation>
    </message>
    <message>
        <source>Intel 着色器缓存</source>
        <translation>Intel shader cache</translation>
    </message>
    <message>
        <source>Java 下载缓存</source>
        <translation>Java download cache</translation>
    </message>
    <message>
        <source>Microsoft Teams 缓存</source>
        <translation>Microsoft Teams cache</translation>
    </message>
    <message>
        <source>NVIDIA 着色器缓存</source>
        <translation>NVIDIA shader cache</translation>
    </message>
    <message>
        <source>NuGet 下载缓存</source>
        <translation>NuGet download cache</translation>
    </message>
    <message>
        <source>Opera GPU 缓存</source>
        <translation>Opera GPU cache</translation>
    </message>
    <message>
        <source>Opera 代码缓存</source>
        <translation>Opera code cache</translation>
    </message>
    <message>
        <source>Opera 着色器缓存</source>
        <translation>Opera shader cache</translation>
    </message>
    <message>
        <source>Opera 网页离线数据</source>
        <translation>Opera offline web app data</translation>
    </message>
    <message>
        <source>Opera 网页缓存</source>
        <translation>Opera web cache</translation>
    </message>
    <message>
        <source>QQ浏览器 GPU 缓存</source>
        <translation>QQ Browser GPU cache</translation>
    </message>
    <message>
        <source>QQ浏览器 代码缓存</source>
        <translation>QQ Browser code cache</translation>
    </message>
    <message>
        <source>QQ浏览器 着色器缓存</source>
        <translation>QQ Browser shader cache</translation>
    </message>
    <message>
        <source>QQ浏览器 网页离线数据</source>
        <translation>QQ Browser offline web app data</translation>
    </message>
    <message>
        <source>QQ浏览器 网页缓存</source>
        <translation>QQ Browser web cache</translation>
    </message>
    <message>
        <source>Slack 缓存</source>
        <translation>Slack cache</translation>
    </message>
    <message>
        <source>Steam 网页缓存</source>
        <translation>Steam web cache</translation>
    </message>
    <message>
        <source>UserAssist 程序使用记录</source>
        <translation>UserAssist program use history</translation>
    </message>
    <message>
        <source>VS Code 缓存</source>
        <translation>VS Code cache</translation>
    </message>
    <message>
        <source>Vivaldi GPU 缓存</source>
        <translation>Vivaldi GPU cache</translation>
    </message>
    <message>
        <source>Vivaldi 代码缓存</source>
        <translation>Vivaldi code cache</translation>
    </message>
    <message>
        <source>Vivaldi 着色器缓存</source>
        <translation>Vivaldi shader cache</translation>
    </message>
    <message>
        <source>Vivaldi 网页离线数据</source>
        <translation>Vivaldi offline web app data</translation>
    </message>
    <message>
        <source>Vivaldi 网页缓存</source>
        <translation>Vivaldi web cache</translation>
    </message>
    <message>
        <source>Windows 日志文件</source>
        <translation>Windows log files</translation>
    </message>
    <message>
        <source>Windows 更新下载缓存</source>
        <translation>Windows Update cache</translation>
    </message>
    <message>
        <source>Wine 用户临时文件</source>
        <translation>Wine user temp files</translation>
    </message>
    <message>
        <source>npm 缓存</source>
        <translation>npm cache</translation>
    </message>
    <message>
        <source>pip 下载缓存</source>
        <translation>pip download cache</translation>
    </message>
    <message>
        <source>传递优化缓存</source>
        <translation>Delivery Optimization cache</translation>
    </message>
    <message>
        <source>写字板最近使用的文件</source>
        <translation>WordPad recent files</translation>
    </message>
    <message>
        <source>回收站</source>
        <translation>Recycle bin</translation>
    </message>
    <message>
        <source>地址栏输入记录</source>
        <translation>Explorer address bar history</translation>
    </message>
    <message>
        <source>失效的卸载信息</source>
        <translation>Uninstall entries of removed programs</translation>
    </message>
    <message>
        <source>失效的启动项</source>
        <translation>Start-up entries to missing programs</translation>
    </message>
    <message>
        <source>失效的程序路径</source>
        <translation>App Paths to missing programs</translation>
    </message>
    <message>
        <source>媒体播放器最近使用的地址</source>
        <translation>Media Player recent addresses</translation>
    </message>
    <message>
        <source>媒体播放器最近使用的文件</source>
        <translation>Media Player recent files</translation>
    </message>
    <message>
        <source>已删除程序的名称缓存</source>
        <translation>Names cached for removed programs</translation>
    </message>
    <message>
        <source>打开保存对话框记录</source>
        <translation>Open and Save dialog history</translation>
    </message>
    <message>
        <source>搜索记录</source>
        <translation>Explorer search history</translation>
    </message>
    <message>
        <source>映射网络驱动器记录</source>
        <translation>Map Network Drive history</translation>
    </message>
    <message>
        <source>最近使用的文档</source>
        <translation>Recent documents list</translation>
    </message>
    <message>
        <source>用户临时文件</source>
        <translation>User temporary files</translation>
    </message>
    <message>
        <source>画图最近使用的文件</source>
        <translation>Paint recent files</translation>
    </message>
    <message>
        <source>程序崩溃转储</source>
        <translation>Program crash dumps</translation>
    </message>
    <message>
        <source>系统临时文件</source>
        <translation>System temporary files</translation>
    </message>
    <message>
        <source>系统内存转储</source>
        <translation>System memory dump</translation>
    </message>
    <message>
        <source>系统小内存转储</source>
        <translation>System minidumps</translation>
    </message>
    <message>
        <source>系统预读文件</source>
        <translation>Prefetch files</translation>
    </message>
    <message>
        <source>缩略图缓存</source>
        <translation>Thumbnail cache</translation>
    </message>
    <message>
        <source>网易云音乐缓存</source>
        <translation>NetEase Music cache</translation>
    </message>
    <message>
        <source>运行对话框记录</source>
        <translation>Run dialog history</translation>
    </message>
    <message>
        <source>错误报告存档</source>
        <translation>Error report archive</translation>
    </message>
    <message>
        <source>错误报告队列</source>
        <translation>Error report queue</translation>
    </message>
</context>
</TS>
