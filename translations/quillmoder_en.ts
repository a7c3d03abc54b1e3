<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>清理“游戏与 Wine 残留”：已卸载游戏的前缀（存档保留）和着色器缓存、Wine 的旧安装包等。</source>
        <translation>Clean the “Game and Wine leftovers”: prefixes of uninstalled games (their saves kept) and their shader caches, Wine&apos;s old installers and more.</translation>
    </message>
    <message>
        <source>--leftovers 不和 --prefix 或 --all-places 一起用。</source>
        <translation>--leftovers does not go with --prefix or --all-places.</translation>
    </message>
    <message>
        <source>清理 Wine 前缀（或任何像 Windows 驱动器一样排列的文件夹）中的垃圾文件。
不带选项时打开窗口；--scan 和 --clean 不开窗口，供脚本使用。
退出码：0 完成，1 出错，2 用法错误，3 有项目未能清理。</source>
        <translation>Cleans junk files out of a Wine prefix (or any folder laid out like a Windows drive).
Without options it opens its windows; --scan and --clean run without a window, for scripts.
Exit codes: 0 done, 1 error, 2 bad usage, 3 something stayed.</translation>
    </message>
    <message>
        <source>显示本帮助。</source>
        <translation>Show this help.</translation>
    </message>
    <message>
        <source>显示版本。</source>
        <translation>Show the version.</translation>
    </message>
    <message>
        <source>打开窗口后立即开始搜寻（--category 选的类别），不等点击“开始搜寻”。</source>
        <translation>Open the window and start the search at once (the categories --category chose), without waiting for a click on &quot;Start search&quot;.</translation>
    </message>
    <message>
        <source>--start-search 只用于窗口，不和 --scan、--clean、--list-places 或 --restore 一起用。</source>
        <translation>--start-search is for the window only, not with --scan, --clean, --list-places or --restore.</translation>
    </message>
    <message>
        <source>不开窗口，扫描并列出找到的垃圾：每行类型、字节数、路径，最后是总计。</source>
        <translation>Scan without a window and list the junk found: one line per row with its type, bytes and path, then the total.</translation>
    </message>
    <message>
        <source>不开窗口，扫描后清理默认勾选的项目，列出清理掉和留下的项目。须同时给出 --yes。</source>
        <translation>Scan without a window, then clean the rows ticked at first and list what went and what stayed. Needs --yes.</translation>
    </message>
    <message>
        <source>确认 --clean 删除文件。</source>
        <translation>Confirm that --clean deletes files.</translation>
    </message>
    <message>
        <source>以一个 JSON 文档输出 --scan 或 --clean 的结果。</source>
        <translation>Print what --scan or --clean did as one JSON document.</translation>
    </message>
    <message>
        <source>类别</source>
        <translation>categories</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>多余的参数：%1</source>
        <translation>unexpected argument: %1</translation>
    </message>
    <message>
        <source>--scan 和 --clean 只能选一个。</source>
        <translation>--scan and --clean cannot be given together.</translation>
    </message>
    <message>
        <source>--clean 会删除文件：请加上 --yes 确认，或先用 --scan 看看会清理什么。</source>
        <translation>--clean deletes files: add --yes to confirm, or first see what it would take with --scan.</translation>
    </message>
    <message>
        <source>--yes 只和 --clean 一起用。</source>
        <translation>--yes goes only with --clean.</translation>
    </message>
    <message>
        <source>没有这个类别：%1</source>
        <translation>no such category: %1</translation>
    </message>
    <message>
        <source>--category 没有给出类别。</source>
        <translation>--category names no category.</translation>
    </message>
    <message>
        <source>--prefix 需要一个文件夹。</source>
        <translation>--prefix needs a folder.</translation>
    </message>
    <message>
        <source>quillmoder：没有图形显示（DISPLAY 或 WAYLAND_DISPLAY），无法打开窗口；不开窗口请用 quillmoder --scan 或 quillmoder --clean --yes（见 --help）。</source>
        <translation>quillmoder: no display (DISPLAY or WAYLAND_DISPLAY) to open the windows on; to run without a window use quillmoder --scan or quillmoder --clean --yes (see --help).</translation>
    </message>
    <message>
        <source>总计</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>已清理</source>
        <translation>cleaned</translation>
    </message>
    <message>
        <source>未清理</source>
        <translation>stayed</translation>
    </message>
    <message>
        <source>未勾选</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>quillmoder：%1</source>
        <translation>quillmoder: %1</translation>
    </message>
    <message>
        <source>用法见 quillmoder --help。</source>
        <translation>See quillmoder --help for the usage.</translation>
    </message>
    <message>
        <source>列出找到的清理位置，每行一个：类型、名称、路径、用户名，以制表符分隔。</source>
        <translation>List the places found, one a line: kind, name, path and user name, separated by tabs.</translation>
    </message>
    <message>
        <source>--list-places 不和 --scan 或 --clean 一起用。</source>
        <translation>--list-places does not go with --scan or --clean.</translation>
    </message>
    <message>
        <source>要扫描的类别（在窗口里则是先勾选的类别）：system、registry、browser、other 或 all，可重复或用逗号分隔。默认 system,browser。</source>
        <translation>The categories to scan (with the windows: the boxes ticked at first): system, registry, browser, other or all, repeated or separated by commas. Default: system,browser.</translation>
    </message>
    <message>
        <source>--json 只和 --scan 或 --clean 一起用。</source>
        <translation>--json goes only with --scan or --clean.</translation>
    </message>
    <message>
        <source>--category 不和 --list-places 一起用。</source>
        <translation>--category does not go with --list-places.</translation>
    </message>
    <message>
        <source>用法：quillmoder [选项]</source>
        <translation>Usage: quillmoder [options]</translation>
    </message>
    <message>
        <source>选项：</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>未知的选项：%1</source>
        <translation>unknown option: %1</translation>
    </message>
    <message>
        <source>%1 后面缺少值。</source>
        <translation>%1 needs a value.</translation>
    </message>
    <message>
        <source>清理这个 Wine 前缀，而不是 $WINEPREFIX 或 ~/.wine。可重复。</source>
        <translation>Clean this Wine prefix instead of $WINEPREFIX or ~/.wine. May be repeated.</translation>
    </message>
    <message>
        <source>清理找到的所有位置，一个接一个。</source>
        <translation>Clean every place found, one after another.</translation>
    </message>
    <message>
        <source>Wine 正在运行的位置也照样清理（默认跳过这样的位置）。</source>
        <translation>Clean places where Wine is running too (by default they are left out).</translation>
    </message>
    <message>
        <source>把这个路径加进保留列表：其中的文件永远不会被清理。可重复。</source>
        <translation>Add this path to the keep list: the files in it are never cleaned. May be repeated.</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>path</translation>
    </message>
    <message>
        <source>不读也不写设置文件（记住的选择和保留列表）。</source>
        <translation>Neither read nor write the settings file (remembered choices and the keep list).</translation>
    </message>
    <message>
        <source>--all-places 不和 --prefix 一起用。</source>
        <translation>--all-places does not go with --prefix.</translation>
    </message>
    <message>
        <source>--even-if-running 只和 --clean 一起用。</source>
        <translation>--even-if-running goes only with --clean.</translation>
    </message>
    <message>
        <source>--keep 需要一个路径。</source>
        <translation>--keep needs a path.</translation>
    </message>
    <message>
        <source>Wine 正在“%1”中运行：照样清理。</source>
        <translation>Wine is running in &quot;%1&quot;: cleaning it anyway.</translation>
    </message>
    <message>
        <source>Wine 正在“%1”中运行：这个位置没有清理。关掉其中的程序后再试，或加上 --even-if-running。</source>
        <translation>Wine is running in &quot;%1&quot;: this place was not cleaned. Close its programs and try again, or add --even-if-running.</translation>
    </message>
    <message>
        <source>无法写入设置文件“%1”。</source>
        <translation>Cannot write the settings file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>把清理前写下的注册表备份恢复到 --prefix 指定的（或默认的）Wine 前缀，Wine 正在运行时不恢复；Windows 版恢复到本机的注册表。</source>
        <translation>Restores a registry backup written before a clean into the Wine prefix --prefix names (or the default one), nothing while Wine runs; the Windows program restores it into this machine&apos;s registry.</translation>
    </message>
    <message>
        <source>--restore 需要一个备份文件，只和一个 --prefix 一起用，不和 --scan、--clean、--list-places 或 --all-places 一起用。</source>
        <translation>--restore takes one backup file, with at most one --prefix, and not with --scan, --clean, --list-places or --all-places.</translation>
    </message>
    <message>
        <source>--prefix、--all-places、--keep 和 --list-places 只用于 Linux 版。</source>
        <translation>--prefix, --all-places, --keep and --list-places are for the Linux program only.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>系统垃圾</source>
        <translation>System</translation>
    </message>
    <message>
        <source>注册表垃圾</source>
        <translation>Registry</translation>
    </message>
    <message>
        <source>浏览器垃圾</source>
        <translation>Browsers</translation>
    </message>
    <message>
        <source>其他垃圾</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>未找到 Wine 环境</source>
        <translation>No Wine prefix found</translation>
    </message>
    <message>
        <source>没有找到可以清理的位置。

Quillmoder 清理 Windows 程序在这台电脑上的家：Wine 环境（含有 drive_c 或 dosdevices 文件夹的文件夹，例如 ~/.wine，或 Steam、Lutris、Bottles 等为程序建立的环境），以及挂载的 Windows 分区。

请点“浏览...”选择这样一个文件夹，或在命令行用 --prefix 文件夹 指定。</source>
        <translation>No place to clean was found.

Quillmoder cleans where Windows programs live on this computer: Wine prefixes (folders holding drive_c or dosdevices, such as ~/.wine, or the prefixes Steam, Lutris, Bottles and others make for programs), and mounted Windows partitions.

Click &quot;Browse...&quot; to choose such a folder, or name one with --prefix on the command line.</translation>
    </message>
    <message>
        <source>清理项</source>
        <translation>Junk types</translation>
    </message>
    <message>
        <source>开始搜寻</source>
        <translation>Start search</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>清理位置：</source>
        <translation>Place:</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>暂无规则</source>
        <translation>No rules yet</translation>
    </message>
    <message>
        <source>选择清理位置</source>
        <translation>Choose the place to clean</translation>
    </message>
    <message>
        <source>全部位置（%1 个）</source>
        <translation>All places (%1)</translation>
    </message>
    <message>
        <source>保留列表</source>
        <translation>Keep list</translation>
    </message>
    <message>
        <source>这些路径和其中的一切永远不会被清理：</source>
        <translation>These paths and everything in them are never cleaned:</translation>
    </message>
    <message>
        <source>保留列表...</source>
        <translation>Keep list...</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>恢复注册表...</source>
        <translation>Restore registry...</translation>
    </message>
    <message>
        <source>恢复注册表</source>
        <translation>Restore registry</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>还没有注册表备份：清理注册表垃圾之前会自动备份。</source>
        <translation>No registry backups yet: one is written before registry junk is cleaned.</translation>
    </message>
    <message>
        <source>清理注册表垃圾前写下的备份，最新的在前：</source>
        <translation>Backups written before registry junk was cleaned, newest first:</translation>
    </message>
    <message>
        <source>把备份 %1 里的注册表项恢复到 %2（%3）吗？
同名的值会被备份里的值替换。</source>
        <translation>Restore the registry entries of backup %1 into %2 (%3)?
Values of the same name are replaced by the backup&apos;s.</translation>
    </message>
    <message>
        <source>已恢复。</source>
        <translation>Restored.</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ResultsWindow</name>
    <message>
        <source>以管理员身份重新扫描</source>
        <translation>Scan again as administrator</translation>
    </message>
    <message>
        <source>等待用户操作...</source>
        <translation>Waiting...</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>清理所有垃圾</source>
        <translation>Clean all junk</translation>
    </message>
    <message>
        <source>垃圾类型</source>
        <translation>Junk type</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>垃圾路径</source>
        <translation>Junk path</translation>
    </message>
    <message>
        <source>未能清理：%1</source>
        <translation>Not cleaned: %1</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>保留列表里有这个路径：不会清理。</source>
        <translation>This path is on the keep list: it is never cleaned.</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open containing folder</translation>
    </message>
    <message>
        <source>复制路径</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>复制 Linux 路径</source>
        <translation>Copy Linux path</translation>
    </message>
    <message>
        <source>始终保留</source>
        <translation>Always keep</translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>UiText</name>
    <message>
        <source>保留存档 %1，移到 %2</source>
        <translation>saves of %1 kept, moved to %2</translation>
    </message>
    <message>
        <source>已卸载游戏的残留：%1。</source>
        <translation>Leftovers of uninstalled games: %1.</translation>
    </message>
    <message>
        <source>Steam 残留未判断：%1</source>
        <translation>Steam leftovers not judged: %1</translation>
    </message>
    <message>
        <source>Steam 库 %1 无法访问</source>
        <translation>the Steam library %1 cannot be reached</translation>
    </message>
    <message>
        <source>无法读取 Steam 库 %1</source>
        <translation>cannot read the Steam library %1</translation>
    </message>
    <message>
        <source>无法读取 %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>游戏与 Wine 残留</source>
        <translation>Game and Wine leftovers</translation>
    </message>
    <message>
        <source>已卸载</source>
        <translation>uninstalled</translation>
    </message>
    <message>
        <source>已卸载游戏的前缀</source>
        <translation>Prefix of an uninstalled game</translation>
    </message>
    <message>
        <source>已卸载游戏的着色器缓存</source>
        <translation>Shader cache of an uninstalled game</translation>
    </message>
    <message>
        <source>已卸载游戏的存档（连同存档删除）</source>
        <translation>Saves of an uninstalled game (delete the saves too)</translation>
    </message>
    <message>
        <source>Lutris 不再使用的前缀</source>
        <translation>Prefix no Lutris game uses</translation>
    </message>
    <message>
        <source>Wine 旧版安装包</source>
        <translation>Old Wine installer</translation>
    </message>
    <message>
        <source>winetricks 下载缓存</source>
        <translation>winetricks download cache</translation>
    </message>
    <message>
        <source>Steam 库或列表无法读取，已卸载游戏的残留暂不判断</source>
        <translation>A Steam library or list cannot be read: uninstalled games&apos; leftovers are not judged</translation>
    </message>
    <message>
        <source>游戏存档会先移到 quillmoder/kept-saves 文件夹保留，不会删除。</source>
        <translation>The games&apos; saves are first moved to the quillmoder/kept-saves folder and kept, not deleted.</translation>
    </message>
    <message>
        <source>勾选了“连同存档删除”的游戏，存档也会删除。</source>
        <translation>For games whose “delete the saves too” row is ticked, the saves go as well.</translation>
    </message>
    <message>
        <source>正在扫描垃圾中...  目前发现 %1 MB垃圾</source>
        <translation>Scanning...  %1 MB of junk found so far</translation>
    </message>
    <message>
        <source>扫描完成！  共发现 %1 MB垃圾，已选 %2 MB</source>
        <translation>Scan done!  %1 MB of junk found, %2 MB selected</translation>
    </message>
    <message>
        <source>扫描完成！  共发现 %1 MB垃圾</source>
        <translation>Scan done!  %1 MB of junk found</translation>
    </message>
    <message>
        <source>正在清理... 已清理 %1 MB</source>
        <translation>Cleaning... %1 MB cleaned</translation>
    </message>
    <message>
        <source>清理完成！  成功清理 %1 MB垃圾，%2 项未能清理</source>
        <translation>Clean done!  %1 MB of junk cleaned; items left behind: %2</translation>
    </message>
    <message>
        <source>清理完成！  成功清理 %1 MB垃圾</source>
        <translation>Clean done!  %1 MB of junk cleaned</translation>
    </message>
    <message>
        <source>将删除 %1 项垃圾，共 %2 MB。</source>
        <translation>%1 items of junk, %2 MB in all, will be deleted.</translation>
    </message>
    <message>
        <source>位置：%1</source>
        <translation>Place: %1</translation>
    </message>
    <message>
        <source>C: 盘（%1）</source>
        <translation>drive C: (%1)</translation>
    </message>
    <message>
        <source>正在搜索...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>载入配置失败！</source>
        <translation>Could not load the rules!</translation>
    </message>
    <message>
        <source>载入配置信息失败！</source>
        <translation>Could not load the rules!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>只读</source>
        <translation>read-only</translation>
    </message>
    <message>
        <source>无权限</source>
        <translation>no permission</translation>
    </message>
    <message>
        <source>正在使用</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>已挂载</source>
        <translation>mounted</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>other</translation>
    </message>
    <message>
        <source>已变化</source>
        <translation>changed</translation>
    </message>
    <message>
        <source>云端文件</source>
        <translation>cloud file</translation>
    </message>
    <message>
        <source>C: 盘</source>
        <translation>drive C:</translation>
    </message>
    <message>
        <source>回收站里的文件也会一并删除。</source>
        <translation>The files in the recycle bin go too.</translation>
    </message>
    <message>
        <source>删除后无法恢复，确定要清理吗？</source>
        <translation>Deleted files cannot be brought back. Clean now?</translation>
    </message>
    <message>
        <source>确认清理</source>
        <translation>Confirm the clean</translation>
    </message>
    <message>
        <source>清理</source>
        <translation>Clean</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>没有勾选任何项目，请先勾选要清理的垃圾。</source>
        <translation>Nothing is ticked: tick the junk to clean first.</translation>
    </message>
    <message>
        <source>“%1”不是可清理的位置：其中既没有 drive_c 也没有 dosdevices 文件夹，也不是 Windows 分区的根文件夹。</source>
        <translation>&quot;%1&quot; is no place to clean: it holds neither a drive_c nor a dosdevices folder, and it is not the root folder of a Windows partition.</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>清理位置</source>
        <translation>Place to clean</translation>
    </message>
    <message>
        <source>Wine 正在这些位置运行：%1。</source>
        <translation>Wine is running in these places: %1.</translation>
    </message>
    <message>
        <source>Wine 正在这些游戏的前缀中运行，它们的残留这次不会清理：%1。</source>
        <translation>Wine is running in the prefixes of these games, so their leftovers are not cleaned this time: %1.</translation>
    </message>
    <message>
        <source>设置文件“%1”已损坏，已移到“%2”，本次使用默认设置。</source>
        <translation>The settings file &quot;%1&quot; is broken; it was moved to &quot;%2&quot; and the defaults are used this time.</translation>
    </message>
    <message>
        <source>设置文件“%1”已损坏，本次使用默认设置。</source>
        <translation>The settings file &quot;%1&quot; is broken; the defaults are used this time.</translation>
    </message>
    <message>
        <source>无法读取设置文件“%1”，本次使用默认设置。</source>
        <translation>The settings file &quot;%1&quot; cannot be read; the defaults are used this time.</translation>
    </message>
    <message>
        <source>已保留</source>
        <translation>kept</translation>
    </message>
    <message>
        <source>需要管理员权限</source>
        <translation>Needs administrator rights</translation>
    </message>
    <message>
        <source>跳过这些位置</source>
        <translation>Leave them out</translation>
    </message>
    <message>
        <source>照样清理</source>
        <translation>Clean anyway</translation>
    </message>
    <message>
        <source>清理正在运行的程序的文件可能损坏它的数据；默认跳过这些位置。</source>
        <translation>Cleaning the files of a running program may damage its data; by default these places are left out.</translation>
    </message>
    <message>
        <source>【%1】%2</source>
        <translation>[%1] %2</translation>
    </message>
    <message>
        <source>【%1】</source>
        <translation>[%1]</translation>
    </message>
</context>
</TS>
